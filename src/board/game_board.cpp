/*
 * Runs one match screen: it takes snapshots from the session or steps of a replay, draws them and
 * sends the player's moves back. A live snapshot goes through _on_state() into match_ and asks for
 * a draw; draw_table() then rebuilds the cards, opens the windows now wanted and places the
 * controls. Presses and keys are stopped first while a window or menu is up, then end in send(),
 * or in answer() where the snapshot allows one reply. Drawing frees the card nodes, so pending
 * draws are flushed before a press looks one up.
 */
#include "board/game_board.h"

#include "board/action_bar.h"
#include "board/action_bar_rules.h"
#include "board/board_menus.h"
#include "board/board_rules.h"
#include "board/clock_column.h"
#include "board/confirm_panel.h"
#include "board/deck_prompt_window.h"
#include "board/info_bar.h"
#include "board/info_lines.h"
#include "board/name_picker.h"
#include "board/press_routing.h"
#include "board/stack_panel.h"
#include "board/zone_grid.h"
#include "cards/card_images.h"
#include "cards/card_preview.h"
#include "platform/frame_loop.h"
#include "shell/session.h"
#include "shell/settings.h"
#include "ui/panel_query.h"
#include "ui/screen_names.h"
#include "ui/screens.h"

#include <QCursor>
#include <QKeyEvent>
#include <QPushButton>

#include <algorithm>

