// The key and cipher service's costs: the password derivation against OpenSSL's PBKDF2
// called directly with the same parameters, RSA-3072 key generation (it runs on the main
// thread whenever a chat starts), and sealing plus opening a 1 KiB message.
#include "shell/crypto.h"
#include "shell/e2e.h"

#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>

using namespace kestrune;

namespace {

const QString kPassword = QStringLiteral("correct horse battery staple");
const QByteArray kSalt = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");

QByteArray reference_pbkdf2() {
    const QByteArray pw = kPassword.toUtf8();
    QByteArray out(32, '\0');
    PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()), reinterpret_cast<const unsigned char*>(kSalt.constData()),
                      int(kSalt.size()), E2E::KDF_ITERS, EVP_sha256(), 32, reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

void BM_derive_secrets(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(E2E::derive_secrets(kPassword, kSalt));
}
BENCHMARK(BM_derive_secrets)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_reference_PKCS5_PBKDF2_HMAC(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(reference_pbkdf2());
}
BENCHMARK(BM_reference_PKCS5_PBKDF2_HMAC)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Both, alternately within each iteration, so that clock and load changes hit them alike;
// `ratio` is the derivation's total time over the reference's.
void BM_derive_secrets_over_reference(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    double ours = 0;
    double ref = 0;
    for (auto _ : state) {
        const auto t0 = clock::now();
        benchmark::DoNotOptimize(E2E::derive_secrets(kPassword, kSalt));
        const auto t1 = clock::now();
        benchmark::DoNotOptimize(reference_pbkdf2());
        const auto t2 = clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        ref += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = ours / ref;
    state.counters["ours_ms"] = 1000 * ours / double(state.iterations());
    state.counters["reference_ms"] = 1000 * ref / double(state.iterations());
}
BENCHMARK(BM_derive_secrets_over_reference)->Unit(benchmark::kMillisecond)->Iterations(10);

double max_of(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
double min_of(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// One key per repetition: the median and the maximum over 20 keys.
void BM_rsa3072_keygen(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(crypto::generate_rsa(E2E::RSA_BITS));
}
BENCHMARK(BM_rsa3072_keygen)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ComputeStatistics("max", max_of)
    ->ComputeStatistics("min", min_of)
    ->ReportAggregatesOnly(true);

// Seal and open one 1 KiB message under a conversation key: items_per_second is the
// number of seal-plus-open operations per second.
void BM_seal_open_1KiB(benchmark::State& state) {
    const QByteArray key = E2E::generate_session_key();
    const QString text(1024, QLatin1Char('m'));
    for (auto _ : state) {
        const QByteArray blob = E2E::encrypt_message(key, text);
        benchmark::DoNotOptimize(E2E::decrypt_message(key, blob));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_seal_open_1KiB);

} // namespace

BENCHMARK_MAIN();
