/*
 * Shows the draft and sends the player's choices through the session. Each update from the session
 * becomes a DraftView, which _show spreads over the labels, the step lock, the countdown and a new
 * set of tiles. A press on a tile or Continue goes first to the session, and the step then locks
 * only if the send succeeded. The frame loop drives the countdown alone. Once the connection is
 * lost, the visible Back button also serves as the flag that blocks further sending.
 */
#include "events/draft_screen.h"

#include "cards/card_preview.h"
#include "events/event_widgets.h"
#include "events/pack_tile.h"
#include "platform/frame_loop.h"
#include "ui/dark_palette.h"
#include "ui/plain_label.h"
#include "ui/screen_names.h"
#include "ui/screens.h"
#include "ui/social_corner.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestrune {

Draft::Draft(FrameLoop& loop, Screens& screens, Session& session, const Settings& settings, CardImages& images,
             QWidget* parent)
    : QWidget(parent), loop_(loop), screens_(screens), session_(session), images_(images) {
    auto* column = new QVBoxLayout(this);
    keep_clear_of_social_corner(column);
    auto* head = new QHBoxLayout();
    header_ = event_title(this, 1.4);
    header_->setObjectName(QStringLiteral("header_label"));
    header_->setText(QStringLiteral("Draft"));
    header_->setWordWrap(false);
    countdown_label_ = plain_label(this);
    countdown_label_->setObjectName(QStringLiteral("countdown_label"));
    continue_button_ = new QPushButton(QStringLiteral("Continue"), this);
    continue_button_->setObjectName(QStringLiteral("continue_button"));
    continue_button_->hide();
    // Centred, with the countdown and Continue beside the header line.
    head->addStretch(1);
    head->addWidget(header_);
    head->addSpacing(16);
    head->addWidget(countdown_label_);
    head->addWidget(continue_button_);
    head->addStretch(1);
    column->addLayout(head);

    status_ = plain_label(this);
    status_->setObjectName(QStringLiteral("status_label"));
    status_->setWordWrap(true);
    column->addWidget(status_);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("tiles"));
    scroll_->setWidgetResizable(true);
    tile_box_ = new QWidget(scroll_);
    grid_ = new QGridLayout(tile_box_);
    grid_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll_->setWidget(tile_box_);
    // The number of columns depends on the viewport's width, so its resizes are watched rather
    // than those of the whole screen.
    scroll_->viewport()->installEventFilter(this);
    column->addWidget(scroll_, 1);

    picks_line_ = plain_label(this);
    picks_line_->setObjectName(QStringLiteral("picks_label"));
    picks_line_->setText(QStringLiteral("Your picks: 0"));
    column->addWidget(picks_line_);
    back_button_ = new QPushButton(QStringLiteral("Back to menu"), this);
    back_button_->setObjectName(QStringLiteral("back_to_menu_button"));
    back_button_->hide();
    column->addWidget(back_button_, 0, Qt::AlignHCenter);

    preview_ = new CardPreview(this, loop_, settings, PREVIEW_LAYER);
    // The lambda reads tiles_ at the time of each call, so the preview finds the current tiles
    // after every replacement without another setup.
    preview_->setup(scroll_, [this](QPoint g) { return tile_under(tiles_, scroll_, g); });

    connect(continue_button_, &QPushButton::clicked, this, &Draft::_on_continue_pressed);
    connect(&session_, &Session::draft_updated, this, &Draft::_on_draft_updated);
    connect(&session_, &Session::disconnected, this, &Draft::_show_lost);
    connect(back_button_, &QPushButton::clicked, this,
            [this] { screens_.change_from(this, QLatin1String(screen::MAIN_MENU)); });
    frame_cb_ = loop_.add_frame_callback([this](qint64 ms) { _frame(ms); });

    // An update may have arrived before this screen connected to the signal, so the session's
    // current one is shown at once.
    if (session_.current_draft())
        _on_draft_updated(session_.current_draft());
    // Comes last so that the lost state overrides what the stored draft has just put on screen.
    if (!session_.is_session_open())
        _show_lost();
}

// The callback captures this, so it must be removed before the screen goes. The loop therefore has
// to outlive the screen.
Draft::~Draft() { loop_.remove_frame_callback(frame_cb_); }

