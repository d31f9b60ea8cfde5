// The match routing: MatchFlow changes at once away from the screens that do not route for
// themselves, the main menu at the end of the frame, and nothing else moves.
#include "support/client_fixture.h"

#include "app/match_flow.h"

#include "protocol/com.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

using Routing = ClientFixture;

struct Event {
    const char* name;
    quint8 type;
    QByteArray payload;
    const char* target; // null: no change
};

QByteArray draft(bool finished) {
    com::DraftUpdate d;
    d.finished = finished;
    d.pick_number = 3;
    return d.SerializeToBytes();
}

std::vector<Event> events() {
    return {
        {"hero choice", Net::MSG_HERO_CHOICE_REQUEST, QByteArray(), "HeroChoice"},
        {"first player", Net::MSG_FIRST_PLAYER_REQUEST, QByteArray(), "FirstPlayer"},
        {"sideboard", Net::MSG_SIDEBOARD_REQUEST, QByteArray(), "Sideboard"},
        {"game start", Net::MSG_GAME_START, QByteArray(), "Game"},
        {"unfinished draft", Net::MSG_DRAFT_UPDATE, draft(false), "Draft"},
        {"finished draft", Net::MSG_DRAFT_UPDATE, draft(true), nullptr},
    };
}

} // namespace

TEST_F(Routing, FromAScreenThatDoesNotRouteItselfTheChangeIsAtOnce) {
    for (const char* from : {"Login", "Register", "Decks", "OpenPacks", "Replays"}) {
        for (const Event& e : events()) {
            SCOPED_TRACE(std::string(from) + " / " + e.name);
            restart();
            make_client(false);
            register_match_screens();
            ASSERT_EQ(app_->screens().change_to(QLatin1String(from)), Screens::OK);
            app_->session()._dispatch(e.type, e.payload);
            // Within the dispatch, not at the end of the frame.
            EXPECT_EQ(screen_name(), QLatin1String(e.target ? e.target : from));
            loop_.tick(0);
            EXPECT_EQ(screen_name(), QLatin1String(e.target ? e.target : from));
        }
    }
}

TEST_F(Routing, TheMainMenuRoutesAtTheEndOfTheFrame) {
    for (const Event& e : events()) {
        SCOPED_TRACE(e.name);
        restart();
        resume_to_main_menu(false);
        register_match_screens();
        const bool menu_routes = e.type != Net::MSG_DRAFT_UPDATE;
        app_->session()._dispatch(e.type, e.payload);
        EXPECT_EQ(screen_name(), "MainMenu");
        loop_.tick(0);
        EXPECT_EQ(screen_name(), QLatin1String(menu_routes ? e.target : "MainMenu"));
    }
}

TEST_F(Routing, NoRoutingAwayFromAScreenThatRoutesItself) {
    make_client(false);
    register_match_screens();
    for (const char* from : {"Lobby", "Tournament", "HeroChoice", "FirstPlayer", "Sideboard", "Game", "Draft"}) {
        ASSERT_TRUE(MatchFlow::is_handled(QLatin1String(from)));
        for (const Event& e : events()) {
            SCOPED_TRACE(std::string(from) + " / " + e.name);
            ASSERT_EQ(app_->screens().change_to(QLatin1String(from)), Screens::OK);
            app_->session()._dispatch(e.type, e.payload);
            loop_.tick(0);
            EXPECT_EQ(screen_name(), QLatin1String(from));
        }
    }
}

TEST_F(Routing, AnUnfinishedDraftOpensTheDraftScreenAtOnceWithItsUpdate) {
    make_client();
    ASSERT_EQ(screen_name(), "Login");
    com::DraftUpdate d;
    d.booster = 1;
    d.total_boosters = 3;
    d.pick_number = 1;
    app_->session()._dispatch(Net::MSG_DRAFT_UPDATE, d.SerializeToBytes());
    EXPECT_EQ(screen_name(), "Draft");
    EXPECT_NE(app_->session().current_draft, nullptr);
    EXPECT_EQ(text_of("header_label"), QString::fromUtf8("Draft — Booster 1/3 · Pick 1"));
}

TEST_F(Routing, AScreenThatOpensFollowsAPreGameRequestAlreadyWaiting) {
    struct Case {
        const char* opens;
        const char* waiting; // the request the session holds
        bool started;        // its match has already started: answered, not waiting
        const char* target;  // null: no change
    };
    const Case cases[] = {
        {"Tournament", "HeroChoice", false, "HeroChoice"},
        {"Tournament", "FirstPlayer", false, "FirstPlayer"},
        {"Tournament", "Sideboard", false, nullptr}, // the standings do not follow a sideboard
        {"Tournament", "HeroChoice", true, nullptr},
        {"MainMenu", "HeroChoice", false, "HeroChoice"},
        {"MainMenu", "Sideboard", false, "Sideboard"},
        {"MainMenu", "FirstPlayer", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.opens) + " / " + c.waiting + (c.started ? " (started)" : ""));
        restart();
        resume_to_main_menu(false);
        for (const char* name : {"HeroChoice", "FirstPlayer", "Sideboard", "Game"})
            app_->screens().register_screen(QLatin1String(name), [] { return new QWidget; });
        Session& s = app_->session();
        const QString waiting = QLatin1String(c.waiting);
        if (waiting == "HeroChoice")
            (s.current_hero_choice = std::make_shared<com::HeroChoiceRequest>())->match_id = 12;
        else if (waiting == "FirstPlayer")
            (s.current_first_player = std::make_shared<com::FirstPlayerRequest>())->match_id = 12;
        else
            (s.current_sideboard = std::make_shared<com::SideboardRequest>())->match_id = 12;
        s.last_match_id = c.started ? 12 : 11;
        ASSERT_EQ(app_->screens().change_to(QStringLiteral("Replays")), Screens::OK);
        ASSERT_EQ(app_->screens().change_to(QLatin1String(c.opens)), Screens::OK);
        EXPECT_EQ(screen_name(), QLatin1String(c.opens));
        loop_.tick(0);
        EXPECT_EQ(screen_name(), QLatin1String(c.target ? c.target : c.opens));
    }
}
