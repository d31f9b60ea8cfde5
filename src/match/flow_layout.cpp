/*
 * Lays items out from left to right at their size hints and starts a new row when the next one
 * does not fit. The layout owns its items until takeAt hands one over, and the destructor relies
 * on takeAt returning null once the list is empty.
 */
#include "match/flow_layout.h"

#include <QWidget>

namespace kestrune {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), gap_(spacing) {}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x(), y = area.y(), row_h = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // QRect::right() is the last pixel inside, hence the + 1. With 100 pixels, a gap of 5 and
        // items 40 wide, the third would end at 130 and wraps. An item wider than the area stays
        // on its row if it is the first there, so no empty row comes before it.
        if (x + hint.width() > area.right() + 1 && row_h > 0) {
            x = area.x();
            y += row_h + gap_;
            row_h = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + gap_;
        row_h = std::max(row_h, hint.height());
    }
    // The height used, both margins included: y started below the top one.
    return y + row_h - rect.y() + contentsMargins().bottom();
}

} // namespace kestrune