namespace kestrune {

namespace rules = board_rules;
using press_routing::Route;

namespace {

// Where the board scene puts the drop slot: above the hand, right of the chain.
constexpr QPointF PLAY_SLOT_POS{5900, 2900};
constexpr int MARGIN = 12;

} // namespace

// The base class takes the loop and os out of deps before deps is moved into deps_. There are
// three ways out: a replay board, a board with no game that goes back to the main menu, and a live
// board wired to the session.
GameBoard::GameBoard(Deps deps, QWidget* parent)
    : CardManager(deps.loop, deps.os, parent), deps_(std::move(deps)), table_(*this, deps_.images, match_) {
    setObjectName(QStringLiteral("Game"));
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundBrush(QColor(0x1d, 0x2a, 0x22));
    Session& session = deps_.session;
    if (!deps_.replay_path.isEmpty()) {
        // Replay mode: no session signal, and the pass, menu and Save replay buttons are not wired.
        match_.set_replay(true);
        // Set before build_controls(), which ends in layout_controls(); that one returns at once
        // while opened_ is false.
        opened_ = true;
        build_controls();
        if (deps_.enter_replay)
            deps_.enter_replay(*this, deps_.replay_path);
        return;
    }
    // Opening: a live match needs a current game with the player's own view.
    const auto gs = session.current_game();
    // No controls are built on this path and opened_ stays false; layout, drawing, ticking and
    // input test it before they reach for a control.
    if (!gs || !gs->you) {
        deps_.screens.change_to_deferred(QString::fromLatin1(screen::MAIN_MENU));
        return;
    }
    opened_ = true;
    build_controls();

    connect(bar_, &ActionBar::pass_pressed, this, [this] { answer([this] { return deps_.session.pass_priority(); }); });
    connect(bar_, &ActionBar::pressed, this,
            [this](const action_bar::Button& b) { on_bar_pressed(int(b.kind), b.value); });
    connect(result_, &ResultPanel::menu_pressed, this,
            [this] { deps_.screens.change_to_deferred(_after_game_scene()); });
    connect(result_, &ResultPanel::save_pressed, this, &GameBoard::save_replay_pressed);
    // Each question is answered once per snapshot; a later snapshot that still carries it
    // asks again (a declined draw excepted).
    connect(draw_prompt_, &ConfirmPanel::accepted, this, [this] {
        // Marked as answered after a successful send alone. Otherwise the question is still open
        // in match_, and window_closed() can bring its panel back.
        if (send([this] { return deps_.session.intentional_draw(); }))
            match_.answer_question(MatchState::Question::DRAW);
        window_closed();
    });
    connect(draw_prompt_, &ConfirmPanel::declined, this, [this] {
        // Nothing goes to the session: a declined draw is remembered on this side alone, while a
        // declined rollback is sent.
        match_.decline_draw();
        window_closed();
    });
    connect(rollback_prompt_, &ConfirmPanel::accepted, this, [this] {
        if (send([this] { return deps_.session.accept_rollback(); }))
            match_.answer_question(MatchState::Question::ROLLBACK);
        window_closed();
    });
    connect(rollback_prompt_, &ConfirmPanel::declined, this, [this] {
        if (send([this] { return deps_.session.decline_rollback(); }))
            match_.answer_question(MatchState::Question::ROLLBACK);
        window_closed();
    });
    connect(concede_prompt_, &ConfirmPanel::accepted, this, [this] {
        send([this] { return deps_.session.concede(); });
        window_closed();
    });
    connect(concede_prompt_, &ConfirmPanel::declined, this, &GameBoard::window_closed);
    connect(grid_, &ZoneGrid::play, this, [this](qint64 id) { send([this, id] { return deps_.session.play_card(id); }); });
    connect(deck_, &DeckPromptWindow::answer, this, [this](const std::vector<qint64>& values) {
        // Unsent, the window stays open with its order or selection kept. After a send,
        // close_prompt() comes before window_closed(), so that the deck window no longer holds the
        // board when the waiting ones are looked at.
        if (!send([this, values] { return deps_.session.make_choice(values); }))
            return;
        deck_->close_prompt();
        window_closed();
    });
    connect(names_, &NamePicker::picked, this,
            [this](int index) { answer([this, index] { return deps_.session.make_choice({qint64(index)}); }); });
    connect(ability_menu_, &AbilityMenu::chosen, this, [this](qint64 source, const com::AbilityInfo& info) {
        if (info.index < 0)
            send([this, source] { return deps_.session.activate_weapon(source); });
        else
            send([this, source, index = info.index] { return deps_.session.activate_ability(source, index); });
    });
    // A request waits for the opponent: the player is told it went out.
    connect(game_menu_, &GameMenu::propose_draw, this, [this] {
        // The same session call proposes a draw here and accepts one in the draw panel.
        // wait_for_answer() has to follow send(), which clears the waiting request when it
        // succeeds.
        if (send([this] { return deps_.session.intentional_draw(); }))
            wait_for_answer(Request::DRAW);
    });
    connect(game_menu_, &GameMenu::request_rollback, this, [this] {
        if (send([this] { return deps_.session.request_rollback(); }))
            wait_for_answer(Request::ROLLBACK);
    });
    connect(game_menu_, &GameMenu::concede, this, [this] { open_question(concede_prompt_); });

    connect(&session, &Session::game_started, this, &GameBoard::on_game_started);
    connect(&session, &Session::game_updated, this, &GameBoard::_on_state);
    connect(&session, &Session::game_over, this, &GameBoard::on_game_over);
    connect(&session, &Session::opponent_left, this, &GameBoard::on_opponent_left);
    connect(&session, &Session::replay_received, this, &GameBoard::on_replay_received);
    connect(&session, &Session::defense_candidates, this, &GameBoard::on_defense_candidates);
    // A lost connection leaves no way to play on: the result panel gives the way out.
    connect(&session, &Session::disconnected, this, &GameBoard::on_disconnected);
    // The board opens on its table.
    _on_state(gs);
    // _on_state() merely queues the drawing; this does it now, so the first frame is not an empty
    // table.
    flush_render();
}

GameBoard::~GameBoard() = default;

void GameBoard::build_controls() {
    // The drop slot of the board scene: hidden, where the card being paid for stands.
    play_slot_ = new CardSlot();
    add_slot(play_slot_);
    play_slot_->setPos(PLAY_SLOT_POS);
    play_slot_->hide();
    // The windows are handed these two callbacks; the QPointer makes them do nothing, or give a
    // null image, once the board is gone.
    QPointer<GameBoard> self(this);
    auto hover = [self](const QImage& tex, bool in) {
        if (self)
            self->on_window_hover(tex, in);
    };
    auto tex_for = [self](const com::CardInfo& c) { return self ? self->table_.tex_for(c) : QImage(); };
    // Made bottom to top: the lines, the panels beside the table, then the windows over it.
    info_ = new InfoBar(this);
    stack_ = new StackPanel(this, viewport(), tex_for, hover);
    clock_ = new ClockColumn(this);
    bar_ = new ActionBar(this, viewport());
    grid_ = new ZoneGrid(this, tex_for, hover);
    deck_ = new DeckPromptWindow(this, loop(), tex_for, hover);
    names_ = new NamePicker(this);
    draw_prompt_ = new ConfirmPanel(this, "draw_prompt", QStringLiteral("Intentional draw"),
                                    QStringLiteral("Your opponent proposes an intentional draw.\nAccept and end the "
                                                   "game in a draw?"),
                                    QStringLiteral("Accept draw"), QStringLiteral("Decline"));
    rollback_prompt_ = new ConfirmPanel(this, "rollback_prompt", QStringLiteral("Rollback request"),
                                        QStringLiteral("Your opponent asks to roll the game back\nto just before their "
                                                       "last action. Accept?"),
                                        QStringLiteral("Accept rollback"), QStringLiteral("Decline"));
    concede_prompt_ = new ConfirmPanel(this, "confirm_concede", QStringLiteral("Concede"),
                                       QStringLiteral("Concede the game?"), QStringLiteral("Concede"),
                                       QStringLiteral("Cancel"));
    concede_prompt_->set_escape_declines(true);
    result_ = new ResultPanel(this);
    // Connected here because replays run through this method but leave the constructor before its
    // connections.
    connect(grid_, &ZoneGrid::closed, this, &GameBoard::window_closed);
    ability_menu_ = new AbilityMenu(this);
    game_menu_ = new GameMenu(this);
    preview_ = new CardPreview(this, deps_.loop, deps_.settings, 20, is_touch());
    layout_controls();
}

QMenu* GameBoard::ability_menu() const { return ability_menu_; }
QMenu* GameBoard::game_menu() const { return game_menu_; }
QWidget* GameBoard::zone_grid() const { return grid_; }
QWidget* GameBoard::stack_panel() const { return stack_; }
QWidget* GameBoard::deck_prompt_window() const { return deck_; }
QWidget* GameBoard::name_picker() const { return names_; }
QWidget* GameBoard::clock_column() const { return clock_; }
const deck_prompt::Vision& GameBoard::vision() const { return deck_->vision(); }

// The viewport shrinks by the reserve, but layout_controls() works from the full size of the board
// and takes the reserve off on its own. A negative reserve counts as 0.
void GameBoard::set_bottom_reserve(int px) {
    bottom_reserve_ = std::max(0, px);
    setViewportMargins(0, 0, 0, bottom_reserve_);
    layout_controls();
}

void GameBoard::set_seat_names(QHash<qint64, QString> names) {
    if (info_)
        info_->set_seat_names(std::move(names));
    if (match_.state())
        draw_table();
}

// Goes from scene to viewport to board coordinates. The last step matters because the controls are
// laid out in the board's frame; the bounding rectangle also covers a rotated card.
QRect GameBoard::on_screen(const CardNode* node) const {
    const QRect in_view = mapFromScene(node->sceneBoundingRect()).boundingRect();
    return in_view.translated(viewport()->pos());
}

// Places the controls in the order they depend on each other: the clock first, then the lines that
// end left of it, then the bar and the stack below those lines, and the open windows last. It
// starts from the present sizes, so it may be called again whenever they change.
void GameBoard::layout_controls() {
    if (!opened_)
        return;
    const QSize size = this->size();
    const int w = size.width();
    const int h = size.height() - bottom_reserve_;
    // What the windows over the table keep clear of: the opponents' cards and the own hand.
    std::vector<QRect> seats;
    QRect hand;
    for (const auto& n : table_.spawned()) {
        if (!n)
            continue;
        if (n->tags.zone.startsWith(QLatin1String("opp"))) {
            if (!clock_->isHidden())
                seats.push_back(on_screen(n));
        }
        else if (n->tags.zone == QLatin1String("you:hand") || n->tags.zone == QLatin1String("you:paying"))
            hand |= on_screen(n);
    }
    // The social button's corner is the overlay's; the clock keeps left of it or beneath it.
    clock_->place(size, w - SOCIAL_CORNER_SIDE - 9, seats);
    const bool clock = !clock_->isHidden();
    const int lines_right = w - SOCIAL_CORNER - MARGIN;
    const int top_right_left = std::max(1, clock ? std::min(lines_right, clock_->x()) : lines_right);
    // The own line keeps left of the hand.
    const int own_right = hand.isValid() ? std::max(MARGIN + 120, hand.left() - 8) : w / 2;
    // A hand starting at 500 ends the own line at 492; one starting at 100 would leave too little,
    // so the line then ends at 132. Without a hand it gets half the board.
    info_->place(size, top_right_left, bottom_reserve_, own_right);
    const int right_top = std::max(clock ? clock_->geometry().bottom() + 8 : 0, SOCIAL_CORNER);
    const int bar_top = std::max(right_top, info_->top_bottom() + 8);
    // The action bar stands right of the hand where it has the room, else above it.
    const int bar_w = bar_->wanted_width();
    const int beside_left = hand.isValid() ? hand.right() + 1 + 8 : w / 2;
    // On a board 1920 wide with the hand ending at 1500, the bar would start at 1509 and have 1908
    // - 1509 = 399 for itself; if it wants more, it goes above the hand in the right half.
    if (!hand.isValid() || w - MARGIN - beside_left >= bar_w)
        bar_->place(QRect(std::max(w / 2, beside_left), bar_top, std::max(1, w - MARGIN - std::max(w / 2, beside_left)),
                          std::max(1, h - MARGIN - bar_top)));
    else
        bar_->place(QRect(w / 2, bar_top, std::max(1, w / 2 - MARGIN), std::max(1, hand.top() - 8 - bar_top)));
    const int stack_top = info_->top_bottom() + 8;
    const int stack_bottom = std::min(h - 90, info_->bottom_top() - 8);
    stack_->place(QRect(24, stack_top, std::min(446, w / 2 - 48), std::max(1, stack_bottom - stack_top)));
    // Hidden windows are passed over, which is why draw_table() calls this after follow_windows()
    // and not before.
    for (BoardWindow* win : std::initializer_list<BoardWindow*>{grid_, deck_, names_, draw_prompt_, rollback_prompt_,
                                                                 concede_prompt_, result_})
        if (!win->isHidden())
            win->place();
}

void GameBoard::resizeEvent(QResizeEvent* event) {
    CardManager::resizeEvent(event);
    layout_controls();
}

void GameBoard::showEvent(QShowEvent* event) {
    CardManager::showEvent(event);
    // The board takes the keys (Space) as soon as it shows.
    setFocus(Qt::OtherFocusReason);
}

bool GameBoard::is_current_screen() const { return deps_.screens.current() == this; }

// Runs a session call and tells whether it went out. False comes without a message when another
// screen is current or report is off, so callers must test the result before they mark anything as
// done.
bool GameBoard::send(const std::function<bool()>& sender, bool report) {
    if (!is_current_screen())
        return false;
    const bool sent = sender();
    // Nothing written: say so, and leave every control as it was so the player can try again.
    if (!sent && report)
        info_->set_status(QStringLiteral("Not connected."));
    else if (sent)
        info_->set_status({});
    // Any successful send ends the wait for a draw or rollback, since the status line that
    // announced it has just been cleared.
    if (sent)
        waiting_ = Request::NONE;
    return sent;
}

void GameBoard::wait_for_answer(Request request) {
    waiting_ = request;
    waiting_seen_ = false;
    info_->set_status(request == Request::DRAW ? QStringLiteral("Draw proposed — waiting for the opponent.")
                                               : QStringLiteral("Rollback requested — waiting for the opponent."),
                      InfoBar::Status::NOTICE);
}

void GameBoard::follow_request(const com::GameState& gs) {
    if (waiting_ == Request::NONE)
        return;
    // The request stands while the snapshots carry it; the first without it after that (or
    // the match's end) is the answer.
    const bool standing = waiting_ == Request::DRAW ? gs.you_proposed_draw : gs.you_requested_rollback;
    if (standing && !gs.over) {
        waiting_seen_ = true;
        return;
    }
    // A snapshot already on its way when the request went out has the flag unset while
    // waiting_seen_ is still false: the notice stays. The next one with the flag sets
    // waiting_seen_; the first without it lands here and clears the notice.
    if (waiting_seen_ || gs.over) {
        waiting_ = Request::NONE;
        info_->set_status({});
    }
}

// Refuses a second answer, then sends, then locks. The mark is set after the send has worked, so a
// failed press leaves the buttons usable. The controls are locked directly because no redraw
// follows from here.
void GameBoard::answer(const std::function<bool()>& sender) {
    if (match_.answered() || !send(sender))
        return;
    // One answer per snapshot: a second press would land in whatever the server asks next.
    match_.mark_answered();
    bar_->lock_answers();
    names_->lock();
}

QString GameBoard::_after_game_scene() const {
    return QString::fromLatin1(deps_.session.current_tournament() ? screen::TOURNAMENT : screen::MAIN_MENU);
}

// --- snapshots ---

void GameBoard::on_game_started(const std::shared_ptr<com::GameState>& gs) {
    // A new game: nothing of the last one's result or questions stays over it.
    if (!gs || !opened_)
        return;
    result_->reset();
    info_->set_result({});
    // The selection, the answered mark and a declined draw live in match_, so one assignment
    // forgets them together. It precedes _on_state(), which fills the new state.
    match_ = MatchState();
    _on_state(gs);
}

void GameBoard::_on_state(const std::shared_ptr<com::GameState>& gs) {
    if (!gs || !opened_ || match_.replay())
        return;
    match_.take(gs);
    follow_request(*gs);
    // The questions of the opponent follow every snapshot, as do the clock and the pass.
    if (!match_.draw_wanted() && (!gs->opponent_proposed_draw || gs->over) && !draw_prompt_->isHidden()) {
        // A proposal that is gone leaves no "Accept" that would propose a new draw.
        draw_prompt_->hide();
        window_closed();
    }
    // The rollback panel goes as soon as match_ no longer wants it. The draw panel above also
    // stays while the proposal stands in a running match, even when draw_wanted() is false.
    if (!match_.rollback_wanted() && !rollback_prompt_->isHidden()) {
        rollback_prompt_->hide();
        window_closed();
    }
    // Synced here and not while drawing, because several snapshots may share one draw.
    clock_->sync(gs, false);
    if (gs->over)
        clock_->stop();
    request_render();
    if (!match_.answered()) {
        // Built from the new snapshot instead of asking bar_, which shows the last drawn one until
        // the queued render runs. An open window or menu blocks the automatic pass, and answer()
        // keeps it to one per snapshot.
        const bool ready = action_bar::build(gs.get(), match_.selected(), false).pass_shown && !held();
        if (rules::should_autopass(gs.get(), deps_.settings.autopass(), ready))
            answer([this] { return deps_.session.pass_priority(); });
    }
}

// Steps of a replay are drawn at once, with no queue and no automatic pass. A live board ignores
// this call, as _on_state() ignores a replay board.
void GameBoard::_show_replay_state(const std::shared_ptr<com::GameState>& gs) {
    if (!gs || !opened_ || !match_.replay())
        return;
    match_.show_step(gs);
    clock_->sync(gs, true);
    draw_table();
}

void GameBoard::request_render() {
    if (render_pending_)
        return;
    render_pending_ = true;
    // Drawn once for the snapshots that arrive together: after the events in hand, and at the
    // latest at the end of the frame.
    QPointer<GameBoard> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->flush_render();
        },
        Qt::QueuedConnection);
    loop().defer([self] {
        if (self)
            self->flush_render();
    });
}

