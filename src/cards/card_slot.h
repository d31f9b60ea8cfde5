// A drop slot: an empty marker with a hit area on collision layer 2, on which a dragged card
// can be dropped. It paints nothing; its hit area answers point queries even while hidden.
#pragma once

#include <QGraphicsObject>

namespace kestrune {

class CardSlot : public QGraphicsObject {
    Q_OBJECT
public:
    enum { Type = UserType + 547 };
    explicit CardSlot(QSizeF size = QSizeF(546 * 0.8, 762 * 0.8), QGraphicsItem* parent = nullptr)
        : QGraphicsObject(parent), size_(size) {}
    int type() const override { return Type; }

    QRectF hit_rect() const { return QRectF(-size_.width() / 2, -size_.height() / 2, size_.width(), size_.height()); }
    bool hits(QPointF board_pos) const { return scene() && hit_rect().contains(mapFromScene(board_pos)); }

    QRectF boundingRect() const override { return hit_rect(); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

private:
    QSizeF size_;
};

} // namespace kestrune
