// The deck editor's deck box: the deck's cards as overlapping stacks in the sections "Arena
// cards", "Deck cards" and the inventory, with the buttons, clicks and the drag with its ghost
// that move copies between the deck and the inventory. Stacks are kept per card and side and
// updated in place at every redraw; a stack that leaves is hidden at once and deleted later,
// never inside its own handler.
#pragma once

#include "cards/card_tile.h"
#include "decks/card_palette.h"
#include "decks/deck_rules.h"

#include <QHash>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace kestrune {

class CardImages;
class DeckPanel;

// One card's copies on one side: up to three images offset down and right, with a move
// button ("▸" into the inventory, "◂" back into the deck) and "−".
class _CardStack : public QWidget {
    Q_OBJECT
public:
    static constexpr int DECK_TILE_W = 96;
    static constexpr int DECK_TILE_H = 134;
    static constexpr int STACK_DX = 18;
    static constexpr int STACK_DY = 13;

    _CardStack(DeckPanel* host, CardImages& images, const QString& card_ref, const QString& bucket, QWidget* parent);

    DeckPanel* host;
    const QString card_ref;
    const QString bucket;

    // Shows `copies` (1 … 3 images) of `image`; nothing is redrawn when nothing changed.
    void set_state(const QImage& image, qint64 copies, const QString& name);
    qint64 copies() const { return copies_; }
    int shown() const;
    const std::vector<CachedCardTile*>& images() const { return images_; }
    QPushButton* move_button() const { return move_; }
    QPushButton* minus() const { return minus_; }
    // The topmost image holding the global point, or null.
    CardTile* image_at(QPoint global) const;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    std::vector<CachedCardTile*> images_;
    QPushButton* move_ = nullptr;
    QPushButton* minus_ = nullptr;
    qint64 copies_ = -1;
};

// The stacks of one section, wrapped into rows as wide as the section.
class StackFlow : public QWidget {
    Q_OBJECT
public:
    static constexpr int GAP_X = 12;
    static constexpr int GAP_Y = 10;
    static constexpr int MIN_H = 166;

    explicit StackFlow(QWidget* parent);
    void set_stacks(std::vector<_CardStack*> stacks);
    const std::vector<_CardStack*>& stacks() const { return stacks_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return _place(width, false); }
    QSize sizeHint() const override { return {width(), heightForWidth(width())}; }
    QSize minimumSizeHint() const override { return {_CardStack::DECK_TILE_W, MIN_H}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int _place(int width, bool apply) const;
    std::vector<_CardStack*> stacks_;
};

class DeckPanel : public QWidget {
    Q_OBJECT
public:
    using ImageFor = std::function<QImage(const com::CardInfo&)>;
    static constexpr int GHOST_LAYER = 20;

    // `ghost_host` is the screen over which the drag ghost is drawn.
    DeckPanel(decks::DeckRules& rules, CardImages& images, ImageFor image_for, QWidget* ghost_host,
              QWidget* parent = nullptr);

    void render();

    struct DropBox {
        QPointer<QWidget> area;
        QString bucket;
    };
    const std::vector<DropBox>& drop_boxes() const { return _drop_boxes; }
    // The stacks of the section titled `title`, in order.
    std::vector<_CardStack*> stacks_of(const QString& title) const;
    QWidget* section(const QString& title) const;
    // The image under a global point for the card preview, or null.
    CardTile* cell_under(QPoint global) const;
    int drag_state() const { return _drag_state; }
    QWidget* ghost() const { return ghost_; }

    // The stack gestures (called by the stacks).
    void _stack_press(_CardStack* stack, QPoint global);
    void _stack_move(QPoint global);
    void _stack_release(QPoint global);
    void _stack_right(_CardStack* stack);
    void _stack_move_button(_CardStack* stack);

signals:
    // The deck changed through the panel: the screen redraws palette and panel.
    void changed();
    // A drag began (the screen closes the card preview).
    void drag_started();

private:
    struct Section {
        QWidget* box = nullptr;
        QLabel* title = nullptr;
        StackFlow* flow = nullptr;
        QString bucket;
        QHash<QString, QPointer<_CardStack>> stacks;
    };
    void _fill(Section& s, const std::vector<const com::CardInfo*>& cards);
    void _start_drag(QPoint global);
    void _finish_drag(QPoint global);
    void _place_ghost(QPoint global);

    decks::DeckRules& rules_;
    CardImages& images_;
    ImageFor image_for_;
    QPointer<QWidget> ghost_host_;
    std::vector<Section> sections_; // arena, deck, inventory
    QWidget* separator_ = nullptr;
    std::vector<DropBox> _drop_boxes;
    int _drag_state = 0;
    QString _drag_ref;
    QString _drag_bucket;
    QPoint _drag_from;
    QPointer<QWidget> ghost_;
};

} // namespace kestrune
