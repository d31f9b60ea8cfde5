/*
 * Shows cards and slots in a graphics scene and turns pointer events into hover, tilt and drag.
 * The mouse handlers store the pointer in scene coordinates, work out which cards it entered or
 * left, pass the event to the cards under it and then start or end a drag. The frame callback
 * moves and sways the dragged card, or hands the hover on when another card has come out on top. A
 * new table is drawn by begin_redraw, then keep_card or add_card in drawing order, then
 * end_redraw. Released cards leave the scene at once but are deleted later, in one queued batch.
 */
#include "board/card_manager.h"

#include "platform/frame_loop.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace kestrune {

namespace {

// Gives 0 for zero and for NaN, so neither pushes the sway to one side.
double sign_of(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }
constexpr double RAD_TO_DEG = 180.0 / std::numbers::pi;

} // namespace

// Only the exact string "Android" turns on touch mode, in which there is no hover and a press does
// the raising and enlarging instead.
CardManager::CardManager(FrameLoop& loop, const QString& os, QWidget* parent)
    : QGraphicsView(parent), loop_(loop), touch_(os == QLatin1String("Android")) {
    scene_.setSceneRect(0, 0, BoardCamera::REFERENCE_W, BoardCamera::REFERENCE_H);
    // Rebuilt from every snapshot: an index would be rebuilt as often as it is used.
    scene_.setItemIndexMethod(QGraphicsScene::NoIndex);
    setScene(&scene_);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // With no anchor the view does not scroll by itself when its transform or size changes, so the
    // camera alone decides what is in sight.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    // Without tracking, moves arrive only while a button is held, and hover would never start.
    setMouseTracking(true);
    setRenderHint(QPainter::SmoothPixmapTransform);
    // The loop counts in milliseconds and the sway in seconds: 16 becomes 0.016. The callback
    // holds a bare this, so the destructor has to remove it.
    frame_cb_ = loop_.add_frame_callback([this](qint64 delta_ms) { _process(double(delta_ms) / 1000.0); });
}

CardManager::~CardManager() {
    loop_.remove_frame_callback(frame_cb_);
    // The cards go before the scene's own teardown, with their tweens.
    for (auto& c : cards_)
        delete c.data();
    // A queued free_doomed is dropped when its receiver is destroyed, so cards still waiting are
    // deleted here.
    free_doomed();
}

// Both counters only grow. board_index settles which of two cards with equal z is on top for the
// hit test, while sibling_order records the order in which the scene received them.
void CardManager::add_card(CardNode* card) {
    card->board_index = next_index_++;
    card->sibling_order = next_sibling_++;
    // A new card has the highest sibling_order so far, so an old card kept after it counts as out
    // of order and end_redraw will add it to the scene again.
    last_kept_sibling_ = card->sibling_order;
    scene_.addItem(card);
    card->enter_board();
    cards_.emplace_back(card);
    // Done once in a card's life: keep_card does not connect again, so redraws do not pile up
    // connections.
    connect_card_signals(card);
}

void CardManager::add_slot(CardSlot* slot) {
    scene_.addItem(slot);
    slots_.emplace_back(slot);
}

// Expects the card to be out of cards_ already: remove_card erases it first, and begin_redraw has
// emptied the list before end_redraw gets here. Takes over the card, which is deleted by
// free_doomed.
void CardManager::release(CardNode* card) {
    card_original_z_index.remove(card);
    card->tween_rot.stop();
    card->tween_hover.stop();
    card->tween_destroy.stop();
    card->tween_handle.stop();
    card->tween_move.stop();
    // A freed card ends whatever held it: the drag ends, the hover moves on next frame.
    if (card_being_dragged == card)
        card_being_dragged = nullptr;
    if (card_receiving_input == card)
        card_receiving_input = nullptr;
    if (card_being_touched == card)
        card_being_touched = nullptr;
    // Off the scene it takes no event and sends the manager nothing until it is freed.
    if (card->scene())
        card->scene()->removeItem(card);
    // Freed together after the events in hand (never inside the emission that freed them):
    // one posted call for a whole table rather than one per card.
    doomed_.emplace_back(card);
    if (!delete_posted_) {
        delete_posted_ = true;
        QMetaObject::invokeMethod(this, &CardManager::free_doomed, Qt::QueuedConnection);
    }
}

