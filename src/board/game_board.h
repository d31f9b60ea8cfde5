// The screen `Game`: the match board. A pure view of the server's snapshots: every snapshot
// replaces the one shown and the table is drawn again from the newest of a frame; each
// decision of the player leaves through a Session sender. Live mode here (replays come with
// the replay viewer).
//
// The board is the view of the table (the card manager and its scene); it holds the match
// state and composes one widget per window: the info lines, the clock column, the action bar,
// the stack panel, the zone grid, the deck prompt window, the name picker, the three
// questions (draw, rollback, concede), the result panel and the two menus. While a window or
// a question is open it holds the input: no key and no press acts on the table or on the
// controls beneath it, and no second one opens over it.
#pragma once

#include "board/board_widgets.h"
#include "board/card_manager.h"
#include "board/deck_prompt_rules.h"
#include "board/match_state.h"
#include "board/preview_dwell.h"
#include "board/table_render.h"
#include "protocol/com.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QMenu;

namespace kestrune {

class AbilityMenu;
class ActionBar;
class CardImages;
class CardPreview;
class ClockColumn;
class ConfirmPanel;
class DeckPromptWindow;
class GameMenu;
class InfoBar;
class NamePicker;
class PanelQuery;
class ResultPanel;
class Screens;
class Session;
class Settings;
class StackPanel;
class ZoneGrid;

class GameBoard : public CardManager {
    Q_OBJECT
public:
    // Writes a received replay and gives the file's path ("" when it could not be written).
    using ReplaySaver = std::function<QString(const std::shared_ptr<com::ReplayData>&)>;

    struct Deps {
        FrameLoop& loop;
        Screens& screens;
        Session& session;
        Settings& settings;
        CardImages& images;
        const PanelQuery& social_panel;
        QString os;
        // The replay store; without one an available replay is reported as unavailable.
        ReplaySaver save_replay = {};
        // Replay mode: the file to watch, and what lays the replay viewer over the board (it
        // shows each step through _show_replay_state). Empty: live mode.
        QString replay_path = {};
        std::function<void(GameBoard& board, const QString& path)> enter_replay = {};
    };

    static constexpr int SOCIAL_CORNER = kestrune::SOCIAL_CORNER;

    explicit GameBoard(Deps deps, QWidget* parent = nullptr);
    ~GameBoard() override;

    // Whether the opening found a match to show (else the screen went to MainMenu).
    bool opened() const { return opened_; }
    bool replay_mode() const { return match_.replay(); }

    // Takes a snapshot in: selection, defense, prompts, automatic pass; the table is drawn
    // once per frame from the newest snapshot.
    void _on_state(const std::shared_ptr<com::GameState>& gs);
    // Replay mode: one step's snapshot drawn as it is, with no traffic.
    void _show_replay_state(const std::shared_ptr<com::GameState>& gs);
    // Draws the table now if a snapshot waits to be drawn.
    void flush_render();
    bool render_pending() const { return render_pending_; }
    QString _after_game_scene() const;

    // Replay mode: `px` at the bottom are the replay bar's; the table and the own line keep
    // above them.
    void set_bottom_reserve(int px);
    int bottom_reserve() const { return bottom_reserve_; }
    // A widget over the table that passes the pointer's moves on (the replay's shield): the
    // pointer on it is on the table for the preview.
    void set_table_cover(QWidget* cover) { table_cover_ = cover; }
    // Replay mode: the players by seat, for the seats a step does not name.
    void set_seat_names(QHash<qint64, QString> names);

