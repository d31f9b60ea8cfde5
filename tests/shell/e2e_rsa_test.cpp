// RSA: signatures, key wrapping and the PEM forms, checked against the openssl command line
// and against keys that it made.
#include "e2e_fixtures.h"
#include "support/openssl_cli.h"

#include "shell/crypto.h"

using namespace kestrune;
using kestrune::test::Device;
using kestrune::test::data_file;
using kestrune::test::run_openssl;
using kestrune::test::write_file;

namespace {

QString data_path(const char* name) { return QStringLiteral(KESTRUNE_TEST_DATA "/e2e/") + QLatin1String(name); }

TEST(Signature, SignIsPkcs1Sha256OverTheDataAsOpensslComputesIt) {
    Device alice;
    alice.use_identity("alice.pem");
    QTemporaryDir tmp;
    const QByteArray data("ephemeral public key bytes \x00\x01\xff", 30);
    const QByteArray sig = alice.e2e->sign(data);
    ASSERT_EQ(sig.size(), 384);

    const QString data_file_path = write_file(tmp.filePath("data"), data);
    const QString sig_path = write_file(tmp.filePath("sig"), sig);
    const auto verified = run_openssl({"dgst", "-sha256", "-verify", data_path("alice.pub.pem"), "-signature", sig_path,
                                       data_file_path});
    EXPECT_TRUE(verified.ok()) << verified.out.toStdString() << verified.err.toStdString();
    EXPECT_TRUE(verified.out.contains("Verified OK"));

    // PKCS#1 v1.5 signatures are deterministic: the data is hashed once, inside the signature.
    const auto reference = run_openssl({"dgst", "-sha256", "-sign", data_path("alice.pem"), data_file_path});
    ASSERT_TRUE(reference.ok()) << reference.err.toStdString();
    EXPECT_EQ(sig.toHex(), reference.out.toHex());

    EXPECT_TRUE(E2E::verify(data, sig, alice.e2e->ensure_identity()));
}

TEST(Signature, VerifyRefusals) {
    Device alice;
    alice.use_identity("alice.pem");
    const QByteArray data = "wrapped key bytes";
    const QByteArray sig = alice.e2e->sign(data);
    const QByteArray pub = data_file("alice.pub.pem");
    QByteArray other_data = data;
    other_data[0] = 'W';
    QByteArray other_sig = sig;
    other_sig[100] = char(other_sig[100] ^ 1);

    // A signature that the weak key really made, so only the key's size refuses it.
    QTemporaryDir tmp;
    const auto weak_sig =
        run_openssl({"dgst", "-sha256", "-sign", data_path("weak_2048.pem"), write_file(tmp.filePath("d"), data)});
    ASSERT_TRUE(weak_sig.ok());

    const struct {
        const char* what;
        QByteArray data, sig, pub;
        bool ok;
    } cases[] = {
        {"genuine", data, sig, pub, true},
        {"one byte of the data", other_data, sig, pub, false},
        {"one bit of the signature", data, other_sig, pub, false},
        {"empty signature", data, QByteArray(), pub, false},
        {"empty key", data, sig, QByteArray(), false},
        {"not a key", data, sig, "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n", false},
        {"another player's key", data, sig, data_file("bob.pub.pem"), false},
        {"2048-bit key", data, weak_sig.out, data_file("weak_2048.pub.pem"), false},
        {"a private key where a public one belongs", data, sig, data_file("alice.pem"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(E2E::verify(c.data, c.sig, c.pub), c.ok) << c.what;
}

// A key made by `openssl genrsa` (PKCS#8 by default) is read, re-encoded to the very same
// public PEM that openssl writes, checks openssl's signatures and unwraps what openssl wrapped.
TEST(Rsa, KeyMadeByOpensslGenrsaWorksWithVerifyAndUnwrap) {
    QTemporaryDir tmp;
    const QString key_path = tmp.filePath("key.pem");
    ASSERT_TRUE(run_openssl({"genrsa", "-out", key_path, "3072"}).ok());
    const auto pub = run_openssl({"pkey", "-in", key_path, "-pubout"});
    ASSERT_TRUE(pub.ok());
    QFile key_file(key_path);
    ASSERT_TRUE(key_file.open(QIODevice::ReadOnly));
    const QByteArray key_pem = key_file.readAll();

    const crypto::PKey key = crypto::read_private_pem(key_pem);
    ASSERT_TRUE(key);
    EXPECT_EQ(crypto::public_pem(key.get()), pub.out);

    const QByteArray data = "signed by the command line";
    const auto sig = run_openssl({"dgst", "-sha256", "-sign", key_path, write_file(tmp.filePath("data"), data)});
    ASSERT_TRUE(sig.ok());
    EXPECT_TRUE(E2E::verify(data, sig.out, pub.out));
    EXPECT_FALSE(E2E::verify(data + "!", sig.out, pub.out));

    // Make it the account's ephemeral for that public key, as new_ephemeral would have.
    Device d;
    ASSERT_TRUE(QFile::copy(key_path, d.path(KeyStore::ephemeral_file_name(pub.out))));
    const QString pub_path = write_file(tmp.filePath("pub.pem"), pub.out);
    auto wrap_cli = [&](const QByteArray& secret) {
        const auto r = run_openssl({"pkeyutl", "-encrypt", "-pubin", "-inkey", pub_path, "-pkeyopt",
                                    "rsa_padding_mode:pkcs1", "-in", write_file(tmp.filePath("secret"), secret)});
        EXPECT_TRUE(r.ok()) << r.err.toStdString();
        return r.out;
    };
    const QByteArray session_key = E2E::generate_session_key();
    const QByteArray wrapped = wrap_cli(session_key);
    ASSERT_EQ(wrapped.size(), 384);
    EXPECT_EQ(d.e2e->unwrap_key(wrapped, pub.out), session_key);
    // Anything but exactly 64 bytes inside is a failure, although it decrypts.
    EXPECT_TRUE(d.e2e->unwrap_key(wrap_cli(session_key.first(32)), pub.out).isEmpty());
    EXPECT_TRUE(d.e2e->unwrap_key(wrap_cli(session_key + "x"), pub.out).isEmpty());
    EXPECT_TRUE(d.e2e->unwrap_key(wrapped.first(383), pub.out).isEmpty());

    EXPECT_TRUE(d.e2e->drop_ephemeral(pub.out));
    EXPECT_TRUE(d.e2e->unwrap_key(wrapped, pub.out).isEmpty());
}

TEST(Rsa, WrapKeyIsPkcs1EncryptionThatOpensslDecrypts) {
    QTemporaryDir tmp;
    const QByteArray bob_pub = data_file("bob.pub.pem");
    const QByteArray session_key = E2E::generate_session_key();
    const QByteArray wrapped = E2E::wrap_key(session_key, bob_pub);
    ASSERT_EQ(wrapped.size(), 384);
    EXPECT_NE(E2E::wrap_key(session_key, bob_pub), wrapped); // random padding

    const auto plain = run_openssl({"pkeyutl", "-decrypt", "-inkey", data_path("bob.pem"), "-pkeyopt",
                                    "rsa_padding_mode:pkcs1", "-in", write_file(tmp.filePath("w"), wrapped)});
    ASSERT_TRUE(plain.ok()) << plain.err.toStdString();
    EXPECT_EQ(plain.out, session_key);

    const struct {
        const char* what;
        QByteArray key, pub;
    } refused[] = {
        {"not a public key", session_key, "hello"},
        {"empty key text", session_key, QByteArray()},
        {"2048-bit key", session_key, data_file("weak_2048.pub.pem")},
        {"63-byte key", session_key.first(63), bob_pub},
        {"65-byte key", session_key + "x", bob_pub},
    };
    for (const auto& c : refused)
        EXPECT_TRUE(E2E::wrap_key(c.key, c.pub).isEmpty()) << c.what;
}

TEST(Rsa, EphemeralRoundTripThroughTheStore) {
    Device d;
    const QByteArray pub = d.e2e->new_ephemeral();
    ASSERT_FALSE(pub.isEmpty());
    const QString file = d.path(KeyStore::ephemeral_file_name(pub));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(kestrune::test::mode_of(file), 0600);
    EXPECT_TRUE(KeyStore::ephemeral_file_name(pub).startsWith(QStringLiteral("eph_")));
    EXPECT_EQ(KeyStore::ephemeral_file_name(pub).size(), 4 + 64 + 4);

    const QByteArray session_key = E2E::generate_session_key();
    const QByteArray wrapped = E2E::wrap_key(session_key, pub);
    EXPECT_EQ(d.e2e->unwrap_key(wrapped, pub), session_key);
    EXPECT_TRUE(d.e2e->unwrap_key(wrapped, data_file("bob.pub.pem")).isEmpty()); // no such ephemeral
    EXPECT_TRUE(d.e2e->drop_ephemeral(pub));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(d.e2e->unwrap_key(wrapped, pub).isEmpty());
}

TEST(Pem, EncryptedKeysAreRefusedWithoutAskingForAPassphrase) {
    for (const char* name : {"alice.encrypted.pem", "alice.encrypted-pkcs1.pem"})
        EXPECT_FALSE(crypto::read_private_pem(data_file(name))) << name;
    // An ephemeral stored encrypted cannot be used, and nothing waits on a prompt.
    Device d;
    const QByteArray pub = data_file("alice.pub.pem");
    ASSERT_TRUE(QFile::copy(data_path("alice.encrypted-pkcs1.pem"), d.path(KeyStore::ephemeral_file_name(pub))));
    EXPECT_TRUE(d.e2e->unwrap_key(E2E::wrap_key(E2E::generate_session_key(), pub), pub).isEmpty());
}

TEST(Pem, FormsOfTheKeysWritten) {
    const crypto::PKey key = crypto::read_private_pem(data_file("alice.pem"));
    ASSERT_TRUE(key);
    // Our PKCS#1 and SubjectPublicKeyInfo encodings are the same bytes as openssl's.
    EXPECT_EQ(crypto::private_pem(key.get()), data_file("alice.pem"));
    EXPECT_EQ(crypto::public_pem(key.get()), data_file("alice.pub.pem"));
    EXPECT_EQ(crypto::rsa_bits(key.get()), 3072);
    EXPECT_FALSE(crypto::read_private_pem(data_file("weak_2048.pem")));
    // Parses, but its modulus is not the product of its primes.
    EXPECT_FALSE(crypto::read_private_pem(data_file("inconsistent.pem")));
    EXPECT_FALSE(crypto::read_public_pem(data_file("weak_2048.pub.pem")));
    EXPECT_FALSE(crypto::read_public_pem(data_file("alice.pem")));
}

} // namespace

TEST(Signature, TheIdentityKeyIsReadOncePerVersionOfItsFile) {
    Device d;
    d.use_identity("alice.pem");
    const QByteArray data("signed twice");
    const QByteArray first = d.e2e->sign(data);
    ASSERT_TRUE(E2E::verify(data, first, data_file("alice.pub.pem")));
    // Another key written in place (a restore, another tool): the next signature is the new
    // key's, and so is the public half.
    d.use_identity("bob.pem");
    EXPECT_TRUE(E2E::verify(data, d.e2e->sign(data), data_file("bob.pub.pem")));
    EXPECT_EQ(d.e2e->ensure_identity(), data_file("bob.pub.pem"));
    // A damaged file is still seen as damaged, never signed with from memory.
    QFile f(d.path(KeyStore::IDENTITY_FILE));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("-----BEGIN RSA PRIVATE KEY-----\ngarbage\n");
    f.close();
    d.e2e->set_identity_for_new_accounts_for_tests(data_file("carol.pem"));
    EXPECT_TRUE(E2E::verify(data, d.e2e->sign(data), data_file("carol.pub.pem")));
    EXPECT_FALSE(d.e2e->damaged_identity_kept_as().isEmpty());
}
