// The password derivation: PBKDF2-HMAC-SHA256 against RFC 7914's vectors and the openssl
// command line, the two derived secrets, the held key-encryption key, the random source,
// and the worker thread polled by the frame loop.
#include "e2e_fixtures.h"
#include "support/openssl_cli.h"

#include "shell/crypto.h"

#include <openssl/evp.h>

#include <atomic>
#include <latch>
#include <optional>

using namespace kestrune;
using kestrune::test::hex_from_openssl;
using kestrune::test::run_openssl;

namespace {

struct Pbkdf2Vector {
    const char* password;
    const char* salt;
    int iterations;
    const char* hex;
};

// RFC 7914, section 11: PBKDF2-HMAC-SHA256 with 64-byte output (two blocks).
const Pbkdf2Vector kRfc7914[] = {
    {"passwd", "salt", 1,
     "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
     "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
    {"Password", "NaCl", 80000,
     "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
     "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
};

TEST(Pbkdf2, Rfc7914Vectors) {
    for (const auto& v : kRfc7914) {
        EXPECT_EQ(crypto::pbkdf2_hmac_sha256(v.password, v.salt, v.iterations, 64).toHex(), QByteArray(v.hex))
            << v.password << " / " << v.iterations;
    }
}

// Inputs where a hand-made PBKDF2 tends to go wrong, checked against OpenSSL's own.
TEST(Pbkdf2, EdgeInputsMatchOpenSslsImplementation) {
    struct Case {
        QByteArray password;
        QByteArray salt;
        int iterations;
        int length;
    };
    const Case cases[] = {
        {"", "salt", 10, 32},                        // empty password
        {"pw", "", 10, 32},                          // empty salt
        {"", "", 3, 32},                             // both empty
        {QByteArray(100, 'p'), "salt", 5, 32},       // password longer than an HMAC block
        {QByteArray("a\0b", 3), "s\0t", 7, 33},      // NUL bytes; a partial second block
        {"pw", QByteArray(200, 's'), 2, 96},         // long salt; three blocks
        {"pw", "salt", 2049, 32},                    // crosses the cancellation check
    };
    for (const auto& c : cases) {
        QByteArray expected(c.length, '\0');
        ASSERT_EQ(PKCS5_PBKDF2_HMAC(c.password.constData(), int(c.password.size()),
                                    reinterpret_cast<const unsigned char*>(c.salt.constData()), int(c.salt.size()),
                                    c.iterations, EVP_sha256(), c.length,
                                    reinterpret_cast<unsigned char*>(expected.data())),
                  1);
        EXPECT_EQ(crypto::pbkdf2_hmac_sha256(c.password, c.salt, c.iterations, c.length).toHex(), expected.toHex())
            << c.password.size() << " " << c.salt.size() << " " << c.iterations;
    }
    EXPECT_TRUE(crypto::pbkdf2_hmac_sha256("pw", "salt", 0, 32).isEmpty());
}

TEST(Pbkdf2, ACancelledRunGivesNothing) {
    std::atomic<bool> cancel{true};
    EXPECT_TRUE(crypto::pbkdf2_hmac_sha256("pw", "salt", 100000, 32, &cancel).isEmpty());
}

// The whole derivation at its real cost, every step computed independently with the
// openssl command line: the master key with `openssl kdf`, the two secrets with
// `openssl dgst -mac HMAC` over the labels.
TEST(DeriveSecrets, FullRoundCountAgainstTheOpensslCommandLine) {
    const QString password = QString::fromUtf8("p\xC3\xA4ssw\xC3\xB6rd \xE2\x98\x83"); // "pässwörd ☃"
    const QByteArray salt = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");

    const auto kdf = run_openssl({"kdf", "-keylen", "32", "-kdfopt", "digest:SHA256", "-kdfopt",
                                  "hexpass:" + QString::fromLatin1(password.toUtf8().toHex()), "-kdfopt",
                                  "hexsalt:" + QString::fromLatin1(salt.toHex()), "-kdfopt", "iter:600000", "PBKDF2"});
    ASSERT_TRUE(kdf.ok()) << kdf.err.toStdString();
    const QByteArray master = hex_from_openssl(kdf.out);
    ASSERT_EQ(master.size(), 32);

    auto hmac_cli = [&](const char* label) {
        const auto r = run_openssl({"dgst", "-sha256", "-mac", "HMAC", "-macopt",
                                    "hexkey:" + QString::fromLatin1(master.toHex())},
                                   QByteArray(label));
        EXPECT_TRUE(r.ok()) << r.err.toStdString();
        return hex_from_openssl(r.out);
    };

    const DerivedSecrets s = E2E::derive_secrets(password, salt);
    EXPECT_EQ(s.auth.toHex(), hmac_cli(E2E::AUTH_LABEL).toHex());
    EXPECT_EQ(s.kek.toHex(), hmac_cli(E2E::KEY_WRAP_LABEL).toHex());
    EXPECT_EQ(s.auth.size(), 32);
    EXPECT_EQ(s.kek.size(), 32);
    EXPECT_NE(s.auth, s.kek);
    EXPECT_NE(s.auth, master);
    EXPECT_NE(s.kek, master);
}

TEST(DeriveSecrets, LabelsAreDistinctAscii) {
    const QByteArray labels[] = {E2E::AUTH_LABEL, E2E::KEY_WRAP_LABEL, E2E::BACKUP_ENC_LABEL, E2E::BACKUP_MAC_LABEL,
                                 E2E::FINGERPRINT_LABEL};
    for (size_t i = 0; i < std::size(labels); ++i) {
        EXPECT_FALSE(labels[i].isEmpty());
        for (char c : labels[i])
            EXPECT_TRUE(c > 0x20 && c < 0x7f) << labels[i].constData();
        for (size_t j = i + 1; j < std::size(labels); ++j)
            EXPECT_NE(labels[i], labels[j]);
    }
}

// The inputs are taken exactly as given. Checked on the core with a small round count:
// what holds there holds for every count.
TEST(DeriveSecrets, EveryInputByteCountsAndNothingIsNormalised) {
    const QByteArray salt = "0123456789abcdef";
    auto derive = [&](const QString& pw, const QByteArray& s = "0123456789abcdef") {
        return E2E::derive_secrets(pw, s, 50);
    };
    const DerivedSecrets base = derive("secret");
    EXPECT_EQ(derive("secret").auth, base.auth); // deterministic
    EXPECT_EQ(derive("secret").kek, base.kek);

    const QString precomposed = QString::fromUtf8("caf\xC3\xA9");      // é as one character
    const QString decomposed = QString::fromUtf8("cafe\xCC\x81");      // e + combining acute
    const DerivedSecrets variants[] = {
        derive("secreT"),                 // one byte of the password
        derive("secret", "0123456789abcdeF"), // one byte of the salt
        derive(" secret "),               // blanks are the screens' to trim
        derive(precomposed),
        derive(decomposed),
    };
    for (const auto& v : variants) {
        EXPECT_NE(v.auth, base.auth);
        EXPECT_NE(v.kek, base.kek);
    }
    EXPECT_NE(variants[3].auth, variants[4].auth);
    // An empty password or salt still gives two secrets.
    EXPECT_EQ(derive("", "").auth.size(), 32);
    EXPECT_EQ(derive("", "").kek.size(), 32);
}

TEST(Kek, HasKekOnlyForExactly32Bytes) {
    QTemporaryDir dir;
    FrameLoop loop;
    E2E e2e(loop, dir.path());
    EXPECT_FALSE(e2e.has_kek());
    const struct {
        QByteArray kek;
        bool has;
    } steps[] = {{QByteArray(32, 'k'), true}, {QByteArray(31, 'k'), false}, {QByteArray(33, 'k'), false},
                 {QByteArray(32, 'j'), true}, {QByteArray(), false}};
    for (const auto& s : steps) {
        e2e.set_kek(s.kek);
        EXPECT_EQ(e2e.has_kek(), s.has) << s.kek.size();
    }
}

TEST(RandomBytes, SizesAndFreshness) {
    const QByteArray a = E2E::random_bytes(16);
    const QByteArray b = E2E::random_bytes(16);
    EXPECT_EQ(a.size(), 16);
    EXPECT_EQ(b.size(), 16);
    EXPECT_NE(a, b);
    EXPECT_TRUE(E2E::random_bytes(0).isEmpty());
    EXPECT_TRUE(E2E::random_bytes(-1).isEmpty());
    EXPECT_EQ(E2E::generate_session_key().size(), 64);
}

QCoro::Task<void> await_secrets(E2E& e2e, QString password, QByteArray salt, std::optional<DerivedSecrets>& out) {
    out = co_await e2e.derive_secrets_async(std::move(password), std::move(salt));
}

TEST(DeriveSecretsAsync, FramesGoOnWhileTheWorkerRunsAndTheCallerResumesOnlyAfterItsEnd) {
    QTemporaryDir dir;
    FrameLoop loop;
    E2E e2e(loop, dir.path());
    std::latch gate(1);
    std::atomic<bool> worker_done{false};
    e2e.set_worker_hooks_for_tests([&] { gate.wait(); }, [&] { worker_done = true; });

    const QByteArray salt = "per-account-salt";
    std::optional<DerivedSecrets> got;
    auto task = await_secrets(e2e, QStringLiteral("hunter2"), salt, got);

    // The worker is held: the loop still runs frame after frame, and the caller waits.
    const qint64 start = loop.frame_count();
    for (int i = 0; i < 10; ++i)
        loop.tick(16);
    EXPECT_EQ(loop.frame_count(), start + 10);
    EXPECT_FALSE(got.has_value());
    EXPECT_FALSE(worker_done);

    // Let it derive; frames keep coming while the 600000 rounds run.
    gate.count_down();
    while (!got)
        loop.tick(16);
    EXPECT_TRUE(worker_done); // resumed only once the worker had finished
    EXPECT_GT(loop.frame_count(), start + 10);

    const DerivedSecrets expected = E2E::derive_secrets(QStringLiteral("hunter2"), salt);
    EXPECT_EQ(got->auth, expected.auth);
    EXPECT_EQ(got->kek, expected.kek);
}

TEST(DeriveSecretsAsync, QuittingDuringTheDerivationIsClean) {
    QTemporaryDir dir;
    FrameLoop loop;
    auto e2e = std::make_unique<E2E>(loop, dir.path());
    std::latch started(1);
    std::atomic<bool> worker_done{false};
    e2e->set_worker_hooks_for_tests([&] { started.count_down(); }, [&] { worker_done = true; });

    std::optional<DerivedSecrets> got;
    auto task = await_secrets(*e2e, QStringLiteral("hunter2"), "salt", got);
    started.wait();
    loop.tick(16);
    loop.tick(16);
    ASSERT_FALSE(got.has_value());

    e2e.reset(); // the service goes while its worker is deriving
    EXPECT_TRUE(worker_done); // the thread was stopped and joined, not left running

    // The awaiting caller is resumed by the loop, with nothing derived.
    loop.tick(16);
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(got->empty());
}

} // namespace
