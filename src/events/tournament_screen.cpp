/*
 * Shows a tournament's standings and redraws them whole from each update the session signals. The
 * constructor builds the widgets, connects the session and then picks the first state: the
 * session's current update, or a waiting text. _render shows the way back only for a finished
 * tournament, while _show_lost shows it whatever the last update said. Leaving tells the pre-game
 * chain before it changes the screen.
 */
#include "events/tournament_screen.h"

#include "events/event_widgets.h"
#include "events/tournament_rules.h"
#include "platform/frame_loop.h"
#include "platform/text.h"
#include "ui/form_widgets.h"
#include "ui/plain_label.h"
#include "ui/screen_names.h"
#include "ui/screens.h"
#include "ui/pregame_chain.h"
#include "ui/dark_palette.h"
#include "ui/social_corner.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune {


QColor Tournament::highlight() { return QColor::fromRgbF(1.0f, 0.95f, 0.5f); }

Tournament::Tournament(FrameLoop& loop, Screens& screens, Session& session, PregameChain& chain, QWidget* parent)
    : QWidget(parent), loop_(loop), screens_(screens), session_(session), chain_(chain) {
    // The column stays between 560 and 760 pixels wide. It is centred sideways only, so it still
    // takes the full height and the table can grow.
    auto* column = new QWidget(this);
    column->setMinimumWidth(560);
    column->setMaximumWidth(760);
    auto* layout = new QVBoxLayout(column);

    title_ = event_title(column, 1.4);
    layout->addWidget(title_);

    status_ = plain_label(column);
    status_->setObjectName(QStringLiteral("status_label"));
    status_->setAlignment(Qt::AlignCenter);
    layout->addWidget(status_);

    // One cell per figure and one for the name, in a table drawn left to right: a name,
    // whatever its script or its controls, stays in its own cell. The dark table lets the pale
    // yellow of the player's own row stand out.
    const QColor ground(32, 36, 44);
    rows_ = new QTableWidget(0, TournamentRules::COLUMNS, column);
    rows_->setObjectName(QStringLiteral("standings_list"));
    rows_->setLayoutDirection(Qt::LeftToRight);
    rows_->setHorizontalHeaderLabels(TournamentRules::headings());
    rows_->verticalHeader()->hide();
    rows_->setShowGrid(false);
    rows_->setWordWrap(false);
    rows_->setSelectionMode(QAbstractItemView::NoSelection);
    rows_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rows_->setFocusPolicy(Qt::NoFocus);
    rows_->setMinimumHeight(200);
    // A copy: changes to it reach the table only through setPalette below. The header's palette is
    // handled the same way.
    QPalette table = rows_->palette();
    table.setColor(QPalette::Base, ground);
    table.setColor(QPalette::Window, ground);
    table.setColor(QPalette::Text, QColor(225, 225, 225));
    rows_->setPalette(table);
    QHeaderView* heading = rows_->horizontalHeader();
    heading->setObjectName(QStringLiteral("standings_heading"));
    QPalette muted = heading->palette();
    muted.setColor(QPalette::Button, ground);
    muted.setColor(QPalette::Window, ground);
    muted.setColor(QPalette::ButtonText, STATUS_MUTED);
    heading->setPalette(muted);
    heading->setSectionsClickable(false);
    heading->setHighlightSections(false);
    heading->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    heading->setMinimumSectionSize(56); // room between the figures of neighbouring columns
    // The name column takes whatever width is left over, and each figure column is as wide as its
    // longest text, but never under the 56 pixels set above.
    for (int c = 0; c < TournamentRules::COLUMNS; ++c)
        heading->setSectionResizeMode(c, c == TournamentRules::NAME ? QHeaderView::Stretch
                                                                      : QHeaderView::ResizeToContents);
    // The one exception to the right alignment set as the header's default, to match the
    // left-aligned names in the cells.
    if (QTableWidgetItem* name = rows_->horizontalHeaderItem(TournamentRules::NAME))
        name->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(rows_, 1);

    back_ = named_button(column, QStringLiteral("Back to menu"), "back_to_menu_button");
    back_->setAutoDefault(true);
    layout->addWidget(back_);

    auto* outer = new QVBoxLayout(this);
    keep_clear_of_social_corner(outer);
    outer->addWidget(column, 1, Qt::AlignHCenter);

    connect(back_, &QPushButton::clicked, this, &Tournament::_on_back_to_menu);
    connect(&session_, &Session::tournament_updated, this,
            [this](const std::shared_ptr<com::TournamentUpdate>& update) {
                // A null update leaves the last standings on screen.
                if (update)
                    _render(*update);
            });
    connect(&session_, &Session::opponent_left, this, [this] { status_->setText(TournamentRules::opponent_left()); });
    screens_.stop_listening_once_replaced(this, &session_);

    connect(&session_, &Session::disconnected, this, &Tournament::_show_lost);

    // An update may have come before this screen was built, so the current one is drawn at once
    // instead of waiting for the next signal. With none there is nothing to leave yet, and the
    // button is hidden.
    if (session_.current_tournament()) {
        _render(*session_.current_tournament());
    } else {
        title_->setText(TournamentRules::waiting_title());
        status_->setText(TournamentRules::waiting_status());
        back_->hide();
    }
    // This check comes last because both branches above set the status text and can hide the
    // button; run earlier, the lost state would be overwritten and the player left without a way
    // back.
    if (!session_.is_session_open())
        _show_lost();
}

