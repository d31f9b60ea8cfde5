/*
 * Keeps the session connected while the menu shows, and turns the session's signals into status
 * text, the deck selector and the state of Find match. A connection leads to a request for the
 * decks, and their arrival fills the selector and can enable Find match. A loss or a failed
 * attempt starts a countdown that _frame() runs down and that ends in _connect(). Rows of the
 * selector and entries of _deck_ids correspond by index, which _selected_deck_id() relies on.
 */
#include "entry/main_menu.h"

#include "platform/text.h"
#include "ui/form_widgets.h"
#include "ui/plain_label.h"
#include "platform/frame_loop.h"
#include "ui/screen_names.h"
#include "ui/screens.h"
#include "shell/net.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <iterator>

namespace kestrune {

namespace {

const QString kNoDeck = QStringLiteral("No deck");
const QString kBuildDeck = QStringLiteral("Build a valid deck to play.");

} // namespace

MainMenu::MainMenu(FrameLoop& loop, Screens& screens, Net& net, Session& session, QWidget* parent)
    : QWidget(parent), loop_(loop), screens_(screens), net_(net), session_(session) {
    QVBoxLayout* layout = centred_column(this);
    QWidget* column = layout->parentWidget();
    layout->addWidget(form_title(QStringLiteral("Main menu"), column));
    layout->addSpacing(8);

    // The column of the menu's own controls, then the added ones in their places.
    find_match_button = named_button(column, QStringLiteral("Find match"), "find_match_button");
    decks_button = named_button(column, QStringLiteral("Decks"), "decks_button");
    replays_button = named_button(column, QStringLiteral("Replays"), "replays_button");
    status_label = status_line(column, "status_label");

    _deck_select = new QComboBox(column);
    _deck_select->setObjectName(QStringLiteral("deck_select"));
    // A long deck name from the server is cut short in the box instead of widening the menu.
    _deck_select->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _deck_select->setMinimumContentsLength(16);
    auto* multiplayer = named_button(column, QStringLiteral("Multiplayer"), "multiplayer_button");
    auto* boosters = named_button(column, QStringLiteral("Open boosters"), "open_boosters_button");
    auto* logout = named_button(column, QStringLiteral("Log out"), "logout_button");

    layout->addWidget(_deck_select);
    layout->addWidget(find_match_button);
    layout->addWidget(multiplayer);
    layout->addWidget(boosters);
    layout->addWidget(decks_button);
    layout->addWidget(replays_button);
    layout->addWidget(status_label);
    layout->addWidget(logout);
    // Tab runs down the column as it shows, not in the order the controls were made.
    QWidget* const order[] = {_deck_select, find_match_button, multiplayer, boosters, decks_button, replays_button, logout};
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // With autoDefault on, Enter presses the focused button; outside a dialog it is off unless
    // set.
    for (QPushButton* b : column->findChildren<QPushButton*>())
        b->setAutoDefault(true);

    connect(find_match_button, &QPushButton::clicked, this, &MainMenu::_on_find_match_pressed);
    connect(decks_button, &QPushButton::clicked, this, [this] { _change_scene(screen::DECKS); });
    connect(replays_button, &QPushButton::clicked, this, [this] { _change_scene(screen::REPLAYS); });

    // The placeholder row has no entry in _deck_ids, so _selected_deck_id() gives 0 while it
    // shows.
    _deck_select->addItem(kNoDeck);
    _deck_select->setEnabled(false);
    _deck_ids.clear();
    // activated fires for the player's choice, not for changes made in code, so _on_decks() has to
    // call choose_deck() itself.
    connect(_deck_select, &QComboBox::activated, this, [this](int) { session_.choose_deck(_selected_deck_id()); });

    connect(multiplayer, &QPushButton::clicked, this, [this] { _change_scene(screen::LOBBY); });
    connect(boosters, &QPushButton::clicked, this, [this] { _change_scene(screen::OPEN_PACKS); });
    connect(logout, &QPushButton::clicked, this, &MainMenu::_on_logout_pressed);

    connect(&session_, &Session::connected, this, &MainMenu::_on_session_connected);
    connect(&session_, &Session::connection_failed, this, &MainMenu::_on_session_failed);
    connect(&session_, &Session::disconnected, this, &MainMenu::_on_session_disconnected);
    connect(&session_, &Session::decks_received, this, &MainMenu::_on_decks);
    connect(&session_, &Session::match_found, this, &MainMenu::_on_match_found);
    connect(&session_, &Session::queue_rejected, this, &MainMenu::_on_queue_rejected);
    // The listening ends as soon as another screen has replaced this one, not when the old
    // screen is finally deleted.
    screens_.stop_listening_once_replaced(this, &session_);

    _frame_cb = loop_.add_frame_callback([this](qint64 ms) { _frame(ms); });

    // Stays disabled until a deck list has arrived; _on_decks() decides then.
    find_match_button->setEnabled(false);
    // On a session that is already open no connected signal is due, so its handler is called
    // directly. All signals are connected by now, so an attempt that ends at once is still heard.
    if (session_.is_session_open())
        _on_session_connected();
    else
        _connect();
}

// The callback captures this, so it must leave the loop before the menu is gone.
MainMenu::~MainMenu() { loop_.remove_frame_callback(_frame_cb); }

// Setting the wait to 0 stops the countdown, which would otherwise write over the connecting text
// and start a second attempt.
void MainMenu::_connect() {
    _retry_left_ms = 0;
    status_label->setText(qtTrId("MAINMENU_CONNECTING"));
    session_.connect_to_server(net_.session_token); // its end comes back as a signal
}

void MainMenu::_retry_later(const QString& reason) {
    _retry_reason = reason;
    _retry_left_ms = RETRY_MS;
    // A step of 0 ms shows the countdown at once, starting at 5 seconds, instead of waiting for
    // the next frame.
    _frame(0);
}

void MainMenu::_frame(qint64 ms) {
    // The wait stands still while another screen is current, and goes on from the same value if
    // the menu is current again.
    if (_retry_left_ms <= 0 || screens_.current() != this)
        return;
    _retry_left_ms -= ms;
    if (_retry_left_ms <= 0) {
        // If the session is no longer down when the wait runs out, something else has begun to
        // connect it. The countdown then ends without a second attempt.
        if (session_.state() == Session::State::DISCONNECTED)
            _connect();
        return;
    }
    // Rounds up to whole seconds: 4001 ms left shows 5, 4000 shows 4 and 1 shows 1. The wait is
    // above 0 here, so the text does not reach 0.
    const qint64 seconds = (_retry_left_ms + 999) / 1000;
    status_label->setText(_retry_reason + QLatin1Char(' ') + qtTrId("MAINMENU_RETRYING").arg(seconds));
}

void MainMenu::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        _focus_first_control();
}