// The flag is cleared and the list swapped out before anything is deleted, so a release caused by
// a deletion goes into a fresh list and posts its own call instead of changing the list being
// walked. An entry whose card has died meanwhile is null, and deleting null does nothing.
void CardManager::free_doomed() {
    delete_posted_ = false;
    std::vector<QPointer<CardNode>> gone;
    gone.swap(doomed_);
    doomed_.reserve(gone.size());
    for (const auto& c : gone)
        delete c.data();
}

void CardManager::remove_card(CardNode* card) {
    if (!card)
        return;
    // Taken out here too, so that update_hover does not report a leave for a card that is going
    // away. Entries that have become null are swept out on the same pass.
    std::erase_if(under_pointer_, [card](const QPointer<CardNode>& c) { return !c || c == card; });
    std::erase_if(cards_, [card](const QPointer<CardNode>& c) { return !c || c == card; });
    release(card);
}

// Hands the old cards to the caller, still in the scene but no longer hit-tested or given shadows.
// Each should come back through keep_card or in the list for end_redraw, otherwise it stays
// painted but unknown to the manager.
std::vector<QPointer<CardNode>> CardManager::begin_redraw() {
    std::vector<QPointer<CardNode>> old;
    old.swap(cards_);
    // The next table is about as large: no regrowing one node at a time.
    cards_.reserve(old.size());
    under_pointer_.clear();
    // A raised card goes back to the common order; the hover starts again on the new table.
    for (const auto& c : old)
        if (c) {
            c->setZValue(0);
            c->tween_rot.stop();
            c->tween_hover.stop();
            c->tween_handle.stop();
            c->tween_move.stop();
        }
    card_original_z_index.clear();
    is_hovering_on_card = false;
    card_being_dragged = nullptr;
    card_receiving_input = nullptr;
    card_being_touched = nullptr;
    // -1 means that no card is out of order, and that no card has been placed yet.
    first_out_of_order_ = -1;
    last_kept_sibling_ = -1;
    return old;
}

void CardManager::keep_card(CardNode* card) {
    // Drawn later than every card before it, as a new card would be.
    card->board_index = next_index_++;
    // This redraw may have cut a drag short without finish_drag, which is what otherwise turns
    // hits back on.
    card->hit_enabled = true;
    // Only the first break matters, since end_redraw adds again everything from there on. With
    // kept orders 3, 10, 5 the third card falls below 10, so index 2 is recorded.
    if (card->sibling_order < last_kept_sibling_ && first_out_of_order_ < 0)
        first_out_of_order_ = qsizetype(cards_.size());
    cards_.emplace_back(card);
    last_kept_sibling_ = std::max(last_kept_sibling_, card->sibling_order);
}

// Must follow the last keep_card or add_card, because it walks cards_ from the recorded index to
// the end.
void CardManager::end_redraw(const std::vector<CardNode*>& unused) {
    doomed_.reserve(doomed_.size() + unused.size());
    for (auto it = unused.rbegin(); it != unused.rend(); ++it)
        release(*it);
    if (first_out_of_order_ < 0)
        return;
    // The scene draws equal z values in the order the items were added. The cards before the
    // first one out of order are in order already; the rest, taken off and added again in
    // drawing order, come after them, so the scene paints as the hit test sees.
    const auto from = cards_.begin() + first_out_of_order_;
    // All are taken off before any is added, because the scene refuses an item it already holds
    // and would leave it in its old place.
    for (auto it = from; it != cards_.end(); ++it)
        if (*it && (*it)->scene() == &scene_)
            scene_.removeItem(it->data());
    // Fresh numbers keep sibling_order in step with the scene for the next redraw: orders 3, 10, 5
    // with the counter at 11 become 3, 10, 11.
    for (auto it = from; it != cards_.end(); ++it)
        if (*it) {
            (*it)->sibling_order = next_sibling_++;
            scene_.addItem(it->data());
        }
    first_out_of_order_ = -1;
}

void CardManager::connect_card_signals(CardNode* card) {
    // Hover and presses reach the manager by direct calls from its own hit tracking (the node
    // still raises its signals for anyone else): four connections per node made and dropped
    // at every redraw cost more than the redraw's own work. A node freed by any path takes
    // its remembered z order with it.
    connect(card, &QObject::destroyed, this,
            [this](QObject* gone) { card_original_z_index.remove(gone); });
}

