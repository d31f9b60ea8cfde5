// The full redraw of the table from one snapshot: opponents' sides turned by their seats,
// the own side, hand and arsenal, the combat chain, and the panels.
#include "board/board_rules.h"
#include "board/table_render.h"

#include "board/card_manager.h"
#include "board/match_state.h"
#include "board/info_lines.h"
#include "cards/card_images.h"

#include <QDebug>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kestrune {

using namespace table;
namespace rules = board_rules;

namespace {

// Seat turns are kept in radians, while node rotations are set in degrees.
constexpr double RAD_TO_DEG = 180.0 / std::numbers::pi;

QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }

const QColor GOLD = rgb(1.0, 0.82, 0.1);
const QColor GREEN = rgb(0.25, 1.0, 0.45);
const QColor NOT_READY = rgb(0.72, 0.72, 0.78);
const QColor ATTACK = rgb(1.0, 0.42, 0.38);
const QColor DEFENSE = rgb(0.5, 0.75, 1.0);
const QColor BADGE = rgb(1, 0.95, 0.45);

using info_lines::shown_name;

// The first cards of a list from the server, as many as one zone draws.
template <typename T>
std::span<const T> zone_cards(std::span<const T> all) {
    return all.first(std::min(all.size(), size_t(MAX_CARDS_PER_ZONE)));
}

// Walks from the back past null entries, so a pile shows the last card that really exists. Null
// means there is nothing to show. The pointer refers into the snapshot's list and owns nothing.
template <typename T>
const T* last_of(const std::vector<std::shared_ptr<T>>& list, qsizetype count) {
    const auto items = rules::live(list, count);
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (*it)
            return it->get();
    return nullptr;
}

void norm_scale_node(CardNode* node, const QImage& image, double req) {
    // A null image is passed as width 0, which norm_scale treats as CARD_W. The scale is also
    // stored in the tags, so both must change together.
    const double s = norm_scale(image.isNull() ? 0 : image.width(), req);
    node->setScale(s);
    node->tags.base_scale = s;
}

} // namespace

TableRender::TableRender(CardManager& view, CardImages& images, const MatchState& match)
    : view_(view), images_(images), match_(match) {}

QImage TableRender::tex_for(const com::CardInfo& info) const { return images_.face(info.image_path, info.name); }

// Takes a node of the last drawing out of the waiting maps, so the same node is not handed out
// twice. With an id it looks among the faces, without one it takes a back of the same zone. Null
// tells the caller to make a new node.
CardNode* TableRender::reuse(std::optional<qint64> id, const QString& zone, bool foil) {
    QPointer<CardNode> node;
    if (id) {
        const auto it = old_faces_.find(*id);
        if (it == old_faces_.end())
            return nullptr;
        node = *it;
        old_faces_.erase(it);
    } else {
        const auto it = old_backs_.find(zone);
        if (it == old_backs_.end() || it->empty())
            return nullptr;
        node = it->back();
        it->pop_back();
    }
    // The foil is the node's from its entry on: a card that changed it gets a new node.
    if (!node || node->foil_active != foil) {
        // The node has already left its map, so the sweep at the end of render would not find it;
        // it has to be listed as unused here.
        if (node)
            unused_.push_back(node.data());
        return nullptr;
    }
    // Tags return to their defaults, so that a zone_view or arsenal_play from the last drawing
    // does not stick to a card that has moved elsewhere. Tilt, swing and rotation are zeroed too,
    // while texture and position are kept.
    node->tags = CardTags();
    node->set_tilt(0, 0);
    node->displacement = 0;
    node->oscillator_velocity = 0;
    node->setRotation(0);
    view_.keep_card(node);
    return node;
}

