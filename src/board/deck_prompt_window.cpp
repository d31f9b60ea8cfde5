/*
 * Shows a deck question as numbered card cells and turns presses into an answer signal. A snapshot
 * enters through follow(), which closes the window, leaves it alone or calls build() to fill
 * vision_ and open it. render() then takes a size from plan(), has fill() make the cells anew and
 * sets the width; moves and selections change vision_ first and come back through render(). plan()
 * measures live widgets, so texts and visibility have to be set before it runs. The window does
 * not close itself on an answer: the receiver calls close_prompt() once the answer has gone out.
 */
#include "board/deck_prompt_window.h"

#include "board/action_bar_rules.h"
#include "board/board_rules.h"
#include "board/info_lines.h"
#include "platform/text.h"
#include "platform/frame_loop.h"
#include "ui/widget_text.h"

#include <QGridLayout>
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
// plan() walks from the largest height to this one in steps of 6, so 26 sizes are tried at most:
// 210, 204 and so on down to 60.
constexpr int IMAGE_H_MIN = 60;
// The most characters of a server's label looked up as a card name.
constexpr qsizetype MAX_LABEL = 200;
// A cell: the number (font 24), the image, the label (font 15, wrapped, at least 150 wide),
// the buttons; cells 14 apart.
constexpr int GAP = 14;
constexpr int LABEL_MIN_W = 150;
constexpr int NUMBER_PX = 24;
constexpr int LABEL_PX = 15;
constexpr int CELL_SPACING = 4;
constexpr int PANEL_MARGIN_X = 24;
constexpr int PANEL_MARGIN_Y = 20;
constexpr int PANEL_SPACING = 10;
constexpr int EDGE = 12;
// What a cell's parts take beyond their own heights (their layouts' rounding).
constexpr int CELL_SLACK = 12;
// The height of a row without cards.
constexpr int EMPTY_ROW_H = 48;

QFont font_px(int px) {
    QFont f;
    f.setPixelSize(px);
    return f;
}

// QScrollArea puts its content inside a viewport widget, so the area is two parents above the
// grid's own widget. Null comes back when the chain is broken, and the callers then skip the
// sizing.
QScrollArea* area_of(QGridLayout* grid) {
    QWidget* content = grid->parentWidget();
    QWidget* viewport = content ? content->parentWidget() : nullptr;
    return viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
}

} // namespace

DeckPromptWindow::DeckPromptWindow(QWidget* board, FrameLoop& loop, TexFor tex_for, WindowImage::Hover hover)
    : BoardWindow(board, QSize(), "deck_prompt_window", "deck_prompt_panel"), loop_(loop), tex_for_(std::move(tex_for)),
      hover_(std::move(hover)) {
    set_tall(true);
    auto* col = new QVBoxLayout(panel());
    // These margins and the spacing are the same numbers as PANEL_MARGIN_X, PANEL_MARGIN_Y and
    // PANEL_SPACING, from which plan() reckons the window's height; changed here alone, its
    // verdict on what fits would be off.
    col->setContentsMargins(24, 20, 24, 20);
    col->setSpacing(10);
    title_ = text_label(panel(), {}, 30, "vision_title");
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    col->addWidget(title_);
    // Each row of the deck wraps its cards to as many lines as the window's width needs, and
    // scrolls (downward) only when even the smallest cards do not fit the board.
    auto add_row = [&](QLabel*& caption, QGridLayout*& row) {
        auto* box = new QWidget(panel());
        auto* bcol = new QVBoxLayout(box);
        bcol->setContentsMargins(0, 0, 0, 0);
        bcol->setSpacing(4);
        caption = text_label(box, {}, 20);
        caption->setWordWrap(true);
        bcol->addWidget(caption);
        QWidget* content = scroll_content(box, bcol, false);
        row = new QGridLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(GAP);
        row->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        col->addWidget(box);
        return box;
    };
    top_box_ = add_row(top_caption_, top_);
    top_caption_->setText(QStringLiteral("Top of deck (left = topmost)"));
    add_row(bottom_caption_, bottom_);
    confirm_ = window_button(panel(), QStringLiteral("Confirm"), 26, "vision_confirm");
    col->addWidget(confirm_, 0, Qt::AlignCenter);
    connect(confirm_, &QPushButton::clicked, this, &DeckPromptWindow::confirm);
    // The height of a cell's row of buttons.
    QPushButton probe(QStringLiteral("✓ Selected"));
    // Both probes are measured and never shown. They use the 18 px font of the cell buttons in
    // fill(), since plan() sizes the cells before the real buttons exist.
    set_font_px(&probe, 18);
    buttons_h_ = probe.sizeHint().height();
    // The widest row of buttons a cell holds: "◀" and "▶", or "✓ Selected".
    QPushButton arrow(QStringLiteral("◀"));
    set_font_px(&arrow, 18);
    buttons_w_ = std::max(probe.sizeHint().width(), 2 * arrow.sizeHint().width() + 6);
}