// The result is in drawing order, not sorted by z, so a caller that wants the top card must
// compare. An empty result means nothing was hit.
std::vector<CardNode*> CardManager::cards_at(QPointF board_pos) const {
    std::vector<CardNode*> out;
    for (const auto& c : cards_)
        if (c && c->hits(board_pos))
            out.push_back(c.data());
    return out;
}

// A query of (0, 0) stands for the last pointer position. The highest z wins, and among equals the
// card drawn later: with z 0 at index 4, z 0 at index 7 and z 3 at index 1 the last is chosen, and
// without it index 7.
CardNode* CardManager::raycast_check_for_card(QPointF query) const {
    const QPointF at = query == QPointF(0, 0) ? pointer_ : query;
    CardNode* best = nullptr;
    double best_z = -999999;
    qint64 best_index = -1;
    for (CardNode* c : cards_at(at)) {
        const double z = c->zValue();
        if (z > best_z || (z == best_z && c->board_index > best_index)) {
            best = c;
            best_z = z;
            best_index = c->board_index;
        }
    }
    return best;
}

// Tests the pointer, not the dragged card's position. Where slots overlap, the one added first
// wins.
CardSlot* CardManager::raycast_check_for_card_slot() const {
    for (const auto& s : slots_)
        if (s && s->hits(pointer_))
            return s.data();
    return nullptr;
}

void CardManager::set_z(CardNode* card, int z) { card->setZValue(z); }

void CardManager::bring_card_to_front_temporarily(CardNode* card) {
    if (!card || card_being_dragged || _hover_locked())
        return;
    // Saves the z only on the first raise. With highest_z_index at 5, a card at 0 goes to 6 and,
    // if raised again, to 7, but still returns to 0.
    if (!card_original_z_index.contains(card))
        card_original_z_index.insert(card, int(card->zValue()));
    set_z(card, ++highest_z_index);
}

void CardManager::bring_card_to_front_permanently(CardNode* card) {
    if (!card)
        return;
    // With the saved z forgotten, a later restore_card_z_index finds nothing and the card stays
    // where it was raised.
    card_original_z_index.remove(card);
    set_z(card, ++highest_z_index);
}

void CardManager::restore_card_z_index(CardNode* card) {
    const auto it = card_original_z_index.constFind(card);
    if (it == card_original_z_index.constEnd())
        return;
    set_z(card, *it);
    card_original_z_index.erase(it);
}

void CardManager::animate_scale(CardNode* card, double to, qint64 ms, QEasingCurve curve) {
    // Starting from the current scale lets a hover that is cut short turn back without a jump.
    const double from = card->scale();
    // The tween can outlive this call by many frames, so it holds a guarded pointer and does
    // nothing once the card is gone.
    QPointer<CardNode> guard(card);
    card->tween_hover.start(loop_, ms, curve, [guard, from, to](double t) {
        if (guard)
            guard->setScale(Tween::lerp(from, to, t));
    });
}

void CardManager::animate_tilt_to_zero(CardNode* card, qint64 ms) {
    const double fx = card->x_rot();
    const double fy = card->y_rot();
    QPointer<CardNode> guard(card);
    card->tween_rot.start(loop_, ms, QEasingCurve::OutBack, [guard, fx, fy](double t) {
        if (guard)
            guard->set_tilt(Tween::lerp(fx, 0, t), Tween::lerp(fy, 0, t));
    });
}

void CardManager::highlight_card(CardNode* card) {
    if (!card || card_being_dragged || _input_locked() || _hover_locked())
        return;
    animate_scale(card, HOVER_SCALE * card->base_scale(), 500, QEasingCurve::OutElastic);
}

void CardManager::reset_card_visual_state(CardNode* card, bool reset_rotation, bool reset_scale) {
    if (!card)
        return;
    if (reset_rotation) {
        animate_tilt_to_zero(card, 300);
        card->set_tilt(0, 0);
    }
    if (reset_scale)
        animate_scale(card, card->base_scale(), 550, QEasingCurve::OutElastic);
}

void CardManager::on_hovered_over_card(CardNode* card) {
    if (_input_locked() || _hover_locked())
        return;
    // The first card entered takes the hover, even if it lies below another under the same
    // pointer. _process compares it with the top card on the next frame and passes the hover on.
    if (is_hovering_on_card)
        return;
    highlight_card(card);
    bring_card_to_front_temporarily(card);
    is_hovering_on_card = true;
    card_receiving_input = card;
}

