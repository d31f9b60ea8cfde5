/*
 * Shows the deck as three sections of overlapping card stacks and turns clicks and drags on them
 * into deck edits. A stack forwards its mouse events to the panel, which tracks one press at a
 * time and decides on release whether it was a click or a drop. Edits go to the shared rules
 * object and are announced with changed(); they do not redraw by themselves. render() reads the
 * rules again, reuses the stacks whose cards remain and hands them to a flow that wraps them into
 * rows.
 */
#include "decks/deck_panel.h"
#include "ui/widget_text.h"

#include "cards/card_images.h"
#include "decks/palette_filters.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace kestrune {

namespace {

// The titles also act as lookup keys: section() and stacks_of() compare them with the label text.
const QString ARENA_TITLE = QStringLiteral("Arena cards");
const QString DECK_TITLE = QStringLiteral("Deck cards");
const QString INVENTORY_TITLE = QStringLiteral("Inventory (deselected at side)");

} // namespace

// ---- _CardStack ----

_CardStack::_CardStack(DeckPanel* host_panel, CardImages& images, const QString& ref, const QString& side,
                       QWidget* parent)
    : QWidget(parent), host(host_panel), card_ref(ref), bucket(side) {
    setObjectName(QStringLiteral("card_stack"));
    // All three tiles are made up front and shown or hidden later. Later siblings paint above
    // earlier ones, so the last visible tile is the front one.
    for (int i = 0; i < 3; ++i) {
        auto* img = new CachedCardTile(images, QSize(DECK_TILE_W, DECK_TILE_H), this);
        img->move(i * STACK_DX, i * STACK_DY);
        images_.push_back(img);
    }
    const bool deck = bucket == decks::DeckRules::DECK_BUCKET;
    move_ = new QPushButton(deck ? QStringLiteral("▸") : QStringLiteral("◂"), this);
    move_->setObjectName(QStringLiteral("move_button"));
    move_->setFixedSize(40, 40);
    move_->move(0, 0);
    minus_ = new QPushButton(QStringLiteral("−"), this);
    minus_->setObjectName(QStringLiteral("minus_button"));
    minus_->setFixedSize(44, 44);
    connect(move_, &QPushButton::clicked, this, [this] { host->_stack_move_button(this); });
    connect(minus_, &QPushButton::clicked, this, [this] { host->_stack_right(this); });
}

int _CardStack::shown() const { return decks::shown_copies(copies_); }

void _CardStack::set_state(const QImage& image, qint64 copies, const QString& name) {
    for (CachedCardTile* img : images_)
        img->set_image(image);
    // A stack keeps its card for life, so the tooltip needs setting once.
    if (toolTip().isEmpty())
        setToolTip(plain_tooltip(name));
    // The image is passed on before this test, so a new picture reaches the tiles even when the
    // count is unchanged.
    if (copies == copies_)
        return;
    copies_ = copies;
    const int n = shown();
    for (int i = 0; i < 3; ++i)
        images_[size_t(i)]->setVisible(i < n);
    // The stack is as large as its visible tiles: three of them add two offsets each way. The size
    // must be set before the minus button is placed, because width() is read for its right edge.
    setFixedSize(DECK_TILE_W + STACK_DX * (n - 1), DECK_TILE_H + STACK_DY * (n - 1));
    minus_->move(width() - 44, 0);
    move_->raise();
    minus_->raise();
}

CardTile* _CardStack::image_at(QPoint global) const {
    // Runs from the front tile to the back, so where tiles overlap the one the user sees is
    // returned.
    for (int i = shown() - 1; i >= 0; --i) {
        CachedCardTile* img = images_[size_t(i)];
        if (img->rect().contains(img->mapFromGlobal(global)))
            return img;
    }
    return nullptr;
}

void _CardStack::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        host->_stack_press(this, e->globalPosition().toPoint());
    else if (e->button() == Qt::RightButton)
        host->_stack_right(this);
}

// Qt keeps sending moves to the widget that was pressed, so a drag is followed even outside the
// stack.
void _CardStack::mouseMoveEvent(QMouseEvent* e) { host->_stack_move(e->globalPosition().toPoint()); }

void _CardStack::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        host->_stack_release(e->globalPosition().toPoint());
}

// ---- StackFlow ----

