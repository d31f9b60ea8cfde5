#include "ui/dark_palette.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <cmath>

namespace kestrune {

QString colour_style(const QColor& colour) {
    return QStringLiteral("color: %1;").arg(colour.name(QColor::HexRgb));
}

QPalette dark_palette() {
    const QColor base(0x2c, 0x2f, 0x37); // a field or a check box stands out of the panels as well
    const QColor raised(0x32, 0x36, 0x3e);
    const QColor muted(0x9a, 0xa0, 0xa6);
    const QColor disabled(0x80, 0x85, 0x8c);
    QPalette p;
    p.setColor(QPalette::Window, SCREEN_GROUND);
    p.setColor(QPalette::WindowText, SCREEN_TEXT);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x34, 0x37, 0x40));
    p.setColor(QPalette::Text, SCREEN_TEXT);
    p.setColor(QPalette::PlaceholderText, muted);
    p.setColor(QPalette::Button, raised);
    p.setColor(QPalette::ButtonText, SCREEN_TEXT);
    p.setColor(QPalette::BrightText, QColor(0xff, 0x8a, 0x8a));
    p.setColor(QPalette::Light, QColor(0x4a, 0x4f, 0x57));
    p.setColor(QPalette::Midlight, QColor(0x3e, 0x42, 0x4a));
    p.setColor(QPalette::Mid, QColor(0x2c, 0x2f, 0x36));
    p.setColor(QPalette::Dark, QColor(0x15, 0x17, 0x1b));
    p.setColor(QPalette::Shadow, QColor(0x0a, 0x0b, 0x0d));
    p.setColor(QPalette::Highlight, QColor(0x3d, 0x6d, 0xb5));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x8a, 0xb8, 0xff));
    p.setColor(QPalette::LinkVisited, QColor(0xc0, 0x9a, 0xff));
    p.setColor(QPalette::ToolTipBase, QColor(0x2a, 0x2d, 0x34));
    p.setColor(QPalette::ToolTipText, SCREEN_TEXT);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Button, QColor(0x2a, 0x2d, 0x34));
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(0x20, 0x22, 0x27));
    return p;
}

namespace {

// Fusion, whose own palette is the dark one. The application's palette is then the base
// palette that every widget shares as it stands. Given with QApplication::setPalette instead,
// it would count as one the program set, and each widget would resolve it into a copy of its
// own; Fusion caches what it paints (button faces, frames, scroll bars) under the palette's
// key, so every widget ever made would leave cached pixmaps that no later widget could use.
class DarkFusion final : public QProxyStyle {
public:
    explicit DarkFusion(QStyle* fusion) : QProxyStyle(fusion) {}
    using QProxyStyle::polish;
    void polish(QPalette& palette) override {
        palette = dark_palette();
        palette.setResolveMask(0);
    }
    QPalette standardPalette() const override { return dark_palette(); }
};

} // namespace

void apply_dark_look() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    static const bool styled = [] {
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(new DarkFusion(fusion));
        // The widgets made before it (the program's window) take its palette now, not at the
        // next turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
        return true;
    }();
    (void)styled;
}

namespace {

double luminance(const QColor& c) {
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

} // namespace

double contrast_ratio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace kestrune