void CardManager::on_hovered_off_over_card(CardNode* card) {
    if (card_being_dragged || !card)
        return;
    restore_card_z_index(card);
    animate_tilt_to_zero(card, 500);
    animate_scale(card, card->base_scale(), 550, QEasingCurve::OutElastic);
    // is_hovering_on_card stays true while the hover moves straight to the next card, and falls
    // only when nothing lies under the pointer.
    if (CardNode* next = raycast_check_for_card()) {
        highlight_card(next);
        bring_card_to_front_temporarily(next);
        card_receiving_input = next;
    } else {
        is_hovering_on_card = false;
        card_receiving_input = nullptr;
    }
}

void CardManager::on_input(CardNode* card, const CardPointerEvent& event) {
    if (_input_locked() || !card || card != card_receiving_input)
        return;
    if (card_being_dragged) {
        card->set_tilt(0, 0);
        return;
    }
    if (event.kind != CardPointerEvent::MOTION)
        return;
    const QPointF local = card->mapFromScene(event.board_pos);
    const QSizeF size = card->size();
    // Written as a negated test so that a NaN size is refused along with zero and negative ones,
    // before the divisions below.
    if (!(size.width() > 0) || !(size.height() > 0))
        return;
    // The card's origin is its centre, so half the size is added to make u run from 0 at the left
    // edge to 1 at the right, and v from 0 at the top to 1 at the bottom.
    const double u = (local.x() + size.width() / 2) / size.width();
    const double v = (local.y() + size.height() / 2) / size.height();
    // The centre, u = 0.5, gives no tilt, and the right edge gives +angle_x_max. The vertical
    // angle runs the other way, with +angle_y_max at the top. Both are radians until set_tilt,
    // whose first argument is the turn driven by vertical position.
    const double horizontal = -card->angle_x_max + u * 2 * card->angle_x_max;
    const double vertical = card->angle_y_max - v * 2 * card->angle_y_max;
    card->set_tilt(vertical * RAD_TO_DEG, horizontal * RAD_TO_DEG);
}

// Sways the dragged card like a damped spring: sideways speed pushes it, the spring term pulls it
// back to upright and the damping term slows it. Call it after the card has been moved for the
// frame, since speed is the distance from last_pos.
void CardManager::rotate_velocity(CardNode* card, double delta) {
    if (!card)
        return;
    // A frame of no time has no speed: dividing by it would plant a NaN in the sway for good.
    if (!(delta > 0) || !std::isfinite(delta))
        return;
    // NaN or infinity would carry over into every later sum, so the spring starts again from rest.
    if (!std::isfinite(card->displacement) || !std::isfinite(card->oscillator_velocity)) {
        card->displacement = 0;
        card->oscillator_velocity = 0;
    }
    const QPointF pos = card->pos();
    card->velocity = (pos - card->last_pos) / delta;
    card->last_pos = pos;
    const double vx = std::clamp(card->velocity.x() / CardNode::VELOCITY_NORM, -1.0, 1.0);
    // The power needs a positive base, so the sign is put back afterwards. Slow moves are softened
    // more than fast ones: vx = -0.25 gives a push of -0.125, while -1 stays -1.
    const double push = sign_of(vx) * std::pow(std::abs(vx), 1.5);
    card->oscillator_velocity += push * card->velocity_multiplier;
    const double force = -card->spring * card->displacement - card->damp * card->oscillator_velocity;
    card->oscillator_velocity += force * delta;
    // Uses the speed just updated above, not the old one, which keeps a stiff spring steadier over
    // long frames.
    card->displacement += card->oscillator_velocity * delta;
    // Catches a step that overflowed, before the value can reach setRotation.
    if (!std::isfinite(card->displacement) || !std::isfinite(card->oscillator_velocity)) {
        card->displacement = 0;
        card->oscillator_velocity = 0;
    }
    const double rotation = std::clamp(card->displacement * CardNode::ROTATION_MULTIPLIER, -CardNode::MAX_ROTATION,
                                       CardNode::MAX_ROTATION);
    card->setRotation(rotation * RAD_TO_DEG);
}

