// The table's layout in board units (7680 x 4320, y down), for the player's own side; every
// opponent's side uses the same numbers turned about the centre by its seat. Plain numbers
// and functions, with no widget, so the layout is tested by tables.
#pragma once

#include <QPointF>
#include <QString>

#include <span>
#include <string>
#include <vector>

namespace kestrune::table {

inline constexpr double CARD_W = 546;
inline constexpr double CARD_H = 762;
inline constexpr double HAND_SCALE = 0.8;
inline constexpr double BF_SCALE = 0.5;
inline constexpr double STACK_SCALE = 0.55;
inline constexpr double OPP_HAND_SCALE = HAND_SCALE * 0.7;
inline constexpr double HAND_X = 3840;
inline constexpr double HAND_Y = 3860;
inline constexpr double HAND_STEP = 500;
inline constexpr double HAND_BAND = 380;
inline constexpr double ARENA_Y = 2450;
inline constexpr double ROW_UP = 2720;
inline constexpr double HERO_Y = 3120;
inline constexpr double ROW_DOWN = 3520;
inline constexpr double ARSENAL_Y = 3520;
inline constexpr double CHEST_X = 2850;
inline constexpr double ARMS_X = 3140;
inline constexpr double HERO_X = 3840;
inline constexpr double WEAPON_L = 3555;
inline constexpr double WEAPON_R = 4125;
inline constexpr double PITCH_X = 4540;
inline constexpr double DECK_X = 4830;
inline constexpr QPointF CENTER{3840, 2160};
inline constexpr double OPP_PUSH = 1300;
inline constexpr double ARENA_GAP = 1300;

inline constexpr double OPP_HAND_STEP = 240;
inline constexpr double WEAPON_STEP = 520;
inline constexpr double ARENA_STEP = 340;
inline constexpr double PITCH_STEP = 55;
inline constexpr double SOUL_Y = ARENA_Y - 320;
inline constexpr double OPP_ARSENAL_STEP = 200;
inline constexpr double OPP_HIDDEN_ARSENAL_Y = ARSENAL_Y - 120;
inline constexpr double OWN_ARSENAL_STEP = 260;
inline constexpr double CHAIN_STEP = 460;
inline constexpr double CHAIN_Y = 2160;
inline constexpr double DEFENDER_STEP = 140;
inline constexpr double DEFENDER_Y = 2380;

// The most seats the table lays out; further opponents are named, not drawn.
inline constexpr int MAX_SEATS = 3;
// Bounds on the card backs that counts from the server make (a row, and one redraw).
inline constexpr int MAX_BACKS_PER_ROW = 40;
inline constexpr int MAX_BACKS_PER_REDRAW = 400;
// Chain links and the defenders of one link drawn at most.
inline constexpr int MAX_CHAIN_LINKS = 16;
inline constexpr int MAX_DEFENDERS = 12;
// Face cards drawn at most from one list of a snapshot (a hand, an arena, a pitch...), and
// counter lines at most on one card.
inline constexpr int MAX_CARDS_PER_ZONE = 40;
inline constexpr int MAX_COUNTER_LINES = 6;

// A seat's turn about the centre: its angle (radians, clockwise on screen) and its push toward
// the edge.
struct SeatTurn {
    double angle = 0;
    double push = 0;
    bool operator==(const SeatTurn&) const = default;
};

// The seat turns for `opponents` opponents: top; left, right; left, top, right. Empty for
// any other number.
std::vector<SeatTurn> seat_angles(int opponents);

// The board position of a layout point under a seat turn.
QPointF wp(double x, double y, SeatTurn turn = {});

// The x of the i-th of n cards in a row centred on cx, `step` apart.
double row_x(double cx, int n, int i, double step);
// The x of the i-th of n cards of the arena row: ceil(n/2) left of the gap, the rest right.
double arena_x(double cx, int n, int i, double step = ARENA_STEP);
// The x of the i-th weapon.
double weapon_x(int i);

// The slot of an equipment card by the first of its subtypes that names one.
QPointF equip_slot(std::span<const std::string> subtypes);

// The place of the i-th of n cards in the own hand row.
QPointF hand_slot(int n, int i);
// The x of link i of n on the combat chain.
double chain_x(int n, int i);

// The scale that shows an image `image_width` pixels wide at `req` x CARD_W board units
// (an image without width counts as CARD_W wide).
double norm_scale(double image_width, double req);

// The number of backs drawn for a count from the server: at least 0, at most the row's bound
// and what is left of the redraw's.
int bounded_backs(qint64 count, int& left_in_redraw);

} // namespace kestrune::table
