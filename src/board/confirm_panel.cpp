/*
 * Builds two board windows: a question with two answers, and the match result with its replay and
 * menu buttons. Both only emit signals and leave the action to whoever connects to them. The
 * result panel's save button doesn't change when pressed; the owner reports progress through the
 * replay_ methods, which set its text and enabled state together.
 */
#include "board/confirm_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune {

namespace {
constexpr int TEXT_PX = 28;
} // namespace

ConfirmPanel::ConfirmPanel(QWidget* board, const char* name, const QString& title, const QString& text,
                           const QString& accept, const QString& decline)
    : BoardWindow(board, QSize(), name, "confirm_panel") {
    auto* col = new QVBoxLayout(panel());
    col->setContentsMargins(24, 20, 24, 20);
    col->setSpacing(12);
    QLabel* t = text_label(panel(), title, 22);
    QFont bold = t->font();
    bold.setBold(true);
    t->setFont(bold);
    col->addWidget(t);
    QLabel* body = text_label(panel(), text, TEXT_PX);
    body->setWordWrap(true);
    // The stretch gives spare height to the body, keeping the title at the top and the buttons at
    // the bottom.
    col->addWidget(body, 1);
    auto* row = new QHBoxLayout;
    QPushButton* yes = window_button(panel(), accept, TEXT_PX, "accept");
    QPushButton* no = window_button(panel(), decline, TEXT_PX, "decline");
    decline_ = no;
    row->addWidget(yes);
    row->addWidget(no);
    col->addLayout(row);
    connect(yes, &QPushButton::clicked, this, [this] {
        // Hidden before the signal goes out, so a handler that shows the panel again isn't undone
        // by this hide.
        hide();
        emit accepted();
    });
    connect(no, &QPushButton::clicked, this, [this] {
        hide();
        emit declined();
    });
}

// Returns true only when the key was used, so the caller can pass other keys on.
bool ConfirmPanel::take_key(int key) {
    if (key != Qt::Key_Escape || !escape_declines_)
        return false;
    // Goes through the button, so Escape hides the panel and emits declined() just as a click
    // does.
    decline_->click();
    return true;
}

ResultPanel::ResultPanel(QWidget* board) : BoardWindow(board, QSize(), "game_over_panel", "result_panel") {
    auto* col = new QVBoxLayout(panel());
    col->setContentsMargins(24, 20, 24, 20);
    col->setSpacing(12);
    result_ = text_label(panel(), {}, TEXT_PX, "result_label");
    result_->setAlignment(Qt::AlignCenter);
    result_->setWordWrap(true);
    col->addWidget(result_);
    save_ = window_button(panel(), QStringLiteral("Save replay"), TEXT_PX, "save_replay_button");
    col->addWidget(save_);
    menu_ = window_button(panel(), QStringLiteral("Back to menu"), TEXT_PX, "menu_button");
    col->addWidget(menu_);
    connect(save_, &QPushButton::clicked, this, [this] {
        if (save_->isEnabled())
            emit save_pressed();
    });
    connect(menu_, &QPushButton::clicked, this, &ResultPanel::menu_pressed);
}

// Fitted before it opens, so the window appears at the size of its new text.
void ResultPanel::show_result(const QString& text) {
    result_->setText(text);
    fit();
    open_window();
}

// Readies the panel for another match: hidden, no result, and saving offered again.
void ResultPanel::reset() {
    hide();
    result_->clear();
    set_save(QStringLiteral("Save replay"), true);
}

QString ResultPanel::result() const { return result_->text(); }

void ResultPanel::replay_downloading() { set_save(QStringLiteral("Downloading…"), false); }
void ResultPanel::replay_saved() { set_save(QStringLiteral("Replay saved ✓"), false); }
// Stays enabled so that the player can try again; the other outcomes disable the button.
void ResultPanel::replay_failed() { set_save(QStringLiteral("Save failed"), true); }
void ResultPanel::replay_lost() { set_save(QStringLiteral("Connection lost — replay not saved"), false); }
void ResultPanel::replay_unavailable() { set_save(QStringLiteral("Replay unavailable"), false); }
// The button's text is the only record of a running download, so this string must match the one
// replay_downloading() sets.
bool ResultPanel::replay_pending() const { return save_->text() == QStringLiteral("Downloading…"); }

void ResultPanel::set_save(const QString& text, bool enabled) {
    save_->setText(text);
    save_->setEnabled(enabled);
    fit();
}

// A changed text only marks the layout as outdated; activating it now lets place() work with the
// new sizes.
void ResultPanel::fit() {
    // The panel as wide as its widest text (within the board), every time a text changes.
    panel()->layout()->activate();
    place();
}

} // namespace kestrune