void CardManager::finish_drag() {
    CardNode* card = card_being_dragged;
    if (!card) {
        card_being_dragged = nullptr;
        return;
    }
    // Over a slot the card snaps into place and the cards beneath it are flattened. Elsewhere it
    // stays where it was let go, and only the steps after this block apply.
    if (CardSlot* slot = raycast_check_for_card_slot()) {
        card->setPos(slot->pos());
        restore_card_z_index(card);
        for (CardNode* other : cards_at(card->pos())) {
            if (other == card)
                continue;
            // Running tweens are stopped first, or their next step would overwrite the values set
            // below.
            other->tween_rot.stop();
            other->tween_hover.stop();
            other->set_tilt(0, 0);
            other->setScale(1.0);
            other->setRotation(0);
            restore_card_z_index(other);
        }
        const double fx = card->x_rot();
        const double fy = card->y_rot();
        QPointer<CardNode> guard(card);
        card->tween_rot.start(
            loop_, 500, QEasingCurve::OutBack,
            [guard, fx, fy](double t) {
                if (guard)
                    guard->set_tilt(Tween::lerp(fx, 0, t), Tween::lerp(fy, 0, t));
            },
            [this, guard] {
                if (guard)
                    reset_card_visual_state(guard);
            });
        // With a mouse the pointer is still over the table after the drop, so the hover is settled
        // now, without replaying the enlarge animation.
        if (!touch_) {
            if (CardNode* next = raycast_check_for_card()) {
                card_receiving_input = next;
            } else {
                is_hovering_on_card = false;
                card_receiving_input = nullptr;
            }
        }
    }
    QPointer<CardNode> guard(card);
    loop_.defer([guard] {
        if (guard)
            guard->hit_enabled = true;
    });
    // The sway leaves the card at some angle when the drag ends, and this eases it upright from
    // there.
    const double from = card->rotation();
    card->tween_handle.start(loop_, 300, QEasingCurve::InOutCubic, [guard, from](double t) {
        if (guard)
            guard->setRotation(Tween::lerp(from, 0, t));
    });
    card_being_dragged = nullptr;
}

// Maps the viewport back through the camera transform, so the result is in board units and follows
// zoom and resizing.
QRectF CardManager::visible_board_rect() const {
    return mapToScene(viewport()->rect()).boundingRect();
}

void CardManager::_process(double delta) {
    handle_shadows();
    if (card_being_dragged) {
        const QRectF r = visible_board_rect();
        // Keeps the card's centre in sight when the pointer leaves the view during a drag. The
        // std::max calls are there because std::clamp requires a lower bound no greater than the
        // upper.
        const QPointF p(std::clamp(pointer_.x(), r.left(), std::max(r.left(), r.right())),
                        std::clamp(pointer_.y(), r.top(), std::max(r.top(), r.bottom())));
        // Moved here and not in mouseMoveEvent, so the distance covered matches the frame time
        // that rotate_velocity divides by.
        card_being_dragged->setPos(p);
        rotate_velocity(card_being_dragged, delta);
        return;
    }
    if (touch_ || !is_hovering_on_card)
        return;
    // release() clears this field but not the hover flag. Left true, the flag would make
    // on_hovered_over_card turn away every new card.
    if (!card_receiving_input) {
        is_hovering_on_card = false;
        card_receiving_input = nullptr;
        return;
    }
    if (_input_locked() || _hover_locked())
        return;
    // Cards can move or change z under a resting pointer, which sends no mouse event, so the top
    // card is compared on each frame.
    if (raycast_check_for_card() != card_receiving_input)
        on_hovered_off_over_card(card_receiving_input);
}

void CardManager::handle_shadows() {
    const double half = viewport()->width() / 2.0;
    for (const auto& c : cards_) {
        if (!c)
            continue;
        // The shadow depends on where the card appears on screen relative to the middle of the
        // view, so the position is mapped through the camera. With no offset returned, the old
        // shadow stays.
        const double screen_x = mapFromScene(c->pos()).x();
        if (const auto off = CardNode::shadow_offset(screen_x, half, c->max_offset_shadow))
            c->set_shadow_offset(*off);
    }
}