// Gets a node for a face and fills what does not depend on its place: id, zone, texture, scale and
// abilities. Position and decor are left to the caller.
CardNode* TableRender::spawn_card(const com::CardInfo& card, bool draggable, double scale, const QString& zone) {
    CardNode* node = reuse(qint64(card.instance_id), zone, card.foil);
    if (!node) {
        node = new CardNode(view_.loop(), &images_);
        // Set before add_card, because the foil holds from the node's entry on. Later drawings
        // compare this flag in reuse.
        if (card.foil)
            node->foil_active = true;
        view_.add_card(node);
    }
    node->tags.instance_id = card.instance_id;
    node->tags.zone = zone;
    node->tags.foil = card.foil;
    const QImage tex = tex_for(card);
    // Equal cache keys mean the same image contents, so a reused node with an unchanged face skips
    // set_texture.
    if (tex.cacheKey() != node->texture().cacheKey())
        node->set_texture(tex);
    norm_scale_node(node, tex, scale);
    const auto abilities = KESTRUNE_LIVE(card, abilities);
    node->tags.abilities.assign(abilities.begin(), abilities.end());
    if (draggable)
        draggable_ids_.insert(card.instance_id);
    spawned_.emplace_back(node);
    return node;
}

// Selection wins over candidacy, so a card that is both gets the gold border. The node must
// already have its texture, since the border factor is read from it.
void TableRender::add_selection_border(CardDecor& decor, const CardNode* node, qint64 id) const {
    if (match_.is_selected(id))
        decor.border = GOLD;
    else if (match_.is_candidate(id))
        decor.border = GREEN;
    else
        return;
    const QImage& tex = node->texture();
    // The factor cancels the image width in the node's scale: at a requested 0.5, an image 1092
    // wide has 2.0 x 0.25 and one 546 wide has 1.0 x 0.5.
    decor.border_factor = tex.isNull() || tex.width() <= 0 ? 1.0 : tex.width() / CARD_W;
}

static void add_counter_badge(CardDecor& decor, const com::CardInfo& card) {
    QStringList lines;
    for (const auto& c : KESTRUNE_LIVE(card, counters))
        if (c && c->count != 0 && lines.size() < MAX_COUNTER_LINES)
            lines << QStringLiteral("%1 %2").arg(info_lines::line_name(c->kind), QString::number(c->count));
    if (lines.isEmpty())
        return;
    for (int i = 0; i < lines.size(); ++i)
        decor.badges.push_back({lines[i], BADGE, 62, 16, QRectF(-250, 150 + i * 74, 600, 74),
                                Qt::AlignLeft | Qt::AlignTop});
}

// `beside`: the number stands left of the card's top, clear of its art (an attacking card's
// lower half lies under its defenders); otherwise it is centred on the card.
static void add_value_number(CardDecor& decor, qint64 value, QColor colour, bool beside = false) {
    // A negative value means no number at all, while zero is drawn.
    if (value < 0)
        return;
    // Boxes are relative to the card's centre. The one beside the card runs from x = -573 to -313,
    // which leaves 40 units to the card's left edge at -273.
    const QRectF box = beside ? QRectF(-CARD_W / 2 - 300, -CARD_H / 2 - 20, 260, 380)
                              : QRectF(-CARD_W / 2, -CARD_H / 2, CARD_W, CARD_H);
    decor.labels.push_back({QString::number(value), colour, 320, 60, box,
                            beside ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignCenter});
}

static void add_keyword_chips(CardDecor& decor, const com::ChainLinkInfo& link) {
    struct Chip {
        bool on;
        const char* text;
        QColor colour;
    };
    const Chip chips[] = {
        {link.go_again, "GO AGAIN", rgb(0.35, 1.0, 0.45)},  {link.dominate, "DOMINATE", rgb(1.0, 0.85, 0.3)},
        {link.overpower, "OVERPOWER", rgb(1.0, 0.6, 0.25)}, {link.has_on_hit, "ON HIT", rgb(0.45, 0.9, 1.0)},
        {link.has_crush, "CRUSH", rgb(1.0, 0.5, 0.55)},
    };
    // Counts only the chips that are on, so they stack upward without gaps: DOMINATE and CRUSH
    // alone stand at y = -520 and -670.
    int k = 0;
    for (const Chip& c : chips) {
        if (!c.on)
            continue;
        decor.labels.push_back({QString::fromLatin1(c.text), c.colour, 130, 36, QRectF(-450, -520 - 150.0 * k, 900, 150),
                                Qt::AlignHCenter | Qt::AlignTop});
        ++k;
    }
}

