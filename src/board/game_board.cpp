#include "board/game_board.h"

#include "board/board_rules.h"
#include "cards/card_preview.h"
#include "cards/card_images.h"
#include "platform/frame_loop.h"
#include "shell/session.h"
#include "shell/settings.h"
#include "ui/panel_query.h"
#include "ui/plain_label.h"
#include "ui/screen_names.h"
#include "ui/screens.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrune {

using namespace table;
namespace rules = board_rules;

namespace {

// Where the board scene puts the drop slot: above the hand, right of the chain.
constexpr QPointF PLAY_SLOT_POS{5900, 2900};

QPushButton* make_button(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Space belongs to the board: a focused button would take it as a click.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QFrame* make_panel(const char* name, QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameShape(QFrame::StyledPanel);
    f->setAutoFillBackground(true);
    f->hide();
    return f;
}

QLabel* named_label(const char* name, QWidget* parent) {
    QLabel* l = plain_label(parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

GameBoard::GameBoard(Deps deps, QWidget* parent) : CardManager(deps.loop, deps.os, parent), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("Game"));
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundBrush(QColor(0x1d, 0x2a, 0x22));
    Session& session = deps_.session;
    if (!deps_.replay_path.isEmpty()) {
        // Replay mode: no session signal, and the pass, menu and Save replay buttons are not wired.
        _replay_mode = true;
        opened_ = true;
        build_controls();
        if (deps_.enter_replay)
            deps_.enter_replay(*this, deps_.replay_path);
        return;
    }
    // Opening: a live match needs a current game with the player's own view.
    const auto gs = session.current_game;
    if (!gs || !gs->you) {
        deps_.screens.change_to_deferred(QString::fromLatin1(screen::MAIN_MENU));
        return;
    }
    opened_ = true;
    build_controls();

    connect(pass_button_, &QPushButton::clicked, this, [this] { answer([this] { return deps_.session.pass_priority(); }); });
    connect(menu_button_, &QPushButton::clicked, this,
            [this] { deps_.screens.change_to_deferred(_after_game_scene()); });
    connect(&session, &Session::game_started, this, &GameBoard::_on_state);
    connect(&session, &Session::game_updated, this, &GameBoard::_on_state);
    connect(&session, &Session::game_over, this, &GameBoard::_on_game_over);
    connect(&session, &Session::opponent_left, this, &GameBoard::_on_opponent_left);
    connect(&session, &Session::replay_received, this, &GameBoard::_on_replay_received);
    connect(&session, &Session::defense_candidates, this, &GameBoard::_on_defense_candidates);
    // A lost connection leaves no way to play on: the result panel gives the way out.
    connect(&session, &Session::disconnected, this, &GameBoard::_on_disconnected);
    _on_state(gs);
}

GameBoard::~GameBoard() = default;

void GameBoard::build_controls() {
    // The drop slot of the board scene: hidden, where the card being paid for stands.
    play_slot_ = new CardSlot();
    add_slot(play_slot_);
    play_slot_->setPos(PLAY_SLOT_POS);
    play_slot_->hide();
    opponent_label_ = named_label("opponent_label", this);
    turn_label_ = named_label("turn_label", this);
    you_label_ = named_label("you_label", this);
    choice_label_ = named_label("choice_label", this);
    choice_label_->hide();
    status_label_ = named_label("status_label", this);
    status_label_->hide();
    status_label_->setStyleSheet(QStringLiteral("color: #ff8a80; font-size: 15px;"));
    for (QLabel* l : {opponent_label_, turn_label_, you_label_})
        l->setStyleSheet(QStringLiteral("color: white; font-size: 15px;"));
    choice_label_->setStyleSheet(
        QStringLiteral("color: #ffe9a8; font-size: 18px; background: rgba(0, 0, 0, 150); border-radius: 6px;"));
    opponent_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pass_button_ = make_button(QStringLiteral("Pass"), "pass_button", this);
    pass_button_->hide();
    action_bar_ = new QWidget(this);
    action_bar_->setObjectName(QStringLiteral("action_bar"));
    new QVBoxLayout(action_bar_);

    game_over_panel_ = make_panel("game_over_panel", this);
    auto* column = new QVBoxLayout(game_over_panel_);
    result_label_ = named_label("result_label", game_over_panel_);
    result_label_->setAlignment(Qt::AlignCenter);
    result_label_->setStyleSheet(QStringLiteral("font-size: 28px;"));
    column->addWidget(result_label_);
    _save_replay_btn = make_button(QStringLiteral("Save replay"), "save_replay_button", game_over_panel_);
    QFont f = _save_replay_btn->font();
    f.setPixelSize(28);
    _save_replay_btn->setFont(f);
    column->addWidget(_save_replay_btn);
    menu_button_ = make_button(QStringLiteral("Back to menu"), "menu_button", game_over_panel_);
    column->addWidget(menu_button_);
    connect(_save_replay_btn, &QPushButton::clicked, this, &GameBoard::save_replay_pressed);

    struct Prompt {
        QFrame*& frame;
        const char* name;
        const char* title;
        const char* text;
        const char* accept;
        std::function<void()> on_accept;
        std::function<void()> on_decline;
    };
    Prompt prompts[] = {
        {draw_prompt_, "draw_prompt", "Intentional draw",
         "Your opponent proposes an intentional draw.\nAccept and end the game in a draw?", "Accept draw",
         [this] { send([this] { return deps_.session.intentional_draw(); }); },
         [this] { _draw_prompt_dismissed = true; }},
        {rollback_prompt_, "rollback_prompt", "Rollback request",
         "Your opponent asks to roll the game back\nto just before their last action. Accept?", "Accept rollback",
         [this] { send([this] { return deps_.session.accept_rollback(); }); },
         [this] { send([this] { return deps_.session.decline_rollback(); }); }},
        {confirm_concede_, "confirm_concede", "Concede", "Concede the game?", "Concede",
         [this] { send([this] { return deps_.session.concede(); }); }, [] {}},
    };
    for (Prompt& p : prompts) {
        p.frame = make_panel(p.name, this);
        auto* col = new QVBoxLayout(p.frame);
        QLabel* title = plain_label(p.frame);
        title->setText(QString::fromUtf8(p.title));
        title->setStyleSheet(QStringLiteral("font-weight: bold;"));
        QLabel* text = plain_label(p.frame);
        text->setText(QString::fromUtf8(p.text));
        col->addWidget(title);
        col->addWidget(text);
        auto* row = new QHBoxLayout;
        QPushButton* yes = make_button(QString::fromUtf8(p.accept), "accept", p.frame);
        QPushButton* no = make_button(QString::fromUtf8(p.frame == confirm_concede_ ? "Cancel" : "Decline"), "decline", p.frame);
        for (QWidget* w : {static_cast<QWidget*>(text), static_cast<QWidget*>(yes), static_cast<QWidget*>(no)}) {
            QFont font = w->font();
            font.setPixelSize(28);
            w->setFont(font);
        }
        row->addWidget(yes);
        row->addWidget(no);
        col->addLayout(row);
        QFrame* frame = p.frame;
        connect(yes, &QPushButton::clicked, this, [frame, fn = p.on_accept] {
            frame->hide();
            fn();
        });
        connect(no, &QPushButton::clicked, this, [frame, fn = p.on_decline] {
            frame->hide();
            fn();
        });
    }
    _build_ability_menu();
    _build_game_menu();
    _clock_vb = new QWidget(this);
    _clock_vb->setObjectName(QStringLiteral("clock_column"));
    auto* clock_col = new QVBoxLayout(_clock_vb);
    clock_col->setContentsMargins(0, 0, 0, 0);
    clock_col->setSpacing(4);
    _clock_vb->hide();
    _build_windows();
    preview_ = new CardPreview(this, deps_.loop, deps_.settings, 20, is_touch());
    layout_controls();
}

void GameBoard::layout_controls() {
    if (!opened_)
        return;
    const int w = width();
    const int h = height();
    // The opponents' lines top left, the turn line centred above the prompt line; both centre
    // lines keep clear of the opponents' lines and of the clock column.
    opponent_label_->setGeometry(12, 8, w / 2, 64);
    turn_label_->setGeometry(w / 4, 8, w / 2, 24);
    turn_label_->setAlignment(Qt::AlignHCenter);
    you_label_->setGeometry(12, h - 56, w / 2, 48);
    choice_label_->setGeometry(w / 6, 76, w * 2 / 3, 30);
    choice_label_->setAlignment(Qt::AlignCenter);
    pass_button_->setGeometry(w - 140, h - 60, 120, 40);
    status_label_->setGeometry(w - 360, h - 100, 340, 24);
    status_label_->setAlignment(Qt::AlignRight);
    action_bar_->setGeometry(w - 380, h - 80 - 46 * 8, 360, 46 * 8);
    if (auto* col = qobject_cast<QVBoxLayout*>(action_bar_->layout()))
        col->setAlignment(Qt::AlignBottom);
    _clock_vb->setGeometry(w - 16 - 304, 12, 304, std::max<int>(1, int(_clock_labels.size())) * 48);
    stack_panel_->setGeometry(24, h / 2 - 320, 446, 640);
    for (QWidget* modal : {grid_backdrop_, vision_backdrop_, name_backdrop_}) {
        modal->setGeometry(rect());
        for (QFrame* panel : modal->findChildren<QFrame*>(Qt::FindDirectChildrenOnly)) {
            const QSize full = panel->property("full_size").toSize();
            if (full.isValid())
                panel->setFixedSize(std::min(full.width(), w - 24), std::min(full.height(), h - 24));
        }
    }
    for (QFrame* f : {game_over_panel_, draw_prompt_, rollback_prompt_, confirm_concede_}) {
        f->adjustSize();
        f->move((w - f->width()) / 2, (h - f->height()) / 2);
    }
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

bool GameBoard::send(const std::function<bool()>& sender, bool report) {
    if (!is_current_screen())
        return false;
    const bool sent = sender();
    // Nothing written: say so, and leave every control as it was so the player can try again.
    if (!sent && report) {
        status_label_->setText(QStringLiteral("Not connected."));
        status_label_->show();
    } else if (sent) {
        status_label_->hide();
    }
    return sent;
}

QString GameBoard::_after_game_scene() const {
    return QString::fromLatin1(deps_.session.current_tournament ? screen::TOURNAMENT : screen::MAIN_MENU);
}

void GameBoard::_on_state(const std::shared_ptr<com::GameState>& gs) {
    if (!gs || !opened_)
        return;
    _state = gs;
    // A new question: the answer controls take presses again.
    _answered = false;
    if (!gs->has_choice && !gs->awaiting_defense)
        _selected.clear();
    if (gs->awaiting_defense) {
        if (!_was_awaiting_defense) {
            const auto c = KESTRUNE_LIVE(*gs, defender_candidates);
            _defense_addable.assign(c.begin(), c.end());
        }
        _was_awaiting_defense = true;
    } else {
        _was_awaiting_defense = false;
        _defense_addable.clear();
    }
    if (rules::draw_prompt_wanted(*gs, _draw_prompt_dismissed)) {
        if (!draw_prompt_->isVisible()) {
            layout_controls();
            draw_prompt_->show();
            draw_prompt_->raise();
        }
    } else if (!gs->opponent_proposed_draw || gs->over) {
        // A proposal that is gone leaves no "Accept" that would propose a new draw.
        draw_prompt_->hide();
    }
    if (gs->opponent_requests_rollback && !gs->over) {
        if (!rollback_prompt_->isVisible()) {
            layout_controls();
            rollback_prompt_->show();
            rollback_prompt_->raise();
        }
    } else {
        rollback_prompt_->hide();
    }
    _sync_clock(*gs);
    _render();
    _maybe_autopass();
}

void GameBoard::_show_replay_state(const std::shared_ptr<com::GameState>& gs) {
    if (!gs || !opened_ || !_replay_mode)
        return;
    _state = gs;
    _sync_clock(*gs);
    _render();
}

void GameBoard::_maybe_autopass() {
    if (_replay_mode || !_state)
        return;
    const bool ready = pass_button_->isVisibleTo(this) && pass_button_->isEnabled();
    if (rules::should_autopass(_state.get(), deps_.settings.autopass(), ready))
        answer([this] { return deps_.session.pass_priority(); });
}

void GameBoard::_on_defense_candidates(const std::vector<qint64>& addable) {
    if (!_state || !_state->awaiting_defense)
        return;
    _defense_addable = addable;
    _render();
}

void GameBoard::show_result(const QString& text) {
    result_label_->setText(text);
    layout_controls();
    game_over_panel_->show();
    game_over_panel_->raise();
}

void GameBoard::_on_game_over(bool you_won, bool draw) { show_result(rules::result_text(you_won, draw)); }

void GameBoard::_on_opponent_left() { show_result(QStringLiteral("Opponent left the game.")); }

void GameBoard::_on_disconnected() {
    if (_save_replay_btn && _save_replay_btn->text() == QStringLiteral("Downloading…"))
        _save_replay_btn->setText(QStringLiteral("Save failed"));
    if (!game_over_panel_->isVisible())
        show_result(QStringLiteral("Connection lost."));
}

void GameBoard::save_replay_pressed() {
    if (!_save_replay_btn || !_save_replay_btn->isEnabled())
        return;
    _save_replay_btn->setEnabled(false);
    _save_replay_btn->setText(QStringLiteral("Downloading…"));
    // Nothing sent means no answer will come: say so now rather than download for ever.
    if (!send([this] { return deps_.session.request_replay(); }, false))
        _save_replay_btn->setText(QStringLiteral("Replay unavailable"));
}

void GameBoard::_on_replay_received(const std::shared_ptr<com::ReplayData>& rd) {
    if (!_save_replay_btn)
        return;
    if (!rd || !rd->available || !deps_.save_replay) {
        _save_replay_btn->setText(QStringLiteral("Replay unavailable"));
        return;
    }
    const QString path = deps_.save_replay(rd);
    _save_replay_btn->setText(path.isEmpty() ? QStringLiteral("Save failed") : QStringLiteral("Replay saved ✓"));
}

void GameBoard::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Space || event->isAutoRepeat() || _replay_mode || !opened_) {
        CardManager::keyPressEvent(event);
        return;
    }
    if (deps_.social_panel.open()) {
        event->ignore();
        return;
    }
    if (pass_button_->isVisibleTo(this) && pass_button_->isEnabled()) {
        answer([this] { return deps_.session.pass_priority(); });
        event->accept();
        return;
    }
    event->ignore();
}

bool GameBoard::_card_draggable(CardNode* card) const {
    return card && card->tags.instance_id && _draggable_ids.contains(*card->tags.instance_id);
}

std::vector<CardNode*> GameBoard::nodes_in_zone(const QString& zone) const {
    std::vector<CardNode*> out;
    for (const auto& n : _spawned)
        if (n && n->tags.zone == zone)
            out.push_back(n.data());
    return out;
}

} // namespace kestrune