// request_render() queues two calls to this. The first to arrive draws, which clears the flag, and
// the other finds nothing to do; the key and press handlers call it too, to work on the newest
// snapshot.
void GameBoard::flush_render() {
    if (render_pending_)
        draw_table();
}

void GameBoard::draw_table() {
    // Cleared before the work, so a request made while drawing queues a new draw instead of being
    // lost.
    render_pending_ = false;
    const com::GameState* gs = match_.state();
    if (!gs || !opened_)
        return;
    // The dragged node is freed with the others: the drag goes on with the new node of the same
    // card when that one may still be dragged, else it ends.
    std::optional<qint64> dragged;
    if (card_being_dragged)
        dragged = card_being_dragged->tags.instance_id;
    // These pointers of the base class would dangle after table_.render(), so they are cleared
    // ahead of it.
    card_being_dragged = nullptr;
    card_receiving_input = nullptr;
    card_being_touched = nullptr;
    // The preview's card goes with the table.
    hide_preview();
    table_.render(play_slot_->pos());
    if (dragged && table_.draggable(*dragged)) {
        if (CardNode* again = table_.hand_node(*dragged)) {
            again->tags.placed = true;
            bring_card_to_front_permanently(again);
            card_being_dragged = again;
            again->setPos(pointer_pos());
        }
    }
    table_.layout_hand(card_being_dragged);
    const bool replay = match_.replay();
    info_->show_state(*gs, replay);
    stack_->show_state(gs);
    const action_bar::Bar bar = action_bar::build(gs, match_.selected(), replay);
    bar_->show_bar(bar, match_.answered());
    info_->set_prompt(bar.prompt);
    follow_windows();
    layout_controls();
}