    // What the last redraw made, for tests.
    const std::vector<QPointer<CardNode>>& spawned() const { return table_.spawned(); }
    std::vector<CardNode*> nodes_in_zone(const QString& zone) const;
    const com::GameState* state() const { return match_.state(); }
    const MatchState& match() const { return match_; }
    const std::vector<qint64>& selected() const { return match_.selected(); }
    const std::vector<qint64>& defense_addable() const { return match_.defense_addable(); }
    bool answered() const { return match_.answered(); }
    QMenu* ability_menu() const;
    QMenu* game_menu() const;
    QWidget* zone_grid() const;
    QWidget* stack_panel() const;
    QWidget* deck_prompt_window() const;
    QWidget* name_picker() const;
    QWidget* clock_column() const;
    const deck_prompt::Vision& vision() const;
    CardPreview* preview() const { return preview_; }
    CardSlot* play_slot() const { return play_slot_; }
    // Whether a window, a question or a menu holds the input.
    bool held() const;

protected:
    bool _card_draggable(CardNode* card) const override;
    // A dragged hand card dropped out of the hand band is played; else it goes home.
    void finish_drag() override;
    void _on_pointer_button(const CardPointerEvent& event) override;
    // The card manager's frame, then the clock, then the preview's hold or dwell.
    void _process(double delta) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build_controls();
    void layout_controls();
    // Where a card node shows on the board widget, in pixels.
    QRect on_screen(const CardNode* node) const;
    bool is_current_screen() const;
    // Every sender goes through here: nothing leaves a board that is no longer shown, and
    // nothing written shows "Not connected." (unless `report` is false).
    bool send(const std::function<bool()>& sender, bool report = true);
    // Sends one answer to the current snapshot; once it left, every answer control is off.
    void answer(const std::function<bool()>& sender);

    void on_game_started(const std::shared_ptr<com::GameState>& gs);
    void on_game_over(bool you_won, bool draw);
    void on_opponent_left();
    void on_replay_received(const std::shared_ptr<com::ReplayData>& rd);
    void on_defense_candidates(const std::vector<qint64>& addable);
    void on_disconnected();
    void show_result(const QString& text);
    void save_replay_pressed();
    void on_bar_pressed(int kind, qint64 value);
    // The player's own draw proposal or rollback request, told as waiting until answered.
    enum class Request { NONE, DRAW, ROLLBACK };
    void wait_for_answer(Request request);
    void follow_request(const com::GameState& gs);

    // The table drawn from the newest snapshot, at once or at the end of the event.
    void request_render();
    void draw_table();
    // The windows and questions that the snapshot wants, each only when no other holds the board.
    void follow_windows();
    // A window closed: what waited behind it may open now.
    void window_closed();
    QWidget* holder(const QWidget* except = nullptr) const;
    bool open_question(ConfirmPanel* panel);
    void toggle_select(qint64 id);
    void open_zone_view(const QString& view);
    void confirm_selection(bool defense);
    void on_window_hover(const QImage& tex, bool in);

    // The board card under the pointer for the preview, when one may be looked up.
    CardNode* preview_candidate() const;
    void show_preview_tex(const QImage& image, bool foil, CardNode* card, qint64 window_key, const QString& caption);
    void hide_preview();

    Deps deps_;
    bool opened_ = false;
    MatchState match_;
    TableRender table_;
    bool render_pending_ = false;
    Request waiting_ = Request::NONE;
    bool waiting_seen_ = false;
    int bottom_reserve_ = 0;
    QPointer<QWidget> table_cover_;
    CardSlot* play_slot_ = nullptr;

    InfoBar* info_ = nullptr;
    ClockColumn* clock_ = nullptr;
    ActionBar* bar_ = nullptr;
    StackPanel* stack_ = nullptr;
    ZoneGrid* grid_ = nullptr;
    DeckPromptWindow* deck_ = nullptr;
    NamePicker* names_ = nullptr;
    ConfirmPanel* draw_prompt_ = nullptr;
    ConfirmPanel* rollback_prompt_ = nullptr;
    ConfirmPanel* concede_prompt_ = nullptr;
    ResultPanel* result_ = nullptr;
    AbilityMenu* ability_menu_ = nullptr;
    GameMenu* game_menu_ = nullptr;

    CardPreview* preview_ = nullptr;
    PreviewDwell dwell_;
    // What a board window's card image under the pointer shows.
    QImage hovered_window_tex_;
    // What the open preview was opened for: a board card, or the window image's cache key.
    QPointer<CardNode> preview_card_;
    qint64 preview_window_key_ = 0;
    bool preview_has_source_ = false;
};

} // namespace kestrune