// Height of the tallest label when wrapped to the given width, never less than one line, so an
// empty row still yields a usable height. The huge rectangle keeps its own height from limiting
// the text.
int DeckPromptWindow::label_height(const std::vector<deck_prompt::Item>& items, int width) const {
    const QFontMetrics fm(font_px(LABEL_PX));
    int h = fm.height();
    for (const deck_prompt::Item& item : items)
        h = std::max(h, fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap | Qt::AlignHCenter, item.label)
                            .height());
    return h;
}

// Tries image heights from large to small and returns the first with which the whole window fits
// the board. When none does, the grid of the smallest image comes back with fits false, and fill()
// lets the rows scroll.
DeckPromptWindow::Grid DeckPromptWindow::plan() const {
    const QSize board = parentWidget() ? parentWidget()->size() : QSize(1920, 1080);
    // The panel stands between the social corners, as wide as its cards need.
    const int inner_w = std::max(LABEL_MIN_W, board.width() - 2 * SOCIAL_CORNER - 2 * PANEL_MARGIN_X - 2);
    const bool top = !top_box_->isHidden();
    const qsizetype n_top = qsizetype(vision_.top().size());
    const qsizetype n_bottom = qsizetype(vision_.bottom().size());
    const qsizetype n_most = std::max<qsizetype>(1, std::max(n_top, n_bottom));
    // What the window holds besides its cells.
    // The panel is wide enough for its title on one line where the board lets it.
    const int title_w = std::min(inner_w, title_->fontMetrics().horizontalAdvance(title_->text()) + 8);
    const int title_h = title_->heightForWidth(title_w);
    const int caption_h = bottom_caption_->heightForWidth(inner_w) + (top ? top_caption_->heightForWidth(inner_w) : 0);
    const int confirm_h = confirm_->isHidden() ? 0 : confirm_->sizeHint().height() + PANEL_SPACING;
    const int blocks = top ? 2 : 1;
    const int fixed = 2 * EDGE + 2 * PANEL_MARGIN_Y + title_h + PANEL_SPACING + caption_h + blocks * (4 + PANEL_SPACING) +
                      confirm_h;
    const QFontMetrics number(font_px(NUMBER_PX));
    const int buttons_h = buttons_h_;
    Grid g;
    for (int h = IMAGE_H_MAX; h >= IMAGE_H_MIN; h -= 6) {
        g.image = QSize(h * 5 / 7, h);
        g.cell_w = std::max({LABEL_MIN_W, g.image.width(), buttons_w_});
        // n cells need n widths but n - 1 gaps, so one gap is added to the room before dividing:
        // 1000 px with cells of 150 gives 1014 / 164 = 6, which take 970. There are never more
        // columns than the longer row has cards.
        g.cols = int(std::clamp<qsizetype>((inner_w + GAP) / (g.cell_w + GAP), 1, n_most));
        const int label_h = label_height(vision_.top(), g.cell_w);
        g.cell_h = std::max(number.height(), 1) + h + std::max(label_h, label_height(vision_.bottom(), g.cell_w)) +
                   (cells_have_buttons() ? buttons_h : 0) + 3 * CELL_SPACING + CELL_SLACK;
        // Rounds up: 7 cards in 3 columns make (7 + 2) / 3 = 3 lines.
        auto rows = [&](qsizetype n) { return int(std::max<qsizetype>(1, (n + g.cols - 1) / g.cols)); };
        g.rows_top = top ? rows(n_top) : 0;
        g.rows_bottom = rows(n_bottom);
        // An empty row (the other side of "put_where") keeps only a strip to show it is there.
        auto row_h = [&](qsizetype n, int lines) {
            return n == 0 ? EMPTY_ROW_H : lines * g.cell_h + (lines - 1) * GAP;
        };
        const int cells_h = (top ? row_h(n_top, g.rows_top) : 0) + row_h(n_bottom, g.rows_bottom);
        g.fits = fixed + cells_h <= board.height();
        if (g.fits)
            break;
    }
    return g;
}

