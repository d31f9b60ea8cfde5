// The whole client signed in on the local server, with stand-in screens for the match and
// draft screens that the event screens lead to.
#pragma once

#include "platform/text.h"

#include "support/client_fixture.h"
#include "support/local_lobby.h"

#include "events/lobby_rules.h"

#include "protocol/com.h"

#include <QComboBox>
#include <QListWidget>
#include <QTest>

#include <vector>

namespace kestrune::test {

// Another player's session on the same server, without screens.
struct OtherClient {
    explicit OtherClient(FrameLoop& loop) : net(loop), e2e(loop, dir.path()), session(loop, net, e2e) {
        ClientFixture::use_test_keys(e2e, "dave.pem", false); // no test here is about keys
    }
    QTemporaryDir dir;
    Net net;
    E2E e2e;
    Session session;
    std::shared_ptr<com::LobbyUpdate> last_lobby;
};

class LobbyFixture : public ClientFixture {
public:
    // Signs `account` in on a session of its own, which keeps the last lobby update it hears.
    std::unique_ptr<OtherClient> other_client(const QString& account) {
        auto other = std::make_unique<OtherClient>(loop_);
        OtherClient* o = other.get();
        QObject::connect(&o->session, &Session::lobby_updated,
                         [o](const std::shared_ptr<com::LobbyUpdate>& u) { o->last_lobby = u; });
        auto connecting = o->session.connect_to_server(server().issue_token(account));
        EXPECT_TRUE(settle([&] { return o->session.is_session_open(); }));
        return other;
    }

    // The screens the lobby and the tournament lead to, built elsewhere.
    void register_targets() {
        for (const char* name : {"HeroChoice", "FirstPlayer", "Sideboard", "Draft", "Game"})
            app_->screens().register_screen(QLatin1String(name), [] { return new QWidget; });
    }

    // Signs in, opens the lobby from the main menu's "Multiplayer" and waits for the decks.
    void open_lobby(bool decks = true) {
        if (!decks)
            server().set_decks({});
        resume_to_main_menu(decks);
        register_targets();
        button("multiplayer_button")->click();
        ASSERT_EQ(screen_name(), "Lobby");
        ASSERT_TRUE(settle([&] {
            return decks ? combo("deck_list")->isEnabled() : text_of("status_label") == "Build a valid deck to play.";
        }));
    }

    QComboBox* combo(const char* name) const { return child<QComboBox>(name); }
    LocalLobby& lobbies() { return *server().feature<LocalLobby>(); }
    // The session's connection on the server.
    ServerConnection* conn() const { return server_->scripted().last(); }

    // The payloads of the frames of `type` the server has received on the session.
    std::vector<QByteArray> sent(quint8 type) const {
        std::vector<QByteArray> out;
        for (const auto& f : conn()->frames())
            if (f.type == type)
                out.push_back(f.payload);
        return out;
    }
    bool wait_sent(quint8 type, size_t count) {
        return settle([&] { return sent(type).size() >= count; });
    }

    // Chooses an entry with the keys, as a player would.
    static void choose(QComboBox* box, int index) {
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        ASSERT_EQ(box->currentIndex(), index);
    }

    // The member lines that show, as a player reads them (the isolates around the names draw
    // nothing).
    QStringList member_lines() const {
        QStringList out;
        for (QLabel* l : screen()->findChildren<QLabel*>(QStringLiteral("member_line")))
            if (l->isVisibleTo(screen()))
                out << without_bidi_controls(l->text());
        return out;
    }
    QString shown_text(const char* name) const { return without_bidi_controls(text_of(name)); }
    bool shows(const char* name) const {
        QWidget* w = child<QWidget>(name);
        return w && w->isVisibleTo(screen());
    }
    bool in_lobby_panel() const { return shows("lobby_panel") && !shows("setup_panel"); }

    // Steps the fake clock by `ms`, then lets the traffic of that moment arrive.
    void advance(qint64 ms) {
        loop_.tick(ms);
        sync();
    }
};

} // namespace kestrune::test
