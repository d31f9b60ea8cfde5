/*
 * Builds the multiplayer screen: a deck list above two panels that take turns, one to create or
 * join a lobby and one that mirrors the lobby the server reports. The slots read the widgets, let
 * LobbyRules judge the choices and send a request through session_, whose bool result says whether
 * anything was written. The lobby panel does not open on that result but when a lobby update
 * arrives and presence_ accepts it. presence_ also supplies the code for copying and for
 * re-joining with another deck. _deck_ids runs parallel to the entries of the deck list, so the
 * two must change together.
 */
#include "events/lobby_screen.h"

#include "events/event_widgets.h"
#include "platform/text.h"

#include "platform/frame_loop.h"
#include "ui/form_widgets.h"
#include "ui/plain_label.h"
#include "ui/screen_names.h"
#include "ui/screens.h"
#include "ui/social_corner.h"

#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune {

namespace {

// Placeholder entry for an empty deck list. It has no counterpart in _deck_ids, so selecting it
// yields deck id 0.
const QString kNoDeck = QStringLiteral("No deck");
const QString kNotConnected = QStringLiteral("Not connected.");
// Limit of the code field; QLineEdit also cuts pasted text to this length.
constexpr int CODE_MAX_CHARS = 8;
constexpr int COLUMN_WIDTH = 600;
// One width for the captions of every form, so that the fields of the deck row, the set-up
// and the join form line up.
constexpr int CAPTION_WIDTH = 70;

// The width is a minimum, so a longer caption still shows in full but would push its own form's
// fields out of line with the others.
QLabel* caption(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setMinimumWidth(CAPTION_WIDTH);
    return label;
}

// A named button that Enter presses too while it has focus.
QPushButton* button(QWidget* parent, const QString& text, const char* name) {
    QPushButton* b = named_button(parent, text, name);
    b->setAutoDefault(true);
    return b;
}

// The object name is what the widget can be found by. Lists whose entries depend on other choices
// or on the server are made without entries and filled later.
QComboBox* list(QWidget* parent, const char* name, const QStringList& entries = {}) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->addItems(entries);
    return box;
}

