/*
 * Builds a framed column once, with a title and a scrolled list, and refills that list from each
 * game state passed in. A refill clears the previous entries and layout items before it makes new
 * ones, so no pointer to an entry should be kept across calls. The texture source and hover
 * handler taken at construction serve every entry image. The pass-through to the table watches the
 * frame, the title, the list and each entry with its labels, but not the images.
 */
#include "board/stack_panel.h"

#include "board/board_rules.h"
#include "board/info_lines.h"
#include "platform/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrune {

namespace {
constexpr int WIDTH = 446;
// The most characters of a card's rules text shown.
constexpr qsizetype MAX_CARD_TEXT = 2000;
} // namespace

StackPanel::StackPanel(QWidget* board, QWidget* table, TexFor tex_for, WindowImage::Hover hover)
    : QFrame(board), tex_for_(std::move(tex_for)), hover_(std::move(hover)) {
    setObjectName(QStringLiteral("stack_panel"));
    setStyleSheet(QStringLiteral("QFrame#stack_panel { background: rgba(20, 28, 24, 200); }"));
    through_ = new PassThrough(table, this);
    through_->watch(this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(10);
    QLabel* title = text_label(this, QStringLiteral("Stack — top resolves first"), 24);
    through_->watch(title);
    col->addWidget(title);
    entries_ = scroll_content(this, col, false);
    through_->watch(entries_);
    // The area is looked for two parents up, above its viewport; if the cast gives null, no
    // viewport is watched.
    if (auto* area = qobject_cast<QScrollArea*>(entries_->parentWidget() ? entries_->parentWidget()->parentWidget()
                                                                          : nullptr))
        through_->watch(area->viewport());
    box_ = new QVBoxLayout(entries_);
    box_->setSpacing(12);
    box_->addStretch();
    hide();
}

// A null state counts as an empty stack. An empty stack only hides the panel; the old entries stay
// until the next non-empty one replaces them.
void StackPanel::show_state(const com::GameState* gs) {
    const auto stack = gs ? KESTRUNE_LIVE(*gs, stack) : std::span<const std::shared_ptr<com::CardInfo>>();
    setVisible(!stack.empty());
    if (stack.empty())
        return;
    clear_children(entries_);
    // takeAt gives up ownership of the item, so each one is deleted here, including the trailing
    // stretch that is added again below.
    while (box_->count() > 0)
        delete box_->takeAt(0);
    qsizetype made = 0;
    // The last element is the top of the stack, hence the backward walk. A null element is skipped
    // but still counts toward the limit.
    for (auto it = stack.rbegin(); it != stack.rend() && made < MAX_WINDOW_CELLS; ++it, ++made) {
        if (!*it)
            continue;
        const com::CardInfo& c = **it;
        auto* entry = new QWidget(entries_);
        entry->setObjectName(QStringLiteral("stack_entry"));
        through_->watch(entry);
        auto* row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(new WindowImage(entry, tex_for_(c), {110, 154}, hover_));
        auto* col = new QVBoxLayout;
        QLabel* name = text_label(entry, info_lines::shown_name(c.name), 20);
        name->setWordWrap(true);
        col->addWidget(name);
        QString target;
        if (c.target_seat >= 0)
            target = info_lines::seat_name(gs, c.target_seat);
        else if (!c.target_name.empty())
            target = info_lines::line_name(c.target_name);
        const QString who = info_lines::seat_name(gs, c.controller_seat);
        // A line of ours with the names isolated in it, fixed left to right.
        QLabel* control = line_text_label(entry, target.isEmpty() ? who : QStringLiteral("%1  ▶  %2").arg(who, target),
                                          15, "control_line", QColor::fromRgbF(1.0f, 0.82f, 0.35f));
        col->addWidget(control);
        QLabel* text = text_label(entry, outside_text(c.text, MAX_CARD_TEXT), 16);
        text->setWordWrap(true);
        text->setMinimumWidth(240);
        col->addWidget(text);
        col->addStretch();
        row->addLayout(col, 1);
        for (QLabel* l : {name, control, text})
            through_->watch(l);
        box_->addWidget(entry);
        // A child added to a parent that is already visible stays hidden until it is shown.
        entry->show();
    }
    box_->addStretch();
}

void StackPanel::place(QRect room) {
    // Both sizes stay between 1 and their limit. A room 1000 high gives h = 640 and a top offset
    // of 180.
    const int w = std::min(WIDTH, std::max(1, room.width()));
    const int h = std::min(640, std::max(1, room.height()));
    setGeometry(room.left(), room.top() + (room.height() - h) / 2, w, h);
}

} // namespace kestrune
