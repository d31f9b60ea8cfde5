/*
 * Computes the square in the top-right corner and the spacing that keeps layouts off it.
 */
#include "ui/social_corner.h"

#include <QBoxLayout>
#include <QLayout>
#include <QSpacerItem>

#include <algorithm>

namespace kestrune {

QRect social_corner(QSize screen) {
    const int side = std::min({SOCIAL_CORNER_SIDE, screen.width(), screen.height()});
    return QRect(screen.width() - side, 0, side, side);
}

QMargins screen_margins(int usual) {
    constexpr int gap = 8;
    return QMargins(usual, std::max(usual, SOCIAL_CORNER_SIDE + gap), usual, usual);
}

void keep_corner_in_top_bar(QBoxLayout* bar, QMargins inset) {
    constexpr int gap = 8;
    // An inset of 9 already covers part of the 84 + 8 = 92 pixels needed, so the spacer takes the
    // other 83; from 92 up it is zero.
    const int w = std::max(0, SOCIAL_CORNER_SIDE + gap - inset.right());
    const int h = std::max(0, SOCIAL_CORNER_SIDE + gap - inset.top());
    bar->addSpacerItem(new QSpacerItem(w, h, QSizePolicy::Fixed, QSizePolicy::Fixed));
}

void keep_clear_of_social_corner(QLayout* root) {
    if (root)
        root->setContentsMargins(screen_margins());
}

} // namespace kestrune
