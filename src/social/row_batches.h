// Rows of a long list put into a column a batch per frame: the first BATCH at once, then as
// many on each following frame, so that no frame lays out a whole long list. A new list drops
// what is still to come of the old one.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace kestrune {
class FrameLoop;
}

namespace kestrune::social {

class RowBatches {
public:
    // Rows of a list made in one frame.
    static constexpr qsizetype BATCH = 15;
    // Makes row `index` under `parent`, or none for that index.
    using Maker = std::function<QWidget*(qsizetype index, QWidget* parent)>;

    explicit RowBatches(FrameLoop& loop);
    ~RowBatches();
    RowBatches(const RowBatches&) = delete;
    RowBatches& operator=(const RowBatches&) = delete;

    // Puts `count` rows made by `make` into `column` where its next item goes.
    void start(QVBoxLayout* column, qsizetype count, Maker make);
    // Drops the rows still to come.
    void stop() { _make = nullptr; }

private:
    void _add_more();

    FrameLoop& _loop;
    int _frame_cb = 0;
    QVBoxLayout* _column = nullptr;
    // The widget of the column: rows stop when it goes.
    QPointer<QWidget> _host;
    Maker _make;
    qsizetype _next = 0;
    qsizetype _count = 0;
    int _at = 0;
};

} // namespace kestrune::social
