// The whole client over a temporary data folder and a manually stepped frame loop, pointed
// at a game server on loopback: the base of the entry-screen tests.
#pragma once

#include "platform/data_dir.h"
#include "platform/frame_loop.h"
#include "platform/orientation.h"
#include "platform/runtime_config.h"
#include "ui/screens.h"
#include "app/application.h"
#include "shell/e2e.h"
#include "shell/net.h"
#include "shell/session.h"
#include "support/local_game_server.h"
#include "support/settle.h"
#include "support/ts_translator.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kestrune::test {

// Counts the orientation requests.
class CountingOrientation final : public Orientation {
public:
    void request_sensor_landscape() override { ++requests; }
    int requests = 0;
};

class ClientFixture : public ::testing::Test {
public:
    void SetUp() override {
        install_english();
        saved_config_ = RuntimeConfig::instance();
        dir_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(dir_->isValid());
        set_data_dir_for_tests(dir_->path());
        server_ = std::make_unique<LocalGameServer>();
        ASSERT_TRUE(server_->start());
        server_->attach(loop_);
        server_->scripted().point_client_here();
        host_.resize(800, 600);
        host_.show();
    }

    void TearDown() override {
        app_.reset();
        server_.reset();
        // Lets pending deletions and socket events of the finished test run out.
        loop_.tick(0);
        set_data_dir_for_tests({});
        RuntimeConfig::instance() = saved_config_;
    }

    // Makes the client (without the updater's start-up check); `start` opens Login.
    Application& make_client(bool start = true) {
        Application::Options options;
        options.data_dir = dir_->path();
        options.updater.check_at_startup = false;
        options.orientation = &orientation_;
        app_ = std::make_unique<Application>(loop_, &host_, std::move(options));
        use_test_keys(app_->e2e(), fixed_identity_ ? "carol.pem" : nullptr, spare_pairs_);
        if (start)
            app_->start();
        return *app_;
    }

    // What a test's client makes of keys: a fixed identity (a file of tests/data/e2e) for
    // every account that has none, unless `identity_pem` is null (the pair is then made on
    // the worker, as a player's is); and a spare pair made ahead only when `spare_pairs`.
    static void use_test_keys(E2E& e2e, const char* identity_pem, bool spare_pairs) {
        QByteArray pem;
        if (identity_pem) {
            QFile f(QStringLiteral(KESTRUNE_TEST_DATA "/e2e/") + QLatin1String(identity_pem));
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << identity_pem;
            pem = f.readAll();
        }
        e2e.set_identity_for_new_accounts_for_tests(std::move(pem));
        e2e.set_spare_ephemeral_enabled(spare_pairs);
    }

    // Steps frames without advancing the fake clock until `done` holds: the password
    // derivation runs on a real thread, so this waits in real time (bounded).
    bool settle(const std::function<bool()>& done, qint64 real_limit_ms = 10000) {
        return settle_frames(loop_, done, real_limit_ms);
    }

    // A round trip over the session: once the server's answer to a ping is back, every frame
    // sent before it in either direction has arrived.
    void sync() {
        const qint64 nonce = ++sync_nonce_;
        bool back = false;
        const auto c = QObject::connect(&app_->session(), &Session::pong, [&](qint64 n) { back = back || n == nonce; });
        ASSERT_TRUE(app_->session().ping(nonce));
        ASSERT_TRUE(settle([&] { return back; }));
        QObject::disconnect(c);
    }

    LocalGameServer& server() { return *server_; }
    // A fresh client and server, for each case of a table.
    void restart() {
        TearDown();
        SetUp();
    }

    QWidget* screen() const { return app_->screens().current(); }
    QString screen_name() const { return app_->screens().current_name(); }
    template <typename T>
    T* child(const char* name) const {
        QWidget* s = screen();
        return s ? s->findChild<T*>(QLatin1String(name)) : nullptr;
    }
    QLineEdit* field(const char* name) const { return child<QLineEdit>(name); }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }
    QLabel* label(const char* name) const { return child<QLabel>(name); }
    QString text_of(const char* name) const {
        QLabel* l = label(name);
        return l ? l->text() : QStringLiteral("<no label>");
    }

    bool token_file_exists() const { return QFile::exists(Net::TOKEN_PATH()); }
    void save_token(const QString& token) {
        Net net(loop_);
        net.persist_token(token);
    }

    // A screen for every target of the match flow, so that a change to it can be seen.
    void register_match_screens() {
        for (const char* name : {"HeroChoice", "FirstPlayer", "Sideboard", "Game", "Draft", "Lobby", "Tournament",
                                 "Decks", "OpenPacks", "Replays"})
            app_->screens().register_screen(QLatin1String(name), [] { return new QWidget; });
    }

    // Signs in with a token issued by the server and waits for the main menu's deck list.
    void resume_to_main_menu(bool wait_for_decks = true, const QString& user = QStringLiteral("carol")) {
        save_token(server().issue_token(user));
        make_client();
        ASSERT_TRUE(settle([&] { return screen_name() == QLatin1String("MainMenu"); }));
        ASSERT_TRUE(app_->session().is_session_open());
        if (!wait_for_decks)
            return;
        ASSERT_TRUE(settle([&] {
            auto* box = child<QComboBox>("deck_select");
            return box && box->isEnabled();
        }));
    }

    std::unique_ptr<QTemporaryDir> dir_;
    CountingOrientation orientation_;
    FrameLoop loop_;
    QWidget host_;
    std::unique_ptr<LocalGameServer> server_;
    std::unique_ptr<Application> app_;
    // Tests about keys turn these before make_client: off, the client makes its identity on
    // the worker as a player's does; on, its spare pairs are made ahead (else each chat
    // started makes its pair on the spot).
    bool fixed_identity_ = true;
    bool spare_pairs_ = false;
    RuntimeConfig saved_config_;
    qint64 sync_nonce_ = 0;
};

inline QString tr(const char* key) { return qtTrId(key); }

} // namespace kestrune::test
