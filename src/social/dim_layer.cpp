/*
 * Paints a translucent black over its whole area and keeps each mouse press from reaching its
 * parent, calling `on_press` when one is set.
 */
#include "social/dim_layer.h"

#include <QMouseEvent>
#include <QPainter>

namespace kestrune::social {

DimLayer::DimLayer(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

void DimLayer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Alpha 115 of 255 is about 45 %.
    p.fillRect(rect(), QColor(0, 0, 0, 115));
}

void DimLayer::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (on_press)
        on_press();
}

} // namespace kestrune::social
