// The deck editor's card palette: every card the filters keep, as tiles in rows. The palette
// is a recycled grid: only the tiles of the rows in view exist, made once and handed the card
// of their cell at every redraw, so a key typed in the search field costs the visible tiles,
// never a widget per catalog card. Tiles are never deleted by a redraw, so a tap's own
// handler can redraw safely.
#pragma once

#include "cards/card_tile.h"
#include "decks/deck_rules.h"
#include "decks/palette_filters.h"

#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <vector>

class QPushButton;

namespace kestrune {

class CardImages;

// A card tile that paints its image from the shared cache's copy scaled to its size, so a
// redraw never scales the full image again.
class CachedCardTile : public CardTile {
    Q_OBJECT
public:
    CachedCardTile(CardImages& images, QSize size, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    // The image fitted into the tile, centred, at `opacity`; in shades of grey when `grey`.
    void paint_face(QPainter& p, double opacity, bool grey = false);

    CardImages& images_;

private:
    // The grey copy of the last scaled image drawn grey, by that image's cache key.
    QPixmap grey_;
    qint64 grey_key_ = 0;
};

// One palette cell: the image (in shades of grey without copies: dimming it would leave its
// name below a readable contrast), the badge "×n / limit" and "−".
class PaletteTile : public CachedCardTile {
    Q_OBJECT
public:
    static constexpr int TILE_W = 150;
    static constexpr int TILE_H = 209;

    PaletteTile(CardImages& images, QWidget* parent);

    // Nothing is redrawn when nothing changed.
    void set_card(const com::CardInfo* card, const QImage& image, qint64 total, int limit);
    const com::CardInfo* card() const { return card_; }
    const QString& card_ref() const { return ref_; }
    qint64 total() const { return total_; }
    // The badge as shown ("" without copies).
    QString badge() const;
    QPushButton* minus() const { return minus_; }

signals:
    void pressed(Qt::MouseButton button, QPoint global);
    void released(Qt::MouseButton button, QPoint global);
    void minus_clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    const com::CardInfo* card_ = nullptr;
    QString ref_;
    qint64 total_ = -1;
    int limit_ = 0;
    QPushButton* minus_ = nullptr;
};

class CardPalette : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int GAP = 8;
    using ImageFor = std::function<QImage(const com::CardInfo&)>;
    using Clock = std::function<qint64()>;

    CardPalette(const decks::DeckRules& rules, CardImages& images, ImageFor image_for, Clock clock,
                QWidget* parent = nullptr);

    // The cards to show, in order; the scroll position is kept.
    void set_cards(std::vector<const com::CardInfo*> cards);
    // Shows the copies of every card in view again (after a change of the deck).
    void refresh();
    const std::vector<const com::CardInfo*>& cards() const { return cards_; }

    // The tiles in view, in card order.
    std::vector<PaletteTile*> tiles() const;
    PaletteTile* tile_for(const QString& ref) const;
    // The tile whose rectangle holds the global point, or null.
    PaletteTile* tile_at(QPoint global) const;
    int columns() const;

signals:
    // One copy more (+1) or less (-1) of a card reference.
    void bump(const QString& ref, int step);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _layout();
    PaletteTile* _make_tile();
    void _on_press(PaletteTile* tile, Qt::MouseButton button, QPoint global);
    void _on_release(PaletteTile* tile, Qt::MouseButton button, QPoint global);

    const decks::DeckRules& rules_;
    CardImages& images_;
    ImageFor image_for_;
    Clock clock_;
    QWidget* canvas_ = nullptr;
    std::vector<const com::CardInfo*> cards_;
    std::vector<PaletteTile*> pool_;
    int first_shown_ = 0;
    int shown_ = 0;
    // The tap memory: the pressed tile's card, when, and where.
    QString _tap_ref;
    qint64 _tap_time = 0;
    QPoint _tap_pos;
};

} // namespace kestrune
