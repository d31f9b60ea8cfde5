#include "events/event_widgets.h"

#include "ui/plain_label.h"

#include <QLabel>

namespace kestrune {

QLabel* event_title(QWidget* parent, double scale) {
    QLabel* title = plain_label(parent);
    title->setObjectName(QStringLiteral("title_label"));
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    return title;
}

} // namespace kestrune
