#include "social/row_batches.h"

#include "platform/frame_loop.h"

#include <QVBoxLayout>
#include <QWidget>

namespace kestrune::social {

RowBatches::RowBatches(FrameLoop& loop) : _loop(loop) {
    _frame_cb = _loop.add_frame_callback([this](qint64) { _add_more(); });
}

RowBatches::~RowBatches() { _loop.remove_frame_callback(_frame_cb); }

void RowBatches::start(QVBoxLayout* column, qsizetype count, Maker make) {
    _column = column;
    _host = column->parentWidget();
    _make = std::move(make);
    _next = 0;
    _count = count;
    _at = column->count();
    _add_more();
}

void RowBatches::_add_more() {
    if (!_make)
        return;
    if (!_host) {
        _make = nullptr;
        return;
    }
    // Each batch has a box of its own: a new one leaves the boxes above it as they were, so a
    // frame lays out its own rows and not every row made before.
    auto* batch = new QWidget(_host);
    batch->setObjectName(QStringLiteral("social_rows"));
    auto* rows = new QVBoxLayout(batch);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(_column->spacing());
    const qsizetype end = std::min(_count, _next + BATCH);
    for (; _next < end; ++_next)
        if (QWidget* row = _make(_next, batch))
            rows->addWidget(row);
    _column->insertWidget(_at++, batch);
    if (_next >= _count)
        _make = nullptr;
}

} // namespace kestrune::social
