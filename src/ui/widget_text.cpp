#include "ui/widget_text.h"

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QWidget>

#include <algorithm>

namespace kestrune {

QString fit_lines(const QString& text, const QFontMetrics& metrics, int width, int lines) {
    const int room = std::max(1, lines) * metrics.lineSpacing();
    const auto fits = [&](const QString& t) {
        return metrics.boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::TextWordWrap, t).height() <= room;
    };
    if (fits(text))
        return text;
    // The longest cut that fits: fitting only gets harder as the kept part grows.
    qsizetype lo = 0, hi = text.size();
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo + 1) / 2;
        if (fits(cut_text(text, mid)))
            lo = mid;
        else
            hi = mid - 1;
    }
    return cut_text(text, lo);
}

QString plain_tooltip(const QString& text) {
    // "<qt>" makes the tooltip rich text, so the escaped text shows exactly as written.
    return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

QString button_text(const QString& text) { return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")); }

void set_font_px(QWidget* widget, int px) {
    QFont f = widget->font();
    f.setPixelSize(std::max(1, px));
    widget->setFont(f);
}

void set_title_font(QWidget* widget, double scale) {
    QFont f = widget->font();
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * scale);
    else
        f.setPixelSize(std::max(1, int(f.pixelSize() * scale + 0.5)));
    f.setBold(true);
    widget->setFont(f);
}

} // namespace kestrune
