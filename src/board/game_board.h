// The screen `Game`: the match board. A pure view of the server's snapshots: every snapshot
// replaces the one shown and the whole table is drawn again from it; each decision of the
// player leaves through a Session sender. Live mode here (replays come with the replay viewer).
//
// The fixed controls (named for tests and later parts): the info lines `opponent_label`,
// `turn_label`, `you_label`; the prompt line `choice_label`, `pass_button`, `action_bar`; the
// result panel `game_over_panel` with `result_label`, `save_replay_button` and `menu_button`;
// the prompts `draw_prompt` and `rollback_prompt`; `status_label` for "Not connected.".
#pragma once

#include "board/card_manager.h"
#include "board/table_layout.h"
#include "protocol/com.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace kestrune {

class CardImages;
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
    // Until cards are played by dropping them, a dragged hand card goes back to its place.
    void finish_drag() override;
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
};

} // namespace kestrune