void Draft::_show_lost() {
    // Nothing more can be picked or sent: the tiles and the countdown stop, the way back shows.
    countdown_.stop();
    countdown_label_->clear();
    continue_button_->hide();
    preview_->close();
    for (PackTile* t : tiles_) {
        t->set_pickable(false);
        t->set_pointer_off(true);
    }
    status_->setText(QStringLiteral("Connection lost."));
    status_->setStyleSheet(colour_style(STATUS_FAILURE));
    back_button_->show();
}

void Draft::_on_draft_updated(const std::shared_ptr<com::DraftUpdate>& update) {
    if (!update)
        return;
    _show(DraftView::of(*update));
}

// Applies the view as a whole, including the hidden and disabled states, so nothing of the
// previous step needs separate clearing.
void Draft::_show(const DraftView& view) {
    header_->setText(view.header);
    picks_line_->setText(view.picks_line);
    status_->setText(view.status);
    continue_button_->setVisible(view.continue_shown);
    continue_button_->setEnabled(view.continue_enabled);
    step_.reset(view);
    if (view.seconds > 0) {
        countdown_.start(view.seconds);
        countdown_label_->setText(countdown_.text());
    } else {
        // No time given (or the end): no countdown runs and none shows.
        countdown_.stop();
        countdown_label_->clear();
    }
    _replace_tiles(view);
}

// Rebuilds all tiles instead of matching old ones to new cards, because each tile's handler is
// bound to one position of one update.
void Draft::_replace_tiles(const DraftView& view) {
    preview_->close();
    for (PackTile* t : tiles_) {
        t->hide();
        // Deletion waits for the event loop, so a tile whose event is still being handled is not
        // destroyed under it. Hiding it first takes it off the screen at once.
        t->deleteLater();
    }
    tiles_.clear();
    for (size_t i = 0; i < view.cards.size(); ++i) {
        const auto& card = view.cards[i];
        const qsizetype position = qsizetype(i);
        // A missing card shows the card back but still takes its place, so the positions after it
        // match the server's list.
        auto* tile = new PackTile(card ? images_.image_for(card->ref) : images_.back(), card && card->foil, tile_box_);
        tile->set_pickable(view.tiles_enabled);
        // The position is captured by value; a reference to the loop's variable would dangle by
        // the time of a press.
        connect(tile, &PackTile::pressed, this,
                [this, position](Qt::MouseButton b) { _on_tile_input(b, position); });
        tiles_.push_back(tile);
    }
    columns_ = tile_columns(grid_, scroll_->viewport());
    place_tiles(grid_, tiles_, columns_);
}

bool Draft::eventFilter(QObject* watched, QEvent* event) {
    if (watched != scroll_->viewport() || event->type() != QEvent::Resize)
        return QWidget::eventFilter(watched, event);
    const int columns = tile_columns(grid_, scroll_->viewport());
    // The tiles are laid out again only when the column count changes, not on every pixel of a
    // resize.
    if (columns != columns_) {
        columns_ = columns;
        place_tiles(grid_, tiles_, columns_);
    }
    // The event is observed, not consumed: the scroll area still has to handle its own resize.
    return false;
}

void Draft::_on_tile_input(Qt::MouseButton button, qsizetype position) {
    // isHidden() reads the button's own state. isVisible() would also be false while the screen
    // itself is not shown, and would miss a lost connection then.
    if (!back_button_->isHidden() || !step_.may_pick(button))
        return; // nothing is picked once the connection is lost
    // The step is locked after the send, not before, so a failed send shows "Not connected." and
    // the same tile can be pressed again.
    const bool sent = session_.send_draft_pick(position);
    status_->setText(step_.picked(sent));
    // An open step has its pointer on, so pointer_off() is true here only if this pick was sent.
    if (!step_.pointer_off())
        return; // nothing went out: the tiles stay pickable
    preview_->close();
    for (PackTile* t : tiles_) {
        t->set_pickable(false);
        t->set_pointer_off(true);
    }
}

void Draft::_on_continue_pressed() {
    if (!back_button_->isHidden() || !step_.may_continue())
        return;
    const bool sent = session_.send_draft_review_ready();
    status_->setText(step_.continued(sent));
    // Stays enabled after a failed send, so Continue can be pressed again.
    continue_button_->setEnabled(step_.continue_enabled());
}

// Once the countdown has run out or been stopped, step returns false and the label is left alone.
// Reaching 0 picks nothing for the player.
void Draft::_frame(qint64 ms) {
    if (countdown_.step(ms))
        countdown_label_->setText(countdown_.text());
}

} // namespace kestrune
