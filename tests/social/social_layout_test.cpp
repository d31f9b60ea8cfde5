// The social panel's tabs with full lists at each window size: nothing overlaps, nothing is
// cut, nothing leaves the panel; the status line keeps its place whether it shows or not.
#include "social_fixture.h"

#include "support/layout_check.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

using SocialLayout = SocialFixture;

// Drives the panel from the server's side: the helpers build lists and results and send them as
// frames, and the tests measure the widgets that come of them. The order is open the panel, choose
// a tab, let the server's own answer arrive, push the test's data, wait until it shows, and only
// then measure. The names and texts are long on purpose, since short ones would fit almost
// anywhere.
QString long_text() {
    return QStringLiteral("The server could not deliver this just now; the other player may have left, or the "
                          "name may be spelt another way. Please try again in a moment, or check the name.");
}

void push_friends(ServerConnection* c) {
    com::FriendList list;
    for (int i = 0; i < 12; ++i) {
        auto f = list.add_friends();
        f->username = "player_with_a_long_name_" + std::to_string(i);
        // Even numbers are online, so six rows of each state are laid out.
        f->online = i % 2 == 0;
    }
    c->send_frame(Net::MSG_FRIENDS, list.SerializeToBytes());
}

void push_alerts(ServerConnection* c) {
    com::NotificationList list;
    for (int i = 0; i < 10; ++i) {
        auto n = list.add_items();
        n->id = 100 + i;
        // Items 0, 3, 6 and 9 are requests and the other six are acceptances, so both kinds of row
        // are in the list.
        n->kind = i % 3 ? "friend_accepted" : "friend_request";
        n->body = "player_with_a_long_name_" + std::to_string(i) + " wants to be your friend and play a game soon.";
    }
    c->send_frame(Net::MSG_NOTIFICATIONS, list.SerializeToBytes());
}

void push_status(ServerConnection* c, const QString& text) {
    com::SocialResult r;
    r.ok = false;
    r.message = text.toStdString();
    c->send_frame(Net::MSG_SOCIAL_RESULT, r.SerializeToBytes());
}

} // namespace

TEST_F(SocialLayout, EveryTabFitsThePanelAtEverySize) {
    resume_to_main_menu(false);
    press("social_burger");
    auto* panel = overlay_child<QWidget>("social_panel");
    ASSERT_NE(panel, nullptr);
    // A null fill means the tab is measured with what it already shows; its row name is then not
    // read. Otherwise row names the widgets to wait for after the push.
    const struct {
        const char* tab;
        void (*fill)(ServerConnection*);
        const char* row;
    } tabs[] = {{"social_tab_chats", nullptr, nullptr},
                {"social_tab_friends", push_friends, "friend_row"},
                {"social_tab_notifications", push_alerts, "notification_row"},
                {"social_tab_options", nullptr, nullptr}};
    for (const auto& t : tabs) {
        SCOPED_TRACE(t.tab);
        press(t.tab);
        drain(); // the server's own answer to the tab's request comes first
        if (t.fill) {
            t.fill(conn());
            // Ten is enough for both lists: the friends push brings 12 rows and the alerts push
            // 10.
            ASSERT_TRUE(settle([&] { return content_children<QWidget>(t.row).size() >= 10; }));
        }
        push_status(conn(), long_text());
        ASSERT_TRUE(settle([&] { return !status().isEmpty(); }));
        // The filled tab is resized in place with nothing pushed again, so each size also tests
        // how existing rows adapt to a new width and height.
        for (QSize size : layout_sizes()) {
            SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
            host_.resize(size);
            settle_layout(loop_);
            check_widget(panel, LayoutRules{QRect(), 4});
        }
    }
}

TEST_F(SocialLayout, TheStatusLineKeepsItsPlaceSoRowsNeverMove) {
    resume_to_main_menu(false);
    host_.resize(1280, 720);
    press("social_burger");
    press("social_tab_notifications");
    drain();
    push_alerts(conn());
    ASSERT_TRUE(settle([&] { return content_children<QWidget>("notification_row").size() == 10; }));
    settle_layout(loop_);
    auto* scroll = overlay_child<QWidget>("social_tabs");
    // Taken once the rows are laid out and before this test pushes a status; the geometry after
    // each text must equal it exactly.
    const QRect before = scroll->geometry();
    // A short line, one twice the long text, and none at all. The size printed on failure tells
    // them apart: 5 for "Sent.", 0 for the empty case.
    for (const QString& text : {QStringLiteral("Sent."), long_text() + long_text(), QString()}) {
        push_status(conn(), text.isEmpty() ? QStringLiteral(" ") : text);
        if (text.isEmpty()) {
            com::SocialResult r; // an empty message hides the line
            conn()->send_frame(Net::MSG_SOCIAL_RESULT, r.SerializeToBytes());
        }
        drain();
        settle_layout(loop_);
        EXPECT_EQ(scroll->geometry(), before) << text.size();
        auto* line = overlay_child<QLabel>("social_status");
        if (line->isVisibleTo(&ui())) {
            // heightForWidth() is the height the text needs at the label's present width; if it
            // exceeds the parent's height, the last lines could not be seen. A hidden line has
            // nothing to cut and is skipped.
            EXPECT_LE(line->heightForWidth(line->width()), line->parentWidget()->height()) << "the status is cut";
        }
    }
}
