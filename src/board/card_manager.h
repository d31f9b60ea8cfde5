// The base of a board of cards: the view whose scene holds the card nodes as its direct
// children. It answers which card or drop slot lies under a point, grows, raises and tilts
// the hovered card, drags a card with the pointer (clamped to the visible board, with a
// springy sway) and drops it on a slot. A derived board narrows it through four hooks and
// may put its own button handling in front of the base's.
//
// Every card is remembered by QPointer (or not at all), so a redraw that frees cards leaves
// nothing dangling; the z-order memory forgets a node when it is destroyed.
#pragma once

#include "board/board_camera.h"
#include "cards/card_node.h"
#include "cards/card_slot.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHash>
#include <QPointer>

#include <vector>

namespace kestrune {

class FrameLoop;

class CardManager : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr int COLLISION_MASK_CARD = 1;
    static constexpr int COLLISION_MASK_CARD_SLOT = 2;
    static constexpr double HOVER_SCALE = 1.2;

    // `os` is the system's name as os_name() gives it; "Android" takes the touch path.
    CardManager(FrameLoop& loop, const QString& os, QWidget* parent = nullptr);
    ~CardManager() override;

    FrameLoop& loop() { return loop_; }
    QGraphicsScene& board() { return scene_; }
    BoardCamera& camera() { return camera_; }
    bool is_touch() const { return touch_; }

    // Adds `card` as the board's last child: it enters the board (so that its set-up runs) and
    // has its signals connected.
    void add_card(CardNode* card);
    void add_slot(CardSlot* slot);
    // Takes `card` off the board at once and deletes it at the end of the frame; whatever
    // remembered it forgets it now.
    void remove_card(CardNode* card);
    void connect_card_signals(CardNode* card);

    // The topmost card at `query` (highest z, then the later child); (0, 0) asks for the
    // pointer's board position.
    CardNode* raycast_check_for_card(QPointF query = QPointF(0, 0)) const;
    CardSlot* raycast_check_for_card_slot() const;
    // Every card whose hit area holds `board_pos`, in the order they were added.
    std::vector<CardNode*> cards_at(QPointF board_pos) const;
    const std::vector<QPointer<CardNode>>& cards() const { return cards_; }

    void bring_card_to_front_temporarily(CardNode* card);
    void bring_card_to_front_permanently(CardNode* card);
    void restore_card_z_index(CardNode* card);
    bool remembers_z_index(const CardNode* card) const { return card_original_z_index.contains(card); }
    qsizetype remembered_z_indexes() const { return card_original_z_index.size(); }

    void highlight_card(CardNode* card);
    void reset_card_visual_state(CardNode* card, bool reset_rotation = true, bool reset_scale = true);

    void on_hovered_over_card(CardNode* card);
    void on_hovered_off_over_card(CardNode* card);
    void on_input(CardNode* card, const CardPointerEvent& event);

    // One sway step, `delta` in seconds; skipped when the delta is not positive.
    void rotate_velocity(CardNode* card, double delta);
    virtual void finish_drag();

    // A redraw in three steps: `begin_redraw` hands back every card on the board and forgets
    // what held them (hover, raise, drag); the redraw adds new cards with `add_card` and puts
    // the ones it keeps back in drawing order with `keep_card`; `end_redraw` frees the cards it
    // did not keep and makes the scene draw the kept ones in their new order.
    std::vector<QPointer<CardNode>> begin_redraw();
    void keep_card(CardNode* card);
    void end_redraw(const std::vector<CardNode*>& unused);

    // The pointer's position on the board.
    QPointF pointer_pos() const { return pointer_; }
    // The window's visible rectangle in board units.
    QRectF visible_board_rect() const;

    QPointer<CardNode> card_being_dragged;
    bool is_hovering_on_card = false;
    QPointer<CardNode> card_receiving_input;
    int highest_z_index = 0;
    QPointer<CardNode> card_being_touched;

protected:
    virtual bool _input_locked() const { return false; }
    virtual bool _hover_locked() const { return false; }
    virtual bool _card_draggable(CardNode* card) const {
        (void)card;
        return true;
    }
    virtual void _on_drag_start(CardNode* card) { (void)card; }

    // The per-frame step, `delta` in seconds. A derived board runs this first in its own.
    virtual void _process(double delta);
    // The manager's pointer-button handling; a board may put its own in front.
    virtual void _on_pointer_button(const CardPointerEvent& event);


    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // The pointer leaving the table for a control, the preview or a menu ends the hover there.
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void set_z(CardNode* card, int z);
    void free_doomed();
    // Takes a card off the board and deletes it at the end of the frame.
    void release(CardNode* card);
    void animate_tilt_to_zero(CardNode* card, qint64 ms);
    void animate_scale(CardNode* card, double to, qint64 ms, QEasingCurve curve);
    void update_hover(QPointF board_pos);
    void send_input(const CardPointerEvent& event);
    void handle_shadows();

    FrameLoop& loop_;
    QGraphicsScene scene_;
    BoardCamera camera_;
    bool touch_;
    int frame_cb_ = 0;
    QPointF pointer_;
    qint64 next_index_ = 0;
    qint64 next_sibling_ = 0;
    std::vector<QPointer<CardNode>> cards_;
    std::vector<QPointer<CardSlot>> slots_;
    std::vector<QPointer<CardNode>> under_pointer_;
    // Keyed by the node as a QObject: the key is dropped from the node's destroyed signal.
    QHash<const QObject*, int> card_original_z_index;
    // Cards taken off the board, freed by one posted call.
    std::vector<QPointer<CardNode>> doomed_;
    bool delete_posted_ = false;
    // During a redraw: the first kept card (its place in cards_) that the scene would paint
    // before a card drawn earlier; -1 while all are in order.
    qsizetype first_out_of_order_ = -1;
    qint64 last_kept_sibling_ = -1;
};

} // namespace kestrune
