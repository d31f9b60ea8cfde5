// The board's pointer handling: a left press routed to what it means in the snapshot, the
// drop of a dragged hand card, the selection, and the two pop-up menus.
#include "board/board_rules.h"
#include "board/game_board.h"
#include "board/press_routing.h"
#include "shell/session.h"
#include "ui/widget_text.h"

#include <QCursor>
#include <QMenu>

namespace kestrune {

namespace rules = board_rules;
using press_routing::Route;

namespace {

// Menu entries and buttons show server texts as they are: '&' would make a mnemonic.
QString entry_text(const QString& s) { return button_text(s); }

void set_font_size(QWidget* w, int px) { set_font_px(w, px); }

} // namespace

// Gathers the facts about the press and the card under it, lets press_routing::route choose one
// meaning, and carries that out. The choice itself depends only on the PressInput, so a new
// condition has to be added there as well as here.
void GameBoard::_on_pointer_button(const CardPointerEvent& event) {
    if (!opened_)
        return;
    const bool left_press = event.kind == CardPointerEvent::PRESS && event.button == Qt::LeftButton;
    press_routing::PressInput in;
    // Controls are children of the view and take their own presses; an open menu grabs the rest.
    in.ability_menu_open = _ability_menu && _ability_menu->isVisible();
    in.left_press = left_press;
    const com::GameState* gs = _state.get();
    // A replay never counts as having priority or a choice of its own, which keeps those two facts
    // false while one is watched.
    in.free_priority = !_replay_mode && rules::free_priority(gs) && !(gs && gs->over);
    in.awaiting_payment = gs && gs->awaiting_payment;
    in.awaiting_defense = gs && gs->awaiting_defense;
    in.my_choice = !_replay_mode && rules::my_choice(gs);
    // The card is looked up for a left press only; for any other event the card facts keep their
    // defaults.
    CardNode* card = left_press ? raycast_check_for_card() : nullptr;
    if (card) {
        const CardTags& t = card->tags;
        in.card.exists = true;
        in.card.has_id = t.instance_id.has_value();
        // has_id is tested first because the id is dereferenced on the same line.
        in.card.in_hand = in.card.has_id && _hand_nodes.contains(*t.instance_id);
        in.card.candidate = in.card.has_id && _is_candidate(*t.instance_id);
        in.card.has_abilities = !t.abilities.empty();
        in.card.arsenal_play = t.arsenal_play;
        in.card.zone_view = t.zone_view;
    }
    switch (press_routing::route(in)) {
    case Route::IGNORE:
    case Route::NOTHING:
        return;
    case Route::ZONE_VIEW:
        _open_zone_view(card->tags.zone_view);
        return;
    case Route::PLAY_ARSENAL: {
        const qint64 id = card->tags.instance_id.value_or(0);
        send([this, id] { return deps_.session.play_card(id); });
        return;
    }
    case Route::PITCH: {
        // Dereferenced without a check, as in the TOGGLE case: route must name these two only for
        // a card that has an id.
        const qint64 id = *card->tags.instance_id;
        send([this, id] { return deps_.session.pitch(id); });
        return;
    }
    case Route::TOGGLE:
        _toggle_select(*card->tags.instance_id);
        return;
    case Route::ABILITY_MENU:
        _open_ability_menu(card, QCursor::pos());
        return;
    case Route::CARD_MANAGER:
        // Whatever the board has no meaning of its own for goes to the base class with the event
        // unchanged.
        CardManager::_on_pointer_button(event);
        return;
    }
}

// Ends a drag: the card's look is restored, then a hand card is either played or put back. The
// dragged pointer is cleared first, so the manager no longer holds a card as being dragged during
// the rest.
void GameBoard::finish_drag() {
    QPointer<CardNode> card = card_being_dragged;
    card_being_dragged = nullptr;
    if (!card)
        return;
    restore_card_z_index(card);
    reset_card_visual_state(card);
    // The card takes hits again only when the loop runs this. It may be gone by then, which is why
    // the QPointer is captured and tested, here and in the tween.
    loop().defer([card] {
        if (card)
            card->hit_enabled = true;
    });
    const double from = card->rotation();
    // Turns the card from its present angle back to 0.
    card->tween_handle.start(loop(), 300, QEasingCurve::InOutCubic, [card, from](double t) {
        if (card)
            card->setRotation(Tween::lerp(from, 0, t));
    });
    // A card without an id counts as 0. One that is not in the hand gets the clean-up above and
    // nothing more.
    const qint64 id = card->tags.instance_id.value_or(0);
    if (!_hand_nodes.contains(id))
        return;
    // The height of the drop decides: where it does not play, the hand is laid out again and the
    // card returns to its place.
    if (!press_routing::drop_plays(pointer_pos().y())) {
        _layout_hand();
        return;
    }
    // The card stays where it was dropped: the next snapshot draws the table again.
    if (!send([this, id] { return deps_.session.play_card(id); }))
        _layout_hand();
}

// New ids go to the end, so the selection keeps the order of the clicks, which the action bar
// shows as numbers. Taking one out moves the later ones up.
void GameBoard::_toggle_select(qint64 id) {
    const auto at = std::find(_selected.begin(), _selected.end(), id);
    if (at != _selected.end())
        _selected.erase(at);
    else
        _selected.push_back(id);
    // While defending, each change sends the whole selection, not just the card that changed.
    if (_state && _state->awaiting_defense)
        send([this] { return deps_.session.query_defense(_selected); });
    _render();
}

// Made once and refilled at each opening, so the one connection here serves all later entries.
void GameBoard::_build_ability_menu() {
    _ability_menu = new QMenu(this);
    _ability_menu->setObjectName(QStringLiteral("ability_menu"));
    set_font_size(_ability_menu, 40);
    connect(_ability_menu, &QMenu::triggered, this, [this](QAction* a) { _on_ability_selected(a->data().toInt()); });
}

// Fills the menu from the card's abilities and remembers the card's id for the choice made later.
// The actions and _menu_items are cleared together because each action's data is an index into
// that list.
void GameBoard::_open_ability_menu(CardNode* card, QPoint global_pos) {
    _ability_menu->clear();
    _menu_items.clear();
    if (!card)
        return;
    _menu_source_id = card->tags.instance_id.value_or(0);
    // The entries are bounded like every other list the server sizes.
    constexpr size_t MAX_ENTRIES = 64;
    // Null abilities are skipped without using up an index: for A, null, B the entry of B carries
    // 1, its place in _menu_items and not in the card's list.
    for (const auto& ab : card->tags.abilities) {
        if (!ab || _menu_items.size() >= MAX_ENTRIES)
            continue;
        QAction* a = _ability_menu->addAction(entry_text(QString::fromStdString(ab->label)));
        a->setData(int(_menu_items.size()));
        a->setEnabled(ab->playable);
        _menu_items.push_back(ab);
    }
    // Without entries no menu pops up.
    if (_menu_items.empty())
        return;
    _ability_menu->adjustSize();
    _ability_menu->popup(global_pos);
}

void GameBoard::_on_ability_selected(int item) {
    if (item < 0 || size_t(item) >= _menu_items.size() || !_menu_items[size_t(item)])
        return;
    // The ability and the source id are copied to locals, so what is sent does not depend on the
    // menu's fields afterwards.
    const com::AbilityInfo info = *_menu_items[size_t(item)];
    const qint64 source = _menu_source_id;
    // A negative index marks the weapon's own activation, which is sent with the source id alone.
    if (info.index < 0)
        send([this, source] { return deps_.session.activate_weapon(source); });
    else
        send([this, source, index = info.index] { return deps_.session.activate_ability(source, index); });
}

void GameBoard::_build_game_menu() {
    _game_menu = new QMenu(this);
    _game_menu->setObjectName(QStringLiteral("game_menu"));
    set_font_size(_game_menu, 40);
    // The numbers are what _on_game_menu_selected switches on. They are not in the order shown, so
    // entries can be moved but must keep their number.
    const std::pair<const char*, int> entries[] = {{"Propose draw", 0}, {"Request rollback", 2}, {"Concede", 1}};
    for (const auto& [text, id] : entries)
        _game_menu->addAction(QString::fromUtf8(text))->setData(id);
    connect(_game_menu, &QMenu::triggered, this, [this](QAction* a) { _on_game_menu_selected(a->data().toInt()); });
}

// The entries stay the same and only their state is set at each opening: the draw is off once
// proposed, the rollback while either side has asked for one, and Concede is always on.
void GameBoard::_open_game_menu(QPoint global_pos) {
    const auto entries = _game_menu->actions();
    const bool proposed = _state && _state->you_proposed_draw;
    const bool rollback = _state && (_state->you_requested_rollback || _state->opponent_requests_rollback);
    for (QAction* a : entries) {
        const int id = a->data().toInt();
        a->setEnabled(id == 0 ? !proposed : id == 2 ? !rollback : true);
    }
    _game_menu->adjustSize();
    _game_menu->popup(global_pos);
}

void GameBoard::_on_game_menu_selected(int item) {
    switch (item) {
    case 0:
        send([this] { return deps_.session.intentional_draw(); });
        break;
    // Conceding sends nothing yet; it only brings up the confirmation, laid out first and raised
    // above the other controls.
    case 1:
        layout_controls();
        confirm_concede_->show();
        confirm_concede_->raise();
        break;
    case 2:
        send([this] { return deps_.session.request_rollback(); });
        break;
    default:
        break;
    }
}

} // namespace kestrune
