// Long lists on screen: the longest frame, in milliseconds, from the moment a list arrives (or
// its screen is opened) until it is painted.
//   BM_ReplaysScreen5000    the Replays screen opened over 5 000 replay files, then painted
//   BM_ReplayNames5000      part of it: the folder's names read and sorted
//   BM_Notifications100k    100 000 notifications pushed by the server over TLS while the
//                           overlay shows the Alerts tab: decoded, dispatched, drawn, painted
//   BM_Friends100k          the same with 100 000 friends on the Friends tab
//   BM_Decode*100k          parts of them: the lists decoded alone
//   BM_PaintReference       the reference: one full repaint of the same window, nothing new
// Each iteration's time is that longest frame (manual time).
#include "match/replay_recorder.h"
#include "match/replays_screen.h"
#include "platform/frame_loop.h"
#include "platform/runtime_config.h"
#include "shell/e2e.h"
#include "shell/key_store.h"
#include "shell/net.h"
#include "shell/session.h"
#include "shell/settings.h"
#include "chat/chat_services.h"
#include "social/social_ui.h"
#include "ui/screens.h"

#include "protocol/com.h"
#include "support/coro.h"
#include "support/scripted_server.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace kestrune;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

QByteArray key_file(const char* name) {
    QFile f(QStringLiteral(KESTRUNE_TEST_DATA "/e2e/") + QLatin1String(name));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// ---- The Replays screen ----

struct ReplaysRig {
    QTemporaryDir dir;
    FrameLoop loop;
    QWidget host;
    Screens screens{loop, &host};
    ReplayRecorder recorder{dir.path(), [] { return QStringLiteral("carol"); }};

    explicit ReplaysRig(int files) {
        host.resize(1280, 720);
        host.show();
        screens.register_screen("Replays", [this] { return new Replays(screens, recorder); });
        screens.register_screen("MainMenu", [] { return new QWidget; });
        QDir().mkpath(recorder.account_dir());
        for (int i = 0; i < files; ++i) {
            QFile f(recorder.account_dir() + QStringLiteral("/2026-12-%1T10-00-00 Alice vs Bob #%2.krp")
                                                 .arg(10 + i % 20)
                                                 .arg(i));
            f.open(QIODevice::WriteOnly);
        }
        screens.change_to("MainMenu");
        loop.tick(0);
        QApplication::processEvents();
    }
    // One frame: opening the screen, the loop's frame, the pending events and a paint.
    double open_frame() {
        const auto t0 = Clock::now();
        screens.change_to("Replays");
        loop.tick(16);
        QApplication::processEvents();
        host.repaint();
        return seconds_since(t0);
    }
    double close_frame() {
        const auto t0 = Clock::now();
        screens.change_to("MainMenu");
        loop.tick(16);
        QApplication::processEvents();
        host.repaint();
        return seconds_since(t0);
    }
};

void BM_ReplaysScreen5000(benchmark::State& state) {
    ReplaysRig rig(5000);
    for (auto _ : state) {
        double longest = rig.open_frame();
        for (int i = 0; i < 3; ++i) {
            const auto t0 = Clock::now();
            rig.loop.tick(16);
            QApplication::processEvents();
            rig.host.repaint();
            longest = std::max(longest, seconds_since(t0));
        }
        longest = std::max(longest, rig.close_frame());
        state.SetIterationTime(longest);
    }
}

// Part of it: reading and sorting the folder's names.
void BM_ReplayNames5000(benchmark::State& state) {
    ReplaysRig rig(5000);
    for (auto _ : state)
        benchmark::DoNotOptimize(Replays::replay_names(rig.recorder.account_dir()));
}

// ---- The social overlay's lists ----

// alice signed in on the scripted server, the overlay open on `tab`.
struct SocialRig {
    RuntimeConfig saved = RuntimeConfig::instance();
    QTemporaryDir dir;
    FrameLoop loop;
    test::ScriptedServer server;
    Net net{loop};
    E2E e2e{loop, dir.path()};
    Session session{loop, net, e2e};
    social::ChatServices services{loop, session, e2e};
    Settings settings{dir.path()};
    QWidget host;
    Screens screens{loop, &host};
    SocialUI* ui = nullptr;

    explicit SocialRig(const char* tab) {
        host.resize(1280, 720);
        host.show();
        screens.register_screen("MainMenu", [] { return new QWidget; });
        screens.change_to("MainMenu");
        ui = new SocialUI(loop, session, services, settings, screens, &host);
        ui->resize(host.size());
        server.start();
        server.point_client_here();
        server.set_responder([](test::ServerConnection& c, const test::ReceivedFrame& f) {
            if (f.type == Net::MSG_AUTHENTICATE) {
                com::AuthResponse r;
                r.success = true;
                r.username = "alice";
                c.send_frame(Net::MSG_AUTHENTICATE, r.SerializeToBytes());
            }
        });
        session.net_log().set_echo(false);
        e2e.set_account(QStringLiteral("alice"));
        QFile id(e2e.key_store().account_dir() + u'/' + KeyStore::IDENTITY_FILE);
        id.open(QIODevice::WriteOnly);
        id.write(key_file("alice.pem"));
        id.close();
        auto ok = test::run_task(session.connect_to_server(QStringLiteral("tok")));
        loop.run_until([&] { return ok->has_value(); }, 60000, 1);
        settle();
        QTest::mouseClick(ui->findChild<QAbstractButton*>("social_burger"), Qt::LeftButton);
        QTest::mouseClick(ui->findChild<QAbstractButton*>(QStringLiteral("social_tab_%1").arg(QLatin1String(tab))),
                          Qt::LeftButton);
        settle();
    }
    ~SocialRig() {
        delete ui;
        session.close();
        RuntimeConfig::instance() = saved;
    }
    void settle() {
        for (int i = 0; i < 5; ++i)
            frame();
    }
    double frame() {
        const auto t0 = Clock::now();
        loop.tick(16);
        QApplication::processEvents();
        host.repaint();
        return seconds_since(t0);
    }
    // Pushes `payload` and returns the longest frame until the frames go quiet again.
    double push(quint8 type, const QByteArray& payload) {
        settle();
        server.last()->send_frame(type, payload);
        double longest = 0;
        // The frame arrives in pieces over TLS: the frames until it has been drawn, and a few
        // more.
        for (int i = 0; i < 60; ++i)
            longest = std::max(longest, frame());
        return longest;
    }
};

QByteArray notifications(int n) {
    com::NotificationList list;
    for (int i = 0; i < n; ++i) {
        auto item = list.add_items();
        item->id = i + 1;
        item->kind = i % 3 == 0 ? "friend_request" : "message";
        item->actor = "someone" + std::to_string(i);
        item->body = "someone" + std::to_string(i) + " wants to be your friend";
    }
    list.unread = quint32(n);
    return list.SerializeToBytes();
}

QByteArray friends(int n) {
    com::FriendList list;
    for (int i = 0; i < n; ++i) {
        auto f = list.add_friends();
        f->username = "friend" + std::to_string(i);
        f->online = i % 2 == 0;
    }
    return list.SerializeToBytes();
}

void BM_Notifications100k(benchmark::State& state) {
    SocialRig rig("notifications");
    const QByteArray payload = notifications(100000);
    for (auto _ : state)
        state.SetIterationTime(rig.push(Net::MSG_NOTIFICATIONS, payload));
}

void BM_Friends100k(benchmark::State& state) {
    SocialRig rig("friends");
    const QByteArray payload = friends(100000);
    for (auto _ : state)
        state.SetIterationTime(rig.push(Net::MSG_FRIENDS, payload));
}

// Parts of them: decoding the lists alone.
void BM_DecodeNotifications100k(benchmark::State& state) {
    const QByteArray payload = notifications(100000);
    for (auto _ : state) {
        com::NotificationList list;
        benchmark::DoNotOptimize(list.ParseWhole(payload.constData(), payload.size()));
    }
}

void BM_DecodeFriends100k(benchmark::State& state) {
    const QByteArray payload = friends(100000);
    for (auto _ : state) {
        com::FriendList list;
        benchmark::DoNotOptimize(list.ParseWhole(payload.constData(), payload.size()));
    }
}

void BM_PaintReference(benchmark::State& state) {
    SocialRig rig("friends");
    for (auto _ : state) {
        const auto t0 = Clock::now();
        rig.host.repaint();
        state.SetIterationTime(seconds_since(t0));
    }
}

} // namespace

BENCHMARK(BM_ReplaysScreen5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReplayNames5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Notifications100k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Friends100k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DecodeNotifications100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeFriends100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintReference)->UseManualTime()->Unit(benchmark::kMillisecond);
