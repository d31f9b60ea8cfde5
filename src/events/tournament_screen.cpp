#include "events/tournament_screen.h"

#include "events/event_widgets.h"
#include "events/lobby_rules.h"
#include "events/tournament_rules.h"
#include "platform/frame_loop.h"
#include "platform/text.h"
#include "ui/form_widgets.h"
#include "ui/plain_label.h"
#include "ui/screen_names.h"
#include "ui/screens.h"
#include "ui/social_corner.h"
#include "ui/waiting_request.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QStyle>
#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune {

namespace {

// The platform's fixed-pitch font; where it names no such face (the offscreen platform, some
// desktops), a face the font matcher finds by its monospace hint.
QFont fixed_pitch_font() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (QFontInfo(font).fixedPitch())
        return font;
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono"),
                      QStringLiteral("Liberation Mono"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

} // namespace

QColor Tournament::highlight() { return QColor::fromRgbF(1.0f, 0.95f, 0.5f); }

Tournament::Tournament(FrameLoop& loop, Screens& screens, Session& session, QWidget* parent)
    : QWidget(parent), loop_(loop), screens_(screens), session_(session) {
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

    // The heading and the rows share one fixed-pitch font and one dark frame, the heading
    // indented as the list indents its texts, so that the columns line up. The dark table
    // lets the pale yellow of the player's own row stand out.
    const QFont fixed = fixed_pitch_font();
    auto* frame = new QFrame(column);
    frame->setObjectName(QStringLiteral("standings_table"));
    frame->setFrameShape(QFrame::StyledPanel);
    QPalette table = frame->palette();
    table.setColor(QPalette::Window, QColor(32, 36, 44));
    table.setColor(QPalette::Base, QColor(32, 36, 44));
    table.setColor(QPalette::Text, QColor(225, 225, 225));
    table.setColor(QPalette::WindowText, QColor(150, 150, 150)); // the muted heading
    frame->setPalette(table);
    frame->setAutoFillBackground(true);
    auto* inside = new QVBoxLayout(frame);
    inside->setContentsMargins(frame->frameWidth(), frame->frameWidth(), frame->frameWidth(), frame->frameWidth());
    inside->setSpacing(2);

    auto* heading = heading_ = new QLabel(TournamentRules::heading(), frame);
    heading->setObjectName(QStringLiteral("heading_label"));
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(fixed);
    inside->addWidget(heading);

    rows_ = new QListWidget(frame);
    rows_->setObjectName(QStringLiteral("standings_list"));
    rows_->setFont(fixed);
    rows_->setFrameShape(QFrame::NoFrame);
    rows_->setSelectionMode(QAbstractItemView::NoSelection);
    rows_->setFocusPolicy(Qt::NoFocus);
    rows_->setUniformItemSizes(true);
    rows_->setMinimumHeight(200);
    // The list draws each text this far from the viewport's edge.
    const int text_margin = rows_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, rows_) + 1;
    heading->setContentsMargins(text_margin, 4, 0, 0);
    inside->addWidget(rows_, 1);
    layout->addWidget(frame, 1);

    back_ = named_button(column, QStringLiteral("Back to menu"), "back_to_menu_button");
    back_->setAutoDefault(true);
    layout->addWidget(back_);

    auto* outer = new QVBoxLayout(this);
    keep_clear_of_social_corner(outer);
    outer->addWidget(column, 1, Qt::AlignHCenter);

    connect(back_, &QPushButton::clicked, this, &Tournament::_on_back_to_menu);
    connect(&session_, &Session::tournament_updated, this,
            [this](const std::shared_ptr<com::TournamentUpdate>& update) {
                if (update)
                    _render(*update);
            });
    connect(&session_, &Session::hero_choice_requested, this,
            [this] { _change_at_frame_end(QLatin1String(screen::HERO_CHOICE)); });
    connect(&session_, &Session::first_player_requested, this,
            [this] { _change_at_frame_end(QLatin1String(screen::FIRST_PLAYER)); });
    connect(&session_, &Session::opponent_left, this, [this] { status_->setText(TournamentRules::opponent_left()); });
    screens_.stop_listening_once_replaced(this, &session_);

    if (session_.current_tournament) {
        _render(*session_.current_tournament);
    } else {
        title_->setText(TournamentRules::waiting_title());
        status_->setText(TournamentRules::waiting_status());
        back_->hide();
    }
    // The next round's match may have been asked for while another screen showed (the board's
    // result panel): it is followed now, as if it came while this screen showed.
    const QString waiting = waiting_pregame_screen(session_);
    if (waiting == QLatin1String(screen::HERO_CHOICE) || waiting == QLatin1String(screen::FIRST_PLAYER))
        _change_at_frame_end(waiting);
}

void Tournament::_render(const com::TournamentUpdate& update) {
    title_->setText(TournamentRules::title(update));
    back_->setVisible(update.finished);
    status_->setText(outside_text(update.message, TournamentRules::MAX_MESSAGE_CHARS));
    // Rows are items of one list view, not widgets of their own; their number is bounded.
    rows_->clear();
    const TournamentRules::Columns columns = TournamentRules::columns(update);
    heading_->setText(TournamentRules::heading(columns));
    const qsizetype shown = std::min<qsizetype>(update.standings_size(), TournamentRules::MAX_ROWS);
    for (qsizetype i = 1; i <= shown; ++i) {
        const auto standing = update.get_standings(i);
        if (!standing)
            continue;
        auto* item = new QListWidgetItem(TournamentRules::row(*standing, columns), rows_);
        if (standing->is_you) {
            item->setForeground(highlight());
        }
    }
}

void Tournament::_on_back_to_menu() {
    // Cleared first: until then the board's after-game button leads back here.
    session_.current_tournament.reset();
    screens_.change_from(this, QLatin1String(screen::MAIN_MENU));
}

void Tournament::_change_at_frame_end(const QString& screen) { screens_.change_from_deferred(this, screen); }

} // namespace kestrune
