// The group key exchange's costs on a session connected to the scripted server over TLS:
//   BM_deliver_49_shares    a key holder handed 49 waiting shares (their members' identity keys
//                           known): the time until all are delivered (manual time), with the
//                           longest frame of the frame loop meanwhile
//   BM_reference_rsa_sign   one RSA-3072 signature with OpenSSL called directly: each delivery
//                           holds one
//   BM_groups_lacking_keys  a group list with 5 groups lacking their keys: the longest frame
//                           until the ephemeral keys this list buys (4) are published (manual
//                           time)
//   BM_hostile_list_2000_originator  a server's GroupList of 2 000 groups naming the player
//                           their originator, pushed over TLS: the longest frame until its work
//                           is done (manual time), key files written and share requests sent
//   BM_key_share_flood/n    a key holder handed one GroupKeyShares of n waiting shares for a
//                           group of n members, none of whose identity keys is known: the time
//                           of that one dispatch (manual time), then the longest frame after it
//   BM_hostile_list_300_lacking      a GroupList of 300 groups lacking keys, with the epochs
//                           raised on every list: the longest frame over 10 s of frames after
//                           it (manual time), pairs made and ephemeral files kept per list
#include "platform/data_dir.h"
#include "platform/frame_loop.h"
#include "platform/runtime_config.h"
#include "shell/crypto.h"
#include "shell/e2e.h"
#include "shell/key_store.h"
#include "shell/net.h"
#include "shell/session.h"
#include "chat/chat_services.h"

#include "chat_rig.h"

#include "support/coro.h"
#include "support/scripted_server.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using namespace kestrune;
using namespace kestrune::social;
using namespace kestrune::bench;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int WAITING = 49;

com::GroupInfo group_with(qint64 id, qint64 epoch, int others) {
    com::GroupInfo g;
    g.id = id;
    g.epoch = quint32(epoch);
    g.creator = "alice";
    auto me = g.add_members();
    me->username = "alice";
    me->active = true;
    for (int i = 0; i < others; ++i) {
        auto m = g.add_members();
        m->username = QStringLiteral("member%1").arg(i).toStdString();
        m->active = true;
    }
    return g;
}

// The waiting shares of member0 … member<n-1>, all with the same signed ephemeral key.
GroupKeyShareInfoList waiting_shares(int n, const QByteArray& eph, const QByteArray& eph_sig) {
    GroupKeyShareInfoList shares;
    for (int i = 0; i < n; ++i) {
        auto s = std::make_shared<com::GroupKeyShareInfo>();
        s->member_id = i + 1;
        s->member = QStringLiteral("member%1").arg(i).toStdString();
        s->ephemeral_pub = eph;
        s->ephemeral_sig = eph_sig;
        shares.push_back(s);
    }
    return shares;
}

void BM_deliver_49_shares(benchmark::State& state) {
    Rig rig;
    if (!rig.connected)
        return state.SkipWithError("no session");
    Rig::wait_for_spare(rig.e2e);
    const QByteArray bob_pub = key_file("bob.pub.pem");
    const QByteArray eph = key_file("carol.pub.pem");
    const QByteArray eph_sig = rig.bob.sign(eph);
    // Every member's identity key known.
    for (int i = 0; i < WAITING; ++i) {
        const QString name = QStringLiteral("member%1").arg(i);
        rig.services.identities.with_identity(name, [](const QByteArray&) {});
        rig.services.identities.on_identity_key(name, bob_pub, true);
    }
    qint64 epoch = 1;
    double longest_all = 0;
    for (auto _ : state) {
        // A new epoch each round, so every share is new; its key made outside the timed part.
        rig.e2e.save_group_key(7, epoch, E2E::generate_session_key());
        rig.services.group_exchange.on_groups({std::make_shared<com::GroupInfo>(group_with(7, epoch, WAITING))});
        const GroupKeyShareInfoList shares = waiting_shares(WAITING, eph, eph_sig);
        const auto t0 = Clock::now();
        rig.services.group_exchange.on_key_shares(7, epoch, shares);
        double longest = std::chrono::duration<double>(Clock::now() - t0).count();
        while (rig.services.group_exchange.queued() > 0)
            longest = std::max(longest, rig.frame());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        longest_all = std::max(longest_all, longest);
        ++epoch;
    }
    state.counters["longest_frame_ms"] = longest_all * 1000;
}

void BM_reference_rsa_sign(benchmark::State& state) {
    Rig rig;
    const QByteArray data(384, 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.bob.sign(data));
}

void BM_groups_lacking_keys(benchmark::State& state) {
    Rig rig;
    if (!rig.connected)
        return state.SkipWithError("no session");
    Rig::wait_for_spare(rig.e2e);
    qint64 epoch = 0;
    for (auto _ : state) {
        GroupInfoList groups;
        for (qint64 id = 1; id <= 5; ++id)
            groups.push_back(std::make_shared<com::GroupInfo>(group_with(id, epoch, 2)));
        bool first = true;
        const int cb = rig.loop.add_frame_callback([&](qint64) {
            if (std::exchange(first, false))
                rig.services.group_exchange.on_groups(groups);
        });
        double longest = 0;
        QElapsedTimer waited;
        waited.start();
        while ((first || rig.services.group_exchange.queued() > 0) && waited.elapsed() < 120000)
            longest = std::max(longest, rig.frame());
        rig.loop.remove_frame_callback(cb);
        state.SetIterationTime(longest);
        state.counters["longest_frame_ms"] = longest * 1000;
        state.counters["made_on_the_spot"] = rig.e2e.ephemerals_made_on_the_spot();
        ++epoch;
    }
}