// Changes only the weight of the font the label already has, so family and size still follow the
// application.
QLabel* heading(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace

// The order matters: widgets are built and filled first, then put in their opening state, and only
// then connected, so that filling a list does not run slots that read widgets not yet made. The
// session signals are connected before the decks are requested, so the answer finds its slot.
Lobby::Lobby(FrameLoop& loop, Screens& screens, Session& session, LobbyMemory& memory, QWidget* parent)
    : QWidget(parent), loop_(loop), screens_(screens), session_(session), presence_(memory) {
    auto* column = new QWidget(this);
    // A fixed width: the summary line fits on one line, and a wrapped one gets its height.
    column->setFixedWidth(COLUMN_WIDTH);
    auto* layout = new QVBoxLayout(column);

    QLabel* title = event_title(column, 1.6);
    title->setText(QStringLiteral("Multiplayer"));
    layout->addWidget(title);

    auto* deck_row = new QFormLayout;
    deck_list_ = list(column, "deck_list");
    deck_row->addRow(caption(column, QStringLiteral("Deck:")), deck_list_);
    layout->addLayout(deck_row);

    // The set-up panel: create a lobby, or join one by its code.
    setup_panel_ = new QWidget(column);
    setup_panel_->setObjectName(QStringLiteral("setup_panel"));
    auto* setup = new QVBoxLayout(setup_panel_);
    setup->setContentsMargins(0, 0, 0, 0);
    setup->addWidget(heading(setup_panel_, QStringLiteral("Create a game")));
    auto* form = new QFormLayout;
    format_list_ = list(setup_panel_, "format_list", LobbyRules::format_names());
    mode_list_ = list(setup_panel_, "mode_list", LobbyRules::mode_names());
    set_list_ = list(setup_panel_, "set_list", LobbyRules::set_labels());
    set_label_ = caption(setup_panel_, QStringLiteral("Set:"));
    set_label_->setObjectName(QStringLiteral("set_label"));
    players_list_ = list(setup_panel_, "players_list");
    timer_list_ = list(setup_panel_, "timer_list");
    for (int minutes : LobbyRules::CLOCK_CHOICES)
        timer_list_->addItem(LobbyRules::clock_text(minutes));
    // The index counts from 0 through 0, 15, 20, 25, 30. It depends on the order of CLOCK_CHOICES,
    // as does the default clock_index in LobbyRules::Setup, so a change of the choices has to move
    // both.
    timer_list_->setCurrentIndex(4); // 30 minutes
    form->addRow(caption(setup_panel_, QStringLiteral("Format:")), format_list_);
    form->addRow(caption(setup_panel_, QStringLiteral("Mode:")), mode_list_);
    // The row takes set_label_ itself as its caption, so hiding the row hides caption and list
    // together.
    form->addRow(set_label_, set_list_);
    form->addRow(caption(setup_panel_, QStringLiteral("Players:")), players_list_);
    form->addRow(caption(setup_panel_, QStringLiteral("Timer:")), timer_list_);
    setup->addLayout(form);
    auto* create = button(setup_panel_, QStringLiteral("Create"), "create_button");
    setup->addWidget(create);
    auto* separator = new QFrame(setup_panel_);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    setup->addWidget(separator);
    setup->addWidget(heading(setup_panel_, QStringLiteral("Join a game")));
    auto* join_form = new QFormLayout;
    code_field_ = new QLineEdit(setup_panel_);
    code_field_->setObjectName(QStringLiteral("code_field"));
    code_field_->setPlaceholderText(QStringLiteral("ABCD"));
    code_field_->setMaxLength(CODE_MAX_CHARS);
    join_form->addRow(caption(setup_panel_, QStringLiteral("Code:")), code_field_);
    setup->addLayout(join_form);
    auto* join = button(setup_panel_, QStringLiteral("Join"), "join_button");
    setup->addWidget(join);
    layout->addWidget(setup_panel_);

    // The lobby panel: what the server reports of the lobby the player is in.
    lobby_panel_ = new QWidget(column);
    lobby_panel_->setObjectName(QStringLiteral("lobby_panel"));
    auto* panel = new QVBoxLayout(lobby_panel_);
    panel->setContentsMargins(0, 0, 0, 0);
    // Lines of ours around the server's code, set and names (isolated by the rules): fixed
    // left to right, wrapped when narrow.
    summary_ = line_label(lobby_panel_);
    summary_->setWordWrap(true);
    summary_->setObjectName(QStringLiteral("summary_label"));
    panel->addWidget(summary_);
    auto* copy = button(lobby_panel_, QStringLiteral("Copy code"), "copy_code_button");
    panel->addWidget(copy);
    panel->addWidget(heading(lobby_panel_, QStringLiteral("Players")));
    // A fixed set of lines, reused by every update: the server's list never makes more.
    for (int i = 0; i < LobbyRules::MAX_MEMBER_LINES; ++i) {
        QLabel* line = line_label(lobby_panel_);
        line->setWordWrap(true);
        line->setObjectName(QStringLiteral("member_line"));
        // Hidden until an update assigns a member to it. The label belongs to the panel;
        // member_lines_ only points to it.
        line->hide();
        panel->addWidget(line);
        member_lines_ << line;
    }
    start_button_ = button(lobby_panel_, QStringLiteral("Start game"), "start_button");
    panel->addWidget(start_button_);
    auto* leave = button(lobby_panel_, QStringLiteral("Leave"), "leave_button");
    panel->addWidget(leave);
    layout->addWidget(lobby_panel_);

    status_ = status_line(column, "status_label");
    layout->addWidget(status_);
    auto* back = button(column, QStringLiteral("Back"), "back_button");
    layout->addWidget(back);

    // Centred across, and held at the top below the social corner: the panel keeps its place
    // however many lines it shows.
    auto* across = new QHBoxLayout;
    across->addStretch(1);
    across->addWidget(column);
    across->addStretch(1);
    auto* outer = new QVBoxLayout(this);
    keep_clear_of_social_corner(outer);
    outer->addLayout(across);
    outer->addStretch(1);

    // Opening: no deck yet, the Players list for a free-for-all, the Set list hidden.
    deck_list_->addItem(kNoDeck);
    deck_list_->setEnabled(false);
    // The Players list is still empty here, so the previous size reads as 2, and the list is
    // filled with 2 to 4 and 2 selected.
    _refresh_size_choices();
    form->setRowVisible(set_list_, false);

    // activated fires only for a choice by the player, unlike currentIndexChanged. Refilling the
    // list in _on_decks therefore does not send a join request by itself.
    connect(deck_list_, &QComboBox::activated, this, [this](int) { _on_deck_chosen(); });
    // The lambda may keep the plain form pointer because the layout belongs to setup_panel_, a
    // child of this screen, and the connection ends with the screen.
    connect(format_list_, &QComboBox::currentIndexChanged, this, [this, form](int) {
        // Only Sealed and Draft use a card set; for Classic and Blitz the row disappears along
        // with its caption.
        form->setRowVisible(set_list_, format_list_->currentIndex() == LobbyRules::SEALED ||
                                           format_list_->currentIndex() == LobbyRules::DRAFT);
        _on_format_changed();
    });
    connect(mode_list_, &QComboBox::currentIndexChanged, this, [this](int) { _refresh_size_choices(); });
    connect(create, &QPushButton::clicked, this, &Lobby::_on_create);
    connect(join, &QPushButton::clicked, this, &Lobby::_on_join);
    connect(code_field_, &QLineEdit::returnPressed, this, &Lobby::_on_join);
    // The code is read at the moment of the click, so it is that of the current lobby even after
    // the player has changed lobbies.
    connect(copy, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(presence_.current_code()); });
    connect(start_button_, &QPushButton::clicked, this, &Lobby::_on_start);
    connect(leave, &QPushButton::clicked, this, &Lobby::_on_leave);
    connect(back, &QPushButton::clicked, this, &Lobby::_on_back);

    connect(&session_, &Session::decks_received, this, &Lobby::_on_decks);
    connect(&session_, &Session::lobby_updated, this, &Lobby::_on_lobby_updated);
    connect(&session_, &Session::lobby_error, this,
            [this](const QString& reason) { _set_status(outside_text(reason, LobbyRules::MAX_MESSAGE_CHARS)); });
    connect(&session_, &Session::match_found, this, [this] { _set_status(QStringLiteral("Starting…")); });
    // The server forgets this player's lobby with the connection: the set-up shows again, with
    // the way back to the menu, and says why.
    connect(&session_, &Session::disconnected, this, [this] {
        // Does what _on_leave does, but without a request, as there is no connection to send it
        // over. The status is set last so that the reason stays visible.
        presence_.leave();
        _show_lobby_panel(false);
        _set_status(QStringLiteral("Connection lost."));
    });
    // The listening ends as soon as another screen has replaced this one.
    screens_.stop_listening_once_replaced(this, &session_);

    // This first call only sets the opening state; it moves no focus, because panel_shown_once_ is
    // still false.
    _show_lobby_panel(false);
    // The decks are requested only when the session is open. A closed session and a request that
    // could not be written end in the same message.
    if (!session_.is_session_open() || !session_.get_decks())
        _set_status(kNotConnected);
}