bool DeckPromptWindow::cells_have_buttons() const {
    return deck_prompt::layout_for(vision_.mode(), 0).cells != Cells::NONE;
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
    // True although nothing opens: the question still wants the window. The serial test stops a
    // redraw of the snapshot just answered from bringing the same question back. A window already
    // open passes this line and is rebuilt for the new question whatever may_open says.
    if (isHidden() && (!may_open || closed_in_ == serial))
        return true;
    question_ = q;
    build(*gs);
    return true;
}

// Fills the model, then the texts, then opens and draws, in that order: open() empties the rows of
// the last question, and plan(), reached through render(), reads the title, the captions and
// whether the top row is hidden.
void DeckPromptWindow::build(const com::GameState& gs) {
    const com::ChoiceInfo& c = *gs.choice;
    min_ = c.min;
    max_ = c.max;
    const deck_prompt::Layout layout = deck_prompt::layout_for(c.prompt, c.max);
    vision_.open(c.prompt);
    const auto cands = KESTRUNE_LIVE(c, candidates);
    // Cells follow the order of the candidates, not of the pile, and carry the candidate's id as
    // their value. A candidate without a matching card in the list gets no cell.
    auto by_card = [&](const auto& list, qsizetype count) {
        const auto cards = rules::live(list, count);
        for (qint64 want : cands) {
            if (vision_.bottom().size() >= size_t(MAX_WINDOW_CELLS))
                break;
            for (const auto& card : cards)
                if (card && qint64(card->instance_id) == want) {
                    vision_.add(false, tex_for_(*card), outside_text(card->name, MAX_LABEL), want);
                    break;
                }
        }
    };
    if (layout.source == Source::PITCH_BY_CARD && gs.you) {
        by_card(gs.you->_pitch, gs.you->_pitch_size);
    } else if (layout.source == Source::HAND_BY_CARD && gs.you) {
        by_card(gs.you->_hand, gs.you->_hand_size);
    } else if (layout.source == Source::CONTEXT_CARD && gs.you) {
        // The candidates play no part here: the one card asked about starts in the top row,
        // provided it is in the player's hand, and swap() takes it down.
        for (const auto& card : KESTRUNE_LIVE(*gs.you, hand))
            if (card && qint64(card->instance_id) == qint64(c.context_card)) {
                vision_.add(true, tex_for_(*card), outside_text(card->name, MAX_LABEL), qint64(card->instance_id));
                break;
            }
    } else if (layout.source == Source::BY_LABEL) {
        const QStringList lines = QString::fromStdString(c.labels).split(QLatin1Char('\n'));
        for (size_t i = 0; i < cands.size() && i < size_t(MAX_WINDOW_CELLS); ++i) {
            // Labels pair with candidates by position. With candidates 4 and 9 and the single
            // label "A", the second cell is called "9".
            const QString label = qsizetype(i) < lines.size() ? lines[qsizetype(i)] : QString::number(cands[i]);
            com::CardInfo named;
            named.name = cut_text(label, MAX_LABEL).toStdString();
            vision_.add(false, tex_for_(named), outside_text(named.name, MAX_LABEL), cands[i]);
        }
    }
    title_->setText(layout.title);
    top_box_->setVisible(layout.top_shown);
    bottom_caption_->setText(layout.bottom_caption);
    open_window();
    render();
}

// Redraws the window from vision_. The confirm button comes first because plan() counts its height
// when it is not hidden.
void DeckPromptWindow::render() {
    const deck_prompt::Confirm confirm = vision_.confirm(min_, max_);
    confirm_->setVisible(confirm.shown);
    confirm_->setText(confirm.text);
    confirm_->setEnabled(confirm.enabled);
    const Grid g = plan();
    shown_ = g;
    fill(top_, vision_.top(), g, g.rows_top);
    fill(bottom_, vision_.bottom(), g, g.rows_bottom);
    // As wide as the widest row of cells.
    int least = 0;
    // fill() has just set these minimum widths, so this has to follow both calls. A row without
    // cards counts as one cell wide.
    for (QGridLayout* row : {top_, bottom_})
        if (QScrollArea* area = area_of(row))
            least = std::max(least, area->minimumWidth());
    const QSize board = parentWidget() ? parentWidget()->size() : QSize(1920, 1080);
    const int inner_w = std::max(LABEL_MIN_W, board.width() - 2 * SOCIAL_CORNER - 2 * PANEL_MARGIN_X - 2);
    least = std::max(least, std::min(inner_w, title_->fontMetrics().horizontalAdvance(title_->text()) + 8));
    set_least_width(least + 2 * PANEL_MARGIN_X + 2);
    BoardWindow::place();
}

void DeckPromptWindow::place() {
    // A resize that leaves the grid as it was merely moves the panel; the cells are thrown away
    // and made again when image size, columns or lines come out differently.
    if (!isHidden() && !(plan() == shown_)) {
        render();
        return;
    }
    BoardWindow::place();
}

