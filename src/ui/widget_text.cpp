#include "ui/widget_text.h"

#include <QFont>
#include <QWidget>

#include <algorithm>

namespace kestrune {

QString cut_text(const QString& text, qsizetype max) {
    if (text.size() <= max)
        return text;
    qsizetype keep = std::max<qsizetype>(0, max);
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.first(keep) + QChar(0x2026);
}

QString button_text(const QString& text) { return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")); }

void set_font_px(QWidget* widget, int px) {
    QFont f = widget->font();
    f.setPixelSize(std::max(1, px));
    widget->setFont(f);
}

} // namespace kestrune
