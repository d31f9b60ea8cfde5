/*
 * Fills and pops up the board's two menus and turns a picked entry into a signal. Both store a
 * number in each action's data and read it back in the triggered handler: an index into items_ for
 * abilities, a GameEntry for the game menu. The ability menu is rebuilt on every open_for, while
 * the game menu's entries are made once and then only enabled or disabled. Both set the font
 * before they measure, since size and position follow from it.
 */
#include "board/board_menus.h"
#include "ui/widget_text.h"

#include <QFontMetrics>

#include <algorithm>

namespace kestrune {

namespace {

// Menu entries show server texts as they are: '&' would make a mnemonic.
QString entry_text(const QString& s) { return button_text(cut_text(s, 200)); }

// The font, and a width that holds the longest entry in it whole.
void set_px(QMenu* m, int px) {
    // Measures after the font is set and counts a doubled '&' once, as it is drawn: "R&&D" is
    // measured as "R&D".
    set_font_px(m, px);
    const QFontMetrics fm(m->font());
    int widest = 0;
    for (QAction* a : m->actions())
        widest = std::max(widest, fm.horizontalAdvance(QString(a->text()).replace(QStringLiteral("&&"), QStringLiteral("&"))));
    m->setMinimumWidth(widest + 2 * px + 48);
}

enum GameEntry { DRAW = 0, CONCEDE = 1, ROLLBACK = 2 };

} // namespace

// One thirtieth of the board's height, held to 16..36: 720 gives 24, 300 gives 10 and so 16, 2160
// gives 72 and so 36.
int menu_font_px(int board_height) { return std::clamp(board_height / 30, 16, 36); }

AbilityMenu::AbilityMenu(QWidget* board) : QMenu(board) {
    setObjectName(QStringLiteral("ability_menu"));
    connect(this, &QMenu::triggered, this, [this](QAction* a) {
        const int item = a->data().toInt();
        if (item < 0 || size_t(item) >= items_.size() || !items_[size_t(item)])
            return;
        // A copy, so a slot that opens the menu again and clears items_ leaves the ability it was
        // handed intact.
        const com::AbilityInfo info = *items_[size_t(item)];
        emit chosen(source_, info);
    });
}

void AbilityMenu::open_for(qint64 source, const std::vector<std::shared_ptr<com::AbilityInfo>>& abilities,
                           QPoint global_pos, int board_height) {
    clear();
    items_.clear();
    source_ = source;
    // The entries are bounded like every other list the server sizes.
    constexpr size_t MAX_ENTRIES = 64;
    for (const auto& ab : abilities) {
        if (!ab || items_.size() >= MAX_ENTRIES)
            continue;
        QAction* a = addAction(entry_text(QString::fromStdString(ab->label)));
        // The index in items_, not in `abilities`: skipped null entries would shift the two apart.
        a->setData(int(items_.size()));
        a->setEnabled(ab->playable);
        items_.push_back(ab);
    }
    if (items_.empty())
        return;
    set_px(this, menu_font_px(board_height));
    ensurePolished();
    adjustSize();
    popup(global_pos);
}

GameMenu::GameMenu(QWidget* board) : QMenu(board) {
    setObjectName(QStringLiteral("game_menu"));
    const std::pair<const char*, int> entries[] = {
        {"Propose draw", DRAW}, {"Request rollback", ROLLBACK}, {"Concede", CONCEDE}};
    for (const auto& [text, id] : entries)
        addAction(QString::fromUtf8(text))->setData(id);
    connect(this, &QMenu::triggered, this, [this](QAction* a) {
        switch (a->data().toInt()) {
        case DRAW:
            emit propose_draw();
            break;
        case CONCEDE:
            emit concede();
            break;
        case ROLLBACK:
            emit request_rollback();
            break;
        default:
            break;
        }
    });
}

void GameMenu::open_for(const com::GameState* gs, QRect anchor, int board_height) {
    const bool proposed = gs && gs->you_proposed_draw;
    // A rollback asked for by either side blocks another request; without a snapshot the entries
    // all stay enabled.
    const bool rollback = gs && (gs->you_requested_rollback || gs->opponent_requests_rollback);
    for (QAction* a : actions()) {
        const int id = a->data().toInt();
        a->setEnabled(id == DRAW ? !proposed : id == ROLLBACK ? !rollback : true);
    }
    set_px(this, menu_font_px(board_height));
    ensurePolished();
    adjustSize();
    // Above the button that opens it, its right edge on the button's: within the board.
    const QSize hint = sizeHint();
    popup(QPoint(std::max(0, anchor.right() + 1 - hint.width()), std::max(0, anchor.top() - hint.height())));
}

} // namespace kestrune