void DeckPromptWindow::fill(QGridLayout* row, const std::vector<deck_prompt::Item>& items, const Grid& g, int rows) {
    QWidget* holder = row->parentWidget();
    clear_children(holder);
    while (row->count() > 0)
        delete row->takeAt(0);
    const Cells cells = deck_prompt::layout_for(vision_.mode(), 0).cells;
    // Starts from plan()'s estimate and grows to the tallest cell actually built, so a label that
    // needs more room is not cut when the row's height is set.
    int cell_h = g.cell_h;
    for (size_t i = 0; i < items.size(); ++i) {
        const deck_prompt::Item& item = items[i];
        auto* cell = new QWidget(holder);
        cell->setObjectName(QStringLiteral("vision_cell"));
        cell->setFixedWidth(g.cell_w);
        auto* col = new QVBoxLayout(cell);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(CELL_SPACING);
        QLabel* n = text_label(cell, QString::number(i + 1), NUMBER_PX, "vision_number");
        n->setAlignment(Qt::AlignCenter);
        col->addWidget(n);
        col->addWidget(new WindowImage(cell, item.tex, g.image, hover_), 0, Qt::AlignCenter);
        // The label names the card whole (a card without an image shows only its back).
        QLabel* label = text_label(cell, item.label, LABEL_PX, "vision_label");
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setWordWrap(true);
        label->setFixedWidth(g.cell_w);
        col->addWidget(label);
        auto* buttons = new QHBoxLayout;
        buttons->setAlignment(Qt::AlignCenter);
        auto add = [&](const QString& text, const char* name, std::function<void()> fn) {
            QPushButton* b = window_button(cell, text, 18, name);
            // The press rebuilds the cells: the new ones come after the press's own handler.
            connect(b, &QPushButton::clicked, this, [this, fn = std::move(fn)] {
                // The window may be destroyed before the loop gets to the call; fn holds a bare
                // this and runs only while self is still set.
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
        row->addWidget(cell, int(i) / g.cols, int(i) % g.cols);
        // A child added to a parent that is already visible stays hidden until shown. The layout
        // is then activated so that the measuring below sees settled sizes.
        cell->show();
        col->activate();
        cell_h = std::max(cell_h, cell->hasHeightForWidth() ? cell->heightForWidth(g.cell_w) : cell->sizeHint().height());
    }
    // The row as wide and as tall as its cells; it scrolls downward only when the board is too
    // small for the smallest cards.
    if (QScrollArea* area = area_of(row)) {
        const int cols = int(std::min<qsizetype>(g.cols, std::max<size_t>(1, items.size())));
        const int content_w = cols * g.cell_w + (cols - 1) * GAP;
        const int content_h = items.empty() ? EMPTY_ROW_H : rows * cell_h + std::max(0, rows - 1) * GAP;
        const int bar = g.fits ? 0 : area->verticalScrollBar()->sizeHint().width();
        area->setVerticalScrollBarPolicy(g.fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        area->setMinimumWidth(content_w + bar);
        const int board_h = parentWidget() ? parentWidget()->height() : 1080;
        // Too small a board for the smallest cards: each row takes its share and scrolls.
        const int share = std::max(cell_h / 2, (board_h - 260) / rows_shown());
        // On a board 700 high with two rows, the share is (700 - 260) / 2 = 220, or half a cell if
        // that is more. A row that needs less than its share keeps its own height.
        area->setFixedHeight(g.fits ? content_h : std::min(content_h, share));
    }
}

int DeckPromptWindow::rows_shown() const { return top_box_->isHidden() ? 1 : 2; }

void DeckPromptWindow::shift(int key, int step) {
    if (vision_.shift(key, step))
        render();
}

void DeckPromptWindow::swap(int key) {
    vision_.swap(key);
    render();
}

void DeckPromptWindow::confirm() { emit answer(vision_.answer()); }

// Return clicks the confirm button where there is one, so keyboard and mouse take the same path;
// while it is disabled the key is not taken. Otherwise the first card is chosen, but only for
// prompts with "Choose" cells and a row that is not empty.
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

// Does nothing when already hidden, so closed_in_ keeps the snapshot of the real closing even
// though follow() calls this for snapshots without a deck question.
void DeckPromptWindow::close_prompt() {
    if (isHidden())
        return;
    hide();
    closed_in_ = serial_;
    // Drops the images and the selection, so vision() reads as empty while the window is closed.
    vision_.open({});
}

} // namespace kestrune
