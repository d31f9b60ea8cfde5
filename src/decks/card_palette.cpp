/*
 * Shows a scrolling grid of cards through a small pool of reused tiles. Scrolling, resizing, new
 * cards and refresh() all lead to _layout(), which works out the rows in view and binds the front
 * of the pool to their cards. Tiles report raw presses and releases, and the palette turns them
 * into bump signals of +1 or -1. It changes no count itself: new totals appear when the next
 * layout reads them from the rules. Cards are held as plain pointers, so they must outlive their
 * stay in the list.
 */
#include "decks/card_palette.h"

#include "cards/card_images.h"
#include "ui/widget_text.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>

#include <cmath>

namespace kestrune {

// ---- CachedCardTile ----

CachedCardTile::CachedCardTile(CardImages& images, QSize size, QWidget* parent) : CardTile(parent), images_(images) {
    setFixedSize(size);
}

void CachedCardTile::paint_face(QPainter& p, double opacity, bool grey) {
    const QImage& img = image();
    if (img.isNull())
        return;
    // The image is fitted whole and centred: 300x400 in a 150x100 tile becomes 75x100, starting at
    // x = 37.5. The scaled copy is requested in device pixels, so a ratio of 2 asks for 150x200.
    const QSizeF fitted = QSizeF(img.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    const qreal dpr = devicePixelRatioF();
    QPixmap pix = images_.scaled(img, (fitted * dpr).toSize());
    if (grey) {
        // Made once per scaled image: each pixel's grey keeps its lightness, so the name keeps
        // its contrast with its plate.
        if (grey_key_ != pix.cacheKey() || grey_.isNull()) {
            grey_key_ = pix.cacheKey();
            // Format_ARGB32 gives four bytes a pixel with colour not multiplied by alpha, which
            // the QRgb access below relies on.
            QImage shades = pix.toImage().convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < shades.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(shades.scanLine(y));
                for (int x = 0; x < shades.width(); ++x) {
                    // qGray weighs the channels, so pure red (255, 0, 0) becomes (87, 87, 87);
                    // alpha is carried over to keep transparent edges.
                    const int g = qGray(line[x]);
                    line[x] = qRgba(g, g, g, qAlpha(line[x]));
                }
            }
            grey_ = QPixmap::fromImage(shades);
            grey_.setDevicePixelRatio(pix.devicePixelRatio());
        }
        pix = grey_;
    }
    p.setOpacity(opacity);
    p.drawPixmap(target, pix, QRectF(pix.rect()));
    // Reset so that whatever the caller paints next, such as the badge, is opaque.
    p.setOpacity(1.0);
}

void CachedCardTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint_face(p, opacity());
}

// ---- PaletteTile ----

PaletteTile::PaletteTile(CardImages& images, QWidget* parent)
    : CachedCardTile(images, QSize(TILE_W, TILE_H), parent) {
    setObjectName(QStringLiteral("palette_tile"));
    // The tile itself takes the pointer: taps and right presses.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    minus_ = new QPushButton(QStringLiteral("−"), this);
    minus_->setObjectName(QStringLiteral("minus_button"));
    minus_->setFixedSize(44, 44);
    minus_->move(TILE_W - 44, 0);
    minus_->hide();
    connect(minus_, &QPushButton::clicked, this, &PaletteTile::minus_clicked);
}

void PaletteTile::set_card(const com::CardInfo* card, const QImage& image, qint64 total, int limit) {
    const QString ref = card ? QString::fromStdString(card->ref) : QString();
    if (card != card_) {
        card_ = card;
        setToolTip(card ? plain_tooltip(QString::fromStdString(card->name)) : QString());
    }
    ref_ = ref;
    // Set on every call, even for the same card, so an image that was null earlier appears at a
    // later layout.
    set_image(image);
    if (total != total_ || limit != limit_) {
        total_ = total;
        limit_ = limit;
        minus_->setVisible(total > 0);
        update();
    }
}

QString PaletteTile::badge() const {
    return total_ > 0 ? QStringLiteral("×%1 / %2").arg(total_).arg(limit_) : QString();
}

void PaletteTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Grey and badge exclude each other: a total of 0 paints grey with no badge, a total of 2 with
    // limit 3 paints colour with "×2 / 3".
    paint_face(p, 1.0, total_ <= 0);
    const QString text = badge();
    if (text.isEmpty())
        return;
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = font();
    f.setPixelSize(20);
    f.setBold(true);
    const QFontMetricsF fm(f);
    QPainterPath path;
    path.addText(QPointF((width() - fm.horizontalAdvance(text)) / 2, height() - 8 - fm.descent()), f, text);
    // The 4-pixel pen straddles the outline, so the white fill must come after it; it covers the
    // inner half and leaves about 2 pixels of black around the glyphs.
    p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.fillPath(path, Qt::white);
}

// The base handler, which would ignore the event, is not called: the tile keeps the press, and Qt
// then sends it the matching release too.
void PaletteTile::mousePressEvent(QMouseEvent* e) { emit pressed(e->button(), e->globalPosition().toPoint()); }

void PaletteTile::mouseReleaseEvent(QMouseEvent* e) { emit released(e->button(), e->globalPosition().toPoint()); }

// ---- CardPalette ----

CardPalette::CardPalette(const decks::DeckRules& rules, CardImages& images, ImageFor image_for, Clock clock,
                         QWidget* parent)
    : QScrollArea(parent), rules_(rules), images_(images), image_for_(std::move(image_for)), clock_(std::move(clock)) {
    setObjectName(QStringLiteral("palette"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setWidgetResizable(false);
    canvas_ = new QWidget;
    canvas_->setObjectName(QStringLiteral("palette_canvas"));
    setWidget(canvas_);
    verticalScrollBar()->setSingleStep(PaletteTile::TILE_H / 4);
    // Scrolling brings other rows into view, so the pool has to be bound to cards again.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _layout(); });
}

// The scroll position is kept, unless a shorter canvas forces it back.
void CardPalette::set_cards(std::vector<const com::CardInfo*> cards) {
    cards_ = std::move(cards);
    _layout();
}

void CardPalette::refresh() { _layout(); }

int CardPalette::columns() const {
    const int w = viewport()->width();
    // At least one column, however narrow the viewport, since _layout() divides by this.
    return std::max(1, (w - GAP + GAP) / (PaletteTile::TILE_W + GAP));
}

void CardPalette::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    _layout();
}

PaletteTile* CardPalette::_make_tile() {
    auto* tile = new PaletteTile(images_, canvas_);
    connect(tile, &PaletteTile::pressed, this,
            [this, tile](Qt::MouseButton b, QPoint g) { _on_press(tile, b, g); });
    connect(tile, &PaletteTile::released, this,
            [this, tile](Qt::MouseButton b, QPoint g) { _on_release(tile, b, g); });
    // The ref is read at the click, not captured, because the tile shows different cards over its
    // life.
    connect(tile, &PaletteTile::minus_clicked, this, [this, tile] {
        if (!tile->card_ref().isEmpty())
            emit bump(tile->card_ref(), -1);
    });
    pool_.push_back(tile);
    return tile;
}

void CardPalette::_layout() {
    const int cols = columns();
    const int cell_h = PaletteTile::TILE_H + GAP;
    // Rounds up: 10 cards in 4 columns give 13 / 4 = 3 rows, and no cards give 0.
    const int rows = (int(cards_.size()) + cols - 1) / cols;
    const int height = std::max(rows * cell_h + GAP, viewport()->height());
    if (canvas_->width() != viewport()->width() || canvas_->height() != height)
        canvas_->resize(viewport()->width(), height);
    // Read after the resize: a shorter canvas can move the scroll bar and re-enter this method
    // through valueChanged, and this pass must use the resulting position.
    const int top = verticalScrollBar()->value();
    // Rows start GAP below the canvas top. If cell_h were 200, GAP 8 and the viewport 500 high, a
    // scroll value of 450 would show rows 442 / 200 = 2 to 950 / 200 = 4.
    const int first_row = std::max(0, (top - GAP) / cell_h);
    const int last_row = std::min(rows - 1, (top + viewport()->height()) / cell_h);
    const int first = first_row * cols;
    // The last row may be partly filled: with 10 cards in 4 columns and rows 1 to 2 in view, first
    // is 4 and count is min(6, 8) = 6. With no cards last_row is -1, so count is 0.
    const int count = last_row < first_row ? 0 : std::min(int(cards_.size()) - first, (last_row - first_row + 1) * cols);
    // The pool only grows; surplus tiles are kept hidden for a later, larger view, and canvas_
    // owns them as their parent.
    while (int(pool_.size()) < count)
        _make_tile();
    // Centre the grid in the width.
    const int used = cols * PaletteTile::TILE_W + (cols - 1) * GAP;
    const int left = std::max(GAP, (viewport()->width() - used) / 2);
    for (int i = 0; i < int(pool_.size()); ++i) {
        PaletteTile* tile = pool_[size_t(i)];
        if (i >= count) {
            if (tile->isVisible())
                tile->hide();
            continue;
        }
        // Tile i shows card first + i, so scrolling by a row rebinds tiles to other cards, even
        // between a press and its release.
        const int index = first + i;
        const com::CardInfo* card = cards_[size_t(index)];
        const QString ref = QString::fromStdString(card->ref);
        tile->set_card(card, image_for_(*card), rules_.total_of(ref), rules_._max_copies(*card));
        const QPoint pos(left + (index % cols) * (PaletteTile::TILE_W + GAP), GAP + (index / cols) * cell_h);
        if (tile->pos() != pos)
            tile->move(pos);
        if (!tile->isVisible())
            tile->show();
    }
    // tiles() and the lookups built on it see just this many tiles from the front of the pool.
    first_shown_ = first;
    shown_ = count;
}

std::vector<PaletteTile*> CardPalette::tiles() const {
    return std::vector<PaletteTile*>(pool_.begin(), pool_.begin() + std::min<size_t>(size_t(shown_), pool_.size()));
}

// Finds cards of the current layout only; one scrolled out of view gives nullptr.
PaletteTile* CardPalette::tile_for(const QString& ref) const {
    for (PaletteTile* t : tiles()) {
        if (t->card_ref() == ref)
            return t;
    }
    return nullptr;
}

PaletteTile* CardPalette::tile_at(QPoint global) const {
    // Tiles at the edges extend past the viewport, so a point outside it is refused before their
    // rectangles are tested.
    if (!viewport()->rect().contains(viewport()->mapFromGlobal(global)))
        return nullptr;
    for (PaletteTile* t : tiles()) {
        if (t->rect().contains(t->mapFromGlobal(global)))
            return t;
    }
    return nullptr;
}

void CardPalette::_on_press(PaletteTile* tile, Qt::MouseButton button, QPoint global) {
    if (button == Qt::RightButton) {
        // A right press removes a copy at once and cancels a left press still held, whose release
        // then adds nothing.
        _tap_ref.clear();
        if (!tile->card_ref().isEmpty())
            emit bump(tile->card_ref(), -1);
        return;
    }
    if (button != Qt::LeftButton)
        return;
    _tap_ref = tile->card_ref();
    _tap_time = clock_();
    _tap_pos = global;
}

void CardPalette::_on_release(PaletteTile* tile, Qt::MouseButton button, QPoint global) {
    if (button != Qt::LeftButton)
        return;
    // Taking the ref clears it, so one press yields at most one bump. The comparison below drops
    // the tap if the tile was given another card meanwhile.
    const QString ref = std::exchange(_tap_ref, QString());
    if (ref.isEmpty() || ref != tile->card_ref())
        return;
    const QPoint d = global - _tap_pos;
    // Distance is a straight line in global pixels: a move of (3, 4) counts as 5.
    if (decks::PaletteFilters::is_tap(clock_() - _tap_time, std::hypot(d.x(), d.y())))
        emit bump(ref, +1);
}

} // namespace kestrune
