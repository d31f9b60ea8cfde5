// The social overlay inside the whole client on the local server: what it asks for and when,
// the mask and the dim layer, the Alerts and Friends tabs, invitations, the options, the bug
// report dialog and its outcomes, and the account it shows.
#include "social_fixture.h"

#include "entry/update_overlay.h"
#include "shell/e2e.h"
#include "shell/settings.h"
#include "support/zip_reader.h"
#include "ui/dark_palette.h"

#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>

using namespace kestrune;
using namespace kestrune::test;

namespace {

using SocialUiTest = SocialFixture;

// The codes the overlay sends by itself.
constexpr std::initializer_list<int> LIST_CODES = {Net::MSG_GET_NOTIFICATIONS, Net::MSG_GET_FRIENDS,
                                                   Net::MSG_MARK_NOTIFICATIONS_READ, Net::MSG_GET_CONVERSATIONS,
                                                   Net::MSG_GET_GROUPS};

// A screen that counts what reaches it.
class Probe : public QWidget {
public:
    int presses = 0;
    int keys = 0;
    // Strong focus lets setFocus() succeed on the bare widget, so key presses sent to the window
    // can land here and be counted.
    Probe() { setFocusPolicy(Qt::StrongFocus); }

protected:
    // Both handlers leave out the base call, which would ignore the event and pass it on to the
    // parent. Here the event stays accepted, so one press raises the count by one and goes no
    // further.
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

// Builds the payload of a MSG_NOTIFICATIONS frame. Each tuple is id, kind, body and resolved, in
// that order. The unread count is a separate argument and is not derived from the items, so a test
// may send an empty list with 99 unread, or one item with 3.
QByteArray notification_list(std::initializer_list<std::tuple<qint64, const char*, const char*, bool>> items,
                             qint64 unread = 0) {
    com::NotificationList list;
    for (const auto& [id, kind, body, resolved] : items) {
        auto n = list.add_items();
        n->id = id;
        n->kind = kind;
        n->body = body;
        n->resolved = resolved;
    }
    list.unread = unread;
    return list.SerializeToBytes();
}

} // namespace

TEST_F(SocialUiTest, ConnectingAsksForTheChatListsAndEachOpeningForAllFour) {
    save_token(server().issue_token(QStringLiteral("carol")));
    make_client();
    // Hidden until the session connects, and never over the sign-in screen.
    EXPECT_FALSE(ui().isVisible());
    ASSERT_TRUE(settle([&] { return screen_name() == QLatin1String("MainMenu") && ui().isVisible(); }));
    ServerConnection* c = conn();
    // Waiting for two codes and then draining gives a surplus request time to arrive, so the exact
    // comparison below also catches a third one.
    ASSERT_TRUE(settle([&] { return codes(c, 0, LIST_CODES).size() >= 2; }));
    drain();
    EXPECT_EQ(codes(c, 0, LIST_CODES), (QList<int>{Net::MSG_GET_CONVERSATIONS, Net::MSG_GET_GROUPS}));
    EXPECT_FALSE(ui().is_panel_open());
    EXPECT_EQ(badge(), QString());

    // One press and what it must cause: the widget to press, the list codes sent in answer, and
    // the tab that is current afterwards. An empty list means that the press sends none of
    // LIST_CODES.
    struct Step {
        const char* what;
        const char* press;
        QList<int> sent;
        const char* tab;
    };
    const QList<int> four = {Net::MSG_GET_NOTIFICATIONS, Net::MSG_GET_FRIENDS, Net::MSG_GET_CONVERSATIONS,
                             Net::MSG_GET_GROUPS};
    // The steps build on one another, because the overlay keeps its tab while shut. Closing on the
    // alerts tab makes the next opening send the four list requests plus
    // MSG_MARK_NOTIFICATIONS_READ, whereas the first opening, on chats, sends the four alone.
    const Step steps[] = {
        {"open", "social_burger", four, "chats"},
        {"friends tab", "social_tab_friends", {}, "friends"},
        {"alerts tab", "social_tab_notifications", {Net::MSG_MARK_NOTIFICATIONS_READ}, "notifications"},
        {"alerts tab again", "social_tab_notifications", {Net::MSG_MARK_NOTIFICATIONS_READ}, "notifications"},
        {"close", "social_close", {}, "notifications"},
        {"open on alerts", "social_burger", four + QList<int>{Net::MSG_MARK_NOTIFICATIONS_READ}, "notifications"},
        {"options tab", "social_tab_options", {}, "options"},
        {"chats tab", "social_tab_chats", {}, "chats"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // The number of frames before the press is the starting index for codes(), so requests
        // from earlier steps stay out of this comparison.
        const size_t from = c->frames().size();
        press(s.press);
        // For a step that sends nothing this holds at once, and the drain after it is what gives
        // an unwanted request time to show up.
        ASSERT_TRUE(settle([&] { return codes(c, from, LIST_CODES).size() >= s.sent.size(); }));
        drain();
        // A list the server pushes back (notifications) asks for the friends once more.
        QList<int> got = codes(c, from, LIST_CODES);
        // The friends code is taken out of both sides, since how often it appears depends on the
        // server's pushes. For the first opening that leaves notifications, conversations and
        // groups to compare, in that order.
        got.removeAll(Net::MSG_GET_FRIENDS);
        QList<int> want = s.sent;
        want.removeAll(Net::MSG_GET_FRIENDS);
        EXPECT_EQ(got, want);
        // The friends request was dropped from the comparison above, so its place is checked here:
        // where the step expects it, it comes second, right after the notifications request.
        if (s.sent.contains(Net::MSG_GET_FRIENDS)) {
            EXPECT_EQ(codes(c, from, LIST_CODES).mid(0, 2),
                      (QList<int>{Net::MSG_GET_NOTIFICATIONS, Net::MSG_GET_FRIENDS}));
        }
        EXPECT_EQ(ui().current_tab(), QLatin1String(s.tab));
        EXPECT_EQ(overlay_child<QAbstractButton>((std::string("social_tab_") + s.tab).c_str())->isChecked(), true);
    }
}

// While shut the overlay takes only presses on the burger and no key; while open the dim
// layer takes every press beside the panel and closes it, and keys still reach the screen.
TEST_F(SocialUiTest, WhileShutOnlyTheBurgerTakesPresses) {
    resume_to_main_menu(false);
    // A bare counting screen replaces the main menu, whose own buttons would otherwise consume
    // some of the presses.
    app_->screens().register_screen(QStringLiteral("Probe"), [] { return new Probe; });
    ASSERT_EQ(app_->screens().change_to(QStringLiteral("Probe")), Screens::OK);
    auto* probe = static_cast<Probe*>(screen());
    probe->setFocus();
    ASSERT_TRUE(ui().isVisible());
    // Input goes to the native window and not to a chosen widget, so Qt's own hit testing, with
    // masks and stacking, picks the receiver. Sending the event straight to a widget would skip
    // what this test is about.
    QWindow* window = host_.windowHandle();
    ASSERT_NE(window, nullptr);
    const int w = host_.width();
    auto click = [&](QPoint at) {
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
        loop_.tick(1);
    };

    // Two of these points lie just left of and just below the burger, which is pressed at (w - 52,
    // 52) further down. Another is the corner above it, and the last is a spot the open panel will
    // cover.
    const QPoint outside[] = {{400, 300}, {w - 90, 50}, {w - 50, 90}, {w - 10, 10}, {10, 10}, {w - 200, 500}};
    for (const QPoint& at : outside)
        click(at);
    EXPECT_EQ(probe->presses, int(std::size(outside)));
    EXPECT_FALSE(ui().is_panel_open());
    // Space would press a button that held the focus, so a count of one shows that the probe still
    // has it.
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_EQ(probe->keys, 1);

    // The burger opens the panel; the screen hears nothing of it.
    click({w - 52, 52});
    // The probe's count stays at six after this press. The Space that follows reaches the probe as
    // its second key, so a click on the burger does not take the focus from the screen.
    EXPECT_TRUE(ui().is_panel_open());
    EXPECT_TRUE(overlay_child<QWidget>("social_dim")->isVisible());
    EXPECT_EQ(probe->presses, int(std::size(outside)));
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_EQ(probe->keys, 2);
    // A press on the panel keeps it open; one on the dim layer only closes it.
    click({w - 200, 500});
    EXPECT_TRUE(ui().is_panel_open());
    // Typing into the panel's field, then shutting it: the keys go back to the screen.
    press("social_tab_friends");
    // With the focus in the panel's field, the letter must end up there and the probe's key count
    // must stay at two.
    content_child<QLineEdit>("friend_name_field")->setFocus();
    QTest::keyClick(window, Qt::Key_A);
    EXPECT_EQ(content_child<QLineEdit>("friend_name_field")->text(), "a");
    EXPECT_EQ(probe->keys, 2);
    // The same point is clicked twice. The first click hits the dim layer and only shuts the
    // panel, leaving the count at six. The second finds no layer in the way and makes it seven.
    click({100, 100});
    EXPECT_FALSE(ui().is_panel_open());
    EXPECT_FALSE(overlay_child<QWidget>("social_dim")->isVisible());
    EXPECT_EQ(probe->presses, int(std::size(outside)));
    click({100, 100});
    EXPECT_EQ(probe->presses, int(std::size(outside)) + 1);
    // Focus was in a field of the panel that has just been hidden, so it has to be handed back to
    // the screen for the next Space to count as the third key.
    EXPECT_TRUE(probe->hasFocus());
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_EQ(probe->keys, 3);

    // The badge marks the burger: its part beside the burger opens the panel too.
    conn()->send_frame(Net::MSG_NOTIFICATIONS, notification_list({{1, "info", "hello", false}}, 3));
    // The badge shows the unread count of the message, 3, and not the number of items in it, which
    // is 1.
    ASSERT_TRUE(settle([&] { return badge() == "3"; }));
    EXPECT_TRUE(overlay_child<QLabel>("social_badge")->isVisible());
    // This point is close to (w - 10, 10), which went to the screen while the badge was empty. The
    // area that takes presses has therefore grown with the badge.
    click({w - 12, 16});
    EXPECT_TRUE(ui().is_panel_open());
    // The open panel covers the burger and the badge.
    EXPECT_FALSE(overlay_child<QWidget>("social_burger")->isVisible());
    EXPECT_FALSE(overlay_child<QLabel>("social_badge")->isVisible());
    press("social_close");
    EXPECT_TRUE(overlay_child<QWidget>("social_burger")->isVisible());
    EXPECT_TRUE(overlay_child<QLabel>("social_badge")->isVisible());
}

TEST_F(SocialUiTest, TheBadgeCountsUnreadNotificationsAndChatMessagesFromOthers) {
    resume_to_main_menu(false);
    struct Step {
        quint8 type;
        QByteArray payload;
        const char* badge;
    };
    // Only the conversation and the sender are filled in, as these are what tell one case from
    // another.
    auto chat = [](qint64 conv, const char* sender) {
        com::ChatMessageInfo m;
        m.conversation_id = conv;
        m.sender = sender;
        return m.SerializeToBytes();
    };
    // The counts accumulate over the steps. A notification list replaces the unread number, while
    // chat messages add to their own sum: bob gives 1, carol's own message leaves it there and dan
    // makes it 2. The last list brings 7 unread, and 7 + 2 is 9. Had carol's message counted, it
    // would be 10.
    const Step steps[] = {
        {Net::MSG_NOTIFICATIONS, notification_list({}, 99), "99"},
        {Net::MSG_NOTIFICATIONS, notification_list({}, 100), "99+"},
        {Net::MSG_NOTIFICATIONS, notification_list({}, 0), ""},
        {Net::MSG_CHAT_MESSAGE, chat(4, "bob"), "1"},
        {Net::MSG_CHAT_MESSAGE, chat(4, "carol"), "1"}, // the player's own
        {Net::MSG_CHAT_MESSAGE, chat(5, "dan"), "2"},
        {Net::MSG_NOTIFICATIONS, notification_list({}, 7), "9"},
    };
    for (const Step& s : steps) {
        conn()->send_frame(s.type, s.payload);
        ASSERT_TRUE(settle([&] { return badge() == QLatin1String(s.badge); })) << s.badge << " shows " << badge().toStdString();
    }
}

TEST_F(SocialUiTest, AlertsShowBodiesAsTheyCameAndAnswerOpenFriendRequests) {
    resume_to_main_menu(false);
    press("social_burger");
    press("social_tab_notifications");
    // Waits until the empty list is drawn, so the three rows awaited below can come only from the
    // message sent next.
    ASSERT_TRUE(settle([&] { return content_texts().contains("Nothing new."); }));
    EXPECT_EQ(content_texts().first(), "Notifications");

    conn()->send_frame(Net::MSG_NOTIFICATIONS,
                       notification_list({{11, "friend_request", "<b>dan</b> wants to be your friend.", false},
                                          {12, "friend_request", "eve wants to be your friend.", true},
                                          {13, "friend_accepted", "fay & co accepted.", false}},
                                         2));
    ASSERT_TRUE(settle([&] { return content_children<QWidget>("notification_row").size() == 3; }));
    const auto rows = content_children<QWidget>("notification_row");
    // Buttons belong to a friend request that is still open. Item 11 is one, item 12 is a request
    // already resolved, and item 13 is of another kind, so just the first row has them.
    const bool buttons[] = {true, false, false};
    const char* bodies[] = {"<b>dan</b> wants to be your friend.", "eve wants to be your friend.", "fay & co accepted."};
    for (int i = 0; i < 3; ++i) {
        auto* body = rows[i]->findChild<QLabel*>("notification_body");
        EXPECT_EQ(body->text(), bodies[i]);
        // Bodies come from outside, so the label must be plain text. Under Qt's automatic format
        // the first body would be rendered as bold text and its tags would vanish.
        EXPECT_EQ(body->textFormat(), Qt::PlainText);
        EXPECT_EQ(rows[i]->findChild<QPushButton*>("notification_accept") != nullptr, buttons[i]);
        EXPECT_EQ(rows[i]->findChild<QPushButton*>("notification_decline") != nullptr, buttons[i]);
    }
    // Two unread as the message says, although three rows are shown.
    EXPECT_EQ(badge(), "2");

    // Each answer is one message with the notification's id; nothing changes by itself.
    const size_t from = conn()->frames().size();
    // Both buttons of the same row can be pressed in turn because an answer leaves the row as it
    // is. The three rows are still there at the end of the test.
    rows[0]->findChild<QPushButton*>("notification_accept")->click();
    rows[0]->findChild<QPushButton*>("notification_decline")->click();
    ASSERT_TRUE(settle([&] { return codes(conn(), from, {Net::MSG_RESPOND_FRIEND_REQUEST}).size() == 2; }));
    // frames_of() looks at the whole connection, so the two answers are read from its end, in the
    // order of the clicks.
    const auto answers = frames_of(conn(), Net::MSG_RESPOND_FRIEND_REQUEST);
    com::RespondFriendRequest yes, no;
    yes.notification_id = 11;
    yes.accept = true;
    // Decline is the same message with accept left unset, so the id alone is filled in for the
    // expected payload.
    no.notification_id = 11;
    EXPECT_EQ(answers[answers.size() - 2].payload, yes.SerializeToBytes());
    EXPECT_EQ(answers.back().payload, no.SerializeToBytes());
    EXPECT_EQ(content_children<QWidget>("notification_row").size(), 3);
}

TEST_F(SocialUiTest, FriendsAreAddedByTrimmedNameAndOfferPlayWhenOnline) {
    resume_to_main_menu(false);
    press("social_burger");
    press("social_tab_friends");
    ASSERT_TRUE(settle([&] { return content_texts().contains("No friends yet — add someone by name."); }));

    auto* field = content_child<QLineEdit>("friend_name_field");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholderText(), "player name");
    // Only blanks: nothing goes out and the text stays.
    field->setText(QStringLiteral("   "));
    // The assertion further down that exactly one request was sent covers this click as well: a
    // request with a blank name would make it two.
    content_child<QPushButton>("friend_add_button")->click();
    EXPECT_EQ(field->text(), "   ");
    // Enter sends the name without its blanks and empties the field.
    field->setText(QStringLiteral("  nobody here \t"));
    // The Return key takes the same route as the button. Blanks at both ends, the tab included,
    // are cut, while the one between the two words stays part of the name.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), QString());
    ASSERT_TRUE(settle([&] { return !frames_of(conn(), Net::MSG_SEND_FRIEND_REQUEST).empty(); }));
    drain();
    const auto requests = frames_of(conn(), Net::MSG_SEND_FRIEND_REQUEST);
    ASSERT_EQ(requests.size(), 1u);
    com::SendFriendRequest sent;
    sent.username = "nobody here";
    EXPECT_EQ(requests[0].payload, sent.SerializeToBytes());
    // The server's refusal shows in red in the status line.
    ASSERT_TRUE(settle([&] { return status() == "No player is called nobody here."; }));
    EXPECT_EQ(overlay_child<QLabel>("social_status")->palette().color(QPalette::WindowText), STATUS_FAILURE);

    // Each pair is a name and whether that friend is online. The names hold markup and an
    // ampersand to show that the label prints them unchanged.
    conn()->send_frame(Net::MSG_FRIENDS, friend_list({{"<i>dan</i>", true}, {"eve&co", false}}));
    ASSERT_TRUE(settle([&] { return content_children<QWidget>("friend_row").size() == 2; }));
    const auto rows = content_children<QWidget>("friend_row");
    EXPECT_EQ(rows[0]->findChild<QLabel*>("friend_label")->text(), "● " + iso("<i>dan</i>"));
    EXPECT_EQ(rows[0]->findChild<QLabel*>("friend_label")->textFormat(), Qt::PlainText);
    EXPECT_EQ(rows[1]->findChild<QLabel*>("friend_label")->text(), "○ " + iso("eve&co"));
    // Play is offered for an online friend and absent for an offline one, whereas Chat is there
    // even for the offline friend.
    ASSERT_NE(rows[0]->findChild<QPushButton*>("friend_play"), nullptr);
    EXPECT_EQ(rows[0]->findChild<QPushButton*>("friend_play")->toolTip(), "Invite to a game");
    EXPECT_EQ(rows[1]->findChild<QPushButton*>("friend_play"), nullptr);
    EXPECT_NE(rows[1]->findChild<QPushButton*>("friend_chat"), nullptr);

    // Play invites with the deck chosen in the main menu.
    app_->session().choose_deck(2);
    rows[0]->findChild<QPushButton*>("friend_play")->click();
    ASSERT_TRUE(settle([&] { return !frames_of(conn(), Net::MSG_SEND_GAME_INVITE).empty(); }));
    com::GameInvite invite;
    invite.username = "<i>dan</i>";
    invite.deck_id = 2;
    EXPECT_EQ(frames_of(conn(), Net::MSG_SEND_GAME_INVITE)[0].payload, invite.SerializeToBytes());

    // Chat leads to the Chats tab.
    rows[1]->findChild<QPushButton*>("friend_chat")->click();
    EXPECT_EQ(ui().current_tab(), "chats");
    EXPECT_TRUE(overlay_child<QAbstractButton>("social_tab_chats")->isChecked());
}

TEST_F(SocialUiTest, AddingAFriendWhileNothingCanBeSentKeepsTheName) {
    resume_to_main_menu(false);
    press("social_burger");
    press("social_tab_friends");
    app_->session().close(); // ends the connection without a signal: the panel stays
    auto* field = content_child<QLineEdit>("friend_name_field");
    field->setText(QStringLiteral("dan"));
    content_child<QPushButton>("friend_add_button")->click();
    // The field is emptied only once a request could be sent. Here the send fails, so the name
    // stays for another try and the status line says why.
    EXPECT_EQ(field->text(), "dan");
    EXPECT_EQ(status(), "Not connected.");
}

TEST_F(SocialUiTest, ASocialResultShowsInTheStatusLine) {
    resume_to_main_menu(false);
    press("social_burger");
    // An invalid colour marks the case where no line is to be shown at all, which is why the empty
    // message has none.
    struct Case {
        bool ok;
        const char* message;
        const char* shown;
        QColor colour;
    };
    // Nothing was asked for: a success is the server's news.
    const Case cases[] = {{false, "<b>no</b>", "<b>no</b>", STATUS_FAILURE}, {true, "Sent.", "Sent.", STATUS_NOTICE}, {false, "", "", {}}};
    // The empty message has to come last. The status line starts out empty, so as the first case
    // it would match before its frame had even arrived; after "Sent." the text must really change.
    for (const Case& c : cases) {
        com::SocialResult r;
        r.ok = c.ok;
        r.message = c.message;
        conn()->send_frame(Net::MSG_SOCIAL_RESULT, r.SerializeToBytes());
        ASSERT_TRUE(settle([&] { return status() == QLatin1String(c.shown); }));
        auto* line = overlay_child<QLabel>("social_status");
        EXPECT_EQ(line->textFormat(), Qt::PlainText);
        // isVisibleTo() asks about the line's own hidden state up to the overlay, so the answer
        // does not depend on whether the overlay itself is on screen.
        if (c.colour.isValid())
            EXPECT_EQ(line->palette().color(QPalette::WindowText), c.colour);
        else
            EXPECT_FALSE(line->isVisibleTo(&ui()));
    }
}

// A newer invitation frees the older unanswered one; each answer is one response with the
// selected deck, and closing the dialog otherwise declines.
TEST_F(SocialUiTest, ANewerInvitationReplacesTheOlderAndEachAnswerIsOneResponse) {
    resume_to_main_menu(); // the deck list sets the selected deck first
    app_->session().choose_deck(2);
    auto invite = [&](const char* from) {
        com::GameInvite g;
        g.username = from;
        conn()->send_frame(Net::MSG_GAME_INVITE, g.SerializeToBytes());
    };
    // Looks the dialogs up afresh on each call, since they are freed in the course of the test and
    // a kept list would hold dangling pointers.
    auto dialogs = [&] {
        QList<QWidget*> out;
        for (QWidget* b : host_.findChildren<QWidget*>("invite_dialog"))
            out << b;
        return out;
    };
    invite("dan");
    ASSERT_TRUE(settle([&] { return dialogs().size() == 1; }));
    // A QPointer turns null when its widget is destroyed, so the wait below proves that the older
    // dialog was freed and not merely hidden.
    QPointer<QWidget> first = dialogs()[0];
    EXPECT_EQ(invitation_text(first), iso("dan") + " invites you to play.\nAccept?");
    invite("<b>eve</b>");
    ASSERT_TRUE(settle([&] { return first.isNull(); }));
    ASSERT_EQ(dialogs().size(), 1);
    QWidget* second = dialogs()[0];
    EXPECT_EQ(invitation_text(second, "invite_title"), "Game invitation");
    EXPECT_EQ(invitation_text(second), iso("<b>eve</b>") + " invites you to play.\nAccept?");
    EXPECT_EQ(second->findChild<QLabel*>("invite_text")->textFormat(), Qt::PlainText);
    EXPECT_TRUE(second->isVisible());
    // The invitation stands on its own: it is visible although the panel has not been opened.
    EXPECT_FALSE(ui().is_panel_open());
    second->findChild<QPushButton*>("invite_accept")->click();
    ASSERT_TRUE(settle([&] { return dialogs().isEmpty(); }));
    drain();
    auto responses = frames_of(conn(), Net::MSG_INVITE_RESPONSE);
    // Two invitations came in but one response went out, and it names eve. Replacing dan's dialog
    // therefore sent nothing on his behalf.
    ASSERT_EQ(responses.size(), 1u);
    com::GameInviteResponse yes;
    yes.username = "<b>eve</b>";
    yes.accept = true;
    yes.deck_id = 2;
    EXPECT_EQ(responses[0].payload, yes.SerializeToBytes());

    // Escape declines.
    app_->session().choose_deck(0);
    invite("fay");
    ASSERT_TRUE(settle([&] { return dialogs().size() == 1; }));
    QTest::keyClick(dialogs()[0], Qt::Key_Escape);
    ASSERT_TRUE(settle([&] { return dialogs().isEmpty(); }));
    drain();
    responses = frames_of(conn(), Net::MSG_INVITE_RESPONSE);
    // The response to eve is still in the list, so the decline is the second entry.
    ASSERT_EQ(responses.size(), 2u);
    com::GameInviteResponse no;
    no.username = "fay";
    EXPECT_EQ(responses[1].payload, no.SerializeToBytes());
}

TEST_F(SocialUiTest, TheOptionsSaveEveryStepWithinTheirBounds) {
    resume_to_main_menu(false);
    press("social_burger");
    press("social_tab_options");
    auto* slider = content_child<QSlider>("preview_slider");
    auto* label = content_child<QLabel>("preview_label");
    ASSERT_TRUE(slider && label);
    EXPECT_EQ(slider->minimum(), 20);
    EXPECT_EQ(slider->maximum(), 90);
    EXPECT_EQ(slider->value(), 65);
    EXPECT_EQ(label->text(), "Card preview size: 65%");
    EXPECT_GE(slider->minimumWidth(), 240);
    // Creates new Settings over the client's directory at each call, so the checks read what was
    // stored and not the value the running client holds in memory.
    auto saved = [&] { return Settings(dir_->path()); };

    // The first field is either a Qt key code or a slider value, and the flag after it says which.
    struct Step {
        int key_or_value;
        bool key;
        int value;
    };
    // Starting at 65, two steps right give 67. Setting 10 is raised to the minimum of 20, where
    // Left has no effect; 95 is cut to 90, where Right has none; Home goes back to 20. The stored
    // scale is the percentage divided by 100, so 66 is saved as 0.66.
    const Step steps[] = {{Qt::Key_Right, true, 66}, {Qt::Key_Right, true, 67}, {10, false, 20}, {Qt::Key_Left, true, 20},
                          {95, false, 90}, {Qt::Key_Right, true, 90}, {Qt::Key_Home, true, 20}};
    for (const Step& s : steps) {
        if (s.key)
            QTest::keyClick(slider, Qt::Key(s.key_or_value));
        else
            slider->setValue(s.key_or_value);
        EXPECT_EQ(slider->value(), s.value);
        EXPECT_EQ(label->text(), QStringLiteral("Card preview size: %1%").arg(s.value));
        EXPECT_DOUBLE_EQ(saved().preview_scale(), s.value / 100.0);
    }

    auto* autopass = content_child<QCheckBox>("autopass_check");
    EXPECT_EQ(autopass->text(), "Auto-pass when I have no playable option");
    EXPECT_FALSE(autopass->isChecked());
    autopass->click();
    EXPECT_TRUE(saved().autopass());
    autopass->click();
    EXPECT_FALSE(saved().autopass());

    // A saved size shows again in a new draw.
    app_->settings().set_preview_scale(0.65);
    press("social_tab_options");
    // The slider is looked up again because drawing the tab anew may have replaced the one found
    // at the start.
    EXPECT_EQ(content_child<QSlider>("preview_slider")->value(), 65);
}

// ---- The bug report ----

namespace {

// Starts each test signed in, with the panel open on the Options tab, where the button that opens
// the bug report dialog is. The helpers find the dialog by its object name at every call, because
// it is hidden, shown and freed while a test runs.
class BugDialogTest : public SocialFixture {
public:
    void SetUp() override {
        SocialFixture::SetUp();
        // A failed ASSERT in the base SetUp() returns from that function alone. Without this check
        // the steps below would run on a client that was not fully set up.
        if (HasFatalFailure())
            return;
        resume_to_main_menu(false);
        press("social_burger");
        press("social_tab_options");
    }
    // Null when no dialog exists, which the tests use to detect that it was freed. A hidden dialog
    // is still found.
    QDialog* dialog() const {
        const auto all = host_.findChildren<QDialog*>("bug_dialog");
        return all.isEmpty() ? nullptr : all.first();
    }
    // Needs an existing dialog, as the pointer is used unchecked. Callers that wait for the dialog
    // to disappear test dialog() first.
    QString dialog_status() const { return dialog()->findChild<QLabel*>("bug_status")->text(); }
    // Returns void because ASSERT_NE can be used only in such a function. A failure ends this
    // helper but not the test that called it.
    void open_and_send(const QString& description) {
        content_child<QPushButton>("report_bug_button")->click();
        ASSERT_NE(dialog(), nullptr);
        dialog()->findChild<QPlainTextEdit*>("bug_description")->setPlainText(description);
        dialog()->findChild<QPushButton*>("bug_send")->click();
    }
};

} // namespace

TEST_F(BugDialogTest, AnEmptyDescriptionIsRefused) {
    // The text is not empty but holds blanks, a line break and a tab, so it is the trimmed text
    // that counts.
    open_and_send(QStringLiteral("  \n\t "));
    EXPECT_EQ(dialog_status(), "Please enter a description.");
    EXPECT_TRUE(dialog()->isVisible());
    EXPECT_TRUE(ui().isVisible());
    // Lets anything on its way arrive first; otherwise the missing frame would prove nothing.
    drain();
    EXPECT_TRUE(frames_of(conn(), Net::MSG_BUG_REPORT_BEGIN).empty());
}

TEST_F(BugDialogTest, EachOutcomeShowsItsText) {
    struct Case {
        const char* refusal;
        bool silent;
        const char* text;
    };
    // Two of the refusals have a text of their own, and another code is shown in brackets in the
    // general text. The last case sends no refusal: the server stays silent and the client itself
    // ends the wait with ACK_TIMEOUT.
    const Case cases[] = {
        {"RATE_LIMITED", false, "Too many reports sent recently — please wait a bit before sending another."},
        {"TOO_LARGE", false, "The report is too large to send."},
        {"ERROR", false, "Failed to send the report (ERROR)."},
        {"", true, "Failed to send the report (ACK_TIMEOUT)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        social_server().set_bug_refusal(QLatin1String(c.refusal));
        social_server().set_bug_silent(c.silent);
        // The first case opens the dialog and fills it in. The later ones press Send in the same
        // dialog, which also shows that a failed report can be sent again with its text kept.
        if (!dialog())
            open_and_send(QStringLiteral("the board froze"));
        else
            dialog()->findChild<QPushButton*>("bug_send")->click();
        // Neither the overlay nor the dialog shows while the report goes.
        EXPECT_FALSE(ui().isVisible());
        // Checked before the event loop runs again, so the click itself must have hidden both.
        EXPECT_FALSE(dialog()->isVisible());
        ASSERT_TRUE(settle([&] { return !frames_of(conn(), Net::MSG_BUG_REPORT_BEGIN).empty(); }));
        // Once the screenshot is taken, both come back and say that the report goes.
        ASSERT_TRUE(settle([&] { return dialog()->isVisible(); }));
        if (c.silent) {
            // The condition is never true, so this simply lets time pass until one second before
            // the limit. The report must still be under way then, with Send disabled against a
            // second upload. The next run of at most 2000 ms crosses the limit.
            loop_.run_until([] { return false; }, Session::BUG_ACK_TIMEOUT_MS - 1000, 100);
            EXPECT_EQ(dialog_status(), "Sending…");
            EXPECT_TRUE(ui().isVisible());
            EXPECT_FALSE(dialog()->findChild<QPushButton*>("bug_send")->isEnabled());
            loop_.run_until([&] { return dialog_status() != "Sending…"; }, 2000, 100);
        }
        ASSERT_TRUE(settle([&] { return dialog_status() != "Sending…"; }));
        EXPECT_EQ(dialog_status(), QString::fromUtf8(c.text));
        EXPECT_TRUE(ui().isVisible());
        // The description stays for another try.
        EXPECT_EQ(dialog()->findChild<QPlainTextEdit*>("bug_description")->toPlainText(), "the board froze");
        EXPECT_TRUE(dialog()->findChild<QPushButton*>("bug_send")->isEnabled());
    }
}

TEST_F(BugDialogTest, ASentReportThanksAndClosesAfterAMomentWithoutTheOverlayInItsPicture) {
    open_and_send(QStringLiteral("cards overlap"));
    // The dialog is hidden while the screenshot is taken and reads "Sending…" until the answer
    // comes, so both have to be over before its text is final.
    ASSERT_TRUE(settle([&] { return dialog() && dialog()->isVisible() && dialog_status() != "Sending…"; }));
    EXPECT_EQ(dialog_status(), "Thank you! Report sent.");
    const qint64 shown_at = loop_.now_ms();
    // Brackets the closing time. The dialog must still be there after 1100 ms, and the check below
    // allows no more than 1300 ms in all since the thanks were seen.
    loop_.run_until([] { return false; }, 1100, 50);
    ASSERT_NE(dialog(), nullptr);
    ASSERT_TRUE(loop_.run_until([&] { return dialog() == nullptr; }, 500, 50));
    EXPECT_LE(loop_.now_ms() - shown_at, 1300);
    EXPECT_TRUE(ui().isVisible());
    EXPECT_TRUE(ui().is_panel_open());

    ASSERT_EQ(social_server().bug_reports().size(), 1);
    const auto& report = social_server().bug_reports()[0];
    EXPECT_TRUE(report.complete);
    EXPECT_EQ(report.description, "cards overlap");
    const auto entries = read_zip(report.bundle);
    ASSERT_TRUE(entries.has_value());
    // Stays null if the bundle has no such entry or its data is not a readable PNG, and the
    // assertion after the loop stops the test in either case.
    QImage shot;
    for (const ZipEntry& e : *entries)
        if (e.name == QLatin1String("screenshot.png"))
            shot.loadFromData(e.data, "PNG");
    ASSERT_FALSE(shot.isNull());
    // The open panel and its dim layer darken everything they cover; the picture shows the
    // screen as it is without them.
    const QImage screen_only = screen()->grab().toImage();
    // One point under the dim layer alone, one under the open panel and one where the burger sits,
    // so a trace of any of the three would change a colour.
    for (const QPoint at : {QPoint(20, 300), QPoint(host_.width() - 100, 300), QPoint(host_.width() - 52, 52)})
        EXPECT_EQ(shot.pixelColor(at), screen_only.pixelColor(at)) << at.x() << "," << at.y();
}

TEST_F(BugDialogTest, ASecondReportABugRaisesTheOpenDialog) {
    content_child<QPushButton>("report_bug_button")->click();
    QDialog* first = dialog();
    ASSERT_NE(first, nullptr);
    content_child<QPushButton>("report_bug_button")->click();
    EXPECT_EQ(host_.findChildren<QDialog*>("bug_dialog").size(), 1);
    // The same pointer as before, so the text already typed would survive a second press of the
    // button.
    EXPECT_EQ(dialog(), first);
    EXPECT_TRUE(first->isVisible());
    // Cancel frees it.
    first->findChild<QPushButton*>("bug_cancel")->click();
    ASSERT_TRUE(settle([&] { return dialog() == nullptr; }));
}

TEST_F(BugDialogTest, TheOverlayComesBackAfterAnUploadOnlyWhileTheSessionIsOpen) {
    // A silent server keeps the report unanswered, so it is the lost connection that ends it and
    // not a reply.
    social_server().set_bug_silent(true);
    open_and_send(QStringLiteral("lost"));
    ASSERT_TRUE(settle([&] { return !frames_of(conn(), Net::MSG_BUG_REPORT_BEGIN).empty(); }));
    conn()->abort();
    // The dialog returns although the session is gone, as it has to tell the player what became of
    // the report. The overlay stays hidden because its own return depends on an open session.
    ASSERT_TRUE(settle([&] { return dialog()->isVisible() && dialog_status() != "Sending…"; }));
    EXPECT_EQ(dialog_status(), "Not connected to the server.");
    EXPECT_FALSE(ui().isVisible());
    // Back over the main menu, the dialog keeps to the window and leaves its status line in sight.
    const QLabel* status = screen()->findChild<QLabel*>("status_label");
    ASSERT_NE(status, nullptr);
    // The label, the dialog and the window have different parents, so all three rectangles are put
    // in global coordinates before they are compared.
    const QRect status_at(status->mapToGlobal(QPoint(0, 0)), status->size());
    const QRect dialog_at = dialog()->frameGeometry();
    const QRect window_at(host_.mapToGlobal(QPoint(0, 0)), host_.size());
    EXPECT_TRUE(window_at.contains(dialog_at));
    EXPECT_FALSE(dialog_at.intersects(status_at));
    // Reporting needs a session: the button does nothing now.
    dialog()->close();
    ASSERT_TRUE(settle([&] { return dialog() == nullptr; }));
    // click() works on a button that is not on screen, so the handler really runs here and has to
    // refuse by itself.
    content_child<QPushButton>("report_bug_button")->click();
    EXPECT_EQ(dialog(), nullptr);
}

// ---- The account ----

TEST_F(SocialUiTest, NothingOfAnAccountIsShownToTheNextOrOverTheLoginScreen) {
    resume_to_main_menu(false);
    press("social_burger");
    press("social_tab_friends");
    // Gives the first account something of every kind to leave behind: a friend row, an unread
    // chat message, an open invitation and a look-up that waits for its answer.
    conn()->send_frame(Net::MSG_FRIENDS, friend_list({{"secret-friend", true}}));
    com::ChatMessageInfo m;
    m.conversation_id = 3;
    m.sender = "bob";
    conn()->send_frame(Net::MSG_CHAT_MESSAGE, m.SerializeToBytes());
    com::GameInvite g;
    g.username = "bob";
    conn()->send_frame(Net::MSG_GAME_INVITE, g.SerializeToBytes());
    ASSERT_TRUE(settle([&] { return content_children<QWidget>("friend_row").size() == 1 && badge() == "1"; }));
    ASSERT_TRUE(settle([&] { return !host_.findChildren<QWidget*>("invite_dialog").isEmpty(); }));
    int ran = 0;
    // The server has not sent bob's key, so the callback stays queued and would run when an answer
    // for that name arrived.
    app_->chat().identities.with_identity(QStringLiteral("bob"), [&](const QByteArray&) { ++ran; });

    app_->screens().current()->findChild<QPushButton*>("logout_button")->click();
    // No loop runs between the click and these checks, so logging out must switch the screen and
    // clear the overlay at once. Only the freeing of the dialog is waited for.
    EXPECT_EQ(screen_name(), "Login");
    EXPECT_FALSE(ui().isVisible());
    EXPECT_FALSE(ui().is_panel_open());
    EXPECT_EQ(badge(), QString());
    ASSERT_TRUE(settle([&] { return host_.findChildren<QWidget*>("invite_dialog").isEmpty(); }));

    // Another account signs in on the same client.
    save_token(server().issue_token(QStringLiteral("dave")));
    // The client holds its session token in memory besides the saved one, so both are set to
    // dave's before the main menu opens and connects.
    app_->net().session_token = server().issue_token(QStringLiteral("dave"));
    ASSERT_EQ(app_->screens().change_to(QStringLiteral("MainMenu")), Screens::OK);
    ASSERT_TRUE(settle([&] { return app_->session().is_session_open() && ui().isVisible(); }));
    EXPECT_EQ(app_->session().username(), "dave");
    EXPECT_FALSE(ui().is_panel_open());
    EXPECT_EQ(badge(), QString());
    // findChildren() also returns labels that are hidden, so a friend's name left in a tab that is
    // not on show would be found too.
    for (QLabel* l : ui().findChildren<QLabel*>())
        EXPECT_FALSE(l->text().contains("secret-friend"));
    // The step the first account queued never runs for the next one.
    com::IdentityKey key;
    // Answers for the very name the first account asked about. If its callback were still queued,
    // this frame would run it and ran would be 1.
    key.username = "bob";
    key.public_key = "PEM";
    key.found = true;
    conn()->send_frame(Net::MSG_IDENTITY_KEY, key.SerializeToBytes());
    drain();
    EXPECT_EQ(ran, 0);
    press("social_burger");
    // The first account left the overlay on the Friends tab, so being on chats shows that the
    // choice of tab was reset as well.
    EXPECT_EQ(ui().current_tab(), "chats");
}

TEST_F(SocialUiTest, ALossHidesTheOverlayAndTheSameAccountFindsItAsItWas) {
    resume_to_main_menu(false);
    press("social_burger");
    press("social_tab_friends");
    conn()->send_frame(Net::MSG_FRIENDS, friend_list({{"dan", true}}));
    ASSERT_TRUE(settle([&] { return content_children<QWidget>("friend_row").size() == 1; }));
    // A look-up whose answer the lost connection will never bring.
    int ran = 0;
    app_->chat().identities.with_identity(QStringLiteral("dan"), [&](const QByteArray&) { ++ran; });
    conn()->abort();
    ASSERT_TRUE(settle([&] { return !ui().isVisible(); }));
    // Being open and being visible are separate: the loss hides the overlay but leaves the panel's
    // state alone, so it can come back as it was.
    EXPECT_TRUE(ui().is_panel_open());

    // Connecting with the token of the same account is what sets this apart from the test above,
    // where another account found everything cleared.
    auto again = app_->session().connect_to_server(app_->net().session_token);
    ASSERT_TRUE(settle([&] { return ui().isVisible(); }));
    EXPECT_TRUE(ui().is_panel_open());
    EXPECT_EQ(content_children<QWidget>("friend_row").size(), 1);
    com::IdentityKey key;
    key.username = "dan";
    key.public_key = "PEM";
    key.found = true;
    conn()->send_frame(Net::MSG_IDENTITY_KEY, key.SerializeToBytes());
    drain();
    // The panel and its rows outlive the loss, but the queued look-up does not: an answer over the
    // new connection finds nothing waiting for dan.
    EXPECT_EQ(ran, 0);
}

TEST_F(SocialUiTest, TheUpdateOverlayStaysAboveTheSocialOverlay) {
    resume_to_main_menu(false);
    auto* update = host_.findChild<UpdateOverlay*>();
    ASSERT_NE(update, nullptr);
    UpdateView view;
    view.shown = true;
    update->apply(view);
    ASSERT_TRUE(update->isVisible() && ui().isVisible());
    // Sibling widgets are stacked in the order of their parent's child list, the later one on top,
    // so the higher index is the one above.
    const QObjectList order = host_.children();
    EXPECT_GT(order.indexOf(update), order.indexOf(&ui()));
    // A press on the burger lands on the update overlay.
    QTest::mouseClick(host_.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(host_.width() - 52, 52));
    EXPECT_FALSE(ui().is_panel_open());
}

// Lists from outside make a bounded number of rows, whatever their length.
TEST_F(SocialUiTest, LongListsMakeABoundedNumberOfRows) {
    resume_to_main_menu(false);
    press("social_burger");
    com::FriendList friends;
    com::NotificationList notes;
    // A thousand of each is well past the bound of 300 rows, and each body is far longer than what
    // a row shows.
    for (int i = 0; i < 1000; ++i) {
        auto f = friends.add_friends();
        f->username = "p" + std::to_string(i);
        auto n = notes.add_items();
        n->id = i + 1;
        n->kind = "info";
        n->body = std::string(5000, 'x');
    }
    press("social_tab_friends");
    // The answer to the request made on opening has to be in before the long list is sent, or it
    // could arrive later and replace that list.
    drain();
    conn()->send_frame(Net::MSG_FRIENDS, friends.SerializeToBytes());
    // The rows come a few per frame, up to the bound.
    ASSERT_TRUE(settle([&] { return content_children<QWidget>("friend_row").size() == 300; }));
    // Rows are added over several frames, so reaching 300 is not enough: further frames must pass
    // without a 301st row.
    drain();
    EXPECT_EQ(content_children<QWidget>("friend_row").size(), 300);
    EXPECT_TRUE(content_texts().contains("…and 700 more."));

    press("social_tab_notifications");
    drain();
    conn()->send_frame(Net::MSG_NOTIFICATIONS, notes.SerializeToBytes());
    ASSERT_TRUE(settle([&] { return content_children<QWidget>("notification_row").size() == 300; }));
    EXPECT_TRUE(content_texts().contains("…and 700 more."));
    // The body of 5000 characters is cut to 1000, and the ellipsis adds one more.
    EXPECT_EQ(content_children<QLabel>("notification_body")[0]->text().size(), 1001); // cut, with "…"
}

// Conversations and groups together keep to the one bound of the chat list, however many of
// each a server sends.
TEST_F(SocialUiTest, TheChatListKeepsConversationsAndGroupsTogetherToTheBound) {
    resume_to_main_menu(false);
    press("social_burger");
    press("social_tab_chats");
    drain();
    com::ConversationList conversations;
    // One conversation more than the bound, so conversations fill the list by themselves and leave
    // no room for a group.
    for (int i = 0; i < 301; ++i) {
        auto c = conversations.add_items();
        c->id = i + 1;
        c->peer = "p" + std::to_string(i);
        c->established = true;
    }
    com::GroupList groups;
    for (int i = 0; i < 8192; ++i) {
        auto g = groups.add_items();
        g->id = quint64(i + 1);
        g->name = "g" + std::to_string(i);
        g->creator = "dan";
    }
    // The groups go first. Once the rows of the later conversations message are there, the groups
    // have been received too, so their absence from the list is due to the bound.
    conn()->send_frame(Net::MSG_GROUPS, groups.SerializeToBytes());
    conn()->send_frame(Net::MSG_CONVERSATIONS, conversations.SerializeToBytes());
    ASSERT_TRUE(settle([&] { return content_children<QPushButton>("chat_row").size() == 300; }));
    drain();
    EXPECT_EQ(content_children<QPushButton>("chat_row").size(), 300);
    EXPECT_EQ(content_children<QPushButton>("group_row").size(), 0);
    // 301 conversations and 8192 groups make 8493 entries, and 300 of them are shown, which leaves
    // 8193. On a failure the last 200 characters of the drawn text are printed, since this line
    // would stand at the end.
    EXPECT_TRUE(content_texts().contains("…and 8193 more.")) << content_texts().join('|').right(200).toStdString();
}

// A redraw that comes while the player types leaves the keys, the text and the cursor in the
// field the player was typing in, in every tab; none reach the screen beneath the panel.
TEST_F(SocialUiTest, TypingGoesOnInTheSameFieldAcrossARedraw) {
    resume_to_main_menu(false);
    app_->screens().register_screen(QStringLiteral("Probe"), [] { return new Probe; });
    ASSERT_EQ(app_->screens().change_to(QStringLiteral("Probe")), Screens::OK);
    auto* probe = static_cast<Probe*>(screen());
    probe->setFocus();
    press("social_burger");
    // The key is stored under id 7 and epoch 1, the same pair the group below carries, so the
    // client holds a key that matches the group it is shown.
    ASSERT_TRUE(app_->e2e().save_group_key(7, 1, E2E::generate_session_key()));
    com::GroupList groups;
    auto g = groups.add_items();
    g->id = 7;
    g->name = "Crew";
    g->creator = "carol";
    g->epoch = 1;
    g->you_are_creator = true;
    g->you_can_manage = true;
    for (const char* name : {"carol", "dan"}) {
        auto m = g->add_members();
        m->username = name;
        m->active = true;
    }
    const QByteArray group_list = groups.SerializeToBytes();
    // One row for each field: the tab it is in, its object name, and the frame that makes the
    // server redraw that tab during the typing.
    const struct {
        const char* tab;
        const char* field;
        int redraw;
        QByteArray payload;
    } cases[] = {{"social_tab_friends", "friend_name_field", Net::MSG_FRIENDS, friend_list({{"erin", true}})},
                 {"social_tab_chats", "group_add_field", Net::MSG_GROUPS, group_list},
                 {"social_tab_chats", "group_input", Net::MSG_GROUPS, group_list}};
    QWindow* window = host_.windowHandle();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.field);
        press(k.tab);
        drain();
        // The two group fields appear only inside an opened group. The list is sent and its row
        // clicked when the field is not there yet, and this is skipped if the group is still open
        // from the case before.
        if (QLatin1String(k.tab) == QLatin1String("social_tab_chats") && !content_child<QLineEdit>(k.field)) {
            conn()->send_frame(Net::MSG_GROUPS, group_list);
            ASSERT_TRUE(settle([&] { return content_child<QPushButton>("group_row") != nullptr; }));
            content_child<QPushButton>("group_row")->click();
            drain();
        }
        // The redraw may delete this field, and a QPointer then becomes null where a plain pointer
        // would dangle.
        QPointer<QLineEdit> field = content_child<QLineEdit>(k.field);
        ASSERT_NE(field, nullptr);
        field->setFocus();
        // Drops any text an earlier step left in the field, as the final comparison is with the
        // whole text.
        field->clear();
        // After "dn" and one step left the cursor stands between the two letters. The "a" typed
        // after the redraw must land there, giving "dan" with the cursor at 2. If the cursor had
        // jumped to the end the text would be "dna", and if the text were lost just "a".
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("dn"));
        QTest::keyClick(window, Qt::Key_Left);
        conn()->send_frame(k.redraw, k.payload);
        // The redraw is known to have happened when the old field is gone or another one has taken
        // its place. Typing earlier would test the old field.
        ASSERT_TRUE(settle([&] { return !field || content_child<QLineEdit>(k.field) != field; }));
        // Sent to the window, so the focus after the redraw decides who gets the key. If no field
        // had taken the focus over, it could reach the probe beneath.
        QTest::keyClick(window, 'a');
        QLineEdit* now = content_child<QLineEdit>(k.field);
        ASSERT_NE(now, nullptr);
        EXPECT_TRUE(now->hasFocus());
        EXPECT_EQ(now->text(), "dan");
        EXPECT_EQ(now->cursorPosition(), 2);
        EXPECT_EQ(probe->keys, 0);
    }
}
