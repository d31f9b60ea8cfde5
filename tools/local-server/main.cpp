// kestrune-local-server: a game server on 127.0.0.1 for trying the client on one machine.
// It makes a throw-away certificate authority and a certificate for "localhost", keeps
// accounts in memory for as long as it runs, and answers sign-in, registration, the deck list,
// the queue (a scripted opponent plays a short match with the player after the pre-game chain;
// three of them with KESTRUNE_LOCAL_OPPONENTS=3), friends, notifications, game invitations (with
// a scripted friend), the encrypted chat (in which the scripted friend Rowan answers every
// message with the same text) and bug reports. Beside it, an update server over HTTPS (same
// authority) publishes a manifest naming the client's own version, so that the client's
// start-up check finds it up to date.
//
//   kestrune-local-server FOLDER
//
// writes FOLDER/ca.pem (the authority to trust) and FOLDER/server.env (the variables that
// point the client here, the update manifest included), then serves until it is stopped.
// SIGTERM and SIGINT end the event loop, so that what it made in the temporary folder (the
// authority's files, the scripted friend's keys) is removed on the way out.
#include "shell/net.h"
#include "support/https_test_server.h"
#include "support/local_decks.h"
#include "support/local_game_server.h"
#include "support/local_lobby.h"
#include "support/local_match.h"
#include "support/local_packs.h"
#include "support/local_social.h"
#include "support/test_pki.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <cstdio>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// The write end of the pipe a stop signal is told through: the handler only writes a byte, the
// event loop reads it and quits.
int stop_fd = -1;

void on_stop_signal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(stop_fd, &byte, 1);
}

// Quits `app` on SIGTERM or SIGINT; false when the pipe cannot be made.
bool quit_on_stop_signals(QCoreApplication& app) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return false;
    stop_fd = fds[0];
    auto* notifier = new QSocketNotifier(fds[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier, &app] {
        notifier->setEnabled(false);
        app.quit();
    });
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: kestrune-local-server FOLDER\n");
        return 2;
    }
    if (!quit_on_stop_signals(app)) {
        std::fprintf(stderr, "cannot watch for stop signals\n");
        return 1;
    }
    QDir folder(args.at(1));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(args.at(1)));
        return 1;
    }

    kestrune::test::LocalGameServer server;
    // Queueing pairs the player with a scripted opponent after the pre-game chain;
    // KESTRUNE_LOCAL_OPPONENTS=3 seats three.
    if (auto* match = server.feature<kestrune::test::LocalMatch>()) {
        match->set_enabled(true);
        match->set_pregame(true);
        match->set_opponents(qEnvironmentVariableIntValue("KESTRUNE_LOCAL_OPPONENTS"));
        if (auto* lobbies = server.feature<kestrune::test::LocalLobby>())
            match->serve_lobbies(*lobbies);
        // A draft lobby's matches run the pre-game chain themselves: the draft leads straight
        // to the tournament.
        server.feature<kestrune::test::LocalPacks>()->set_deck_building(false);
    }
    // Decks kept per account over a generated catalog of about 2 000 cards.
    server.feature<kestrune::test::LocalDecks>()->set_enabled(true);
    // A friend who is always online, so that friends and invitations can be tried alone.
    server.feature<kestrune::test::LocalSocial>()->set_scripted_friend(true);
    // KESTRUNE_LOCAL_RATE_LIMITED=1 refuses every bug report, to see the client's answer.
    if (qEnvironmentVariableIntValue("KESTRUNE_LOCAL_RATE_LIMITED") == 1)
        server.feature<kestrune::test::LocalSocial>()->set_bug_refusal(QStringLiteral("RATE_LIMITED"));
    if (!server.start(QStringLiteral("localhost"))) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    // No newer build exists here: the manifest names this very version and no package.
    kestrune::test::HttpsTestServer updates(QStringLiteral("localhost"));
    if (!updates.start()) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1 for updates\n");
        return 1;
    }
    kestrune::test::HttpResponse manifest;
    manifest.content_type = "application/json";
    manifest.body = QJsonDocument(QJsonObject{{QStringLiteral("version"), QLatin1String(kestrune::Net::CLIENT_VERSION)},
                                              {QStringLiteral("platforms"), QJsonObject{}}})
                        .toJson(QJsonDocument::Compact);
    updates.set_response("/latest.json", manifest);

    QObject::connect(&server, &kestrune::test::LocalGameServer::account_registered, [](const QString& name) {
        std::printf("registered %s\n", qPrintable(name));
        std::fflush(stdout);
    });

    const QString ca_path = folder.filePath(QStringLiteral("ca.pem"));
    QFile::remove(ca_path);
    if (!QFile::copy(kestrune::test::TestPki::instance().ca_pem_path(), ca_path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(ca_path));
        return 1;
    }
    // Written last and atomically: once it exists, the server is listening.
    QSaveFile env(folder.filePath(QStringLiteral("server.env")));
    if (!env.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write server.env\n");
        return 1;
    }
    QTextStream out(&env);
    out << "KESTRUNE_SERVER_HOST=localhost\n"
        << "KESTRUNE_SERVER_PORT=" << server.port() << "\n"
        << "KESTRUNE_CA_FILE=" << QDir(ca_path).absolutePath() << "\n"
        << "KESTRUNE_UPDATE_HOST=localhost\n"
        << "KESTRUNE_UPDATE_MANIFEST=" << updates.url(QStringLiteral("/latest.json")) << "\n";
    out.flush();
    if (!env.commit()) {
        std::fprintf(stderr, "cannot write server.env\n");
        return 1;
    }
    std::printf("kestrune-local-server listening on 127.0.0.1:%u\n", unsigned(server.port()));
    std::fflush(stdout);
    return app.exec();
}