// Pushes `list` from the server and steps frames until the client's exchange has nothing
// queued after it (at most `limit_ms` of real time): the longest frame, in seconds.
double push_and_run(Rig& rig, const com::GroupList& list, qint64 limit_ms) {
    const qsizetype lines = rig.session.net_log().line_count();
    rig.server.last()->send_frame(Net::MSG_GROUPS, list.SerializeToBytes());
    double longest = 0;
    QElapsedTimer waited;
    waited.start();
    while (rig.session.net_log().line_count() == lines && waited.elapsed() < 10000)
        longest = std::max(longest, rig.frame());
    while (rig.services.group_exchange.queued() > 0 && waited.elapsed() < limit_ms)
        longest = std::max(longest, rig.frame());
    for (int i = 0; i < 5; ++i)
        longest = std::max(longest, rig.frame());
    return longest;
}

size_t sent_of(Rig& rig, quint8 type) {
    size_t n = 0;
    for (const auto& f : rig.server.last()->frames())
        n += f.type == type;
    return n;
}

qsizetype files(Rig& rig, const char* pattern) {
    return QDir(rig.e2e.key_store().account_dir()).entryList({QLatin1String(pattern)}, QDir::Files).size();
}

void BM_hostile_list_2000_originator(benchmark::State& state) {
    Rig rig;
    if (!rig.connected)
        return state.SkipWithError("no session");
    qint64 epoch = 1;
    for (auto _ : state) {
        com::GroupList list;
        for (int i = 0; i < 2000; ++i) {
            com::GroupInfo g = group_with(1000 + i, epoch, 2);
            g.you_are_originator = true;
            *list.add_items() = g;
        }
        const qsizetype keys_before = files(rig, "grp_*.key");
        const size_t asks_before = sent_of(rig, Net::MSG_GET_GROUP_KEY_SHARES);
        const double longest = push_and_run(rig, list, 60000);
        state.SetIterationTime(longest);
        state.counters["longest_frame_ms"] = longest * 1000;
        state.counters["key_files_per_list"] = double(files(rig, "grp_*.key") - keys_before);
        state.counters["share_requests_per_list"] = double(sent_of(rig, Net::MSG_GET_GROUP_KEY_SHARES) - asks_before);
        ++epoch;
    }
}

void BM_hostile_list_300_lacking(benchmark::State& state) {
    Rig rig;
    if (!rig.connected)
        return state.SkipWithError("no session");
    qint64 epoch = 1;
    for (auto _ : state) {
        com::GroupList list;
        for (int i = 0; i < 300; ++i)
            *list.add_items() = group_with(5000 + i, epoch, 2);
        const size_t published_before = sent_of(rig, Net::MSG_PUBLISH_GROUP_EPHEMERAL);
        const int spot_before = rig.e2e.ephemerals_made_on_the_spot();
        const double longest = push_and_run(rig, list, 10000);
        state.SetIterationTime(longest);
        state.counters["longest_frame_ms"] = longest * 1000;
        state.counters["pairs_per_list"] = double(sent_of(rig, Net::MSG_PUBLISH_GROUP_EPHEMERAL) - published_before);
        state.counters["made_on_the_spot"] = double(rig.e2e.ephemerals_made_on_the_spot() - spot_before);
        state.counters["eph_files_kept"] = double(files(rig, "eph_*.key"));
        state.counters["still_queued"] = double(rig.services.group_exchange.queued());
        ++epoch;
    }
}

void BM_key_share_flood(benchmark::State& state) {
    const int n = int(state.range(0));
    Rig rig;
    if (!rig.connected)
        return state.SkipWithError("no session");
    const QByteArray eph = key_file("carol.pub.pem");
    const QByteArray eph_sig = rig.bob.sign(eph);
    qint64 epoch = 1;
    double longest_frame = 0;
    for (auto _ : state) {
        rig.e2e.save_group_key(8, epoch, E2E::generate_session_key());
        rig.services.group_exchange.on_groups({std::make_shared<com::GroupInfo>(group_with(8, epoch, n))});
        const GroupKeyShareInfoList shares = waiting_shares(n, eph, eph_sig);
        const auto t0 = Clock::now();
        rig.services.group_exchange.on_key_shares(8, epoch, shares);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        for (int i = 0; i < 20; ++i)
            longest_frame = std::max(longest_frame, rig.frame());
        ++epoch;
    }
    state.counters["longest_frame_after_ms"] = longest_frame * 1000;
}

} // namespace

BENCHMARK(BM_key_share_flood)->Arg(1000)->Arg(8000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_deliver_49_shares)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_reference_rsa_sign)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_groups_lacking_keys)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_hostile_list_2000_originator)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_hostile_list_300_lacking)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