// Lets the waiting windows in, one at a time: a window opened here becomes the holder and keeps
// the later ones closed until a further call. The deck question goes first, then the name picker,
// the draw and the rollback.
void GameBoard::follow_windows() {
    if (match_.replay())
        return;
    const com::GameState* gs = match_.state();
    deck_->follow(gs, match_.serial(), !holder(deck_));
    names_->follow(gs, match_.answered(), !holder(names_));
    // The opponent's questions open once nothing else holds the board.
    if (match_.draw_wanted() && draw_prompt_->isHidden())
        open_question(draw_prompt_);
    if (match_.rollback_wanted() && rollback_prompt_->isHidden())
        open_question(rollback_prompt_);
}

// Returns the first visible window in list order, so the result panel gets the keys ahead of the
// rest. except lets a window ask whether something other than itself is up.
QWidget* GameBoard::holder(const QWidget* except) const {
    for (QWidget* w : std::initializer_list<QWidget*>{result_, concede_prompt_, draw_prompt_, rollback_prompt_, grid_,
                                                      deck_, names_})
        if (w && w != except && !w->isHidden())
            return w;
    return nullptr;
}

bool GameBoard::held() const {
    return holder() || (ability_menu_ && ability_menu_->isVisible()) || (game_menu_ && game_menu_->isVisible());
}

