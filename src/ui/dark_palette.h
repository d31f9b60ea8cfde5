// The application's own look: the Fusion style over one dark palette. The status colours of
// the screens (light green, light red, pale yellow, grey) are made for a dark ground, and read
// on it at a contrast of at least 4.5:1.
#pragma once

#include <QColor>
#include <QPalette>

namespace kestrune {

// The ground of every screen and the colour of its ordinary text.
inline const QColor SCREEN_GROUND = QColor(0x23, 0x26, 0x2d);
inline const QColor SCREEN_TEXT = QColor(0xe6, 0xe6, 0xe6);

// The status colours, named once: every screen's failures, successes, notices and quiet
// remarks use these, each at least 4.5:1 on SCREEN_GROUND.
inline const QColor STATUS_FAILURE = QColor(0xff, 0x8a, 0x80); // light red
inline const QColor STATUS_SUCCESS = QColor(0x7e, 0xe0, 0x7e); // light green
inline const QColor STATUS_NOTICE = QColor(0xff, 0xe9, 0xa8);  // pale yellow
inline const QColor STATUS_MUTED = QColor(0x9a, 0xa0, 0xa6);   // grey

// The style sheet entry "color: #rrggbb;" of `colour`, for widgets styled by sheet.
QString colour_style(const QColor& colour);

QPalette dark_palette();

// Gives the running application the Fusion style with the dark palette as its own (once).
void apply_dark_look();

// The contrast ratio of two colours, from 1 (the same) to 21 (black on white), by their
// relative luminance. Alpha is ignored: pass colours as painted.
double contrast_ratio(const QColor& a, const QColor& b);

} // namespace kestrune