// Remembers the widget that got focus, so that _on_decks() can tell whether the player has moved
// it since.
void MainMenu::_focus_first_control() {
    focus_first_field(this);
    _placed_focus = window()->focusWidget();
}

// Ends any wait and asks for the decks. Find match is left as it is, because the answer comes
// later through _on_decks().
void MainMenu::_on_session_connected() {
    _retry_left_ms = 0;
    status_label->clear();
    session_.get_decks();
}

void MainMenu::_on_session_failed(const QString& reason) {
    // This text is what remains after AUTH_FAILED, where no countdown replaces it.
    status_label->setText(tr_key(reason));
    find_match_button->setEnabled(false);
    // A refused token does not become good by asking again; the network may come back.
    if (reason != QLatin1String("AUTH_FAILED"))
        _retry_later(tr_key(reason));
}

void MainMenu::_on_session_disconnected() {
    // Set here as well because _retry_later() writes its text through _frame(), which does nothing
    // while another screen is current.
    status_label->setText(qtTrId("MAINMENU_DISCONNECTED"));
    find_match_button->setEnabled(false);
    _retry_later(qtTrId("MAINMENU_DISCONNECTED"));
}

void MainMenu::_on_decks(const DeckList& decks) {
    // Read before the clearing below, since it needs both the selector's current row and
    // _deck_ids.
    const qint64 previous = _selected_deck_id();
    _deck_select->clear();
    _deck_ids.clear();
    for (const auto& deck : decks) {
        // Counts the decks listed so far, so null entries skipped below do not use up the limit.
        if (_deck_ids.size() >= MAX_DECKS)
            break;
        if (!deck)
            continue;
        // The row and its id are added together; adding one without the other would make later
        // rows pick the wrong deck.
        _deck_select->addItem(QString::fromStdString(deck->name));
        _deck_ids.append(deck->deck_id);
    }
    if (_deck_ids.isEmpty()) {
        _deck_select->addItem(kNoDeck);
        _deck_select->setEnabled(false);
        status_label->setText(kBuildDeck);
    } else {
        _deck_select->setEnabled(true);
        // Keeps the player's deck across a new list: with ids 7, 9, 12 and 9 chosen before, row 1
        // is selected. If 9 is gone, or nothing was chosen (0), the first row is taken.
        const qsizetype keep = _deck_ids.indexOf(previous);
        _deck_select->setCurrentIndex(previous != 0 && keep >= 0 ? int(keep) : 0);
    }
    // Tells the session of the choice even when it fell back to the first deck, or to 0 for an
    // empty list.
    session_.choose_deck(_selected_deck_id());
    _update_find_match_enabled();
    // The selector and Find match were disabled when the menu opened; unless the player has
    // moved on since, focus goes to the first of them now.
    if (isVisible() && _placed_focus && window()->focusWidget() == _placed_focus)
        _focus_first_control();
}