bool GameBoard::open_question(ConfirmPanel* panel) {
    if (holder(panel))
        return false;
    hide_preview();
    panel->open_window();
    return true;
}

void GameBoard::window_closed() {
    // The image hovered in the closed window would otherwise remain the preview's source.
    hovered_window_tex_ = QImage();
    // What waited behind the window opens now.
    follow_windows();
}

void GameBoard::on_defense_candidates(const std::vector<qint64>& addable) {
    if (!match_.state() || !match_.state()->awaiting_defense)
        return;
    match_.set_defense_addable(addable);
    request_render();
}

// --- the end of the match ---

void GameBoard::show_result(const QString& text) {
    // The match is over: its questions and windows go, the clock stops.
    for (BoardWindow* w : std::initializer_list<BoardWindow*>{grid_, deck_, names_, draw_prompt_, rollback_prompt_,
                                                               concede_prompt_})
        w->hide();
    ability_menu_->hide();
    game_menu_->hide();
    hide_preview();
    clock_->stop();
    info_->set_result(text);
    result_->show_result(text);
}

void GameBoard::on_game_over(bool you_won, bool draw) { show_result(rules::result_text(you_won, draw)); }

void GameBoard::on_opponent_left() { show_result(QStringLiteral("Opponent left the game.")); }

