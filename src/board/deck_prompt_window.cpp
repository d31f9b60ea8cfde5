#include "board/deck_prompt_window.h"

#include "board/action_bar_rules.h"
#include "board/board_rules.h"
#include "board/info_lines.h"
#include "platform/text.h"
#include "platform/frame_loop.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrune {

namespace rules = board_rules;
using deck_prompt::Cells;
using deck_prompt::Source;

namespace {

constexpr int IMAGE_H_MAX = 210;
// The most characters of a server's label looked up as a card name.
constexpr qsizetype MAX_LABEL = 200;
constexpr int IMAGE_H_MIN = 36;
// What a row holds besides its images: the label, the buttons, the scroll bar and the gaps.
constexpr int ROW_EXTRA = 20 + 36 + 18 + 16;
// What the window holds besides its two rows: edges, margins, title, captions, confirm, gaps.
constexpr int WINDOW_EXTRA = 24 + 40 + 48 + 2 * 32 + 50 + 5 * 10 + 30;

QScrollArea* area_of(QHBoxLayout* row) {
    QWidget* content = row->parentWidget();
    QWidget* viewport = content ? content->parentWidget() : nullptr;
    return viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
}

} // namespace

DeckPromptWindow::DeckPromptWindow(QWidget* board, FrameLoop& loop, TexFor tex_for, WindowImage::Hover hover)
    : BoardWindow(board, QSize(), "deck_prompt_window", "deck_prompt_panel"), loop_(loop), tex_for_(std::move(tex_for)),
      hover_(std::move(hover)) {
    set_tall(true);
    auto* col = new QVBoxLayout(panel());
    col->setContentsMargins(24, 20, 24, 20);
    col->setSpacing(10);
    title_ = text_label(panel(), {}, 30, "vision_title");
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    col->addWidget(title_);
    auto add_row = [&](QLabel*& caption, QHBoxLayout*& row) {
        auto* box = new QWidget(panel());
        auto* bcol = new QVBoxLayout(box);
        bcol->setContentsMargins(0, 0, 0, 0);
        bcol->setSpacing(4);
        caption = text_label(box, {}, 20);
        bcol->addWidget(caption);
        QWidget* content = scroll_content(box, bcol, true);
        row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(14);
        col->addWidget(box);
        return box;
    };
    top_box_ = add_row(top_caption_, top_);
    top_caption_->setText(QStringLiteral("Top of deck (left = topmost)"));
    add_row(bottom_caption_, bottom_);
    confirm_ = window_button(panel(), QStringLiteral("Confirm"), 26, "vision_confirm");
    col->addWidget(confirm_, 0, Qt::AlignCenter);
    connect(confirm_, &QPushButton::clicked, this, &DeckPromptWindow::confirm);
}

QSize DeckPromptWindow::image_size() const {
    const int board_h = parentWidget() ? parentWidget()->height() : 1080;
    const int rows = top_box_->isHidden() ? 1 : 2;
    const int per_row = (board_h - WINDOW_EXTRA) / rows - ROW_EXTRA;
    const int h = std::clamp(per_row, IMAGE_H_MIN, IMAGE_H_MAX);
    return {h * 5 / 7, h};
}

bool DeckPromptWindow::follow(const com::GameState* gs, quint64 serial, bool may_open) {
    serial_ = serial;
    const bool wanted = rules::my_choice(gs) && action_bar::is_deck_prompt(gs->choice->prompt);
    if (!wanted) {
        close_prompt();
        question_.reset();
        return false;
    }
    const com::ChoiceInfo& c = *gs->choice;
    const auto cands = KESTRUNE_LIVE(c, candidates);
    deck_prompt::Question q{c.prompt, {cands.begin(), cands.end()}, c.labels, qint64(c.context_card), c.min, c.max};
    // A new question rebuilds the window even under the same prompt: old cards never answer it.
    if (!isHidden() && question_ == q)
        return true;
    if (isHidden() && (!may_open || closed_in_ == serial))
        return true;
    question_ = q;
    build(*gs);
    return true;
}

void DeckPromptWindow::build(const com::GameState& gs) {
    const com::ChoiceInfo& c = *gs.choice;
    min_ = c.min;
    max_ = c.max;
    const deck_prompt::Layout layout = deck_prompt::layout_for(c.prompt, c.max);
    vision_.open(c.prompt);
    const auto cands = KESTRUNE_LIVE(c, candidates);
    auto by_card = [&](const auto& list, qsizetype count) {
        const auto cards = rules::live(list, count);
        for (qint64 want : cands) {
            if (vision_.bottom().size() >= size_t(MAX_WINDOW_CELLS))
                break;
            for (const auto& card : cards)
                if (card && qint64(card->instance_id) == want) {
                    vision_.add(false, tex_for_(*card), info_lines::shown_name(card->name), want);
                    break;
                }
        }
    };
    if (layout.source == Source::PITCH_BY_CARD && gs.you) {
        by_card(gs.you->_pitch, gs.you->_pitch_size);
    } else if (layout.source == Source::HAND_BY_CARD && gs.you) {
        by_card(gs.you->_hand, gs.you->_hand_size);
    } else if (layout.source == Source::CONTEXT_CARD && gs.you) {
        for (const auto& card : KESTRUNE_LIVE(*gs.you, hand))
            if (card && qint64(card->instance_id) == qint64(c.context_card)) {
                vision_.add(true, tex_for_(*card), info_lines::shown_name(card->name), qint64(card->instance_id));
                break;
            }
    } else if (layout.source == Source::BY_LABEL) {
        const QStringList lines = QString::fromStdString(c.labels).split(QLatin1Char('\n'));
        for (size_t i = 0; i < cands.size() && i < size_t(MAX_WINDOW_CELLS); ++i) {
            const QString label = qsizetype(i) < lines.size() ? lines[qsizetype(i)] : QString::number(cands[i]);
            com::CardInfo named;
            named.name = cut_text(label, MAX_LABEL).toStdString();
            vision_.add(false, tex_for_(named), info_lines::shown_name(named.name), cands[i]);
        }
    }
    title_->setText(layout.title);
    top_box_->setVisible(layout.top_shown);
    bottom_caption_->setText(layout.bottom_caption);
    open_window();
    render();
}

