// The pre-game router inside the whole client: it follows the session's events from whichever
// screen shows, at the end of the frame and from the screen that showed when the event came,
// and the screens read what waits from it.
#include "support/client_fixture.h"

#include "app/match_flow.h"

#include "protocol/com.h"

using namespace kestrune;
using namespace kestrune::test;

namespace {

using Routing = ClientFixture;

// The pick number is the same for both kinds, so the cases differ only in whether the draft is
// finished.
QByteArray draft(bool finished) {
    com::DraftUpdate d;
    d.finished = finished;
    d.pick_number = 3;
    return d.SerializeToBytes();
}

// Works for any message type with a match_id and SerializeToBytes. The cases also use it with
// com::GameState, to build a game start that sets nothing but its match.
template <typename Request>
QByteArray request_of(qint64 match_id) {
    Request r;
    r.match_id = match_id;
    return r.SerializeToBytes();
}

struct Event {
    quint8 type;
    // The serialized message, in the form in which it is handed to the session's dispatch.
    QByteArray payload;
};

Event hero(qint64 m) { return {Net::MSG_HERO_CHOICE_REQUEST, request_of<com::HeroChoiceRequest>(m)}; }
Event first(qint64 m) { return {Net::MSG_FIRST_PLAYER_REQUEST, request_of<com::FirstPlayerRequest>(m)}; }
Event side(qint64 m) { return {Net::MSG_SIDEBOARD_REQUEST, request_of<com::SideboardRequest>(m)}; }

} // namespace

// Hands the events straight to the session, all of them before the next tick, so a row with
// several events tests what one frame makes of them together. With hero, first and side of match 2
// the Tournament screen goes to Sideboard, without stopping at the two earlier steps.
TEST_F(Routing, EveryScreenButTheBoardFollowsAtTheEndOfTheFrame) {
    struct Case {
        const char* from;
        std::vector<Event> events; // within one frame
        const char* target;
    };
    const Case cases[] = {
        {"Login", {hero(1)}, "HeroChoice"},
        {"Decks", {first(1)}, "FirstPlayer"},
        {"Replays", {side(1)}, "Sideboard"},
        {"OpenPacks", {{Net::MSG_GAME_START, request_of<com::GameState>(1)}}, "Game"},
        {"Decks", {{Net::MSG_DRAFT_UPDATE, draft(false)}}, "Draft"},
        {"Decks", {{Net::MSG_DRAFT_UPDATE, draft(true)}}, "Decks"},
        {"MainMenu", {side(1)}, "Sideboard"},
        {"MainMenu", {{Net::MSG_DRAFT_UPDATE, draft(false)}}, "MainMenu"},
        {"Tournament", {side(1)}, "Sideboard"},
        {"Tournament", {hero(2), first(2), side(2)}, "Sideboard"},
        {"Lobby", {{Net::MSG_TOURNAMENT_UPDATE, QByteArray()}, hero(1)}, "HeroChoice"},
        {"Lobby", {first(1), {Net::MSG_TOURNAMENT_UPDATE, QByteArray()}}, "FirstPlayer"},
        {"Lobby", {{Net::MSG_TOURNAMENT_UPDATE, QByteArray()}}, "Tournament"},
        {"Draft", {hero(1)}, "HeroChoice"},
        {"HeroChoice", {first(1)}, "FirstPlayer"},
        {"FirstPlayer", {side(1)}, "Sideboard"},
        {"Sideboard", {{Net::MSG_GAME_START, request_of<com::GameState>(1)}}, "Game"},
        {"Game", {hero(2), first(2), side(2)}, "Game"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from + std::string(" → ") + c.target);
        // Each row needs a client with nothing waiting. A request left over from the row before,
        // such as the hero choice of the first one, could lead the player away from the screen
        // this row opens.
        restart();
        resume_to_main_menu(false);
        register_match_screens();
        ASSERT_EQ(app_->screens().change_to(QLatin1String(c.from)), Screens::OK);
        // Lets the opening of the starting screen finish before any event comes. The ASSERT after
        // it ends the test if another screen shows, since the row would then prove nothing.
        loop_.tick(0);
        ASSERT_EQ(screen_name(), QLatin1String(c.from));
        for (const Event& e : c.events)
            app_->session()._dispatch(e.type, e.payload);
        // The events have been handled but the frame has not ended, so the old screen must still
        // show.
        EXPECT_EQ(screen_name(), QLatin1String(c.from)) << "never within the dispatch";
        // Ends the frame, which is when the router takes the change.
        loop_.tick(0);
        EXPECT_EQ(screen_name(), QLatin1String(c.target));
        // A second frame without new events must change nothing. It would reveal a change left
        // over from the first one, for instance when several requests came together.
        loop_.tick(0);
        EXPECT_EQ(screen_name(), QLatin1String(c.target)) << "one change for the frame";
    }
}

// Three requests of match 5 arrive on the board, which keeps the player. Only the furthest step
// still waits, and opening the standings leads to it after one tick.
TEST_F(Routing, AScreenOpenedLaterFollowsWhatStillWaits) {
    resume_to_main_menu(false);
    register_match_screens();
    ASSERT_EQ(app_->screens().change_to(QStringLiteral("Game")), Screens::OK);
    Session& s = app_->session();
    for (const Event& e : {hero(5), first(5), side(5)})
        s._dispatch(e.type, e.payload);
    loop_.tick(0);
    EXPECT_EQ(screen_name(), "Game");
    EXPECT_TRUE(app_->match_flow().waiting_sideboard());
    EXPECT_FALSE(app_->match_flow().waiting_hero_choice()) << "the server has moved past it";
    ASSERT_EQ(app_->screens().change_to(QStringLiteral("Tournament")), Screens::OK);
    loop_.tick(0);
    EXPECT_EQ(screen_name(), "Sideboard");

    // Answered, it waits no longer; the menu opened afterwards stays.
    app_->match_flow().answered(PregameStep::SIDEBOARD, 5);
    EXPECT_FALSE(app_->match_flow().waiting_sideboard());
    ASSERT_EQ(app_->screens().change_to(QStringLiteral("MainMenu")), Screens::OK);
    loop_.tick(0);
    EXPECT_EQ(screen_name(), "MainMenu");
}

// The order matters: the draft is dispatched while MainMenu shows, and the change to Decks follows
// before the tick. The event is judged by the screen it came on, which does not lead to drafts.
// Dispatched after the change, the same update would lead from Decks to Draft, as a row of the
// first test shows.
TEST_F(Routing, ThePlayersOwnChangeWithinTheFrameWins) {
    resume_to_main_menu(false);
    register_match_screens();
    app_->session()._dispatch(Net::MSG_DRAFT_UPDATE, draft(false));
    ASSERT_EQ(app_->screens().change_to(QStringLiteral("Decks")), Screens::OK);
    // The draft came while the menu showed, which leaves drafts to the lobby; then the
    // player went to the decks.
    loop_.tick(0);
    EXPECT_EQ(screen_name(), "Decks");
}