// A running replay download is told first, as its answer can no longer come. "Connection lost." is
// shown only when no result is up, so losing the connection after a win does not replace the win.
void GameBoard::on_disconnected() {
    if (result_->replay_pending())
        result_->replay_lost();
    if (result_->isHidden())
        show_result(QStringLiteral("Connection lost."));
}

void GameBoard::save_replay_pressed() {
    // Set before the request, so that the reply finds replay_pending() true; on_replay_received()
    // throws away a reply that finds it false.
    result_->replay_downloading();
    // Nothing sent means no answer will come: say so now rather than download for ever.
    if (!send([this] { return deps_.session.request_replay(); }, false))
        result_->replay_unavailable();
}

void GameBoard::on_replay_received(const std::shared_ptr<com::ReplayData>& rd) {
    // Only the answer to a request under way: a late or unasked one changes nothing shown.
    if (!result_->replay_pending())
        return;
    if (!rd || !rd->available || !deps_.save_replay) {
        result_->replay_unavailable();
        return;
    }
    // An empty path is how save_replay reports that nothing was saved, and the button may then be
    // pressed again.
    const QString path = deps_.save_replay(rd);
    if (path.isEmpty())
        result_->replay_failed();
    else
        result_->replay_saved();
}

// --- input ---

void GameBoard::keyPressEvent(QKeyEvent* event) {
    // A window or a question holds the keys until it is answered or closed: they are its own.
    if (opened_ && !match_.replay() && held()) {
        // With just a menu open, holder() is null and so is the cast; the key is then swallowed
        // without reaching a window.
        if (auto* window = qobject_cast<BoardWindow*>(holder()))
            window->key(event);
        event->accept();
        return;
    }
    // Holding Space down sends repeats, and without this test one long press could pass in several
    // snapshots in a row.
    if (event->key() != Qt::Key_Space || event->isAutoRepeat() || match_.replay() || !opened_) {
        CardManager::keyPressEvent(event);
        return;
    }
    if (deps_.social_panel.open()) {
        event->ignore();
        return;
    }
    // The bar still shows the last drawn snapshot while a render is pending, so pass_ready() is
    // asked after the flush.
    flush_render();
    if (bar_->pass_ready()) {
        answer([this] { return deps_.session.pass_priority(); });
        event->accept();
        return;
    }
    event->ignore();
}

void GameBoard::on_bar_pressed(int kind, qint64 value) {
    if (held())
        return;
    switch (action_bar::Button::Kind(kind)) {
    case action_bar::Button::CANCEL_PAYMENT:
        // Cancelling a payment has no call of its own here; it is sent as a pass.
        answer([this] { return deps_.session.pass_priority(); });
        break;
    case action_bar::Button::YES:
        answer([this, value] { return deps_.session.make_choice({value}); });
        break;
    case action_bar::Button::NO:
        answer([this] { return deps_.session.make_choice({}); });
        break;
    case action_bar::Button::TOGGLE:
        toggle_select(value);
        break;
    case action_bar::Button::CONFIRM:
        confirm_selection(false);
        break;
    case action_bar::Button::CONFIRM_DEFENSE:
        confirm_selection(true);
        break;
    case action_bar::Button::MENU:
        if (QWidget* button = bar_->findChild<QWidget*>(QStringLiteral("game_menu_button")))
            game_menu_->open_for(match_.state(), QRect(button->mapToGlobal(QPoint(0, 0)), button->size()), height());
        break;
    }
}

void GameBoard::confirm_selection(bool defense) {
    const std::vector<qint64> chosen = match_.selected();
    if (defense)
        answer([this, chosen] { return deps_.session.declare_defenders(chosen); });
    else
        answer([this, chosen] { return deps_.session.make_choice(chosen); });
    // A failed send leaves the mark unset, and the selection stays for another try.
    if (match_.answered())
        match_.clear_selection();
}

