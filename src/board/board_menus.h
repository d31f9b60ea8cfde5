// The board's two pop-up menus: a card's abilities, and the game menu (draw, rollback,
// concede). Entries show outside texts as written; the font follows the board's height.
#pragma once

#include "protocol/com.h"

#include <QMenu>

#include <memory>
#include <vector>

namespace kestrune {

class AbilityMenu : public QMenu {
    Q_OBJECT
public:
    explicit AbilityMenu(QWidget* board);
    // Pops up the abilities of the card `source` at `global_pos` (nothing without any).
    void open_for(qint64 source, const std::vector<std::shared_ptr<com::AbilityInfo>>& abilities, QPoint global_pos,
                  int board_height);

signals:
    void chosen(qint64 source, const com::AbilityInfo& ability);

private:
    std::vector<std::shared_ptr<com::AbilityInfo>> items_;
    qint64 source_ = 0;
};

class GameMenu : public QMenu {
    Q_OBJECT
public:
    explicit GameMenu(QWidget* board);
    // Pops up above `anchor` (global coordinates), the button that opens it.
    void open_for(const com::GameState* gs, QRect anchor, int board_height);

signals:
    void propose_draw();
    void request_rollback();
    void concede();
};

// The menus' font for a board `board_height` px high.
int menu_font_px(int board_height);

} // namespace kestrune
