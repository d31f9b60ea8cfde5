/*
 * Turns the Bar that the rules build from a snapshot into real buttons and lays them out in the
 * corner of the room it is given. show_bar rebuilds the buttons when the bar or its answered state
 * changes, then calls place with the last room, so either may come first. Choices go into a
 * scrolling column, question-ending buttons into a fixed one, and Pass is a single lasting button.
 * lock_answers switches the present buttons off without a rebuild.
 */
#include "board/action_bar.h"
#include "ui/widget_text.h"

#include "board/board_widgets.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrune {

namespace {

// WIDTH is the most the bar takes; labels are cut to fit it and place and wanted_width cap at it.
constexpr int BUTTON_PX = 22;
constexpr int SPACING = 6;
constexpr int WIDTH = 360;

// Decides the column: a toggle scrolls with the list, every other kind stays in the fixed part.
bool ends_question(action_bar::Button::Kind kind) { return kind != action_bar::Button::TOGGLE; }

// Toggles and Menu send no final answer, so they stay usable after one has left.
bool answers(action_bar::Button::Kind kind) {
    return kind != action_bar::Button::TOGGLE && kind != action_bar::Button::MENU;
}

} // namespace

// The three parts are stacked as list, ends, Pass. The bar, the viewport, the list content and the
// ends widget are each watched, because a press between buttons can land on any of them.
ActionBar::ActionBar(QWidget* board, QWidget* table) : QWidget(board), table_(table) {
    setObjectName(QStringLiteral("action_bar"));
    through_ = new PassThrough(table, this);
    through_->watch(this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(SPACING);

    list_area_ = new QScrollArea(this);
    list_area_->setObjectName(QStringLiteral("action_list"));
    list_area_->setWidgetResizable(true);
    list_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_area_->setFrameShape(QFrame::NoFrame);
    list_area_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    list_area_->viewport()->setAutoFillBackground(false);
    list_ = new QWidget;
    list_->setObjectName(QStringLiteral("action_list_content"));
    list_->setAttribute(Qt::WA_TranslucentBackground);
    list_col_ = new QVBoxLayout(list_);
    list_col_->setContentsMargins(0, 0, 0, 0);
    list_col_->setSpacing(SPACING);
    list_area_->setWidget(list_);
    through_->watch(list_area_->viewport());
    through_->watch(list_);
    col->addWidget(list_area_);
    list_area_->hide();

    ends_ = new QWidget(this);
    ends_col_ = new QVBoxLayout(ends_);
    ends_col_->setContentsMargins(0, 0, 0, 0);
    ends_col_->setSpacing(SPACING);
    through_->watch(ends_);
    col->addWidget(ends_);

    pass_ = window_button(this, QStringLiteral("Pass"), BUTTON_PX, "pass_button");
    pass_->hide();
    col->addWidget(pass_, 0, Qt::AlignRight);
    connect(pass_, &QPushButton::clicked, this, &ActionBar::pass_pressed);
}

QPushButton* ActionBar::make(const action_bar::Button& wanted, bool answered, QWidget* into) {
    // A label longer than the bar is cut to its width; the whole text is in the tooltip.
    QFont font;
    font.setPixelSize(BUTTON_PX);
    // The 48 pixels leave room for the button's own edges: text wider than 312 is elided.
    const QString shown = QFontMetrics(font).elidedText(wanted.text, Qt::ElideRight, WIDTH - 48);
    QPushButton* b = window_button(into, shown, BUTTON_PX, wanted.name);
    if (shown != wanted.text)
        b->setToolTip(plain_tooltip(cut_text(wanted.text, 2000)));
    // lock_answers finds the buttons to switch off by this property.
    b->setProperty("answers", answers(wanted.kind));
    b->setEnabled(wanted.enabled && !(answers(wanted.kind) && answered));
    // The click handler keeps its own copy, since shown_ may hold another bar by the time the
    // button is pressed.
    const action_bar::Button copy = wanted;
    connect(b, &QPushButton::clicked, this, [this, copy] { emit pressed(copy); });
    return b;
}

namespace {

// Compares everything a button is made from. Names are compared by content, as they are plain C
// strings.
bool same(const action_bar::Bar& a, const action_bar::Bar& b) {
    if (a.prompt != b.prompt || a.pass_shown != b.pass_shown || a.buttons.size() != b.buttons.size())
        return false;
    for (size_t i = 0; i < a.buttons.size(); ++i) {
        const auto& x = a.buttons[i];
        const auto& y = b.buttons[i];
        if (x.kind != y.kind || x.text != y.text || qstrcmp(x.name, y.name) != 0 || x.value != y.value ||
            x.enabled != y.enabled)
            return false;
    }
    return true;
}

} // namespace

void ActionBar::show_bar(const action_bar::Bar& bar, bool answered) {
    // An unchanged bar keeps its widgets, so a repeated snapshot does not replace a button in
    // mid-press or lose the list's scroll position.
    if (shown_ && shown_answered_ == answered && same(*shown_, bar))
        return;
    shown_ = bar;
    shown_answered_ = answered;
    // The old buttons go at the end of the event, never inside the click that may have led here.
    clear_children(list_);
    clear_children(ends_);
    // takeAt hands over the layout item, which is deleted here; the loop leaves the column empty,
    // so place measures only the new buttons.
    while (list_col_->count() > 0)
        delete list_col_->takeAt(0);
    while (ends_col_->count() > 0)
        delete ends_col_->takeAt(0);
    bool any_listed = false;
    for (const action_bar::Button& wanted : bar.buttons) {
        const bool end = ends_question(wanted.kind);
        QPushButton* b = make(wanted, answered, end ? ends_ : list_);
        (end ? ends_col_ : list_col_)->addWidget(b);
        // A new child counts as hidden until it is shown, and place skips hidden buttons when it
        // adds up heights.
        b->show();
        any_listed = any_listed || !end;
    }
    list_area_->setVisible(any_listed);
    ends_->setVisible(ends_col_->count() > 0);
    pass_->setVisible(bar.pass_shown);
    pass_->setEnabled(!answered);
    place(room_);
}

// Recording the answered state makes a following show_bar of the same bar with answered true do
// nothing, while one with answered false rebuilds the buttons and turns them on again.
void ActionBar::lock_answers() {
    shown_answered_ = true;
    pass_->setEnabled(false);
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->property("answers").toBool())
            b->setEnabled(false);
}