void GameBoard::toggle_select(qint64 id) {
    match_.toggle(id);
    // During a defense the new selection is sent after a change; the reply comes through
    // on_defense_candidates() and renews what may be added. The redraw below does not wait for it.
    if (match_.state() && match_.state()->awaiting_defense) {
        const std::vector<qint64> chosen = match_.selected();
        send([this, chosen] { return deps_.session.query_defense(chosen); });
    }
    draw_table();
}

void GameBoard::_on_pointer_button(const CardPointerEvent& event) {
    if (!opened_ || held())
        return;
    // Has to come before the raycast: a later draw would free the node that card points to.
    flush_render();
    const bool left_press = event.kind == CardPointerEvent::PRESS && event.button == Qt::LeftButton;
    press_routing::PressInput in;
    in.ability_menu_open = ability_menu_->isVisible();
    in.left_press = left_press;
    const com::GameState* gs = match_.state();
    const bool live = !match_.replay();
    in.free_priority = live && rules::free_priority(gs) && !(gs && gs->over);
    in.awaiting_payment = gs && gs->awaiting_payment;
    in.awaiting_defense = gs && gs->awaiting_defense;
    in.my_choice = live && rules::my_choice(gs);
    CardNode* card = left_press ? raycast_check_for_card() : nullptr;
    if (card) {
        const CardTags& t = card->tags;
        in.card.exists = true;
        in.card.has_id = t.instance_id.has_value();
        in.card.in_hand = in.card.has_id && table_.in_hand(*t.instance_id);
        in.card.candidate = in.card.has_id && match_.is_candidate(*t.instance_id);
        in.card.has_abilities = !t.abilities.empty();
        in.card.arsenal_play = t.arsenal_play;
        in.card.zone_view = t.zone_view;
    }
    // The cases below read card without a test, and PITCH and TOGGLE also its id, so route() must
    // give those routes only for a card that exists and, for these two, has an id.
    switch (press_routing::route(in)) {
    case Route::IGNORE:
    case Route::NOTHING:
        return;
    case Route::ZONE_VIEW:
        open_zone_view(card->tags.zone_view);
        return;
    case Route::PLAY_ARSENAL: {
        const qint64 id = card->tags.instance_id.value_or(0);
        send([this, id] { return deps_.session.play_card(id); });
        return;
    }
    case Route::PITCH: {
        const qint64 id = *card->tags.instance_id;
        send([this, id] { return deps_.session.pitch(id); });
        return;
    }
    case Route::TOGGLE:
        // The id goes by value: toggle_select() redraws the table and frees the node it came from.
        toggle_select(*card->tags.instance_id);
        return;
    case Route::ABILITY_MENU:
        ability_menu_->open_for(card->tags.instance_id.value_or(0), card->tags.abilities, QCursor::pos(), height());
        return;
    case Route::CARD_MANAGER:
        CardManager::_on_pointer_button(event);
        return;
    }
}

bool GameBoard::_card_draggable(CardNode* card) const {
    return card && card->tags.instance_id && table_.draggable(*card->tags.instance_id) && !held();
}

// Ends a drag: the card gets its normal look back and either is played or returns to the hand. The
// height of the drop alone decides, without regard to where the pointer is sideways.
void GameBoard::finish_drag() {
    // Guarded, because the deferred call and the tween run later and a redraw may have freed the
    // node by then.
    QPointer<CardNode> card = card_being_dragged;
    card_being_dragged = nullptr;
    if (!card)
        return;
    restore_card_z_index(card);
    reset_card_visual_state(card);
    loop().defer([card] {
        if (card)
            card->hit_enabled = true;
    });
    const double from = card->rotation();
    card->tween_handle.start(loop(), 300, QEasingCurve::InOutCubic, [card, from](double t) {
        if (card)
            card->setRotation(Tween::lerp(from, 0, t));
    });
    const qint64 id = card->tags.instance_id.value_or(0);
    if (!table_.in_hand(id))
        return;
    if (!press_routing::drop_plays(pointer_pos().y())) {
        table_.layout_hand(nullptr);
        return;
    }
    // The card stays where it was dropped: the next snapshot draws the table again.
    if (!send([this, id] { return deps_.session.play_card(id); }))
        table_.layout_hand(nullptr);
}