// Replaces the whole deck list and keeps the player's choice by id, not by position. With ids 7,
// 9, 12 and 9 selected, a new list 5, 7, 9 selects index 2; if 9 is gone, the first deck is
// selected.
void Lobby::_on_decks(const DeckList& decks) {
    // Must be read before the clearing below, which empties both the list and the ids it is looked
    // up in.
    const qint64 previous = _selected_deck_id();
    deck_list_->clear();
    _deck_ids.clear();
    for (const auto& deck : decks) {
        // Counts the decks taken so far, so null entries do not use up the limit.
        if (_deck_ids.size() >= LobbyRules::MAX_DECKS)
            break;
        // A null entry is left out of both the list and the ids, which keeps their indexes equal.
        if (!deck)
            continue;
        deck_list_->addItem(outside_text(deck->name, LobbyRules::MAX_NAME_CHARS));
        _deck_ids.append(deck->deck_id);
    }
    // Also reached when the server's list held nothing but null entries. The disabled placeholder
    // stands in, and _selected_deck_id() then returns 0.
    if (_deck_ids.isEmpty()) {
        deck_list_->addItem(kNoDeck);
        deck_list_->setEnabled(false);
        _set_status(QStringLiteral("Build a valid deck to play."));
        return;
    }
    deck_list_->setEnabled(true);
    const qsizetype keep = _deck_ids.indexOf(previous);
    // An id of 0 means that nothing was selected before, so it is not looked for among the decks.
    deck_list_->setCurrentIndex(previous != 0 && keep >= 0 ? int(keep) : 0);
}

