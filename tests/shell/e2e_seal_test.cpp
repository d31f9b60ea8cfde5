// Sealed blobs (checked byte for byte against `openssl enc` and `openssl dgst -mac HMAC`),
// the padding and comparison helpers, the safety number and the session-key fingerprint.
#include "e2e_fixtures.h"
#include "support/openssl_cli.h"

#include <QCryptographicHash>

using namespace kestrune;
using kestrune::test::Device;
using kestrune::test::data_file;
using kestrune::test::hex_from_openssl;
using kestrune::test::run_openssl;

namespace {

QByteArray counting_bytes(int n, int from) {
    QByteArray out(n, '\0');
    for (int i = 0; i < n; ++i)
        out[i] = char(from + i);
    return out;
}

const QByteArray kAes = counting_bytes(32, 0x00);
const QByteArray kMac = counting_bytes(32, 0x20);
const QByteArray kIv = counting_bytes(16, 0x40);
const QByteArray kSessionKey = kAes + kMac;

QString hex(const QByteArray& b) { return QString::fromLatin1(b.toHex()); }

QByteArray openssl_aes(const QByteArray& key, const QByteArray& iv, const QByteArray& plain, bool pad = true) {
    QStringList args{"enc", "-aes-256-cbc", "-K", hex(key), "-iv", hex(iv)};
    if (!pad)
        args << "-nopad";
    const auto r = run_openssl(args, plain);
    EXPECT_TRUE(r.ok()) << r.err.toStdString();
    return r.out;
}

QByteArray openssl_hmac(const QByteArray& key, const QByteArray& data) {
    const auto r = run_openssl({"dgst", "-sha256", "-mac", "HMAC", "-macopt", "hexkey:" + hex(key)}, data);
    EXPECT_TRUE(r.ok()) << r.err.toStdString();
    return hex_from_openssl(r.out);
}

// A blob made entirely by the command line: IV, ciphertext, tag.
QByteArray openssl_blob(const QByteArray& aes, const QByteArray& mac, const QByteArray& iv, const QByteArray& plain,
                        bool pad = true) {
    const QByteArray body = iv + openssl_aes(aes, iv, plain, pad);
    return body + openssl_hmac(mac, body);
}

TEST(SealedBlob, FixedIvBlobEqualsTheOpensslCommandLine) {
    const QByteArray plains[] = {
        QByteArray(),                                   // one whole block of padding
        QByteArray("fifteen bytes!!"),                  // 15: one byte of padding
        QByteArray("sixteen bytes!!!"),                 // 16: a whole block of padding
        QString::fromUtf8("gr\xC3\xBC\xC3\x9F dich \xE2\x9C\x93").toUtf8().repeated(40), // several blocks, UTF-8
    };
    for (const auto& plain : plains) {
        const QByteArray ours = E2E::_seal_with_iv(kAes, kMac, kIv, plain);
        EXPECT_EQ(ours.toHex(), openssl_blob(kAes, kMac, kIv, plain).toHex()) << plain.size();
        EXPECT_EQ(E2E::_open_with(kAes, kMac, ours), plain);
    }
}

TEST(SealedBlob, BackupKeysComeFromTheKekAndTheTwoLabels) {
    const QByteArray kek = counting_bytes(32, 0x60);
    const QByteArray pem = data_file("alice.pem");
    const QByteArray blob = E2E::_seal(kek, pem);
    ASSERT_GE(blob.size(), 64);
    const QByteArray aes = openssl_hmac(kek, E2E::BACKUP_ENC_LABEL);
    const QByteArray mac = openssl_hmac(kek, E2E::BACKUP_MAC_LABEL);
    EXPECT_EQ(blob.toHex(), openssl_blob(aes, mac, blob.first(16), pem).toHex());

    EXPECT_EQ(E2E::_open(kek, blob), pem);
    EXPECT_TRUE(E2E::_open(counting_bytes(32, 0x61), blob).isEmpty()); // another kek
    EXPECT_NE(E2E::_seal(kek, pem), blob);                              // a fresh IV every time
}

TEST(SealedBlob, MessageSizesAndFreshVectors) {
    const struct {
        QString text;
        qsizetype blob_size;
    } cases[] = {{QString(), 64}, {QString(15, QLatin1Char('x')), 64}, {QString(16, QLatin1Char('x')), 80},
                 {QString(1024, QLatin1Char('x')), 48 + 1040}};
    for (const auto& c : cases) {
        const QByteArray blob = E2E::encrypt_message(kSessionKey, c.text);
        EXPECT_EQ(blob.size(), c.blob_size) << c.text.size();
        EXPECT_EQ(E2E::decrypt_message(kSessionKey, blob), c.text);
    }
    const QString text = QString::fromUtf8("\xE4\xBD\xA0\xE5\xA5\xBD, \xF0\x9F\x83\x8F"); // CJK and an emoji
    const QByteArray a = E2E::encrypt_message(kSessionKey, text);
    const QByteArray b = E2E::encrypt_message(kSessionKey, text);
    EXPECT_NE(a, b);
    EXPECT_EQ(E2E::decrypt_message(kSessionKey, a), text);
    EXPECT_EQ(E2E::decrypt_message(kSessionKey, b), text);
    // The message key splits into the AES key and the MAC key, in that order.
    EXPECT_EQ(E2E::_open_with(kAes, kMac, a), text.toUtf8());
}

TEST(SealedBlob, EverySingleBitFlipIsRejected) {
    const QByteArray blob = E2E::encrypt_message(kSessionKey, QStringLiteral("attack at dawn, bring cards"));
    ASSERT_EQ(blob.size(), 80);
    for (qsizetype i = 0; i < blob.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            QByteArray bad = blob;
            bad[i] = char(bad[i] ^ (1 << bit));
            EXPECT_EQ(E2E::decrypt_message(kSessionKey, bad), QString()) << i << ":" << bit;
        }
    }
}

