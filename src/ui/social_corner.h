// The top-right corner of every screen belongs to the social overlay's button: no screen puts
// a control or a text under it. Screens keep clear of it through their root layout's margins.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QBoxLayout;
class QLayout;

namespace kestrune {

// The button's side and its distance from the top and right edges.
inline constexpr int SOCIAL_BUTTON_SIDE = 64;
inline constexpr int SOCIAL_BUTTON_INSET = 20;
// The corner kept clear: from the screen's top and right edges to the button's far sides.
inline constexpr int SOCIAL_CORNER_SIDE = SOCIAL_BUTTON_INSET + SOCIAL_BUTTON_SIDE;

// The corner of a screen of `screen` size that the button takes.
QRect social_corner(QSize screen);

// The margins of a screen's root layout: `usual` on each side, and a top margin that starts the
// content below the corner with a small gap.
QMargins screen_margins(int usual = 9);

// Gives `root`, the layout installed on a screen, the screen margins.
void keep_clear_of_social_corner(QLayout* root);

// The other way for a screen whose top bar is tall anyway: the bar keeps the corner, at its
// right end. `bar` is the top row of a screen whose layouts put it `inset` pixels in from the
// screen's top and right edges; it gets a fixed space at its end and is made at least as tall
// as the corner, so that nothing in it or below it lies under the button.
void keep_corner_in_top_bar(QBoxLayout* bar, QMargins inset);

} // namespace kestrune
