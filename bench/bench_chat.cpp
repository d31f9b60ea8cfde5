// The one-to-one chat's costs on a session connected to the scripted server over TLS, every
// key made outside the timed part:
//   BM_responder_finish    verify the initiator's ephemeral signature, make, store, wrap and
//                          sign a conversation key and send the completion
//   BM_initiator_finish    verify the wrapped key's signature, unwrap, store, drop the
//                          ephemeral key
//   BM_reference_rsa_sign  one RSA-3072 signature with OpenSSL called directly: the step's
//                          floor, since each finish holds one private-key operation
//   BM_history_1000        a MessageList of 1 000 messages dispatched to the open chat and
//                          decrypted into its model (one key load per list)
//   BM_reference_decrypt_1000  the same 1 000 blobs opened alone
//   BM_chat_start_frame/{spare,on_the_spot}  the longest frame of the frame loop over the
//                          frames around a chat start (manual time), with the spare key pair
//                          ready and with none (its worker held)
//   BM_reference_rsa3072_keygen  one key pair made directly: what a start costs the frame
//                          without the spare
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
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <future>

using namespace kestrune;
using namespace kestrune::social;
using namespace kestrune::bench;

namespace {

using Clock = std::chrono::steady_clock;

void BM_responder_finish(benchmark::State& state) {
    Rig rig;
    if (!rig.connected)
        return state.SkipWithError("no session");
    const QByteArray bob_pub = key_file("bob.pub.pem");
    com::ConversationInfo c;
    c.peer = "bob";
    c.ephemeral_pub = key_file("carol.pub.pem");
    c.ephemeral_sig = rig.bob.sign(c.ephemeral_pub);
    qint64 id = 1;
    for (auto _ : state) {
        c.id = id++;
        rig.exchange.finish_as_peer(bob_pub, c);
    }
    if (!rig.e2e.has_conv_key(1))
        state.SkipWithError("nothing was completed");
}

void BM_initiator_finish(benchmark::State& state) {
    Rig rig;
    if (!rig.connected)
        return state.SkipWithError("no session");
    const QByteArray bob_pub = key_file("bob.pub.pem");
    const QByteArray eph_priv = key_file("dave.pem");
    com::ConversationInfo c;
    c.peer = "bob";
    c.initiated_by_me = true;
    c.established = true;
    c.ephemeral_pub = key_file("dave.pub.pem");
    c.wrapped_key = E2E::wrap_key(E2E::generate_session_key(), c.ephemeral_pub);
    c.key_sig = rig.bob.sign(c.wrapped_key);
    const QString eph_path = rig.alice_path(KeyStore::ephemeral_file_name(c.ephemeral_pub));
    qint64 id = 1;
    for (auto _ : state) {
        state.PauseTiming();
        write_file(eph_path, eph_priv); // the ephemeral key that start_conversation kept
        c.id = id++;
        state.ResumeTiming();
        rig.exchange.finish_as_initiator(bob_pub, c);
    }
    if (!rig.e2e.has_conv_key(1) || QFile::exists(eph_path))
        state.SkipWithError("nothing was finished");
}

void BM_reference_rsa_sign(benchmark::State& state) {
    const crypto::PKey key = crypto::read_private_pem(key_file("alice.pem"));
    const QByteArray data(384, 'w');
    QByteArray sig(512, '\0');
    for (auto _ : state) {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        size_t len = size_t(sig.size());
        EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key.get());
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                       reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
        EVP_MD_CTX_free(ctx);
        benchmark::DoNotOptimize(len);
    }
}

constexpr int HISTORY = 1000;

struct History {
    QByteArray key = E2E::generate_session_key();
    QByteArray payload;
    std::vector<QByteArray> blobs;
    History() {
        com::MessageList list;
        list.conversation_id = 5;
        for (int i = 0; i < HISTORY; ++i) {
            auto m = list.add_items();
            m->id = i + 1;
            m->sender = i % 2 ? "alice" : "bob";
            m->ciphertext = E2E::encrypt_message(key, QStringLiteral("message %1 of a chat that went on for a while").arg(i));
            blobs.push_back(m->ciphertext);
        }
        payload = list.SerializeToBytes();
    }
};

void BM_history_1000(benchmark::State& state) {
    Rig rig;
    const History h;
    rig.e2e.save_conv_key(5, h.key);
    rig.chats.open_conversation(5, QStringLiteral("bob"));
    for (auto _ : state)
        rig.session._dispatch(Net::MSG_MESSAGES, h.payload);
    if (rig.chats.messages().rowCount() != HISTORY || rig.chats.messages().rows().front().undecryptable)
        state.SkipWithError("the history was not shown");
    state.SetItemsProcessed(state.iterations() * HISTORY);
}

void BM_reference_decrypt_1000(benchmark::State& state) {
    const History h;
    for (auto _ : state)
        for (const QByteArray& blob : h.blobs)
            benchmark::DoNotOptimize(E2E::decrypt_message(h.key, blob));
    state.SetItemsProcessed(state.iterations() * HISTORY);
}

// The longest of the frames around a start: the frame that starts it and five after it.
void BM_chat_start_frame(benchmark::State& state) {
    const bool spare = state.range(0) != 0;
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    Rig rig([&](E2E& e2e) {
        if (!spare)
            e2e.set_spare_hooks_for_tests([opened] { opened.wait(); }, {}); // no pair is ever ready
    });
    if (!rig.connected) {
        gate.set_value();
        return state.SkipWithError("no session");
    }
    int n = 0;
    double longest_all = 0;
    for (auto _ : state) {
        if (spare)
            Rig::wait_for_spare(rig.e2e); // the refill after the last start
        const QString peer = QStringLiteral("peer%1").arg(n++);
        bool start = true;
        const int cb = rig.loop.add_frame_callback([&](qint64) {
            if (std::exchange(start, false))
                rig.chats.open_chat_with(peer);
        });
        double longest = 0;
        for (int frame = 0; frame < 6; ++frame) {
            const auto t0 = Clock::now();
            rig.loop.tick(16);
            longest = std::max(longest, std::chrono::duration<double>(Clock::now() - t0).count());
        }
        rig.loop.remove_frame_callback(cb);
        state.SetIterationTime(longest);
        longest_all = std::max(longest_all, longest);
    }
    state.counters["longest_ms"] = longest_all * 1000;
    state.counters["made_on_the_spot"] = rig.e2e.ephemerals_made_on_the_spot();
    gate.set_value();
}

void BM_reference_rsa3072_keygen(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(crypto::generate_rsa(E2E::RSA_BITS));
}

double max_of(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

} // namespace

BENCHMARK(BM_responder_finish)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_initiator_finish)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_reference_rsa_sign)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_history_1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_reference_decrypt_1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_chat_start_frame)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("spare")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10)
    ->ComputeStatistics("max", max_of)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_reference_rsa3072_keygen)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10)
    ->ComputeStatistics("max", max_of)
    ->ReportAggregatesOnly(true);