// Places a face at a layout point turned by cur_, so cur_ must hold the right seat before the
// call. The decor passed in keeps its labels; tint, border and counter badges are added to it
// here.
CardNode* TableRender::place(const com::CardInfo& card, double x, double y, double scale, const QString& zone,
                            CardDecor decor) {
    CardNode* node = spawn_card(card, false, scale, zone);
    node->setPos(wp(x, y, cur_));
    node->setRotation(cur_.angle * RAD_TO_DEG);
    node->tags.placed = true;
    const qint64 id = card.instance_id;
    // A card that is selected or may be chosen keeps its full colour even when it is not ready.
    if (!card.ready && !match_.is_selected(id) && !match_.is_candidate(id))
        decor.tint = NOT_READY;
    add_selection_border(decor, node, id);
    add_counter_badge(decor, card);
    node->set_decor(std::move(decor));
    return node;
}

// Draws a card back. Without an id the node carries none in its tags, so the next render files it
// under its zone and any back of that zone can take it over. With an id, as from place_facedown,
// it is looked up among the faces instead.
CardNode* TableRender::place_back(double x, double y, double scale, const QString& zone, std::optional<qint64> id) {
    CardNode* node = reuse(id, zone, false);
    if (!node) {
        node = new CardNode(view_.loop(), &images_);
        view_.add_card(node);
    }
    node->tags.zone = zone;
    const QImage& back = images_.back();
    if (back.cacheKey() != node->texture().cacheKey())
        node->set_texture(back);
    norm_scale_node(node, back, scale);
    node->setPos(wp(x, y, cur_));
    node->setRotation(cur_.angle * RAD_TO_DEG);
    const CardDecor& had = node->decor();
    // A reused node may still carry decor from its last use. It is cleared only when there is
    // some, which spares plain backs a set_decor at each redraw.
    if (had.tint || had.border || !had.badges.empty() || !had.labels.empty())
        node->set_decor({});
    spawned_.emplace_back(node);
    return node;
}

CardNode* TableRender::place_facedown(const com::CardInfo& card, double x, double y, double scale,
                                     const QString& zone) {
    CardNode* node = place_back(x, y, scale, zone, qint64(card.instance_id));
    // Setting the id makes the next render file this node as a face, which matches the lookup by
    // id in place_back.
    node->tags.instance_id = card.instance_id;
    // The node itself shows the back, so the face is kept only in the tags, for the preview.
    node->tags.preview_texture = tex_for(card);
    node->tags.arsenal_play = true;
    CardDecor decor;
    add_selection_border(decor, node, card.instance_id);
    node->set_decor(std::move(decor));
    return node;
}

void TableRender::backs(qint64 count, double cx, double y, double step, double scale, const QString& zone) {
    // The row is centred for the bounded n, not for the count asked for. Each call lowers
    // backs_left_, so later rows of the same redraw may get fewer backs or none.
    const int n = bounded_backs(count, backs_left_);
    for (int i = 0; i < n; ++i)
        place_back(row_x(cx, n, i, step), y, scale, zone);
}

