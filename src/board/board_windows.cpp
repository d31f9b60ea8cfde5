// The board's windows: the stack panel, the zone grid, the deck prompt window and the name
// picker. Each is made once when the screen opens and shown, rebuilt or hidden by the redraws.
#include "board/action_bar_rules.h"
#include "board/board_rules.h"
#include "board/game_board.h"
#include "board/info_lines.h"
#include "cards/card_images.h"
#include "shell/session.h"
#include "ui/widget_text.h"

#include <QEnterEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestrune {

namespace rules = board_rules;
using deck_prompt::Cells;
using deck_prompt::Source;

namespace {

// Takes every press over the table while a window is open; `on_press` runs for presses on
// the backdrop itself.
class Backdrop : public QWidget {
public:
    // Hidden at once: a child that was never hidden explicitly would appear together with the
    // board. Without on_press a press is swallowed and nothing else happens.
    Backdrop(QWidget* parent, std::function<void()> on_press = {}) : QWidget(parent), on_press_(std::move(on_press)) {
        hide();
    }

protected:
    // Painted here rather than by a style sheet, which the window's controls would inherit.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 178)); }
    void mousePressEvent(QMouseEvent* e) override {
        e->accept();
        if (on_press_)
            on_press_();
    }

private:
    std::function<void()> on_press_;
};

// A card image in a window: the pointer on it feeds the board's preview.
class WindowImage : public QLabel {
public:
    // The images are made by GameBoard::window_image, which passes a hover callback every time, so
    // enterEvent and leaveEvent call it unchecked; press may be empty and is checked.
    WindowImage(QWidget* parent, QImage tex, QSize size, std::function<void(bool)> hover, std::function<void()> press)
        : QLabel(parent), tex_(std::move(tex)), hover_(std::move(hover)), press_(std::move(press)) {
        setFixedSize(size);
        setAlignment(Qt::AlignCenter);
        // Scaled to fit inside `size` with its proportions kept, so a texture of another shape is
        // centred with gaps: 220x220 in 110x154 becomes 110x110.
        setPixmap(QPixmap::fromImage(tex_.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    const QImage& tex() const { return tex_; }
    // Read at paint time; set it before the cell is shown, since a plain field schedules no
    // repaint.
    bool framed = false;

protected:
    void enterEvent(QEnterEvent*) override { hover_(true); }
    void leaveEvent(QEvent*) override { hover_(false); }
    void mousePressEvent(QMouseEvent* e) override {
        // A press with another button is swallowed without running press_. If press_ leads to
        // clear_children, its deleteLater keeps this object alive until the handler is done.
        if (e->button() == Qt::LeftButton && press_)
            press_();
        e->accept();
    }
    void paintEvent(QPaintEvent* e) override {
        QLabel::paintEvent(e);
        if (!framed)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgbF(0.3f, 1.0f, 0.3f), 5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 6, 6);
    }

private:
    QImage tex_;
    std::function<void(bool)> hover_;
    std::function<void()> press_;
};

QLabel* text_label(QWidget* parent, const QString& text, int px, const char* name = nullptr) {
    auto* l = new QLabel(parent);
    // Names and card texts come from the server, so the label is fixed to plain text before it
    // gets any: tags in them show as characters.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    QFont f = l->font();
    f.setPixelSize(px);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    if (name)
        l->setObjectName(QLatin1String(name));
    return l;
}

QPushButton* window_button(QWidget* parent, const QString& text, int px, const char* name) {
    auto* b = new QPushButton(button_text(text), parent);
    b->setObjectName(QLatin1String(name));
    // A click leaves the focus where it was, so a press in the name picker does not take the keys
    // from the search field.
    b->setFocusPolicy(Qt::NoFocus);
    QFont f = b->font();
    f.setPixelSize(px);
    b->setFont(f);
    return b;
}

// A centred panel of a fixed size on a backdrop.
QFrame* centred_panel(QWidget* backdrop, QSize size, const char* name) {
    auto* panel = new QFrame(backdrop);
    panel->setObjectName(QLatin1String(name));
    // The window's size, kept within a small screen (see layout_controls).
    panel->setProperty("full_size", size);
    panel->setFixedSize(size);
    // The rule names this one frame by its object name, so labels and buttons inside do not take
    // over the background and border.
    panel->setStyleSheet(QStringLiteral("QFrame#%1 { background: #27352c; border: 1px solid #6a7f70; }").arg(
        QLatin1String(name)));
    auto* outer = new QGridLayout(backdrop);
    outer->addWidget(panel, 0, 0, Qt::AlignCenter);
    return panel;
}

QWidget* scroll_content(QWidget* parent, QBoxLayout* into, bool horizontal) {
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    // The viewport and the content each paint a background of their own, and both must be cleared
    // for the panel to show through.
    area->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("window_content"));
    content->setStyleSheet(QStringLiteral("QWidget#window_content { background: transparent; }"));
    area->setWidget(content);
    into->addWidget(area, 1);
    return content;
}

// The images go with their widgets; the board's copy of a hovered one is a value and is
// cleared when a window opens or closes.
void clear_children(QWidget* holder) {
    for (QWidget* w : holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Hiding and detaching act at once, so the holder's layout drops the widget and new cells
        // can be added in the same call; only the delete waits.
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
    }
}

// How many cells a window makes at most from one list sent by the server.
constexpr qsizetype MAX_WINDOW_CELLS = 200;

} // namespace

// The hover callback holds the board through a QPointer: a cleared cell has no parent any more and
// may outlive the board until its deferred delete runs.
QWidget* GameBoard::window_image(QWidget* parent, const QImage& tex, QSize size, std::function<void()> on_press) {
    QPointer<GameBoard> self(this);
    const qint64 key = tex.cacheKey();
    return new WindowImage(
        parent, tex, size,
        [self, tex, key](bool in) {
            if (!self)
                return;
            // Leaving clears the preview only if it still shows this image. Copies of a QImage
            // share the cache key, so when another image has already taken over, its key differs
            // and it stays.
            if (in)
                self->_hovered_window_tex = tex;
            else if (self->_hovered_window_tex.cacheKey() == key)
                self->_hovered_window_tex = QImage();
        },
        std::move(on_press));
}

// Must run before the redraws, which use these pointers without a null check. Each window becomes
// a child of the board, which owns it, stays hidden until its update or open method shows it, and
// gets only its frame here: cells, titles and counts are filled in later.
void GameBoard::_build_windows() {
    // Stack panel: lets the pointer through but for its card images.
    stack_panel_ = new QFrame(this);
    stack_panel_->setObjectName(QStringLiteral("stack_panel"));
    stack_panel_->setStyleSheet(QStringLiteral("QFrame#stack_panel { background: rgba(20, 28, 24, 200); }"));
    stack_panel_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto* scol = new QVBoxLayout(stack_panel_);
    scol->setContentsMargins(16, 16, 16, 16);
    scol->setSpacing(10);
    scol->addWidget(text_label(stack_panel_, QStringLiteral("Stack — top resolves first"), 24));
    stack_entries_ = scroll_content(stack_panel_, scol, false);
    _stack_box = new QVBoxLayout(stack_entries_);
    _stack_box->setSpacing(12);
    _stack_box->addStretch();
    stack_panel_->hide();

    // Zone grid.
    grid_backdrop_ = new Backdrop(this, [this] { _close_grid(); });
    grid_backdrop_->setObjectName(QStringLiteral("zone_grid"));
    QFrame* gp = centred_panel(grid_backdrop_, {1240, 880}, "zone_grid_panel");
    auto* gcol = new QVBoxLayout(gp);
    gcol->setContentsMargins(20, 20, 20, 20);
    gcol->setSpacing(12);
    _grid_title = text_label(gp, {}, 30, "grid_title");
    _grid_title->setAlignment(Qt::AlignCenter);
    gcol->addWidget(_grid_title);
    grid_cells_ = scroll_content(gp, gcol, false);
    _grid_box = new QGridLayout(grid_cells_);
    _grid_box->setSpacing(14);
    QPushButton* close = window_button(gp, QStringLiteral("Close"), 24, "grid_close");
    gcol->addWidget(close, 0, Qt::AlignCenter);
    connect(close, &QPushButton::clicked, this, [this] { _close_grid(); });

    // Deck prompt window.
    vision_backdrop_ = new Backdrop(this);
    vision_backdrop_->setObjectName(QStringLiteral("deck_prompt_window"));
    QFrame* vp = centred_panel(vision_backdrop_, {1240, 840}, "deck_prompt_panel");
    auto* vcol = new QVBoxLayout(vp);
    vcol->setContentsMargins(24, 24, 24, 24);
    vcol->setSpacing(12);
    vision_title_ = text_label(vp, {}, 30, "vision_title");
    vision_title_->setAlignment(Qt::AlignCenter);
    vcol->addWidget(vision_title_);
    // Makes one captioned row with its own sideways scrolling and hands out the caption and layout
    // through the references. `holder` receives the box around both for a row that must be hidden
    // as a whole; only the top row asks for it.
    auto add_row = [&](QLabel*& caption, QHBoxLayout*& row, QWidget** holder) {
        auto* box = new QWidget(vp);
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        caption = text_label(box, {}, 22);
        col->addWidget(caption);
        QWidget* content = scroll_content(box, col, true);
        row = new QHBoxLayout(content);
        row->setSpacing(14);
        vcol->addWidget(box, 1);
        if (holder)
            *holder = box;
    };
    add_row(vision_top_caption_, vision_top_, &vision_top_row_);
    vision_top_caption_->setText(QStringLiteral("Top of deck (left = topmost)"));
    add_row(vision_bottom_caption_, vision_bottom_, nullptr);
    vision_confirm_ = window_button(vp, QStringLiteral("Confirm"), 26, "vision_confirm");
    vcol->addWidget(vision_confirm_, 0, Qt::AlignCenter);
    connect(vision_confirm_, &QPushButton::clicked, this, [this] { _vision_confirm(); });

    // Name picker.
    name_backdrop_ = new Backdrop(this);
    name_backdrop_->setObjectName(QStringLiteral("name_picker"));
    QFrame* np = centred_panel(name_backdrop_, {720, 720}, "name_picker_panel");
    auto* ncol = new QVBoxLayout(np);
    ncol->setContentsMargins(24, 24, 24, 24);
    ncol->setSpacing(12);
    QLabel* ntitle = text_label(np, QStringLiteral("Name a card"), 30);
    ntitle->setAlignment(Qt::AlignCenter);
    ncol->addWidget(ntitle);
    name_search_ = new QLineEdit(np);
    name_search_->setObjectName(QStringLiteral("name_search"));
    name_search_->setPlaceholderText(QStringLiteral("Type to search a card name…"));
    name_search_->setClearButtonEnabled(true);
    QFont sf = name_search_->font();
    sf.setPixelSize(22);
    name_search_->setFont(sf);
    ncol->addWidget(name_search_);
    name_count_ = text_label(np, {}, 16, "name_count");
    ncol->addWidget(name_count_);
    name_buttons_ = scroll_content(np, ncol, false);
    name_list_ = new QVBoxLayout(name_buttons_);
    name_list_->setSpacing(4);
    name_list_->addStretch();
    // Each change of the text rebuilds the list; _update_name_panel blocks this signal while it
    // resets the field.
    connect(name_search_, &QLineEdit::textChanged, this, [this] { _name_filter(); });
}

// --- stack panel ---

void GameBoard::_update_stack_panel() {
    const auto stack = _state ? KESTRUNE_LIVE(*_state, stack) : std::span<const std::shared_ptr<com::CardInfo>>();
    stack_panel_->setVisible(!stack.empty());
    if (stack.empty())
        return;
    stack_panel_->raise();
    clear_children(stack_entries_);
    // A widget takes only one layout, so the old one, with its leftover stretch, must go before
    // the new one is installed.
    delete _stack_box;
    _stack_box = new QVBoxLayout(stack_entries_);
    _stack_box->setSpacing(12);
    qsizetype made = 0;
    // Walks from the back because the last entry is the top of the stack and the title promises it
    // first. Null entries are skipped but count towards the cap.
    for (auto it = stack.rbegin(); it != stack.rend() && made < MAX_WINDOW_CELLS; ++it, ++made) {
        if (!*it)
            continue;
        const com::CardInfo& c = **it;
        auto* entry = new QWidget(stack_entries_);
        entry->setObjectName(QStringLiteral("stack_entry"));
        auto* row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(window_image(entry, _tex_for(c), {110, 154}));
        auto* col = new QVBoxLayout;
        col->addWidget(text_label(entry, info_lines::shown_name(c.name), 20));
        QString target;
        // A targeted seat wins over a target name; with neither, the line names only the
        // controller.
        if (c.target_seat >= 0)
            target = info_lines::seat_name(_state.get(), c.target_seat);
        else if (!c.target_name.empty())
            target = info_lines::shown_name(c.target_name);
        const QString who = info_lines::seat_name(_state.get(), c.controller_seat);
        // arg(who, target) fills both places in one pass, so a player name that contains "%2" is
        // not itself filled in.
        QLabel* control = text_label(entry, target.isEmpty() ? who : QStringLiteral("%1  ▶  %2").arg(who, target), 15,
                                     "control_line");
        control->setStyleSheet(QStringLiteral("color: rgb(255, 209, 89); background: transparent;"));
        col->addWidget(control);
        QLabel* text = text_label(entry, QString::fromStdString(c.text), 16);
        text->setWordWrap(true);
        text->setMinimumWidth(240);
        col->addWidget(text);
        col->addStretch();
        row->addLayout(col, 1);
        _stack_box->addWidget(entry);
        entry->show();
    }
    _stack_box->addStretch();
}

// --- zone grid ---

void GameBoard::_open_zone_view(const QString& view) {
    if (!_state)
        return;
    // `view` is a zone and a seat, such as "gy:1" for the graveyard of seat 1. Anything without
    // exactly one colon or with a seat that is no number is dropped, as are an unknown zone or
    // seat further down.
    const QStringList parts = view.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return;
    bool ok = false;
    const qint64 seat = parts[1].toLongLong(&ok);
    if (!ok)
        return;
    const qint64 me = rules::my_seat(_state.get());
    const QString owner =
        seat == me ? QStringLiteral("Your") : QStringLiteral("%1's").arg(info_lines::seat_name(_state.get(), seat));
    // Generic because it is called with both `you` and an opponent, whatever their types: it needs
    // only the three zone lists and their counts.
    auto open = [&](const auto& p) {
        if (parts[0] == QLatin1String("gy"))
            _open_zone(owner + QStringLiteral(" graveyard"), p._graveyard, p._graveyard_size);
        else if (parts[0] == QLatin1String("ban"))
            _open_zone(owner + QStringLiteral(" banished"), p._banished, p._banished_size);
        else if (parts[0] == QLatin1String("soul"))
            _open_zone(owner + QStringLiteral(" soul"), p._soul, p._soul_size);
    };
    if (_state->you && _state->you->seat == seat) {
        open(*_state->you);
        return;
    }
    for (const auto& o : KESTRUNE_LIVE(*_state, opponents))
        if (o && o->seat == seat) {
            open(*o);
            return;
        }
}

void GameBoard::_open_zone(const QString& title, const std::vector<std::shared_ptr<com::CardInfo>>& list,
                           qsizetype count) {
    const auto cards = rules::live(list, count);
    if (cards.empty())
        return;
    clear_children(grid_cells_);
    bool any_playable = false;
    int i = 0;
    // Shows the zone from its last entry back. `i` counts cells made, so null entries leave no
    // hole and do not use up the cap.
    for (auto it = cards.rbegin(); it != cards.rend() && i < MAX_WINDOW_CELLS; ++it) {
        if (!*it)
            continue;
        const qint64 id = qint64((*it)->instance_id);
        const bool playable = _state && rules::contains(KESTRUNE_LIVE(*_state, playable_cards), id);
        any_playable = any_playable || playable;
        std::function<void()> press;
        // Only a playable card gets a callback; it holds the id rather than the card, which a new
        // snapshot may replace. _close_grid only hides, so the pressed cell outlives its own
        // handler.
        if (playable)
            press = [this, id] {
                send([this, id] { return deps_.session.play_card(id); });
                _close_grid();
            };
        auto* cell = static_cast<WindowImage*>(window_image(grid_cells_, _tex_for(**it), {170, 238}, press));
        cell->setObjectName(playable ? QStringLiteral("zone_cell_playable") : QStringLiteral("zone_cell"));
        cell->setProperty("instance_id", id);
        cell->framed = playable;
        // Six cells to a row: i = 8 goes to row 1, column 2.
        _grid_box->addWidget(cell, i / 6, i % 6);
        cell->show();
        ++i;
    }
    QString t = QStringLiteral("%1 (%2)").arg(title).arg(cards.size());
    if (any_playable)
        t += QStringLiteral("  —  green = playable, click to play");
    _grid_title->setText(t);
    grid_backdrop_->setGeometry(rect());
    grid_backdrop_->show();
    grid_backdrop_->raise();
    _hovered_window_tex = QImage();
}

void GameBoard::_close_grid() {
    grid_backdrop_->hide();
    _hovered_window_tex = QImage();
}

// --- deck prompt window ---

void GameBoard::_update_deck_panel() {
    // my_choice has checked the snapshot and the choice, so the prompt may be read after it; the
    // order of the tests matters.
    const bool active = !_replay_mode && rules::my_choice(_state.get()) &&
                        action_bar::is_deck_prompt(_state->choice->prompt);
    if (!active) {
        if (vision_backdrop_->isVisible())
            _close_vision();
        vision_question_.reset();
        return;
    }
    const com::ChoiceInfo& c = *_state->choice;
    const auto cands = KESTRUNE_LIVE(c, candidates);
    deck_prompt::Question q{c.prompt, {cands.begin(), cands.end()}, c.labels, qint64(c.context_card), c.min, c.max};
    // A new question rebuilds the window even under the same prompt: old cards never answer it.
    if (vision_backdrop_->isVisible() && vision_question_ == q)
        return;
    // Recorded before opening, so the next redraw with an equal question returns early and keeps
    // the player's order and selection.
    vision_question_ = q;
    _open_vision();
}

// Needs a pending choice: it reads _state->choice unchecked, which _update_deck_panel has
// verified. The order is fixed: vision_.open starts the prompt, the source branch adds items, and
// _vision_render then builds cells from them.
void GameBoard::_open_vision() {
    const com::ChoiceInfo& c = *_state->choice;
    const deck_prompt::Layout layout = deck_prompt::layout_for(c.prompt, c.max);
    vision_.open(c.prompt);
    const auto cands = KESTRUNE_LIVE(c, candidates);
    // Adds cards in the order of the candidates, not of the zone: candidates 7, 5 over a zone
    // holding 5, 7 give 7 first. A candidate without a card in the zone is left out.
    auto by_card = [&](const auto& list, qsizetype count) {
        const auto cards = rules::live(list, count);
        for (qint64 want : cands) {
            if (vision_.bottom().size() >= size_t(MAX_WINDOW_CELLS))
                break;
            for (const auto& card : cards)
                if (card && qint64(card->instance_id) == want) {
                    vision_.add(false, _tex_for(*card), info_lines::shown_name(card->name), want);
                    break;
                }
        }
    };
    if (layout.source == Source::PITCH_BY_CARD && _state->you) {
        by_card(_state->you->_pitch, _state->you->_pitch_size);
    } else if (layout.source == Source::HAND_BY_CARD && _state->you) {
        by_card(_state->you->_hand, _state->you->_hand_size);
    } else if (layout.source == Source::CONTEXT_CARD && _state->you) {
        for (const auto& card : KESTRUNE_LIVE(*_state->you, hand))
            if (card && qint64(card->instance_id) == qint64(c.context_card)) {
                vision_.add(true, _tex_for(*card), info_lines::shown_name(card->name), qint64(card->instance_id));
                break;
            }
    } else if (layout.source == Source::BY_LABEL) {
        const QStringList lines = QString::fromStdString(c.labels).split(QLatin1Char('\n'));
        // Labels pair with candidates by position. With three candidates and two lines the third
        // is shown by its id as a number.
        for (size_t i = 0; i < cands.size() && i < size_t(MAX_WINDOW_CELLS); ++i) {
            const QString label = qsizetype(i) < lines.size() ? lines[qsizetype(i)] : QString::number(cands[i]);
            // There is no card behind a label, so a CardInfo with nothing but the name set is what
            // the texture is looked up with.
            com::CardInfo named;
            named.name = label.toStdString();
            vision_.add(false, _tex_for(named), label, cands[i]);
        }
    }
    vision_title_->setText(layout.title);
    vision_top_row_->setVisible(layout.top_shown);
    vision_bottom_caption_->setText(layout.bottom_caption);
    vision_backdrop_->setGeometry(rect());
    vision_backdrop_->show();
    vision_backdrop_->raise();
    _hovered_window_tex = QImage();
    _vision_render();
}

void GameBoard::_vision_render() {
    _vision_fill(vision_top_, vision_.top());
    _vision_fill(vision_bottom_, vision_.bottom());
    // The conditional yields a copy, or an empty choice when none is pending, and the reference
    // keeps that temporary alive to the end of the method.
    const auto& c = _state && _state->choice ? *_state->choice : com::ChoiceInfo();
    const deck_prompt::Confirm confirm = vision_.confirm(c.min, c.max);
    vision_confirm_->setVisible(confirm.shown);
    vision_confirm_->setText(confirm.text);
    vision_confirm_->setEnabled(confirm.enabled);
}

void GameBoard::_vision_fill(QHBoxLayout* row, const std::vector<deck_prompt::Item>& items) {
    // The layout sits directly on the scroll content, so its parent widget is the holder of the
    // cells.
    QWidget* holder = row->parentWidget();
    clear_children(holder);
    // Removes the stretch left from the last fill; otherwise the new cells would line up behind
    // it.
    while (row->count() > 0)
        delete row->takeAt(0);
    const Cells cells = deck_prompt::layout_for(vision_.mode(), 0).cells;
    for (size_t i = 0; i < items.size(); ++i) {
        const deck_prompt::Item& item = items[i];
        auto* cell = new QWidget(holder);
        cell->setObjectName(QStringLiteral("vision_cell"));
        auto* col = new QVBoxLayout(cell);
        QLabel* n = text_label(cell, QString::number(i + 1), 24);
        n->setAlignment(Qt::AlignCenter);
        col->addWidget(n);
        col->addWidget(window_image(cell, item.tex, {150, 210}), 0, Qt::AlignCenter);
        QLabel* label = text_label(cell, item.label, 15, "vision_label");
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setMinimumWidth(150);
        col->addWidget(label);
        auto* buttons = new QHBoxLayout;
        buttons->setAlignment(Qt::AlignCenter);
        auto add = [&](const QString& text, const char* name, std::function<void()> fn) {
            QPushButton* b = window_button(cell, text, 18, name);
            // The press rebuilds the cells: the new ones come at the end of the frame.
            connect(b, &QPushButton::clicked, this, [this, fn = std::move(fn)] { loop().defer(fn); });
            buttons->addWidget(b);
        };
        // Copied out because `item` refers into vision_'s own lists, which a later press changes.
        const int key = item.key;
        const qint64 value = item.value;
        switch (cells) {
        case Cells::SHIFT:
            add(QStringLiteral("◀"), "vision_left", [this, key] { _vision_shift(key, -1); });
            add(QStringLiteral("▶"), "vision_right", [this, key] { _vision_shift(key, +1); });
            break;
        case Cells::SWAP:
            add(QStringLiteral("⇅"), "vision_swap", [this, key] { _vision_swap(key); });
            break;
        case Cells::CHOOSE: {
            QPushButton* b = window_button(cell, QStringLiteral("Choose"), 18, "vision_choose");
            connect(b, &QPushButton::clicked, this, [this, value] {
                // When send reports failure the window stays open with its question. This press
                // needs no deferring, since closing only hides the cells.
                if (!send([this, value] { return deps_.session.make_choice({value}); }))
                    return;
                _close_vision();
            });
            buttons->addWidget(b);
            break;
        }
        case Cells::SELECT:
            // The caption is fixed when the cell is made, so a toggle has to render again to
            // change it.
            add(vision_.is_selected(value) ? QStringLiteral("✓ Selected") : QStringLiteral("Select"), "vision_select",
                [this, value] {
                    vision_.toggle(value);
                    _vision_render();
                });
            break;
        case Cells::NONE:
            break;
        }
        col->addLayout(buttons);
        row->addWidget(cell);
        cell->show();
    }
    row->addStretch();
}

void GameBoard::_vision_shift(int key, int step) {
    // shift reports whether to redraw; when it returns false the cells stay as they are.
    if (vision_.shift(key, step))
        _vision_render();
}

void GameBoard::_vision_swap(int key) {
    vision_.swap(key);
    _vision_render();
}

void GameBoard::_vision_confirm() {
    // Taken by value: _close_vision opens vision_ afresh, and the closure keeps its own copy of
    // the answer.
    const std::vector<qint64> answer = vision_.answer();
    if (!send([this, answer] { return deps_.session.make_choice(answer); }))
        return;
    _close_vision();
}

void GameBoard::_close_vision() {
    vision_backdrop_->hide();
    _hovered_window_tex = QImage();
    // Starts vision_ over without rendering; the hidden cells stay until the next _vision_fill
    // replaces them.
    vision_.open({});
}

// --- name picker ---

void GameBoard::_update_name_panel() {
    const bool active = !_replay_mode && rules::my_choice(_state.get()) && _state->choice->prompt == "name_a_card";
    if (!active) {
        name_backdrop_->hide();
        _name_open_for.reset();
        return;
    }
    const std::string& sig = _state->choice->labels;
    // A redraw under the same labels leaves the open picker alone, so typed text and scroll
    // position survive.
    if (name_backdrop_->isVisible() && _name_open_for == sig)
        return;
    _name_open_for = sig;
    const QString labels = QString::fromStdString(sig);
    _name_all = labels.isEmpty() ? QStringList() : labels.split(QLatin1Char('\n'));
    name_lower_.clear();
    name_lower_.reserve(_name_all.size());
    // Lowered once here rather than on each key. Both lists share their indexes: the filter
    // returns positions in name_lower_ that are used on _name_all.
    for (const QString& n : _name_all)
        name_lower_ << n.toLower();
    name_backdrop_->setGeometry(rect());
    name_backdrop_->show();
    name_backdrop_->raise();
    // clear() would run _name_filter through textChanged if there was text and not if the field
    // was empty. Blocking the signal and calling the filter below makes it exactly one run.
    const QSignalBlocker quiet(name_search_);
    name_search_->clear();
    _name_filter();
    name_search_->setFocus();
}

void GameBoard::_name_filter() {
    clear_children(name_buttons_);
    while (name_list_->count() > 0)
        delete name_list_->takeAt(0);
    const name_picker::Filtered f = name_picker::filter(name_lower_, name_search_->text());
    // `index` is the place in the full list, not in the filtered one, and it is also the answer
    // sent: if only entry 17 matches, the single button sends 17.
    for (int index : f.shown) {
        QPushButton* b = window_button(name_buttons_, info_lines::shown_name(_name_all[index].toStdString()), 20,
                                       "name_button");
        b->setStyleSheet(QStringLiteral("text-align: left; padding: 4px;"));
        b->setProperty("answers", true);
        // Typing rebuilds the buttons, so each new one has to take its enabled state from
        // _answered again.
        b->setEnabled(!_answered);
        connect(b, &QPushButton::clicked, this,
                [this, index] { answer([this, index] { return deps_.session.make_choice({qint64(index)}); }); });
        name_list_->addWidget(b);
        b->show();
    }
    name_list_->addStretch();
    name_count_->setText(f.count_line);
}

} // namespace kestrune