StackFlow::StackFlow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("stack_flow"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void StackFlow::set_stacks(std::vector<_CardStack*> stacks) {
    stacks_ = std::move(stacks);
    _place(width(), true);
    updateGeometry();
}

// Lays the stacks out left to right and returns the height needed. With apply false it measures
// without moving anything.
int StackFlow::_place(int width, bool apply) const {
    int x = 0, y = 0, row_h = 0;
    for (_CardStack* s : stacks_) {
        const QSize size = s->size();
        // At width 300 and x 200, a stack 100 wide stays in the row and one 101 wide wraps. The x
        // > 0 test keeps a stack wider than the whole row from leaving an empty row above it.
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += row_h + GAP_Y;
            row_h = 0;
        }
        if (apply && s->pos() != QPoint(x, y))
            s->move(x, y);
        x += size.width() + GAP_X;
        row_h = std::max(row_h, size.height());
    }
    // MIN_H gives an empty flow some height, so there is still an area to drop on.
    return std::max(MIN_H, y + row_h);
}

void StackFlow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _place(width(), true);
}

// ---- DeckPanel ----

DeckPanel::DeckPanel(decks::DeckRules& rules, CardImages& images, ImageFor image_for, QWidget* ghost_host,
                     QWidget* parent)
    : QWidget(parent), rules_(rules), images_(images), image_for_(std::move(image_for)), ghost_host_(ghost_host) {
    setObjectName(QStringLiteral("deck_panel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    auto add_section = [&](const QString& title, const QString& bucket) {
        Section s;
        s.box = new QWidget(this);
        s.box->setObjectName(QStringLiteral("deck_section"));
        auto* v = new QVBoxLayout(s.box);
        v->setContentsMargins(0, 0, 0, 0);
        s.title = new QLabel(title, s.box);
        s.title->setObjectName(QStringLiteral("section_title"));
        s.title->setStyleSheet(QStringLiteral("color: #8a9bb0;"));
        v->addWidget(s.title);
        s.flow = new StackFlow(s.box);
        v->addWidget(s.flow);
        s.bucket = bucket;
        column->addWidget(s.box);
        sections_.push_back(std::move(s));
    };
    // render() addresses the sections by index, so this order matters. Arena and deck cards share
    // one bucket: a drop on either means the deck.
    add_section(ARENA_TITLE, decks::DeckRules::DECK_BUCKET);
    add_section(DECK_TITLE, decks::DeckRules::DECK_BUCKET);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    separator_ = line;
    column->addWidget(line);
    add_section(INVENTORY_TITLE, decks::DeckRules::INVENTORY_BUCKET);
    column->addStretch(1);
}

// Reuses the stack of each card that stays. A reused stack is taken out of the old map, so
// whatever remains there afterwards belongs to cards that have left.
void DeckPanel::_fill(Section& s, const std::vector<const com::CardInfo*>& cards) {
    QHash<QString, QPointer<_CardStack>> kept;
    std::vector<_CardStack*> order;
    order.reserve(cards.size());
    const bool inventory = s.bucket == decks::DeckRules::INVENTORY_BUCKET;
    for (const com::CardInfo* card : cards) {
        const QString ref = QString::fromStdString(card->ref);
        _CardStack* stack = s.stacks.value(ref);
        if (!stack) {
            stack = new _CardStack(this, images_, ref, s.bucket, s.flow);
            // A child created after its parent is on screen stays hidden until shown.
            stack->show();
        }
        s.stacks.remove(ref);
        kept.insert(ref, stack);
        stack->set_state(image_for_(*card), inventory ? rules_._inv_copies(ref) : rules_._deck_copies(ref),
                         QString::fromStdString(card->name));
        order.push_back(stack);
    }
    // What left: out of sight now, deleted once every handler has returned.
    for (const QPointer<_CardStack>& gone : std::as_const(s.stacks)) {
        if (gone) {
            gone->hide();
            gone->deleteLater();
        }
    }
    s.stacks = std::move(kept);
    // The flow holds raw pointers, so it must get the new list before the deferred deletions run.
    s.flow->set_stacks(std::move(order));
}

void DeckPanel::render() {
    const decks::DeckSections lists = decks::deck_sections(rules_);
    _drop_boxes.clear();
    _fill(sections_[0], lists.arena);
    sections_[0].box->setVisible(!lists.arena.empty());
    _fill(sections_[1], lists.deck);
    _fill(sections_[2], lists.inventory);
    for (const Section& s : sections_) {
        // isHidden() reports an explicit hide, unlike isVisible(), which is also false while the
        // panel itself is not on screen. The hidden arena box is thus no drop target.
        if (!s.box->isHidden())
            _drop_boxes.push_back({s.box, s.bucket});
    }
}

QWidget* DeckPanel::section(const QString& title) const {
    for (const Section& s : sections_) {
        if (s.title->text() == title)
            return s.box;
    }
    return nullptr;
}

std::vector<_CardStack*> DeckPanel::stacks_of(const QString& title) const {
    for (const Section& s : sections_) {
        if (s.title->text() == title)
            return s.box->isHidden() ? std::vector<_CardStack*>{} : s.flow->stacks();
    }
    return {};
}

CardTile* DeckPanel::cell_under(QPoint global) const {
    for (const Section& s : sections_) {
        if (s.box->isHidden() || !s.flow->rect().contains(s.flow->mapFromGlobal(global)))
            continue;
        for (_CardStack* stack : s.flow->stacks()) {
            // The stack's rectangle includes corners that the staggered tiles leave bare, so the
            // result can be null even inside a stack.
            if (stack->rect().contains(stack->mapFromGlobal(global)))
                return stack->image_at(global);
        }
    }
    return nullptr;
}

void DeckPanel::_stack_press(_CardStack* stack, QPoint global) {
    // State 0 is idle, 1 pressed, 2 dragging. The reference and bucket are copied instead of the
    // stack pointer, so a redraw that removes the stack does not disturb the drag.
    _drag_state = 1;
    _drag_ref = stack->card_ref;
    _drag_bucket = stack->bucket;
    _drag_from = global;
}

void DeckPanel::_stack_move(QPoint global) {
    if (_drag_state == 1) {
        const QPoint d = global - _drag_from;
        // Small jitter stays a click. Once the distance has been exceeded the drag goes on, even
        // if the pointer returns to its start.
        if (std::hypot(d.x(), d.y()) > decks::PaletteFilters::_DRAG_THRESHOLD)
            _start_drag(global);
    } else if (_drag_state == 2) {
        _place_ghost(global);
    }
}

void DeckPanel::_start_drag(QPoint global) {
    _drag_state = 2;
    emit drag_started();
    // Without a host there is no ghost image, but the state is already 2 and the drop still works.
    if (!ghost_host_)
        return;
    if (!ghost_) {
        auto* g = new CachedCardTile(images_, QSize(_CardStack::DECK_TILE_W, _CardStack::DECK_TILE_H), ghost_host_);
        g->setObjectName(QStringLiteral("drag_ghost"));
        g->set_look(Qt::white, 0.85);
        ghost_ = g;
    }
    const com::CardInfo* card = rules_.by_ref(_drag_ref);
    static_cast<CachedCardTile*>(ghost_.data())->set_image(card ? image_for_(*card) : QImage());
    _place_ghost(global);
    ghost_->show();
    ghost_->raise();
}

void DeckPanel::_place_ghost(QPoint global) {
    if (!ghost_ || !ghost_host_)
        return;
    const QPoint local = ghost_host_->mapFromGlobal(global);
    // Subtracting half the size centres the ghost on the pointer.
    ghost_->move(local - QPoint(ghost_->width() / 2, ghost_->height() / 2));
}

void DeckPanel::_finish_drag(QPoint global) {
    if (ghost_)
        ghost_->hide();
    // Stays empty when the pointer is over none of the boxes; drop_stack gets that as its target,
    // and changed() follows only if it reports a change.
    QString target;
    for (const DropBox& box : _drop_boxes) {
        if (box.area && box.area->rect().contains(box.area->mapFromGlobal(global))) {
            target = box.bucket;
            break;
        }
    }
    if (decks::drop_stack(rules_, _drag_ref, _drag_bucket, target))
        emit changed();
}

void DeckPanel::_stack_release(QPoint global) {
    // The state is reset before any edit, so handlers of changed() run with the press finished and
    // a second release does nothing.
    const int state = std::exchange(_drag_state, 0);
    if (state == 2) {
        _finish_drag(global);
        return;
    }
    if (state != 1)
        return;
    // A click on a deck stack adds one copy, while a click on an inventory stack moves one copy to
    // the deck.
    if (_drag_bucket == decks::DeckRules::DECK_BUCKET) {
        rules_._bump(_drag_ref, +1);
        emit changed();
    } else if (rules_._to_deck(_drag_ref, 1)) {
        emit changed();
    }
}

// Serves both the right click and the minus button, taking one copy out of the stack's own bucket.
void DeckPanel::_stack_right(_CardStack* stack) {
    if (stack->bucket == decks::DeckRules::DECK_BUCKET) {
        rules_._bump(stack->card_ref, -1);
        emit changed();
    } else if (rules_._remove_inventory(stack->card_ref, 1)) {
        emit changed();
    }
}

// Moves one copy to the opposite bucket, and stays silent when the rules refuse the move.
void DeckPanel::_stack_move_button(_CardStack* stack) {
    const bool moved = stack->bucket == decks::DeckRules::DECK_BUCKET ? rules_._to_inventory(stack->card_ref, 1)
                                                                     : rules_._to_deck(stack->card_ref, 1);
    if (moved)
        emit changed();
}

} // namespace kestrune