// Draws one side, own or opponent's, from the same layout numbers; cur_ turns them, and only the
// arsenal differs by view type. The zone prefix must stay the same from one drawing to the next,
// because old backs are found again by strings such as "opp0:deck".
template <typename View>
void TableRender::render_side(const View& p, const QString& zone) {
    auto z = [&zone](const char* part) { return zone + QLatin1Char(':') + QLatin1String(part); };
    const QString seat = QString::number(p.seat);
    if (p.hero) {
        CardNode* hero = place(*p.hero, HERO_X, HERO_Y, BF_SCALE, z("hero"));
        hero->tags.owner_name = shown_name(p.username);
    }
    int i = 0;
    for (const auto& w : zone_cards(KESTRUNE_LIVE(p, weapons))) {
        if (w)
            place(*w, weapon_x(i), HERO_Y, BF_SCALE, z("weapon"));
        // Advances past null entries too, so a missing first weapon leaves its slot empty and the
        // second still stands at WEAPON_R.
        ++i;
    }
    for (const auto& e : zone_cards(KESTRUNE_LIVE(p, equipment))) {
        if (!e)
            continue;
        const QPointF slot = equip_slot(KESTRUNE_LIVE(*e, subtypes));
        place(*e, slot.x(), slot.y(), BF_SCALE, z("equipment"));
    }
    const auto arena = zone_cards(KESTRUNE_LIVE(p, arena));
    for (int k = 0; k < int(arena.size()); ++k)
        if (arena[k])
            place(*arena[k], arena_x(HERO_X, int(arena.size()), k), ARENA_Y, BF_SCALE, z("arena"));
    const auto pitch = zone_cards(KESTRUNE_LIVE(p, pitch));
    for (int k = 0; k < int(pitch.size()); ++k)
        if (pitch[k])
            place(*pitch[k], row_x(PITCH_X, int(pitch.size()), k, PITCH_STEP), HERO_Y, BF_SCALE, z("pitch"));
    // Goes straight to place_back, so the deck's back does not use up the redraw's budget.
    place_back(DECK_X, HERO_Y, BF_SCALE, z("deck"));
    if (const com::CardInfo* top = last_of(p._graveyard, p._graveyard_size)) {
        CardNode* n = place(*top, DECK_X, ROW_UP, BF_SCALE, z("graveyard"));
        n->tags.zone_view = QStringLiteral("gy:") + seat;
    }
    if (p.banished_count > 0) {
        // The first banished card that is playable is shown ahead of the newest one. If the list
        // holds no card although the count is positive, a back is drawn.
        const com::CardInfo* shown = nullptr;
        // One pass over each list, whatever their lengths.
        const auto playable_ids = KESTRUNE_LIVE(*match_.state(), playable_cards);
        const QSet<qint64> playable(playable_ids.begin(), playable_ids.end());
        for (const auto& b : KESTRUNE_LIVE(p, banished))
            if (b && playable.contains(b->instance_id)) {
                shown = b.get();
                break;
            }
        if (!shown)
            shown = last_of(p._banished, p._banished_size);
        CardNode* n = shown ? place(*shown, DECK_X, ROW_DOWN, BF_SCALE, z("banished"))
                            : place_back(DECK_X, ROW_DOWN, BF_SCALE, z("banished"));
        n->tags.zone_view = QStringLiteral("ban:") + seat;
    }
    if (const com::CardInfo* top = last_of(p._soul, p._soul_size)) {
        CardNode* n = place(*top, HERO_X, SOUL_Y, BF_SCALE, z("soul"));
        n->tags.zone_view = QStringLiteral("soul:") + seat;
    }
    const auto all_arsenal = KESTRUNE_LIVE(p, arsenal);
    const auto arsenal = zone_cards(all_arsenal);
    if constexpr (std::is_same_v<View, com::OpponentView>) {
        const qint64 face_up = qint64(arsenal.size());
        // The hidden number is taken from the full list, not from the part that is drawn. With a
        // count of 3 and one card listed, that card is drawn face up and 2 backs stand 120 units
        // above it in layout terms.
        const qint64 hidden = std::max<qint64>(0, p.arsenal_count - qint64(all_arsenal.size()));
        if (face_up == 0) {
            backs(p.arsenal_count, HERO_X, ARSENAL_Y, OPP_ARSENAL_STEP, BF_SCALE, z("arsenal"));
        } else {
            for (int k = 0; k < int(face_up); ++k)
                if (arsenal[k])
                    place(*arsenal[k], row_x(HERO_X, int(face_up), k, OPP_ARSENAL_STEP), ARSENAL_Y, BF_SCALE,
                           z("arsenal"));
            if (hidden > 0)
                backs(hidden, HERO_X, OPP_HIDDEN_ARSENAL_Y, OPP_ARSENAL_STEP, BF_SCALE, z("arsenal"));
        }
    } else {
        for (int k = 0; k < int(arsenal.size()); ++k)
            if (arsenal[k])
                place_facedown(*arsenal[k], row_x(HERO_X, int(arsenal.size()), k, OWN_ARSENAL_STEP), ARSENAL_Y,
                                BF_SCALE, z("arsenal"));
    }
}

