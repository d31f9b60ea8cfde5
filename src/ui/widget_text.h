// Texts and fonts made fit for the widgets that show them, one rule each for every screen.
#pragma once

#include "platform/text.h" // cut_text, the one rule for cutting a text

#include <QString>

class QFontMetrics;
class QWidget;

namespace kestrune {

// `text` cut (as cut_text cuts) so that, wrapped at words in `width` pixels of `metrics`, it
// takes at most `lines` lines; unchanged when it fits.
QString fit_lines(const QString& text, const QFontMetrics& metrics, int width, int lines);

// A text for a button, a check box or a menu entry, shown as written: every "&" doubled, so
// that none is taken for a shortcut mark.
QString button_text(const QString& text);

// A tooltip that always shows `text` exactly as written, never as markup.
QString plain_tooltip(const QString& text);

// Gives `widget` its current font at `px` pixels (at least 1).
void set_font_px(QWidget* widget, int px);

// Makes `widget`'s current font bold and `scale` times its size: the titles of the screens.
void set_title_font(QWidget* widget, double scale);

} // namespace kestrune