// Visibility is asked relative to the bar, so a hidden parent does not count against Pass.
bool ActionBar::pass_ready() const { return pass_->isVisibleTo(this) && pass_->isEnabled(); }

// List buttons get 24 pixels extra beside them for the scroll bar: a 200 pixel button asks for
// 224, and one of 350 is capped at 360.
int ActionBar::wanted_width() const {
    int widest = pass_->isHidden() ? 1 : std::max(120, pass_->sizeHint().width());
    for (QVBoxLayout* col : {list_col_, ends_col_})
        for (int i = 0; i < col->count(); ++i)
            if (QWidget* b = col->itemAt(i)->widget(); b && !b->isHidden())
                widest = std::max(widest, b->sizeHint().width() + (col == list_col_ ? 24 : 0));
    return std::min(WIDTH, widest);
}

// The ends and Pass take their height first and the list gets what is left. In a room 300 high,
// with ends of 66, Pass of 30 and two gaps of 6, the list gets 192 and scrolls if it needs more.
// The room is stored even when empty, and nothing moves then.
void ActionBar::place(QRect room) {
    room_ = room;
    if (room.isEmpty())
        return;
    const int w = std::min(WIDTH, room.width());
    // The buttons' own heights, each cut to fit the bar's width.
    auto column_height = [](QVBoxLayout* col) {
        int h = 0;
        int n = 0;
        for (int i = 0; i < col->count(); ++i)
            if (QWidget* b = col->itemAt(i)->widget(); b && !b->isHidden()) {
                h += b->sizeHint().height();
                ++n;
            }
        return h + std::max(0, n - 1) * SPACING;
    };
    const int ends_h = ends_->isHidden() ? 0 : column_height(ends_col_);
    const int pass_h = pass_->isHidden() ? 0 : pass_->sizeHint().height();
    int fixed = ends_h + pass_h;
    // Counts the visible parts, as the spacing lies only between them.
    int parts = int(!ends_->isHidden()) + int(!pass_->isHidden()) + int(!list_area_->isHidden());
    fixed += std::max(0, parts - 1) * SPACING;
    const int list_full = list_area_->isHidden() ? 0 : column_height(list_col_);
    const int list_h = std::max(0, std::min(list_full, room.height() - fixed));
    if (!list_area_->isHidden())
        list_area_->setFixedHeight(list_h);
    if (!ends_->isHidden())
        ends_->setFixedHeight(ends_h);
    const int h = std::max(1, fixed + list_h);
    const int pass_w = pass_->isHidden() ? 0 : std::max(120, pass_->sizeHint().width());
    pass_->setFixedWidth(std::max(1, std::min(pass_w, w)));
    // Only Pass: the bar is as wide as the button.
    const int bar_w = list_area_->isHidden() && ends_->isHidden() ? std::max(1, pass_w) : w;
    // QRect's right() and bottom() name the last pixel inside, hence the + 1: a room from 0 with
    // width 1000 puts a 360 wide bar at 640.
    setGeometry(room.right() + 1 - bar_w, room.bottom() + 1 - h, bar_w, h);
    setVisible(parts > 0);
}

} // namespace kestrune