// Makes the hand's nodes and records their order, but gives the row cards no position. That is the
// work of layout_hand, which render does not call.
void TableRender::render_hand(const com::PlayerView& you, QPointF paying_at) {
    const bool draggable = rules::free_priority(match_.state());
    // Zero stands for no payment under way, and the loop below then compares no ids.
    const qint64 paying = match_.state()->awaiting_payment ? match_.state()->payment_card : 0;
    for (const auto& c : zone_cards(KESTRUNE_LIVE(you, hand))) {
        if (!c)
            continue;
        if (paying != 0 && c->instance_id == paying) {
            // The card being paid for goes to paying_at and stays out of hand_nodes_ and
            // hand_order_, so the rest of the row closes up.
            CardNode* n = spawn_card(*c, false, HAND_SCALE, QStringLiteral("you:paying"));
            n->setPos(paying_at);
            n->tags.placed = true;
            continue;
        }
        // A repeated id would have no place in the row: the first card with it is the one drawn.
        if (hand_nodes_.contains(c->instance_id)) {
            // clear leaves this flag alone, so the warning is logged once per object and not at
            // every redraw.
            if (!warned_duplicate_)
                qWarning().noquote() << QStringLiteral("Hand card id %1 sent twice; the second is not drawn")
                                            .arg(quint64(c->instance_id));
            warned_duplicate_ = true;
            continue;
        }
        CardNode* n = spawn_card(*c, draggable, HAND_SCALE, QStringLiteral("you:hand"));
        CardDecor decor;
        add_selection_border(decor, n, c->instance_id);
        n->set_decor(std::move(decor));
        hand_nodes_.insert(c->instance_id, n);
        hand_order_.push_back(c->instance_id);
    }
}

// Spreads the hand over its row. A dragged card still counts in n and keeps its index, so the
// others leave its slot open while its own position is not touched.
void TableRender::layout_hand(const CardNode* dragged) {
    const int n = int(hand_order_.size());
    for (int i = 0; i < n; ++i) {
        CardNode* node = hand_nodes_.value(hand_order_[size_t(i)]);
        if (!node || node == dragged)
            continue;
        const QPointF place = hand_slot(n, i);
        // A node that already had a place slides from where it is now; one without a place is put
        // there at once, since it has no meaningful start.
        if (node->tags.placed) {
            const QPointF from = node->pos();
            // The guard turns null when the node is destroyed, so a late step of the tween does
            // nothing.
            QPointer<CardNode> guard(node);
            node->tween_move.start(view_.loop(), 250, QEasingCurve::OutCubic, [guard, from, place](double t) {
                if (guard)
                    guard->setPos(from + (place - from) * t);
            });
        } else {
            node->setPos(place);
            node->tags.placed = true;
        }
    }
}

void TableRender::render_center() {
    const auto all_links = KESTRUNE_LIVE(*match_.state(), chain);
    // The newest links when there are more than the table shows (the last is the active one).
    const auto chain = all_links.last(std::min(all_links.size(), size_t(MAX_CHAIN_LINKS)));
    // Positions use the number of links kept: with 20 links the last 16 are centred as a full row.
    // A null link still takes up its place.
    const int n = int(chain.size());
    for (int i = 0; i < n; ++i) {
        const auto& link = chain[size_t(i)];
        if (!link)
            continue;
        const double x = chain_x(n, i);
        if (link->attack) {
            CardDecor decor;
            add_value_number(decor, link->attack->power, ATTACK, true);
            if (i == n - 1)
                add_keyword_chips(decor, *link);
            place(*link->attack, x, CHAIN_Y, BF_SCALE, QStringLiteral("chain:attack"), std::move(decor));
        }
        const auto all_defenders = KESTRUNE_LIVE(*link, defenders);
        const auto defenders = all_defenders.first(std::min(all_defenders.size(), size_t(MAX_DEFENDERS)));
        const int d = int(defenders.size());
        for (int k = 0; k < d; ++k) {
            if (!defenders[size_t(k)])
                continue;
            CardDecor decor;
            // The total belongs to the link and not to one card, so it is drawn once, on the last
            // defender kept: with 15 defenders, on the twelfth.
            if (k == d - 1)
                add_value_number(decor, link->defense_total, DEFENSE);
            place(*defenders[size_t(k)], row_x(x, d, k, DEFENDER_STEP), DEFENDER_Y, STACK_SCALE,
                   QStringLiteral("chain:defender"), std::move(decor));
        }
    }
}