TEST(SealedBlob, FailuresOpenToNothing) {
    const QByteArray good = E2E::encrypt_message(kSessionKey, QStringLiteral("hello"));
    QByteArray other_key = kSessionKey;
    other_key[40] = char(other_key[40] ^ 1);
    QByteArray bad_tag = good;
    bad_tag[good.size() - 1] = char(bad_tag[good.size() - 1] ^ 0x80);

    const struct {
        const char* what;
        QByteArray key;
        QByteArray blob;
    } cases[] = {
        {"tampered tag", kSessionKey, bad_tag},
        {"wrong key", other_key, good},
        {"63 bytes", kSessionKey, good.first(63)},
        {"65 bytes: ciphertext not whole blocks", kSessionKey, good + QByteArray(1, '\0')},
        {"empty", kSessionKey, QByteArray()},
        {"32-byte key", kSessionKey.first(32), good},
        {"65-byte key", kSessionKey + QByteArray(1, '\0'), good},
        // Correct tags over plaintexts whose padding is wrong, made by the command line.
        {"padding byte 0", kSessionKey, openssl_blob(kAes, kMac, kIv, QByteArray(15, 'a') + '\x00', false)},
        {"padding byte 17", kSessionKey, openssl_blob(kAes, kMac, kIv, QByteArray(15, 'a') + '\x11', false)},
        {"padding bytes differ", kSessionKey,
         openssl_blob(kAes, kMac, kIv, QByteArray(13, 'a') + QByteArray("\x03\x02\x03", 3), false)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(E2E::decrypt_message(c.key, c.blob), QString()) << c.what;

    EXPECT_TRUE(E2E::encrypt_message(kSessionKey.first(32), QStringLiteral("x")).isEmpty());
    EXPECT_TRUE(E2E::encrypt_message(kSessionKey + QByteArray(1, '\0'), QStringLiteral("x")).isEmpty());
    EXPECT_TRUE(E2E::_open(counting_bytes(32, 0), bad_tag).isEmpty());
}

TEST(Helpers, Pkcs7Unpad) {
    const struct {
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {QByteArray(), QByteArray()},
        {QByteArray(16, '\x10'), QByteArray()},
        {QByteArray("abc") + QByteArray(13, '\x0d'), "abc"},
        {QByteArray(15, 'a') + '\x01', QByteArray(15, 'a')},
        {QByteArray(15, 'a') + '\x00', QByteArray()},                 // p below 1
        {QByteArray(15, 'a') + '\x11', QByteArray()},                 // p above 16
        {QByteArray("\x05\x05\x05", 3), QByteArray()},                // p above the length
        {QByteArray(13, 'a') + QByteArray("\x03\x02\x03", 3), QByteArray()}, // bytes differ
    };
    for (const auto& c : cases)
        EXPECT_EQ(E2E::_pkcs7_unpad(c.in), c.out) << c.in.toHex().constData();
    EXPECT_EQ(E2E::_pkcs7_pad(QByteArray()), QByteArray(16, '\x10'));
    EXPECT_EQ(E2E::_pkcs7_pad("abc"), QByteArray("abc") + QByteArray(13, '\x0d'));
}

TEST(Helpers, CompareAndEqualBytes) {
    const struct {
        QByteArray a;
        QByteArray b;
        int sign;
    } cases[] = {
        {"", "", 0},         {"a", "b", -1},          {"b", "a", 1},
        {"abc", "abcd", -1}, {"abcd", "abc", 1},      {"\x80", "\x7f", 1}, // unsigned bytes
        {"same", "same", 0}, {"", "x", -1},
    };
    for (const auto& c : cases) {
        const int r = E2E::_compare_bytes(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a.toHex().constData() << " vs " << c.b.toHex().constData();
        EXPECT_EQ(E2E::_bytes_equal(c.a, c.b), c.sign == 0);
    }
    EXPECT_EQ(E2E::_compare_bytes("abc", "abcde"), -2); // a's length minus b's on a common prefix
    EXPECT_EQ(E2E::_hash_hex("abc"), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

// The safety number as the test computes it by hand from SHA-256 (Qt's own implementation,
// not OpenSSL's): big-endian 16-bit values of the first 24 bytes, five digits each.
QString safety_by_hand(const QByteArray& first, const QByteArray& second) {
    const QByteArray h = QCryptographicHash::hash(first + second, QCryptographicHash::Sha256);
    QStringList lines;
    for (int line = 0; line < 3; ++line) {
        QStringList groups;
        for (int g = 0; g < 4; ++g) {
            const int i = line * 4 + g;
            const unsigned v = static_cast<unsigned char>(h[2 * i]) * 256u + static_cast<unsigned char>(h[2 * i + 1]);
            groups << QString::number(v).rightJustified(5, QLatin1Char('0'));
        }
        lines << groups.join(QLatin1Char(' '));
    }
    return lines.join(QLatin1Char('\n'));
}

TEST(SafetyNumber, OrderingRule) {
    const struct {
        QByteArray own;
        QByteArray peer;
        QByteArray first;
    } cases[] = {
        {"abcd", "abc", "abc"},  // a prefix goes first
        {"abc", "abcd", "abc"},
        {"\x80", "\x7f", "\x7f"}, // unsigned byte order
        {"b", "a", "a"},
        {"same", "same", "same"},
    };
    for (const auto& c : cases) {
        const QByteArray second = c.first == c.own ? c.peer : c.own;
        const QString n = E2E::_safety_number(c.own, c.peer);
        EXPECT_EQ(n, safety_by_hand(c.first, second)) << c.own.constData() << " / " << c.peer.constData();
        EXPECT_EQ(n, E2E::_safety_number(c.peer, c.own)); // both players see the same
    }
}

TEST(SafetyNumber, FixedIdentityKeysBothWays) {
    Device alice(QStringLiteral("alice"));
    Device bob(QStringLiteral("bob"));
    alice.use_identity("alice.pem");
    bob.use_identity("bob.pem");
    const QByteArray alice_pub = data_file("alice.pub.pem"); // as `openssl rsa -pubout` wrote them
    const QByteArray bob_pub = data_file("bob.pub.pem");
    ASSERT_EQ(alice.e2e->ensure_identity(), alice_pub);
    ASSERT_EQ(bob.e2e->ensure_identity(), bob_pub);

    const bool alice_first = E2E::_compare_bytes(alice_pub, bob_pub) < 0;
    const QString expected = alice_first ? safety_by_hand(alice_pub, bob_pub) : safety_by_hand(bob_pub, alice_pub);
    const QString n = alice.e2e->safety_number(bob_pub);
    EXPECT_EQ(n, expected);
    EXPECT_EQ(bob.e2e->safety_number(alice_pub), n);

    ASSERT_EQ(n.size(), 71);
    const QStringList lines = n.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    for (const QString& line : lines) {
        const QStringList groups = line.split(QLatin1Char(' '));
        ASSERT_EQ(groups.size(), 4);
        for (const QString& g : groups) {
            EXPECT_EQ(g.size(), 5);
            bool ok = false;
            EXPECT_LE(g.toInt(&ok), 65535);
            EXPECT_TRUE(ok);
        }
    }
}

TEST(SafetyNumber, NothingForAnEmptyOrUnusablePeerKey) {
    Device alice;
    alice.use_identity("alice.pem");
    EXPECT_EQ(alice.e2e->safety_number(QByteArray()), QString());
    EXPECT_EQ(alice.e2e->safety_number("-----BEGIN PUBLIC KEY-----\nnope\n-----END PUBLIC KEY-----\n"), QString());
    EXPECT_EQ(alice.e2e->safety_number(data_file("weak_2048.pub.pem")), QString()); // below 3072 bits
}

TEST(Fingerprint, FixedKeyByHandAndFromTheStore) {
    const QByteArray key = counting_bytes(64, 0x30);
    const QByteArray h =
        QCryptographicHash::hash(QByteArray(E2E::FINGERPRINT_LABEL) + key, QCryptographicHash::Sha256);
    const QString expected = QString::fromLatin1(h.first(2).toHex().toUpper() + '-' + h.sliced(2, 2).toHex().toUpper());
    EXPECT_EQ(E2E::_fingerprint(key), expected);
    EXPECT_EQ(expected.size(), 9);

    Device d;
    EXPECT_EQ(d.e2e->session_fingerprint(9), QString()); // no key stored
    ASSERT_TRUE(d.e2e->save_conv_key(9, key));
    EXPECT_EQ(d.e2e->session_fingerprint(9), expected);
    ASSERT_TRUE(d.e2e->save_conv_key(10, key.first(63)));
    EXPECT_EQ(d.e2e->session_fingerprint(10), QString()); // not 64 bytes
    QByteArray other = key;
    other[0] = 'x';
    EXPECT_NE(E2E::_fingerprint(other), expected);
}

} // namespace