// Inside a lobby, a new deck is announced by joining the same lobby again with the new id. In the
// set-up the code is empty and nothing is sent; the choice is read later by Create or Join.
void Lobby::_on_deck_chosen() {
    const QString code = presence_.rejoin_code();
    if (code.isEmpty())
        return;
    if (!session_.join_lobby(code, _selected_deck_id()))
        _set_status(kNotConnected);
}

// Draft is always a tournament, so it sets the mode and locks the list. Leaving Draft unlocks the
// list but keeps Tournament selected, so sizes 2 to 8 stay on offer until the player changes the
// mode.
void Lobby::_on_format_changed() {
    const bool draft = format_list_->currentIndex() == LobbyRules::DRAFT;
    if (draft)
        mode_list_->setCurrentIndex(LobbyRules::TOURNAMENT);
    mode_list_->setEnabled(!draft);
    _refresh_size_choices();
}

// Rebuilds the Players list for the current format and mode. A tournament of 6 changed to a
// free-for-all offers 2 to 4, so 6 is no longer there and 2 is selected; a size of 3 would have
// been kept.
void Lobby::_refresh_size_choices() {
    // The size exists only as the text of the selected entry, so it has to be read before the list
    // is cleared.
    const int previous = _selected_size();
    const bool tournament = LobbyRules::is_tournament(_setup());
    const QSignalBlocker quiet(players_list_);
    players_list_->clear();
    for (int n : LobbyRules::size_choices(tournament))
        players_list_->addItem(QString::number(n));
    players_list_->setCurrentText(QString::number(LobbyRules::kept_size(previous, tournament)));
}

void Lobby::_on_create() {
    const auto args = LobbyRules::create_args(_setup());
    // The refusal is decided before anything is sent, so the remembered code of the last lobby
    // stays as it was.
    if (!args) {
        _set_status(LobbyRules::no_deck_refusal());
        return;
    }
    const bool written = session_.create_lobby(args->size, args->deck_id, args->clock_minutes, args->sealed,
                                               args->tournament, args->draft, args->card_set, args->blitz);
    // Only a request that went out makes updates of every code count again. If nothing was
    // written, late updates for the lobby just left are still dropped.
    if (written)
        presence_.entering();
    _sent(written);
}

// Serves both the Join button and Enter in the code field. A text of blanks only becomes "" and is
// refused here without a request. Unlike Create, it does not check for a deck and sends id 0 when
// there is none.
void Lobby::_on_join() {
    const QString code = LobbyRules::join_code(code_field_->text());
    if (code.isEmpty()) {
        _set_status(QStringLiteral("Enter a game code."));
        return;
    }
    const bool written = session_.join_lobby(code, _selected_deck_id());
    if (written)
        presence_.entering();
    _sent(written);
}

void Lobby::_on_start() { _sent(session_.start_lobby()); }

// The screen returns to the set-up whether or not the request was written; a failure shows only in
// the status. It does not wait for an answer from the server.
void Lobby::_on_leave() {
    const bool written = session_.leave_lobby();
    presence_.leave();
    _show_lobby_panel(false);
    _sent(written);
}

void Lobby::_on_back() {
    if (presence_.in_lobby()) {
        session_.leave_lobby(); // the screen goes either way
        presence_.leave();
    }
    _change(QLatin1String(screen::MAIN_MENU));
}

