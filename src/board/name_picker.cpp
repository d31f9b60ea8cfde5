/*
 * Shows a searchable list of card names and reports a pick as an index into the full list.
 * follow() runs per snapshot and opens, re-enables or closes the window; filter() rebuilds the
 * buttons whenever the search text changes. Both rely on all_ and lower_ having the same order,
 * and on answered_ to decide whether buttons accept a press.
 */
#include "board/name_picker.h"
#include "ui/widget_text.h"

#include "board/board_rules.h"
#include "board/deck_prompt_rules.h"
#include "board/info_lines.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune {

NamePicker::NamePicker(QWidget* board) : BoardWindow(board, {720, 720}, "name_picker", "name_picker_panel") {
    set_tall(true);
    auto* col = new QVBoxLayout(panel());
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(12);
    QLabel* title = text_label(panel(), QStringLiteral("Name a card"), 30);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    search_ = new QLineEdit(panel());
    search_->setObjectName(QStringLiteral("name_search"));
    search_->setPlaceholderText(QStringLiteral("Type to search a card name…"));
    search_->setClearButtonEnabled(true);
    set_font_px(search_, 22);
    col->addWidget(search_);
    count_ = text_label(panel(), {}, 16, "name_count");
    col->addWidget(count_);
    buttons_ = scroll_content(panel(), col, false);
    list_ = new QVBoxLayout(buttons_);
    list_->setSpacing(4);
    list_->addStretch();
    connect(search_, &QLineEdit::textChanged, this, &NamePicker::filter);
    // A press anywhere on the window keeps the typing in the search field.
    setFocusProxy(search_);
}

bool NamePicker::take_key(int key) {
    if (key != Qt::Key_Return || shown_.empty() || answered_)
        return false;
    // Like the buttons, this sends a position in all_, not a row on screen: if entries 4 and 9
    // match, Enter sends 4.
    emit picked(shown_.front());
    return true;
}

bool NamePicker::follow(const com::GameState* gs, bool answered, bool may_open) {
    const bool wanted = board_rules::my_choice(gs) && gs->choice->prompt == "name_a_card";
    if (!wanted) {
        close_picker();
        open_for_.reset();
        return false;
    }
    // Set before filter() runs below, which reads it for the buttons it creates.
    answered_ = answered;
    const std::string& sig = gs->choice->labels;
    if (!isHidden() && open_for_ == sig) {
        // The same list asked again: the kept buttons take a pick again.
        for (QPushButton* b : buttons_->findChildren<QPushButton*>())
            b->setEnabled(!answered_);
        return true;
    }
    // Still true, since the question is pending; open_for_ is left alone and a later call with
    // may_open can open the window.
    if (isHidden() && !may_open)
        return true;
    open_for_ = sig;
    const QString labels = QString::fromStdString(sig);
    all_ = labels.isEmpty() ? QStringList() : labels.split(QLatin1Char('\n'));
    lower_.clear();
    lower_.reserve(all_.size());
    for (const QString& n : all_)
        lower_ << n.toLower();
    open_window();
    // clear() would run filter() through textChanged, but only if the field held text. Blocking
    // the signal and calling filter() directly gives exactly one rebuild in both cases.
    const QSignalBlocker quiet(search_);
    search_->clear();
    filter();
    search_->setFocus();
    return true;
}

void NamePicker::lock() {
    // The flag is needed besides disabling the buttons, because typing afterwards builds new ones.
    answered_ = true;
    for (QPushButton* b : buttons_->findChildren<QPushButton*>())
        b->setEnabled(false);
}

void NamePicker::close_picker() { hide(); }

void NamePicker::filter() {
    clear_children(buttons_);
    // Empties the layout as well, including the stretch added last time; takeAt() passes ownership
    // of the item to the caller, hence the delete.
    while (list_->count() > 0)
        delete list_->takeAt(0);
    const name_picker::Filtered f = name_picker::filter(lower_, search_->text());
    shown_ = f.shown;
    for (int index : f.shown) {
        QPushButton* b =
            window_button(buttons_, outside_text(all_[index], info_lines::NAME_SHOWN_MAX), 20, "name_button");
        b->setStyleSheet(QStringLiteral("text-align: left; padding: 4px;"));
        b->setEnabled(!answered_);
        // The index is captured by value, as the button's text may be shortened and can't identify
        // the name.
        connect(b, &QPushButton::clicked, this, [this, index] { emit picked(index); });
        list_->addWidget(b);
        b->show();
    }
    list_->addStretch();
    count_->setText(f.count_line);
}

} // namespace kestrune
