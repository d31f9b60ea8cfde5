/*
 * Makes a centred heading on top of plain_label; Draft replaces the object name set here with its
 * own.
 */
#include "events/event_widgets.h"

#include "ui/plain_label.h"
#include "ui/widget_text.h"

#include <QLabel>

namespace kestrune {

QLabel* event_title(QWidget* parent, double scale) {
    QLabel* title = plain_label(parent);
    title->setObjectName(QStringLiteral("title_label"));
    set_title_font(title, scale);
    title->setAlignment(Qt::AlignCenter);
    return title;
}

} // namespace kestrune
