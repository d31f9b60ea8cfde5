/*
 * Shows one image centred in a fixed-size tile, with the tinted copy made on the first paint that
 * needs it and kept until the image or the tint changes. The setters return early when nothing
 * changes, which spares a repaint.
 */
#include "cards/card_tile.h"

#include "cards/card_shader.h"

#include <QPainter>

namespace kestrune {

CardTile::CardTile(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(TILE_W, TILE_H);
}

void CardTile::set_image(const QImage& image) {
    if (image.cacheKey() == image_.cacheKey())
        return;
    image_ = image;
    tinted_ = {};
    update();
}

void CardTile::set_foil(bool foil) {
    if (foil == foil_)
        return;
    foil_ = foil;
    update();
}

void CardTile::set_look(const QColor& tint, double opacity) {
    if (tint == tint_ && opacity == opacity_)
        return;
    // Opacity is applied while painting, so changing it alone keeps the tinted copy.
    if (tint != tint_)
        tinted_ = {};
    tint_ = tint;
    opacity_ = opacity;
    update();
}

void CardTile::paintEvent(QPaintEvent*) {
    if (image_.isNull())
        return;
    if (tint_ != Qt::white && tinted_.isNull()) {
        tinted_ = image_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter t(&tinted_);
        t.setCompositionMode(QPainter::CompositionMode_Multiply);
        t.fillRect(tinted_.rect(), tint_);
        // Multiplying by an opaque tint also fills the transparent pixels; this step cuts the copy
        // back to the image's own alpha, so rounded corners stay clear.
        t.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        t.drawImage(0, 0, image_);
    }
    const QImage& shown = tint_ == Qt::white ? image_ : tinted_;
    QSizeF size = QSizeF(shown.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(opacity_);
    p.drawImage(target, shown);
    if (foil_)
        paint_foil_sheen(p, target, FOIL_INTENSITY, FOIL_SCALE);
}

} // namespace kestrune