void CardManager::_on_pointer_button(const CardPointerEvent& event) {
    if (_input_locked() || event.button != Qt::LeftButton)
        return;
    if (event.kind == CardPointerEvent::PRESS) {
        CardNode* card = raycast_check_for_card();
        if (card && _card_draggable(card)) {
            // Must come before card_being_dragged is set, because both calls refuse to act during
            // a drag.
            if (touch_) {
                highlight_card(card);
                bring_card_to_front_temporarily(card);
                card_being_touched = card;
            }
            // On touch this also drops the z saved just above, so the restore on release leaves
            // the card on top.
            bring_card_to_front_permanently(card);
            card_being_dragged = card;
            _on_drag_start(card);
        }
    } else if (event.kind == CardPointerEvent::RELEASE) {
        if (card_being_dragged)
            finish_drag();
        if (touch_ && card_being_touched) {
            restore_card_z_index(card_being_touched);
            reset_card_visual_state(card_being_touched);
            card_being_touched = nullptr;
        }
    }
}

// Compares the cards now under the pointer with those of the last call. From A, B to B, C, card A
// is left, C is entered and B hears nothing. Leaves are handled first, so the hover can be free
// before a new card asks for it.
void CardManager::update_hover(QPointF board_pos) {
    if (touch_)
        return;
    std::vector<CardNode*> now = cards_at(board_pos);
    // A copy, because the handlers called below may change under_pointer_, as remove_card does.
    const auto before = under_pointer_;
    under_pointer_.assign(now.begin(), now.end());
    for (const auto& c : before) {
        if (!c || std::find(now.begin(), now.end(), c.data()) != now.end())
            continue;
        on_hovered_off_over_card(c.data());
        if (c)
            c->emit_hovered_off();
    }
    for (CardNode* c : now) {
        if (std::find_if(before.begin(), before.end(), [c](const QPointer<CardNode>& b) { return b == c; }) !=
            before.end())
            continue;
        QPointer<CardNode> guard(c);
        on_hovered_over_card(c);
        if (guard)
            guard->emit_hovered();
    }
}

// All cards under the pointer raise their signal, not just the top one, but on_input tilts only
// the card that holds the hover.
void CardManager::send_input(const CardPointerEvent& event) {
    for (CardNode* c : cards_at(event.board_pos)) {
        QPointer<CardNode> guard(c);
        if (guard)
            on_input(guard.data(), event);
        if (guard)
            guard->emit_input(event);
    }
}

void CardManager::mouseMoveEvent(QMouseEvent* event) {
    // Stored before update_hover, whose search for the next card reads pointer_. Hover then comes
    // before input, so a card just entered is tilted by the same move.
    pointer_ = mapToScene(event->position().toPoint());
    update_hover(pointer_);
    send_input({CardPointerEvent::MOTION, pointer_, Qt::NoButton});
    QGraphicsView::mouseMoveEvent(event);
}

void CardManager::mousePressEvent(QMouseEvent* event) {
    pointer_ = mapToScene(event->position().toPoint());
    const CardPointerEvent e{CardPointerEvent::PRESS, pointer_, event->button()};
    send_input(e);
    _on_pointer_button(e);
}

void CardManager::mouseReleaseEvent(QMouseEvent* event) {
    pointer_ = mapToScene(event->position().toPoint());
    const CardPointerEvent e{CardPointerEvent::RELEASE, pointer_, event->button()};
    // Sent while the drag is still on, so on_input flattens the dragged card if it holds the hover
    // and can be hit. Only then does the drag end.
    send_input(e);
    _on_pointer_button(e);
}

void CardManager::leaveEvent(QEvent* event) {
    // Off the window: no card is under the pointer any more.
    update_hover(QPointF(-1e9, -1e9));
    QGraphicsView::leaveEvent(event);
}

bool CardManager::viewportEvent(QEvent* event) {
    // During a drag the last position is kept, because _process places the card from it. A pointer
    // at -1e9 would be clamped to the top left corner and take the card there.
    if (event->type() == QEvent::Leave && !card_being_dragged) {
        // Nothing of the table is under the pointer any more, and its last position is not
        // where the pointer is.
        pointer_ = QPointF(-1e9, -1e9);
        update_hover(pointer_);
    }
    return QGraphicsView::viewportEvent(event);
}

void CardManager::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    // Read after the base class has handled the resize, so the zoom is computed from the
    // viewport's current size.
    camera_.update_zoom(viewport()->size());
    camera_.apply(*this);
}

void CardManager::showEvent(QShowEvent* event) {
    QGraphicsView::showEvent(event);
    camera_.update_zoom(viewport()->size());
    camera_.apply(*this);
}

} // namespace kestrune