void DeckPromptWindow::render() {
    fill(top_, vision_.top());
    fill(bottom_, vision_.bottom());
    const deck_prompt::Confirm confirm = vision_.confirm(min_, max_);
    confirm_->setVisible(confirm.shown);
    confirm_->setText(confirm.text);
    confirm_->setEnabled(confirm.enabled);
    place();
}

void DeckPromptWindow::fill(QHBoxLayout* row, const std::vector<deck_prompt::Item>& items) {
    QWidget* holder = row->parentWidget();
    clear_children(holder);
    while (row->count() > 0)
        delete row->takeAt(0);
    const QSize image = image_size();
    const Cells cells = deck_prompt::layout_for(vision_.mode(), 0).cells;
    int row_h = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const deck_prompt::Item& item = items[i];
        auto* cell = new QWidget(holder);
        cell->setObjectName(QStringLiteral("vision_cell"));
        auto* col = new QVBoxLayout(cell);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(4);
        col->addWidget(new WindowImage(cell, item.tex, image, hover_), 0, Qt::AlignCenter);
        QLabel* label = text_label(cell, item.label, 15, "vision_label");
        label->setAlignment(Qt::AlignCenter);
        label->setFixedWidth(std::max(150, image.width()));
        label->setText(label->fontMetrics().elidedText(item.label, Qt::ElideRight, label->width() - 4));
        col->addWidget(label);
        auto* buttons = new QHBoxLayout;
        buttons->setAlignment(Qt::AlignCenter);
        QLabel* n = text_label(cell, QString::number(i + 1), 20);
        buttons->addWidget(n);
        auto add = [&](const QString& text, const char* name, std::function<void()> fn) {
            QPushButton* b = window_button(cell, text, 18, name);
            // The press rebuilds the cells: the new ones come after the press's own handler.
            connect(b, &QPushButton::clicked, this, [this, fn = std::move(fn)] {
                QPointer<DeckPromptWindow> self(this);
                loop_.defer([self, fn] {
                    if (self)
                        fn();
                });
            });
            buttons->addWidget(b);
        };
        const int key = item.key;
        const qint64 value = item.value;
        switch (cells) {
        case Cells::SHIFT:
            add(QStringLiteral("◀"), "vision_left", [this, key] { shift(key, -1); });
            add(QStringLiteral("▶"), "vision_right", [this, key] { shift(key, +1); });
            break;
        case Cells::SWAP:
            add(QStringLiteral("⇅"), "vision_swap", [this, key] { swap(key); });
            break;
        case Cells::CHOOSE: {
            QPushButton* b = window_button(cell, QStringLiteral("Choose"), 18, "vision_choose");
            connect(b, &QPushButton::clicked, this, [this, value] { emit answer({value}); });
            buttons->addWidget(b);
            break;
        }
        case Cells::SELECT:
            add(vision_.is_selected(value) ? QStringLiteral("✓ Selected") : QStringLiteral("Select"), "vision_select",
                [this, value] {
                    vision_.toggle(value);
                    render();
                });
            break;
        case Cells::NONE:
            break;
        }
        col->addLayout(buttons);
        row->addWidget(cell);
        cell->show();
        row_h = std::max(row_h, cell->sizeHint().height());
    }
    row->addStretch();
    // The row as tall as its cells and the scroll bar, so nothing of a cell is hidden.
    if (QScrollArea* area = area_of(row)) {
        const int h = std::max(row_h, image.height() + ROW_EXTRA - 16) + area->horizontalScrollBar()->sizeHint().height();
        area->setFixedHeight(h);
    }
}

void DeckPromptWindow::shift(int key, int step) {
    if (vision_.shift(key, step))
        render();
}

void DeckPromptWindow::swap(int key) {
    vision_.swap(key);
    render();
}

void DeckPromptWindow::confirm() { emit answer(vision_.answer()); }

bool DeckPromptWindow::take_key(int key) {
    if (key != Qt::Key_Return)
        return false;
    if (!confirm_->isHidden()) {
        if (!confirm_->isEnabled())
            return false;
        confirm_->click();
        return true;
    }
    if (vision_.bottom().empty() || deck_prompt::layout_for(vision_.mode(), 0).cells != Cells::CHOOSE)
        return false;
    emit answer({vision_.bottom().front().value});
    return true;
}

void DeckPromptWindow::close_prompt() {
    if (isHidden())
        return;
    hide();
    closed_in_ = serial_;
    vision_.open({});
}

} // namespace kestrune