// Forgets the records of the last drawing and refills the budget of backs; it removes no node from
// the view. The maps of old nodes are left alone, because render fills them just before this call.
void TableRender::clear() {
    spawned_.clear();
    hand_nodes_.clear();
    hand_order_.clear();
    draggable_ids_.clear();
    backs_left_ = MAX_BACKS_PER_REDRAW;
}

// Redraws in a fixed order: sort the old nodes, clear the records, draw while reuse takes from the
// sorted nodes, then hand what is left to end_redraw. A node missed by both the drawing and the
// unused list would be unaccounted for.
void TableRender::render(QPointF paying_at) {
    // The last drawing's nodes wait to be drawn again: a face by its card, a back by its zone
    // (taken from the end, so a row keeps its nodes in order).
    old_faces_.clear();
    old_backs_.clear();
    unused_.clear();
    const std::vector<QPointer<CardNode>> old = view_.begin_redraw();
    // Backs b0, b1, b2 are stored as b2, b1, b0, so pop_back gives b0 first. If two nodes have the
    // same id, the later one is kept for reuse and the earlier one goes to the unused list.
    for (auto it = old.rbegin(); it != old.rend(); ++it) {
        CardNode* n = it->data();
        if (!n)
            continue;
        if (n->tags.instance_id && !old_faces_.contains(*n->tags.instance_id))
            old_faces_.insert(*n->tags.instance_id, n);
        else if (!n->tags.instance_id)
            old_backs_[n->tags.zone].emplace_back(n);
        else
            unused_.push_back(n);
    }
    clear();
    draw(paying_at);
    // What reuse did not take belongs to cards and backs that are no longer drawn.
    for (const auto& n : std::as_const(old_faces_))
        if (n)
            unused_.push_back(n.data());
    for (const auto& list : std::as_const(old_backs_))
        for (const auto& n : list)
            if (n)
                unused_.push_back(n.data());
    old_faces_.clear();
    old_backs_.clear();
    view_.end_redraw(unused_);
    unused_.clear();
}

void TableRender::draw(QPointF paying_at) {
    const com::GameState* gs = match_.state();
    // Without a state nothing is drawn, so render then hands all the old nodes over as unused.
    if (!gs)
        return;
    const auto opponents = KESTRUNE_LIVE(*gs, opponents);
    // seat_angles answers only for 1 to 3 opponents, so the number is capped first: with 5
    // opponents the first 3 are drawn instead of none.
    const int drawn = std::min<int>(int(opponents.size()), MAX_SEATS);
    const auto turns = seat_angles(drawn);
    for (int i = 0; i < drawn && i < int(turns.size()); ++i) {
        const auto& opp = opponents[size_t(i)];
        if (!opp)
            continue;
        cur_ = turns[size_t(i)];
        const QString zone = QStringLiteral("opp%1").arg(i);
        render_side(*opp, zone);
        backs(opp->hand_count, HAND_X, HAND_Y, OPP_HAND_STEP, OPP_HAND_SCALE, zone + QStringLiteral(":hand"));
    }
    // Without this reset the own side and the chain would be turned by the last opponent's seat.
    cur_ = {};
    if (gs->you) {
        render_side(*gs->you, QStringLiteral("you"));
        render_hand(*gs->you, paying_at);
    }
    render_center();
}

} // namespace kestrune
