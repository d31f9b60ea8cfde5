// The screen `Game`: the match board. A pure view of the server's snapshots: every snapshot
// replaces the one shown and the whole table is drawn again from it; each decision of the
// player leaves through a Session sender. Live mode here (replays come with the replay viewer).
//
// The fixed controls (named for tests and for the screens around the board): the info lines `opponent_label`,
// `turn_label`, `you_label`; the prompt line `choice_label`, `pass_button`, `action_bar`; the
// result panel `game_over_panel` with `result_label`, `save_replay_button` and `menu_button`;
// the prompts `draw_prompt` and `rollback_prompt`; `status_label` for "Not connected.".
#pragma once

#include "board/card_manager.h"
#include "board/deck_prompt_rules.h"
#include "board/preview_dwell.h"
#include "board/table_layout.h"
#include "protocol/com.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;
class QMenu;
class QPushButton;
class QWidget;

namespace kestrune {

class CardImages;
class CardPreview;
class PanelQuery;
class Screens;
class Session;
class Settings;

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

    explicit GameBoard(Deps deps, QWidget* parent = nullptr);
    ~GameBoard() override;

    // Whether the opening found a match to show (else the screen went to MainMenu).
    bool opened() const { return opened_; }

    // Takes a snapshot in: selection, defense, prompts, redraw, automatic pass.
    void _on_state(const std::shared_ptr<com::GameState>& gs);
    // Replay mode: one step's snapshot drawn as it is, with no traffic.
    void _show_replay_state(const std::shared_ptr<com::GameState>& gs);
    void _maybe_autopass();
    QString _after_game_scene() const;
    void _render();
    void _layout_hand();
    QImage _tex_for(const com::CardInfo& info);

    // What the last redraw made, for the other board parts and for tests.
    const std::vector<QPointer<CardNode>>& spawned() const { return _spawned; }
    std::vector<CardNode*> nodes_in_zone(const QString& zone) const;
    const com::GameState* state() const { return _state.get(); }
    const std::vector<qint64>& selected() const { return _selected; }
    QMenu* ability_menu() const { return _ability_menu; }
    QMenu* game_menu() const { return _game_menu; }
    // Whether an answer to the current snapshot has left (answer controls stay off until the next).
    bool answered() const { return _answered; }

    // Input: a selection toggle (sends the whole selection while defending), the menus.
    void _toggle_select(qint64 id);
    void _open_ability_menu(CardNode* card, QPoint global_pos);
    void _on_ability_selected(int item);
    void _open_game_menu(QPoint global_pos);
    void _on_game_menu_selected(int item);
    void _confirm_choice();
    void _confirm_defense();
    QString _name_of(qint64 id) const;
    // Opens the zone grid of a pile ("gy:<seat>", "ban:<seat>", "soul:<seat>").
    void _open_zone_view(const QString& view);
    void _open_zone(const QString& title, const std::vector<std::shared_ptr<com::CardInfo>>& cards, qsizetype count);
    void _close_grid();
    QWidget* zone_grid() const { return grid_backdrop_; }
    QWidget* stack_panel() const { return stack_panel_; }
    QWidget* deck_prompt_window() const { return vision_backdrop_; }
    QWidget* name_picker() const { return name_backdrop_; }
    const deck_prompt::Vision& vision() const { return vision_; }
    void _vision_shift(int key, int step);
    void _vision_swap(int key);
    void _vision_confirm();
    void _name_filter();

    // The chess clock: taken from each snapshot, counted down every frame for the running seat.
    void _sync_clock(const com::GameState& gs);
    void _tick_clock(double delta);
    void _refresh_clock_labels();
    QWidget* clock_column() const { return _clock_vb; }
    CardPreview* preview() const { return preview_; }
    // What a board window's card image under the pointer shows (set by the windows).
    QImage _hovered_window_tex;
    const std::vector<qint64>& defense_addable() const { return _defense_addable; }
    CardSlot* play_slot() const { return play_slot_; }

    // The shared state of the board's parts.
    std::vector<qint64> _selected;
    std::vector<qint64> _defense_addable;
    bool _was_awaiting_defense = false;
    bool _draw_prompt_dismissed = false;
    bool _replay_mode = false;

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
    bool is_current_screen() const;
    // Every sender goes through here: nothing leaves a board that is no longer shown, and
    // nothing written shows "Not connected." (unless `report` is false).
    bool send(const std::function<bool()>& sender, bool report = true);

    void _on_game_over(bool you_won, bool draw);
    void _on_opponent_left();
    void _on_replay_received(const std::shared_ptr<com::ReplayData>& rd);
    void _on_defense_candidates(const std::vector<qint64>& addable);
    void _on_disconnected();
    void show_result(const QString& text);
    void save_replay_pressed();