// Brings the lobby panel in line with one update, taken as the full state: every line is set anew,
// so nothing is left over from the update before.
void Lobby::_on_lobby_updated(const std::shared_ptr<com::LobbyUpdate>& update) {
    // The null test has to come first, as the code is read from the update. take_update() also
    // records the lobby, so it is called once per update.
    if (!update || !presence_.take_update(QString::fromStdString(update->code)))
        return;
    _show_lobby_panel(true);
    summary_->setText(LobbyRules::summary_line(*update));
    // Members beyond the fixed lines are not shown.
    const qsizetype shown = std::min<qsizetype>(update->members_size(), member_lines_.size());
    // Every seat of the lobby keeps its line, taken or not, so that the panel below the list
    // ("Start game") stays where it is as players join and leave.
    const qsizetype seats = std::clamp<qsizetype>(qsizetype(std::max<qint64>(update->size, 0)), shown,
                                                  member_lines_.size());
    for (qsizetype i = 0; i < member_lines_.size(); ++i) {
        // get_members counts from 1, the lines from 0.
        const auto member = i < shown ? update->get_members(i + 1) : nullptr;
        QSizePolicy policy = member_lines_[i]->sizePolicy();
        policy.setRetainSizeWhenHidden(i < seats);
        member_lines_[i]->setSizePolicy(policy);
        member_lines_[i]->setVisible(member != nullptr);
        // The blank replaces the old name, so an empty seat keeps the height of one line and not
        // that of a long, wrapped name.
        member_lines_[i]->setText(member ? LobbyRules::member_line(*member) : QStringLiteral(" "));
    }
    // Guests do not see the button at all; the host sees it disabled until the server allows the
    // start.
    start_button_->setVisible(update->you_are_host);
    start_button_->setEnabled(update->can_start);
}

void Lobby::_show_lobby_panel(bool in_lobby) {
    // Must be worked out before the visibility changes below. isHidden() tells what was set on the
    // panel itself, so it works even while the whole screen is not visible. Repeated updates in
    // the same lobby are no switch and leave the focus where the player put it.
    const bool switched = lobby_panel_->isHidden() == in_lobby && panel_shown_once_;
    panel_shown_once_ = true;
    setup_panel_->setVisible(!in_lobby);
    lobby_panel_->setVisible(in_lobby);
    // The keys follow the panel that took the other's place: in a lobby its first control
    // ("Copy code", to share the lobby), back in the set-up its first list.
    if (switched)
        focus_first_field(in_lobby ? lobby_panel_ : setup_panel_);
}

void Lobby::_sent(bool written) { _set_status(written ? QString() : kNotConnected); }

void Lobby::_set_status(const QString& text) { status_->setText(text); }


void Lobby::_change(const QString& screen) { screens_.change_from(this, screen); }

// Collects the choices in one value, so that the rules can judge them without widgets. Hidden and
// disabled lists are read as well.
LobbyRules::Setup Lobby::_setup() const {
    LobbyRules::Setup s;
    s.format = format_list_->currentIndex();
    s.mode = mode_list_->currentIndex();
    s.set_index = set_list_->currentIndex();
    s.size = _selected_size();
    s.clock_index = timer_list_->currentIndex();
    s.deck_id = _selected_deck_id();
    // Taken from the ids, because the list itself has one entry, the placeholder, even without
    // decks.
    s.has_decks = !_deck_ids.isEmpty();
    return s;
}

qint64 Lobby::_selected_deck_id() const {
    const int i = deck_list_->currentIndex();
    // The bounds cover both no selection (-1) and the placeholder, whose index 0 lies outside the
    // empty ids.
    return i >= 0 && i < _deck_ids.size() ? _deck_ids.at(i) : 0;
}

// An empty list gives an empty text, which is no number, and so the smallest size, 2.
int Lobby::_selected_size() const {
    bool ok = false;
    const int n = players_list_->currentText().toInt(&ok);
    return ok ? n : 2;
}

} // namespace kestrune
