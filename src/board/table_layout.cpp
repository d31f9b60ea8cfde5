/*
 * Computes own-side positions from card counts and indexes, which wp then turns about CENTER for
 * an opponent's seat. The functions keep no state; bounded_backs alone changes something of its
 * caller's, the running budget of the redraw.
 */
#include "board/table_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrune::table {

std::vector<SeatTurn> seat_angles(int opponents) {
    constexpr double PI = std::numbers::pi;
    switch (opponents) {
    case 1:
        return {{PI, 0}};
    case 2:
        return {{PI / 2, OPP_PUSH}, {-PI / 2, OPP_PUSH}};
    case 3:
        return {{PI / 2, OPP_PUSH}, {PI, 0}, {-PI / 2, OPP_PUSH}};
    default:
        return {};
    }
}

QPointF wp(double x, double y, SeatTurn turn) {
    if (turn.angle == 0 && turn.push == 0)
        return {x, y};
    // The push is added before the rotation, so it follows the seat's own direction. With angle PI
    // and no push, (3840, 3120) lands on (3840, 1200).
    const double lx = x - CENTER.x();
    const double ly = y - CENTER.y() + turn.push;
    const double c = std::cos(turn.angle);
    const double s = std::sin(turn.angle);
    return CENTER + QPointF(lx * c - ly * s, lx * s + ly * c);
}

double row_x(double cx, int n, int i, double step) { return cx - (n - 1) * step / 2 + i * step; }

double arena_x(double cx, int n, int i, double step) {
    // For n = 3, cx = 3840 and step = 340, left is 2 and the cards stand at 2850, 3190 and 4490.
    const int left = (n + 1) / 2;
    if (i < left)
        return cx - ARENA_GAP / 2 - (left - 1 - i) * step;
    return cx + ARENA_GAP / 2 + (i - left) * step;
}

double weapon_x(int i) {
    if (i == 0)
        return WEAPON_L;
    if (i == 1)
        return WEAPON_R;
    return HERO_X + (i - 1) * WEAPON_STEP;
}

QPointF equip_slot(std::span<const std::string> subtypes) {
    for (const std::string& s : subtypes) {
        if (s == "Head")
            return {CHEST_X, ROW_UP};
        if (s == "Chest")
            return {CHEST_X, HERO_Y};
        if (s == "Arms")
            return {ARMS_X, HERO_Y};
        if (s == "Legs")
            return {CHEST_X, ROW_DOWN};
    }
    return {ARMS_X, ROW_DOWN};
}

QPointF hand_slot(int n, int i) { return {HAND_X - HAND_STEP * (n - 1) / 2 + i * HAND_STEP, HAND_Y}; }

double chain_x(int n, int i) { return row_x(HERO_X, n, i, CHAIN_STEP); }

double norm_scale(double image_width, double req) {
    // An image 1092 wide at req 0.5 gets 0.25, half the scale of one 546 wide.
    const double w = image_width > 0 ? image_width : CARD_W;
    return req * CARD_W / w;
}

int bounded_backs(qint64 count, int& left_in_redraw) {
    // Clamping happens in 64 bits, before the narrowing to int.
    const int n = int(std::clamp<qint64>(count, 0, std::min(MAX_BACKS_PER_ROW, std::max(0, left_in_redraw))));
    left_in_redraw -= n;
    return n;
}

} // namespace kestrune::table
