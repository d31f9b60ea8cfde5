// The local server's features: what a feature sees of a signed-in session, when it hears that
// the session ended, the moves it schedules on the loop's clock, and the presence it shows.
#include "support/client_fixture.h"

#include "chat/chat_client.h"
#include "support/coro.h"
#include "support/local_social.h"

#include <optional>

using namespace kestrune;
using namespace kestrune::test;

namespace {

class Recorder final : public LocalFeature {
public:
    using LocalFeature::LocalFeature;
    bool on_frame(ServerConnection&, const QString& account, const ReceivedFrame& frame) override {
        seen << QStringLiteral("%1:%2").arg(account).arg(frame.type);
        return frame.type == take;
    }
    void on_session_closed(ServerConnection&, const QString& account) override { closed << account; }

    int take = -1; // the frame type this feature answers itself
    QStringList seen;
    QStringList closed;
};

class LocalFeatures : public ClientFixture {
protected:
    Recorder& add_recorder() {
        auto feature = std::make_unique<Recorder>(server());
        Recorder* r = feature.get();
        server().add_feature(std::move(feature));
        return *r;
    }
};

} // namespace

TEST_F(LocalFeatures, SeeTheFramesOfASessionAndHearItsEndOnce) {
    Recorder& first = add_recorder();
    Recorder& second = add_recorder();
    first.take = Net::MSG_GET_DECKS;
    resume_to_main_menu(false, QStringLiteral("Carol"));
    ASSERT_TRUE(settle([&] { return first.seen.contains(QStringLiteral("carol:%1").arg(Net::MSG_GET_DECKS)); }));
    // The first feature answered it: neither the next feature nor the server's own deck list.
    EXPECT_FALSE(second.seen.contains(QStringLiteral("carol:%1").arg(Net::MSG_GET_DECKS)));
    loop_.tick();
    EXPECT_FALSE(child<QComboBox>("deck_select")->isEnabled());
    EXPECT_EQ(server().sessions_of(QStringLiteral("carol")).size(), 1);
    EXPECT_EQ(server().display_name(QStringLiteral("carol")), "Carol");

    // A logout is the session's end, heard once, even when the connection then closes.
    app_->session().logout();
    ASSERT_TRUE(settle([&] { return !first.closed.isEmpty(); }));
    for (int i = 0; i < 5; ++i)
        loop_.tick();
    EXPECT_EQ(first.closed, QStringList{"carol"});
    EXPECT_EQ(second.closed, QStringList{"carol"});
    EXPECT_FALSE(first.seen.contains(QStringLiteral("carol:%1").arg(Net::MSG_LOGOUT)));
    EXPECT_TRUE(server().sessions_of(QStringLiteral("carol")).isEmpty());
}

TEST_F(LocalFeatures, HearALostConnectionAsTheSessionsEnd) {
    Recorder& r = add_recorder();
    resume_to_main_menu(true, QStringLiteral("dan"));
    app_->session().close();
    ASSERT_TRUE(settle([&] { return !r.closed.isEmpty(); }));
    for (int i = 0; i < 5; ++i)
        loop_.tick();
    EXPECT_EQ(r.closed, QStringList{"dan"});
    EXPECT_TRUE(server().sessions_of(QStringLiteral("dan")).isEmpty());
}

TEST_F(LocalFeatures, LaterRunsOnTheLoopsClockAndNotOnceTheServerIsGone) {
    QStringList ran;
    server().later(100, [&] {
        ran << QStringLiteral("a");
        server().later(0, [&] { ran << QStringLiteral("c"); }); // scheduled from inside: the next frame
    });
    server().later(50, [&] { ran << QStringLiteral("b"); });
    loop_.tick(49);
    EXPECT_TRUE(ran.isEmpty());
    loop_.tick(1);
    EXPECT_EQ(ran, QStringList{"b"});
    loop_.tick(50);
    EXPECT_EQ(ran, (QStringList{"b", "a"}));
    loop_.tick(0);
    EXPECT_EQ(ran, (QStringList{"b", "a", "c"}));

    server().later(10, [&] { ran << QStringLiteral("late"); });
    server_.reset();
    loop_.tick(100);
    EXPECT_EQ(ran.size(), 3);
    server_ = std::make_unique<LocalGameServer>(); // for TearDown
}

namespace {

// Two sessions without widgets, each with its fixed identity.
struct GroupSession : ChatClient {
    GroupSession(FrameLoop& l, const QString& account, const char* pem) : ChatClient(l) {
        use_identity(account, pem);
        QObject::connect(&session, &Session::groups_received, [this](const GroupInfoList& g) { last = g; });
    }
    // The online mark of `member` in the last group list, or nothing when it is not listed.
    std::optional<bool> online(const std::string& member) const {
        for (const auto& g : last)
            for (const auto& m : g->members())
                if (m->username == member)
                    return m->online;
        return std::nullopt;
    }
    GroupInfoList last;
};

} // namespace

TEST_F(LocalFeatures, GroupMembersOnlineMarksFollowTheirPresence) {
    server().feature<LocalSocial>()->set_scripted_friend(true);
    auto sign_in = [&](GroupSession& s, const QString& account) {
        auto r = run_task(s.session.connect_to_server(server().issue_token(account)));
        ASSERT_TRUE(settle([&] { return r->has_value(); }));
        ASSERT_TRUE(r->value_or(false));
    };
    GroupSession carol(loop_, QStringLiteral("carol"), "carol.pem");
    GroupSession dave(loop_, QStringLiteral("dave"), "dave.pem");
    sign_in(carol, QStringLiteral("carol"));
    server().issue_token(QStringLiteral("dave"));
    ASSERT_TRUE(carol.session.create_group(QStringLiteral("table"), {QStringLiteral("dave"), QStringLiteral("Rowan")}));
    ASSERT_TRUE(settle([&] { return carol.online("dave").has_value(); }));
    EXPECT_EQ(carol.online("dave"), false);
    // The scripted friend is online in groups as in the friends list.
    EXPECT_EQ(carol.online("Rowan"), true);

    sign_in(dave, QStringLiteral("dave"));
    // The server's features hear a session from its first frame after the sign-in (the client
    // asks for its lists at once).
    ASSERT_TRUE(dave.session.ping(1));
    ASSERT_TRUE(settle([&] { return carol.online("dave") == true; }));
    dave.session.close();
    ASSERT_TRUE(settle([&] { return carol.online("dave") == false; }));
}