void GameBoard::open_zone_view(const QString& view) {
    const com::GameState* gs = match_.state();
    if (!gs || holder())
        return;
    // The view is a pile name and a seat: "gy:1" opens the graveyard of seat 1. A text of another
    // shape, an unknown pile or a seat nobody holds opens nothing.
    const QStringList parts = view.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return;
    bool ok = false;
    const qint64 seat = parts[1].toLongLong(&ok);
    if (!ok)
        return;
    const qint64 me = rules::my_seat(gs);
    const QString owner =
        seat == me ? QStringLiteral("Your") : QStringLiteral("%1's").arg(info_lines::seat_name(gs, seat));
    const auto playable = KESTRUNE_LIVE(*gs, playable_cards);
    auto open = [&](const auto& p) {
        auto show = [&](const QString& what, const auto& list, qsizetype count) {
            const auto cards = rules::live(list, count);
            if (cards.empty())
                return;
            hide_preview();
            grid_->open_pile(owner + what, cards, playable);
            hovered_window_tex_ = QImage();
        };
        if (parts[0] == QLatin1String("gy"))
            show(QStringLiteral(" graveyard"), p._graveyard, p._graveyard_size);
        else if (parts[0] == QLatin1String("ban"))
            show(QStringLiteral(" banished"), p._banished, p._banished_size);
        else if (parts[0] == QLatin1String("soul"))
            show(QStringLiteral(" soul"), p._soul, p._soul_size);
    };
    if (gs->you && gs->you->seat == seat) {
        open(*gs->you);
        return;
    }
    for (const auto& o : KESTRUNE_LIVE(*gs, opponents))
        if (o && o->seat == seat) {
            open(*o);
            return;
        }
}

// The pointers are bare and last until the next draw_table(), which frees the nodes.
std::vector<CardNode*> GameBoard::nodes_in_zone(const QString& zone) const {
    std::vector<CardNode*> out;
    for (const auto& n : table_.spawned())
        if (n && n->tags.zone == zone)
            out.push_back(n.data());
    return out;
}

// --- the preview ---

void GameBoard::on_window_hover(const QImage& tex, bool in) {
    // When the pointer goes from one image to the next, the leave of the first can come after the
    // enter of the second. Comparing cache keys keeps that late leave from wiping the new image.
    if (in)
        hovered_window_tex_ = tex;
    else if (hovered_window_tex_.cacheKey() == tex.cacheKey())
        hovered_window_tex_ = QImage();
}

CardNode* GameBoard::preview_candidate() const {
    // The board's pointer position is stale while a window, menu or control has the pointer.
    const bool on_table = viewport()->underMouse() || (table_cover_ && table_cover_->underMouse());
    if (card_being_dragged || held() || !on_table)
        return nullptr;
    return raycast_check_for_card();
}

void GameBoard::_process(double delta) {
    CardManager::_process(delta);
    if (!opened_)
        return;
    if (!match_.replay())
        clock_->tick(delta);
    if (!preview_)
        return;
    const bool window = !hovered_window_tex_.isNull();
    CardNode* card = window ? nullptr : preview_candidate();
    if (preview_->is_previewing()) {
        // The preview stays while the pointer stays on what it was opened for.
        const bool same = preview_has_source_ && (window ? preview_window_key_ == hovered_window_tex_.cacheKey()
                                                         : (preview_card_ && card == preview_card_.data()));
        if (!same)
            hide_preview();
        return;
    }
    // The key is the address of the member for a window image, the node for a card, and null for
    // neither. step() must not answer true for null, since card is read below.
    const void* key = window ? static_cast<const void*>(&hovered_window_tex_) : card;
    const QPointF pointer = QPointF(mapFromGlobal(QCursor::pos()));
    const double delay = is_touch() ? PreviewDwell::TOUCH_DELAY : 0.0;
    if (!dwell_.step(key, pointer, delta, delay))
        return;
    if (window) {
        show_preview_tex(hovered_window_tex_, false, nullptr, hovered_window_tex_.cacheKey(), {});
        return;
    }
    const QImage image = !card->tags.preview_texture.isNull() ? card->tags.preview_texture : card->texture();
    // A card back is never enlarged.
    if (image.isNull() || deps_.images.is_back(image))
        return;
    show_preview_tex(image, card->tags.foil, card, 0, card->tags.owner_name);
}

void GameBoard::show_preview_tex(const QImage& image, bool foil, CardNode* card, qint64 window_key,
                                 const QString& caption) {
    if (image.isNull())
        return;
    dwell_.clear();
    preview_card_ = card;
    preview_window_key_ = window_key;
    // A card or a window key must be given: without a source, the next _process() finds nothing to
    // compare and closes the preview.
    preview_has_source_ = card || window_key != 0;
    preview_->open(image, caption, foil);
}

// Also clears the card pointer, which is why draw_table() calls it before the nodes go. preview_
// is tested because the board may exist without controls.
void GameBoard::hide_preview() {
    dwell_.clear();
    preview_card_ = nullptr;
    preview_window_key_ = 0;
    preview_has_source_ = false;
    if (preview_)
        preview_->close();
}

} // namespace kestrune
