#include "ui/social_corner.h"

#include <QLayout>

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

void keep_clear_of_social_corner(QLayout* root) {
    if (root)
        root->setContentsMargins(screen_margins());
}

} // namespace kestrune