void Tournament::_show_lost() {
    // Nothing more comes from the server: the way back to the menu is all there is.
    status_->setText(QStringLiteral("Connection lost."));
    status_->setStyleSheet(colour_style(STATUS_FAILURE));
    back_->show();
}

void Tournament::_render(const com::TournamentUpdate& update) {
    title_->setText(TournamentRules::title(update));
    back_->setVisible(update.finished);
    status_->setText(TournamentRules::message(update));
    // Rows are items of one table view, not widgets of their own; their number is bounded.
    rows_->setRowCount(0);
    const qsizetype shown = std::min<qsizetype>(update.standings_size(), TournamentRules::MAX_ROWS);
    int row = 0;
    // The rows must exist before they are filled, since setItem has no effect on a row outside the
    // table.
    rows_->setRowCount(int(shown));
    // Standings are read from 1, table rows are counted from 0. The separate row counter moves on
    // only for a standing that is there, so a null one leaves no blank line between players.
    for (qsizetype i = 1; i <= shown; ++i) {
        const auto standing = update.get_standings(i);
        if (!standing)
            continue;
        const TournamentRow cells = TournamentRules::row(*standing);
        // The texts must stand in the order of TournamentRules::Column, because c picks both the
        // text and the table column.
        const QString texts[TournamentRules::COLUMNS] = {cells.rank, cells.name, cells.points, cells.record, cells.byes};
        for (int c = 0; c < TournamentRules::COLUMNS; ++c) {
            // Created without an owner; setItem hands it to the table, which deletes it when the
            // next update drops the rows.
            auto* item = new QTableWidgetItem(texts[c]);
            item->setTextAlignment(c == TournamentRules::NAME ? Qt::AlignLeft | Qt::AlignVCenter
                                                              : Qt::AlignRight | Qt::AlignVCenter);
            if (standing->is_you)
                item->setForeground(highlight());
            rows_->setItem(row, c, item);
        }
        ++row;
    }
    // Cuts the rows that null standings left unused: 8 standings with 2 of them null fill rows 0
    // to 5, and the count becomes 6.
    rows_->setRowCount(row);
}

void Tournament::_on_back_to_menu() {
    // Left first: until then the board's after-game button leads back here.
    chain_.leave_tournament();
    screens_.change_from(this, QLatin1String(screen::MAIN_MENU));
}

} // namespace kestrune
