// The table drawn from one snapshot into the board view: the opponents' sides turned by their
// seats, the own side, hand and arsenal, and the combat chain. It makes the card nodes and
// remembers what it made (the hand's order, the cards that may be dragged) until the next draw.
#pragma once

#include "board/table_layout.h"
#include "cards/card_node.h"
#include "protocol/com.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <optional>

#include <vector>

namespace kestrune {

class CardImages;
class CardManager;
class MatchState;

class TableRender {
public:
    TableRender(CardManager& view, CardImages& images, const MatchState& match);

    // Draws the match's snapshot. A card still on the table keeps its node, moved and
    // updated; only the nodes of cards that left are freed. `paying_at` is where the card
    // being paid for stands.
    void render(QPointF paying_at);
    // Forgets what the last draw made (the nodes themselves go with the view).
    void clear();
    // Moves the hand's cards to their places; `dragged` stays with the pointer.
    void layout_hand(const CardNode* dragged);

    QImage tex_for(const com::CardInfo& info) const;
    const std::vector<QPointer<CardNode>>& spawned() const { return spawned_; }
    bool in_hand(qint64 id) const { return hand_nodes_.contains(id); }
    CardNode* hand_node(qint64 id) const { return hand_nodes_.value(id); }
    bool draggable(qint64 id) const { return draggable_ids_.contains(id); }

private:
    template <typename View>
    void render_side(const View& p, const QString& zone);
    void draw(QPointF paying_at);
    void render_center();
    void render_hand(const com::PlayerView& you, QPointF paying_at);
    CardNode* spawn_card(const com::CardInfo& card, bool draggable, double scale, const QString& zone);
    CardNode* place(const com::CardInfo& card, double x, double y, double scale, const QString& zone,
                    CardDecor decor = {});
    CardNode* place_back(double x, double y, double scale, const QString& zone, std::optional<qint64> id = std::nullopt);
    CardNode* place_facedown(const com::CardInfo& card, double x, double y, double scale, const QString& zone);
    void backs(qint64 count, double cx, double y, double step, double scale, const QString& zone);
    void add_selection_border(CardDecor& decor, const CardNode* node, qint64 id) const;
    // A node of the last drawing for the card `id` (or for the next back of `zone`), made
    // ready to be drawn again; null when none is left.
    CardNode* reuse(std::optional<qint64> id, const QString& zone, bool foil);

    CardManager& view_;
    CardImages& images_;
    const MatchState& match_;
    std::vector<QPointer<CardNode>> spawned_;
    QHash<qint64, QPointer<CardNode>> hand_nodes_;
    std::vector<qint64> hand_order_;
    QSet<qint64> draggable_ids_;
    // The last drawing's nodes not yet drawn again: faces by instance id, backs by zone.
    QHash<qint64, QPointer<CardNode>> old_faces_;
    QHash<QString, std::vector<QPointer<CardNode>>> old_backs_;
    std::vector<CardNode*> unused_;
    table::SeatTurn cur_;
    int backs_left_ = table::MAX_BACKS_PER_REDRAW;
    bool warned_duplicate_ = false;
};

} // namespace kestrune
