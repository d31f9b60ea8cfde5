#include "events/event_widgets.h"

#include "ui/plain_label.h"
#include "ui/screens.h"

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

void change_from(Screens& screens, const QWidget* self, const QString& screen) {
    if (screens.current() != self)
        return;
    const Screens::Error code = screens.change_to(screen);
    if (code != Screens::OK)
        qWarning("Failed to load scene: %s (code %d)", qPrintable(screen), int(code));
}

} // namespace kestrune
