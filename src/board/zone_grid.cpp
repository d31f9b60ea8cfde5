/*
 * Fills a window with card cells anew for each pile and reports the player's choice by signals.
 * The constructor builds the lasting parts once: title, grid and "Close" button. open_pile then
 * replaces the cells and shows the window. The button, the backdrop, Escape and a press on a
 * playable card all end in close_grid, the one place that sends closed().
 */
#include "board/zone_grid.h"

#include "board/board_rules.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrune {

ZoneGrid::ZoneGrid(QWidget* board, TexFor tex_for, WindowImage::Hover hover)
    : BoardWindow(board, {1240, 880}, "zone_grid", "zone_grid_panel"), tex_for_(std::move(tex_for)),
      hover_(std::move(hover)) {
    auto* col = new QVBoxLayout(panel());
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(12);
    title_ = line_text_label(panel(), {}, 30, "grid_title");
    title_->setAlignment(Qt::AlignCenter);
    col->addWidget(title_);
    cells_ = scroll_content(panel(), col, false);
    grid_ = new QGridLayout(cells_);
    grid_->setSpacing(GAP);
    // The cells keep to the top left, 14 px apart, however few they are.
    grid_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    QPushButton* close = window_button(panel(), QStringLiteral("Close"), 24, "grid_close");
    col->addWidget(close, 0, Qt::AlignCenter);
    connect(close, &QPushButton::clicked, this, &ZoneGrid::close_grid);
    connect(this, &BoardWindow::backdrop_pressed, this, &ZoneGrid::close_grid);
}

void ZoneGrid::open_pile(const QString& title, std::span<const std::shared_ptr<com::CardInfo>> cards,
                         std::span<const qint64> playable) {
    clear_children(cells_);
    // takeAt gives up the layout's ownership of the item, so it is deleted here; that does not
    // delete the widget the item stood for.
    while (grid_->count() > 0)
        delete grid_->takeAt(0);
    bool any_playable = false;
    int i = 0;
    // Six cells to a row within the panel's width.
    const int board_w = parentWidget() ? parentWidget()->width() : 1920;
    const int panel_w = std::min(1240, board_w - 24);
    // On a board 800 wide the panel is 776, so a cell is (776 - 40 - 70 - 24) / 6 = 107 wide and
    // 149 high. At 1240 the sum gives 184, which the clamp cuts to 170.
    const int cell_w = std::clamp((panel_w - 40 - (COLUMNS - 1) * GAP - 24) / COLUMNS, 40, 170);
    const QSize cell_size(cell_w, cell_w * 7 / 5);
    for (auto it = cards.rbegin(); it != cards.rend() && i < MAX_WINDOW_CELLS; ++it) {
        // i counts cells, not entries, so a null entry leaves no gap in the rows.
        if (!*it)
            continue;
        const qint64 id = qint64((*it)->instance_id);
        const bool can_play = board_rules::contains(playable, id);
        any_playable = any_playable || can_play;
        std::function<void()> press;
        if (can_play)
            press = [this, id] {
                // Closing comes first, so listeners get closed() before play(id).
                close_grid();
                emit play(id);
            };
        auto* cell = new WindowImage(cells_, tex_for_(**it), cell_size, hover_, press);
        cell->setObjectName(can_play ? QStringLiteral("zone_cell_playable") : QStringLiteral("zone_cell"));
        cell->setProperty("instance_id", id);
        cell->set_framed(can_play);
        grid_->addWidget(cell, i / COLUMNS, i % COLUMNS);
        cell->show();
        ++i;
    }
    // One pass: a name holding "%2" stays as it is.
    QString t = QStringLiteral("%1 (%2)").arg(title, QString::number(cards.size()));
    if (any_playable)
        t += QStringLiteral("  —  green = playable, click to play");
    title_->setText(t);
    open_window();
}

bool ZoneGrid::take_key(int key) {
    if (key != Qt::Key_Escape)
        return false;
    close_grid();
    return true;
}

void ZoneGrid::close_grid() {
    // Closing a hidden grid does nothing, so each opening sends closed() at most once.
    if (isHidden())
        return;
    hide();
    emit closed();
}

} // namespace kestrune
