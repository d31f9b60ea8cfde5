// A pile shown whole (graveyard, banished, soul): its cards in rows of six, the top first,
// the playable ones framed in green and played by a press. It closes by "Close" or by a press
// on the backdrop around it.
#pragma once

#include "board/board_widgets.h"
#include "protocol/com.h"

#include <functional>
#include <memory>
#include <span>
#include <vector>

class QGridLayout;

namespace kestrune {

class ZoneGrid : public BoardWindow {
    Q_OBJECT
public:
    using TexFor = std::function<QImage(const com::CardInfo&)>;
    static constexpr int COLUMNS = 6;
    static constexpr int GAP = 14;

    ZoneGrid(QWidget* board, TexFor tex_for, WindowImage::Hover hover);

    // Shows `cards` (the pile's live entries, bottom first) under `title`; `playable` are the
    // ids that may be played from it.
    void open_pile(const QString& title, std::span<const std::shared_ptr<com::CardInfo>> cards,
                   std::span<const qint64> playable);
    void close_grid();

signals:
    void play(qint64 id);
    void closed();

protected:
    // Escape closes the grid, as "Close" does.
    bool take_key(int key) override;

private:
    TexFor tex_for_;
    WindowImage::Hover hover_;
    QLabel* title_;
    QWidget* cells_;
    QGridLayout* grid_;
};

} // namespace kestrune
