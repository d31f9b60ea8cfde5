// The prompt line and the column of answer buttons, rebuilt from the snapshot on every redraw.
#include "board/action_bar_rules.h"
#include "board/board_rules.h"
#include "board/game_board.h"
#include "shell/session.h"
#include "ui/widget_text.h"

#include <QCursor>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

namespace kestrune {

namespace rules = board_rules;

QPushButton* GameBoard::_btn(const QString& text, const char* name, std::function<void()> action) {
    auto* b = new QPushButton(button_text(text), action_bar_);
    b->setObjectName(QLatin1String(name));
    // Space belongs to the board: a focused button would take it as a click.
    b->setFocusPolicy(Qt::NoFocus);
    QFont f = b->font();
    f.setPixelSize(22);
    b->setFont(f);
    action_bar_->layout()->addWidget(b);
    connect(b, &QPushButton::clicked, this, std::move(action));
    b->show();
    return b;
}

void GameBoard::answer(const std::function<bool()>& sender) {
    if (_answered)
        return;
    if (!send(sender))
        return;
    // One answer per snapshot: a second press would land in whatever the server asks next.
    _answered = true;
    pass_button_->setEnabled(false);
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->property("answers").toBool())
            b->setEnabled(false);
}

void GameBoard::_confirm_choice() {
    const std::vector<qint64> chosen = _selected;
    answer([this, chosen] { return deps_.session.make_choice(chosen); });
    if (_answered)
        _selected.clear();
}

void GameBoard::_confirm_defense() {
    const std::vector<qint64> chosen = _selected;
    answer([this, chosen] { return deps_.session.declare_defenders(chosen); });
    if (_answered)
        _selected.clear();
}

QString GameBoard::_name_of(qint64 id) const { return action_bar::name_of(_state.get(), id); }

void GameBoard::_update_actions() {
    // The old buttons go at the end of the frame, never inside the click that may have led here.
    for (QPushButton* b : action_bar_->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        b->hide();
        b->setParent(nullptr);
        b->deleteLater();
    }
    const action_bar::Bar bar = action_bar::build(_state.get(), _selected, _replay_mode);
    pass_button_->setVisible(bar.pass_shown);
    pass_button_->setEnabled(!_answered);
    choice_label_->setText(bar.prompt);
    choice_label_->setVisible(!bar.prompt.isEmpty());
    for (const action_bar::Button& wanted : bar.buttons) {
        std::function<void()> fn;
        switch (wanted.kind) {
        case action_bar::Button::CANCEL_PAYMENT:
            fn = [this] { answer([this] { return deps_.session.pass_priority(); }); };
            break;
        case action_bar::Button::YES:
            fn = [this, v = wanted.value] { answer([this, v] { return deps_.session.make_choice({v}); }); };
            break;
        case action_bar::Button::NO:
            fn = [this] { answer([this] { return deps_.session.make_choice({}); }); };
            break;
        case action_bar::Button::TOGGLE:
            fn = [this, v = wanted.value] { _toggle_select(v); };
            break;
        case action_bar::Button::CONFIRM:
            fn = [this] { _confirm_choice(); };
            break;
        case action_bar::Button::CONFIRM_DEFENSE:
            fn = [this] { _confirm_defense(); };
            break;
        case action_bar::Button::MENU:
            fn = [this] { _open_game_menu(QCursor::pos()); };
            break;
        }
        QPushButton* b = _btn(wanted.text, wanted.name, std::move(fn));
        const bool answers = wanted.kind != action_bar::Button::TOGGLE && wanted.kind != action_bar::Button::MENU;
        b->setProperty("answers", answers);
        b->setEnabled(wanted.enabled && !(answers && _answered));
    }
}

} // namespace kestrune