void MainMenu::_on_match_found(qint64, const QString& opponent) {
    // A name from the server, cut like names on the other screens and isolated in our line;
    // without one, the text says only that a match was found.
    const QString name = trim_blanks(without_bidi_controls(opponent));
    status_label->setText(name.isEmpty() ? qtTrId("MAINMENU_MATCH_FOUND_NO_NAME")
                                         : qtTrId("MAINMENU_MATCH_FOUND").arg(isolated(name)));
}

void MainMenu::_on_queue_rejected(const QString& reason) {
    status_label->setText(QStringLiteral("Deck rejected: %1").arg(isolated(reason, 2000)));
    // Pressing Find match disabled the button; this gives it back so that the player can queue
    // again.
    _update_find_match_enabled();
}

void MainMenu::_on_find_match_pressed() {
    if (_deck_ids.isEmpty()) {
        status_label->setText(kBuildDeck);
        return;
    }
    // Disabled during the search so that a second press cannot queue twice. A rejection or a new
    // deck list enables it again through _update_find_match_enabled().
    find_match_button->setEnabled(false);
    status_label->setText(qtTrId("MAINMENU_SEARCHING"));
    session_.join_queue(_selected_deck_id());
}

void MainMenu::_on_logout_pressed() {
    // The logout comes before the change because the login screen's constructor looks at the
    // session's state at once to decide whether to resume.
    session_.logout();
    _change_scene(screen::LOGIN);
}

void MainMenu::_update_find_match_enabled() {
    // Decks alone are not enough: the list stays filled after a lost connection, when there is no
    // session to queue on.
    find_match_button->setEnabled(!_deck_ids.isEmpty() && session_.is_session_open());
}

// Gives 0 for no deck, which covers both an empty selector (index -1) and the placeholder row,
// whose index 0 lies past the end of an empty _deck_ids.
qint64 MainMenu::_selected_deck_id() const {
    const int i = _deck_select->currentIndex();
    return i >= 0 && i < _deck_ids.size() ? _deck_ids.at(i) : 0;
}

void MainMenu::_change_scene(const QString& scene) { screens_.change_to(scene); }

} // namespace kestrune
