// The lobby and tournament screens drawn offscreen from the window's minimum size to full HD,
// with their fullest content: nothing overlaps, nothing is cut, nothing leaves the window or
// lies under the social button; the lobby panel keeps its place as players join.
#include "lobby_fixture.h"

#include "support/layout_check.h"

#include <QApplication>

using namespace kestrune;
using namespace kestrune::test;

namespace {

using EventLayout = LobbyFixture;

const QSize kMinimum(Application::MIN_WIDTH, Application::MIN_HEIGHT);

QString long_status() {
    return QStringLiteral("The server could not take this lobby just now; please try again in a moment, or pick "
                          "another format, mode or number of players.");
}

void check_sizes(QWidget* host, QWidget* screen, FrameLoop& loop) {
    EXPECT_LE(screen->minimumSizeHint().width(), kMinimum.width());
    EXPECT_LE(screen->minimumSizeHint().height(), kMinimum.height());
    check_layout_sizes(host, screen, loop);
}

} // namespace

TEST_F(EventLayout, TheLobbyFitsTheMinimumWindow) {
    open_lobby();
    choose(combo("format_list"), LobbyRules::SEALED); // the Set row shows too
    com::LobbyError error;
    error.reason = long_status().toStdString();
    conn()->send_frame(Net::MSG_LOBBY_ERROR, error.SerializeToBytes());
    ASSERT_TRUE(settle([&] { return text_of("status_label") == long_status(); }));
    {
        SCOPED_TRACE("set-up panel");
        check_sizes(&host_, screen(), loop_);
    }

    // The fullest lobby panel: eight players, a long code, the host's button.
    com::LobbyUpdate u;
    u.code = "ABCDEFGH";
    u.size = 8;
    for (int i = 0; i < 8; ++i) {
        auto m = u.add_members();
        m->username = "player_with_a_long_name_" + std::to_string(i);
        m->hero = "Kael of the Ember Vanguard";
        m->is_host = i == 0;
    }
    u.you_are_host = true;
    u.sealed = true;
    u.tournament = true;
    u.card_set = "WTR";
    conn()->send_frame(Net::MSG_LOBBY_UPDATE, u.SerializeToBytes());
    conn()->send_frame(Net::MSG_LOBBY_ERROR, error.SerializeToBytes());
    ASSERT_TRUE(settle([&] { return member_lines().size() == 8; }));
    SCOPED_TRACE("lobby panel");
    check_sizes(&host_, screen(), loop_);
}

TEST_F(EventLayout, TheStandingsFitTheMinimumWindow) {
    open_lobby();
    com::TournamentUpdate t;
    t.round = 3;
    t.total_rounds = 3;
    t.finished = true;
    t.message = long_status().toStdString();
    for (int i = 0; i < 8; ++i) {
        auto s = t.add_standings();
        s->rank = i + 1;
        s->username = "player_with_a_long_name_" + std::to_string(i);
        s->match_points = 9;
    }
    app_->session()._dispatch(Net::MSG_TOURNAMENT_UPDATE, t.SerializeToBytes());
    ASSERT_EQ(app_->screens().change_to(QStringLiteral("Tournament")), Screens::OK);
    check_sizes(&host_, screen(), loop_);
}

TEST_F(EventLayout, TheLobbyPanelKeepsItsPlaceAndTheKeysGoToIt) {
    open_lobby();
    host_.resize(1280, 720);
    settle_layout(loop_);
    button("create_button")->click();
    ASSERT_TRUE(settle([&] { return in_lobby_panel(); }));
    settle_layout(loop_);
    // The keys are on the lobby's first control, not on "Back" nor on a hidden one.
    EXPECT_EQ(QApplication::focusWidget(), button("copy_code_button"));
    const QPoint start = button("start_button")->mapTo(screen(), QPoint(0, 0));
    const QPoint title = label("title_label")->mapTo(screen(), QPoint(0, 0));
    ASSERT_EQ(member_lines().size(), 1);

    // The scripted player takes the empty seat: nothing moves.
    advance(LocalLobby::BOT_JOIN_MS);
    ASSERT_TRUE(settle([&] { return member_lines().size() == 2; }));
    settle_layout(loop_);
    EXPECT_EQ(button("start_button")->mapTo(screen(), QPoint(0, 0)), start);
    EXPECT_EQ(label("title_label")->mapTo(screen(), QPoint(0, 0)), title);
}