    // Table rendering.
    template <typename View>
    void _render_side(const View& p, bool mirror, const QString& zone);
    void _render_center();
    void _render_hand(const com::PlayerView& you);
    CardNode* _spawn_card(const com::CardInfo& card, bool draggable, double scale, const QString& zone);
    CardNode* _place(const com::CardInfo& card, double x, double y, double scale, const QString& zone,
                     CardDecor decor = {});
    CardNode* _place_back(double x, double y, double scale, const QString& zone);
    CardNode* _place_facedown(const com::CardInfo& card, double x, double y, double scale, const QString& zone);
    void _backs(qint64 count, double cx, double y, double step, double scale, const QString& zone);
    void _norm_scale(CardNode* node, const QImage& image, double req);
    void _add_selection_border(CardDecor& decor, const CardNode* node, qint64 id) const;
    void _add_counter_badge(CardDecor& decor, const com::CardInfo& card) const;
    static void _add_value_number(CardDecor& decor, qint64 value, QColor colour);
    static void _add_keyword_chips(CardDecor& decor, const com::ChainLinkInfo& link);
    bool _is_candidate(qint64 id) const;
    bool _is_selected(qint64 id) const;
    void _update_actions();
    // A button of the action bar; server texts go in as they are (no mnemonic, no markup).
    QPushButton* _btn(const QString& text, const char* name, std::function<void()> action);
    // Sends one answer to the current snapshot; once it left, every answer control is off.
    void answer(const std::function<bool()>& sender);
    void _build_ability_menu();
    void _build_game_menu();
    void _build_windows();
    void _update_stack_panel();
    void _update_deck_panel();
    void _update_name_panel();
    void _open_vision();
    void _vision_render();
    void _vision_fill(QHBoxLayout* row, const std::vector<deck_prompt::Item>& items);
    void _close_vision();
    // A card image of a board window: feeds the dwell preview while the pointer is on it.
    QWidget* window_image(QWidget* parent, const QImage& tex, QSize size, std::function<void()> on_press = {});
    void _update_info();

    Deps deps_;
    bool opened_ = false;
    std::shared_ptr<com::GameState> _state;
    std::vector<QPointer<CardNode>> _spawned;
    QHash<qint64, QPointer<CardNode>> _hand_nodes;
    std::vector<qint64> _hand_order;
    QSet<qint64> _draggable_ids;
    table::SeatTurn _cur;
    int backs_left_ = table::MAX_BACKS_PER_REDRAW;
    CardSlot* play_slot_ = nullptr;

    QLabel* opponent_label_ = nullptr;
    QLabel* turn_label_ = nullptr;
    QLabel* you_label_ = nullptr;
    QLabel* choice_label_ = nullptr;
    QLabel* status_label_ = nullptr;
    QPushButton* pass_button_ = nullptr;
    QWidget* action_bar_ = nullptr;
    QFrame* game_over_panel_ = nullptr;
    QLabel* result_label_ = nullptr;
    QPushButton* menu_button_ = nullptr;
    QPointer<QPushButton> _save_replay_btn;
    QFrame* draw_prompt_ = nullptr;
    QFrame* rollback_prompt_ = nullptr;
    QFrame* confirm_concede_ = nullptr;
    QMenu* _ability_menu = nullptr;
    QMenu* _game_menu = nullptr;
    std::vector<std::shared_ptr<com::AbilityInfo>> _menu_items;
    qint64 _menu_source_id = 0;
    bool _answered = false;
    QWidget* grid_backdrop_ = nullptr;
    QLabel* _grid_title = nullptr;
    QGridLayout* _grid_box = nullptr;
    QWidget* grid_cells_ = nullptr;
    QFrame* stack_panel_ = nullptr;
    QVBoxLayout* _stack_box = nullptr;
    QWidget* stack_entries_ = nullptr;
    QWidget* vision_backdrop_ = nullptr;
    QLabel* vision_title_ = nullptr;
    QLabel* vision_top_caption_ = nullptr;
    QLabel* vision_bottom_caption_ = nullptr;
    QWidget* vision_top_row_ = nullptr;
    QHBoxLayout* vision_top_ = nullptr;
    QHBoxLayout* vision_bottom_ = nullptr;
    QPushButton* vision_confirm_ = nullptr;
    deck_prompt::Vision vision_;
    std::optional<deck_prompt::Question> vision_question_;
    QWidget* name_backdrop_ = nullptr;
    QLineEdit* name_search_ = nullptr;
    QLabel* name_count_ = nullptr;
    QVBoxLayout* name_list_ = nullptr;
    QWidget* name_buttons_ = nullptr;
    QStringList _name_all;
    QStringList name_lower_;
    std::optional<std::string> _name_open_for;
    QWidget* _clock_vb = nullptr;
    std::vector<std::pair<qint64, QLabel*>> _clock_labels;
    QHash<qint64, double> _clock_ms;
    qint64 _clock_running_seat = -1;
    CardPreview* preview_ = nullptr;
    PreviewDwell dwell_;
    // What the open preview was opened for: a board card, or the window image's cache key.
    QPointer<CardNode> preview_card_;
    qint64 preview_window_key_ = 0;
    bool preview_has_source_ = false;
    // The board card under the pointer for the preview, when one may be looked up.
    CardNode* preview_candidate() const;
    void _show_preview_tex(const QImage& image, bool foil, CardNode* card, qint64 window_key, const QString& caption);
    void _hide_preview();
};

} // namespace kestrune
