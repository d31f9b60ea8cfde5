// One card image as the card screens list it (hero choice, sideboard, boosters, draft): the
// image fitted into the tile keeping its aspect ratio, a tint and opacity, and on a foil card
// the flat foil look and the mark `foil` (a property the card preview reads). Pointer events
// pass through to the tile's owner.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

namespace kestrune {

class CardTile : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool foil READ foil WRITE set_foil)
public:
    static constexpr int TILE_W = 118;
    static constexpr int TILE_H = 164;
    // The flat foil look of a listed foil card.
    static constexpr double FOIL_INTENSITY = 0.35;
    static constexpr double FOIL_SCALE = 0.4;

    explicit CardTile(QWidget* parent = nullptr);

    void set_image(const QImage& image);
    const QImage& image() const { return image_; }
    bool foil() const { return foil_; }
    void set_foil(bool foil);
    // Full colour is white at opacity 1; the image is multiplied by `tint`.
    void set_look(const QColor& tint, double opacity);
    QColor tint() const { return tint_; }
    double opacity() const { return opacity_; }

    QSize sizeHint() const override { return {TILE_W, TILE_H}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    QImage tinted_;
    bool foil_ = false;
    QColor tint_ = Qt::white;
    double opacity_ = 1.0;
};

} // namespace kestrune
