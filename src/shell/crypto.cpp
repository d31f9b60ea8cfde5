/*
 * Wraps OpenSSL's hashing, HMAC, key derivation, AES and RSA calls in functions that take byte
 * views and return owned arrays or keys. The public functions check sizes first, then run OpenSSL
 * on a context held by a unique_ptr, and leave through failed() when a call goes wrong, which
 * empties the error queue. PBKDF2 and HMAC share keyed_hmac, the two AES directions share
 * aes256_cbc, and the two RSA directions share rsa_crypt. The fetched algorithm objects are the
 * only state kept between calls. Long operations can be stopped from another thread through an
 * atomic flag.
 */
#include "shell/crypto.h"

#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/decoder.h>
#include <openssl/encoder.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace kestrune::crypto {

namespace {

// Algorithms are fetched once and kept for the life of the program: fetching on every call
// costs more than a short HMAC. The objects are immutable and safe to share between threads.
EVP_MD* md_sha256() {
    // A function-local static is initialised once even when several threads arrive together, so no
    // lock is needed here or in the two functions below.
    static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return md;
}

EVP_MAC* mac_hmac() {
    static EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    return mac;
}

EVP_CIPHER* cipher_aes256cbc() {
    static EVP_CIPHER* c = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    return c;
}

// OpenSSL treats a null pointer with length 0 as "no input" in some calls, so empty inputs
// are passed as this address instead.
const unsigned char kEmpty[1] = {0};

// The pointer is borrowed from the view and is valid only as long as the viewed data. For
// keyed_hmac the substitute address matters most: a null key tells EVP_MAC_init to keep the
// earlier key, whereas an address with length 0 sets an empty one.
const unsigned char* bytes(QByteArrayView v) {
    return v.isEmpty() ? kEmpty : reinterpret_cast<const unsigned char*>(v.data());
}

// Deleters such as this one let a unique_ptr release its OpenSSL object on every path out of a
// function, so the early returns below need no cleanup code.
struct MacCtxFree {
    void operator()(EVP_MAC_CTX* c) const noexcept { EVP_MAC_CTX_free(c); }
};
using MacCtx = std::unique_ptr<EVP_MAC_CTX, MacCtxFree>;

struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const noexcept { EVP_MD_CTX_free(c); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

struct PKeyCtxFree {
    void operator()(EVP_PKEY_CTX* c) const noexcept { EVP_PKEY_CTX_free(c); }
};
using PKeyCtx = std::unique_ptr<EVP_PKEY_CTX, PKeyCtxFree>;

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const noexcept { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

struct BioFree {
    void operator()(BIO* b) const noexcept { BIO_free(b); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

// Bounds what is handed to OpenSSL's int-sized parameters; key material is far smaller.
constexpr qsizetype MAX_PEM_BYTES = 1 << 20;

// Returns a context with digest and key already set, ready for data, or null on failure. It leaves
// the error queue alone; both callers empty it through failed().
MacCtx keyed_hmac(QByteArrayView key) {
    MacCtx ctx(EVP_MAC_CTX_new(mac_hmac()));
    if (!ctx)
        return {};
    // A writable array, because the parameter constructor takes a non-const char pointer. The
    // parameter refers to this array instead of copying it, so it must live until EVP_MAC_init
    // returns; the size 0 makes OpenSSL measure the string itself.
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                           OSSL_PARAM_construct_end()};
    if (EVP_MAC_init(ctx.get(), bytes(key), size_t(key.size()), params) != 1)
        return {};
    return ctx;
}

// The caller never sees OpenSSL's error queue; it is emptied so that it cannot grow across
// many failed parses of outside input.
template <typename T>
T failed(T value = T()) {
    ERR_clear_error();
    return value;
}

// Copies the text out, since the pointer obtained here belongs to the BIO and dies with it.
QByteArray bio_contents(BIO* bio) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    if (n <= 0 || !data)
        return {};
    return QByteArray(data, qsizetype(n));
}

QByteArray encode_pem(const EVP_PKEY* key, int selection, const char* structure) {
    if (!key)
        return {};
    OSSL_ENCODER_CTX* ectx = OSSL_ENCODER_CTX_new_for_pkey(key, selection, "PEM", structure, nullptr);
    if (!ectx)
        return failed<QByteArray>();
    Bio bio(BIO_new(BIO_s_mem()));
    // A context is returned even when no encoder fits the requested structure, so the number of
    // encoders has to be checked before encoding.
    const bool ok = bio && OSSL_ENCODER_CTX_get_num_encoders(ectx) > 0 && OSSL_ENCODER_to_bio(ectx, bio.get()) == 1;
    // This context has no unique_ptr, so it is freed here, before the result is examined, which
    // covers success and failure alike.
    OSSL_ENCODER_CTX_free(ectx);
    if (!ok)
        return failed<QByteArray>();
    return bio_contents(bio.get());
}

// Passphrase callback that refuses: an encrypted PEM fails to load instead of prompting on
// the terminal.
int refuse_passphrase(char*, int, int, void*) { return -1; }

// Both limits are inclusive. The type is checked first because a bit count means something else
// for other kinds of key, such as elliptic curve keys.
bool acceptable_rsa(const EVP_PKEY* key) {
    if (!key || !EVP_PKEY_is_a(key, "RSA"))
        return false;
    const int bits = EVP_PKEY_get_bits(key);
    return bits >= MIN_RSA_BITS && bits <= MAX_RSA_BITS;
}

} // namespace

QByteArray sha256(QByteArrayView data) {
    QByteArray out(32, '\0');
    unsigned int len = 0;
    // The length reported by OpenSSL is checked as well as the return code, so a caller gets
    // either exactly 32 bytes or an empty array.
    if (EVP_Digest(bytes(data), size_t(data.size()), reinterpret_cast<unsigned char*>(out.data()), &len,
                   md_sha256(), nullptr) != 1 ||
        len != 32)
        return failed<QByteArray>();
    return out;
}

QByteArray hmac_sha256(QByteArrayView key, QByteArrayView data) {
    MacCtx ctx = keyed_hmac(key);
    if (!ctx)
        return failed<QByteArray>();
    QByteArray out(32, '\0');
    size_t len = 0;
    if (EVP_MAC_update(ctx.get(), bytes(data), size_t(data.size())) != 1 ||
        EVP_MAC_final(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len, 32) != 1 || len != 32)
        return failed<QByteArray>();
    return out;
}

bool constant_time_equal(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size())
        return false;
    // Two empty views count as equal; returning here also keeps their possibly null pointers away
    // from CRYPTO_memcmp.
    if (a.isEmpty())
        return true;
    return CRYPTO_memcmp(a.data(), b.data(), size_t(a.size())) == 0;
}

QByteArray random_bytes(qsizetype n) {
    // RAND_bytes takes its count as an int, so a larger request is refused instead of being cut
    // short by the cast.
    if (n < 1 || n > INT_MAX)
        return {};
    QByteArray out(n, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), int(n)) != 1)
        return failed<QByteArray>();
    return out;
}

QByteArray pbkdf2_hmac_sha256(QByteArrayView password, QByteArrayView salt, int iterations, int length,
                              const std::atomic<bool>* cancel) {
    if (iterations < 1 || length < 1)
        return {};
    // One context keyed with the password; re-initialising it without a key restarts from
    // the precomputed inner and outer pads, which is what keeps each round at two
    // compressions of SHA-256.
    MacCtx ctx = keyed_hmac(password);
    if (!ctx)
        return failed<QByteArray>();
    constexpr int H = 32;
    QByteArray out(length, '\0');
    unsigned char u[H];
    unsigned char t[H];
    size_t len = 0;
    bool ok = true;
    // Each pass yields up to 32 bytes of output, with blocks counted from 1 as PBKDF2 requires. A
    // length of 48 takes two passes: block 1 fills bytes 0 to 31 and block 2 supplies the
    // remaining 16.
    for (int block = 1, done = 0; ok && done < length; ++block) {
        // The block number goes in as four bytes, most significant first, whatever the byte order
        // of the machine: block 1 is 00 00 00 01.
        const unsigned char index[4] = {static_cast<unsigned char>(block >> 24), static_cast<unsigned char>(block >> 16),
                                        static_cast<unsigned char>(block >> 8), static_cast<unsigned char>(block)};
        // The first round hashes the salt followed by the block number; the later ones hash only
        // the previous result. Since `t` starts as a copy of this first result, the loop below
        // runs iterations - 1 times.
        ok = EVP_MAC_init(ctx.get(), nullptr, 0, nullptr) == 1 &&
             EVP_MAC_update(ctx.get(), bytes(salt), size_t(salt.size())) == 1 &&
             EVP_MAC_update(ctx.get(), index, 4) == 1 && EVP_MAC_final(ctx.get(), u, &len, H) == 1;
        memcpy(t, u, H);
        for (int round = 1; ok && round < iterations; ++round) {
            // The flag is read at rounds 1024, 2048 and so on, which keeps the cost of polling
            // negligible; with 1024 iterations or fewer it is never read. Relaxed order is enough
            // because the flag announces no other data.
            if ((round & 1023) == 0 && cancel && cancel->load(std::memory_order_relaxed)) {
                ok = false;
                break;
            }
            ok = EVP_MAC_init(ctx.get(), nullptr, 0, nullptr) == 1 && EVP_MAC_update(ctx.get(), u, H) == 1 &&
                 EVP_MAC_final(ctx.get(), u, &len, H) == 1;
            // The block is the XOR of all its rounds, so none can be skipped. After a failed round
            // this still runs, but the result is wiped below.
            for (int i = 0; i < H; ++i)
                t[i] ^= u[i];
        }
        // The last block may be needed only in part: with length 48 and 32 bytes done, n is 16.
        const int n = std::min(H, length - done);
        memcpy(out.data() + done, t, size_t(n));
        done += n;
    }
    // OPENSSL_cleanse is used because a compiler may drop a plain memset on buffers that are not
    // read again. Both hold derived key material, so they are cleared on success too.
    OPENSSL_cleanse(u, H);
    OPENSSL_cleanse(t, H);
    if (!ok) {
        wipe(out);
        return failed<QByteArray>();
    }
    return out;
}

namespace {

QByteArray aes256_cbc(QByteArrayView key, QByteArrayView iv, QByteArrayView data, bool encrypt) {
    // The upper limit keeps the length within the int that EVP_CipherUpdate takes, with room for
    // the extra block added below. Empty data passes these checks, but its result is an empty
    // array, which looks the same as a failure.
    if (key.size() != 32 || iv.size() != 16 || data.size() % 16 != 0 || data.size() > INT_MAX - 16)
        return {};
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    // OpenSSL pads by default. Unless that is switched off, encryption would append a block and
    // decryption would try to strip one, while callers here do their own padding.
    if (!ctx || EVP_CipherInit_ex2(ctx.get(), cipher_aes256cbc(), bytes(key), bytes(iv), encrypt ? 1 : 0, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1)
        return failed<QByteArray>();
    // One spare block, the margin that the EVP interface asks for in general. Without padding the
    // output is as long as the input, so 32 bytes in give 32 out and the resize below cuts the
    // rest.
    QByteArray out(data.size() + 16, '\0');
    int n1 = 0;
    int n2 = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &n1, bytes(data), int(data.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), o + n1, &n2) != 1) {
        // When decryption fails part of the way, the buffer may already hold plaintext.
        wipe(out);
        return failed<QByteArray>();
    }
    out.resize(n1 + n2);
    return out;
}

} // namespace

QByteArray aes256_cbc_encrypt(QByteArrayView key, QByteArrayView iv, QByteArrayView data) {
    return aes256_cbc(key, iv, data, true);
}

QByteArray aes256_cbc_decrypt(QByteArrayView key, QByteArrayView iv, QByteArrayView data) {
    return aes256_cbc(key, iv, data, false);
}

namespace {

// OpenSSL calls this while it searches for primes; a zero stops the generation.
int keygen_progress(EVP_PKEY_CTX* ctx) {
    // The pointer is the flag that generate_rsa stored in the context; a null one lets the search
    // go on.
    const auto* cancel = static_cast<const std::atomic<bool>*>(EVP_PKEY_CTX_get_app_data(ctx));
    return cancel && cancel->load(std::memory_order_relaxed) ? 0 : 1;
}

} // namespace

PKey generate_rsa(int bits, const std::atomic<bool>* cancel) {
    if (bits < MIN_RSA_BITS || bits > MAX_RSA_BITS)
        return {};
    PKeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), bits) != 1)
        return failed<PKey>();
    if (cancel) {
        // The cast only satisfies the void pointer parameter; keygen_progress reads the flag and
        // never writes it. The flag must stay alive until this function returns, and it is stored
        // before the callback that looks it up.
        EVP_PKEY_CTX_set_app_data(ctx.get(), const_cast<std::atomic<bool>*>(cancel));
        EVP_PKEY_CTX_set_cb(ctx.get(), keygen_progress);
    }
    EVP_PKEY* key = nullptr;
    // A cancelled search ends here too, as a failed generation, so callers cannot tell it from an
    // error except by looking at their own flag.
    if (EVP_PKEY_generate(ctx.get(), &key) != 1)
        return failed<PKey>();
    return PKey(key);
}

PKey read_private_pem(QByteArrayView pem) {
    if (pem.isEmpty() || pem.size() > MAX_PEM_BYTES)
        return {};
    // The BIO reads straight from the caller's memory without copying it. The cast to int is
    // within range because of the MAX_PEM_BYTES check above.
    Bio bio(BIO_new_mem_buf(pem.data(), int(pem.size())));
    if (!bio)
        return failed<PKey>();
    // With a null callback OpenSSL would fall back to its default one, which can prompt on the
    // terminal and block the program.
    PKey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, refuse_passphrase, nullptr));
    if (!key || !acceptable_rsa(key.get()))
        return failed<PKey>();
    // A file damaged on disk can still parse: a key whose parts do not agree would sign what
    // its own public key never verifies, so it counts as damaged.
    PKeyCtx check(EVP_PKEY_CTX_new(key.get(), nullptr));
    if (!check || EVP_PKEY_pairwise_check(check.get()) != 1)
        return failed<PKey>();
    return key;
}

PKey read_public_pem(QByteArrayView pem) {
    if (pem.isEmpty() || pem.size() > MAX_PEM_BYTES)
        return {};
    Bio bio(BIO_new_mem_buf(pem.data(), int(pem.size())));
    if (!bio)
        return failed<PKey>();
    // There is no pairwise check as in read_private_pem, because a public key has no private half
    // to compare with.
    PKey key(PEM_read_bio_PUBKEY(bio.get(), nullptr, refuse_passphrase, nullptr));
    if (!key || !acceptable_rsa(key.get()))
        return failed<PKey>();
    return key;
}

QByteArray private_pem(const EVP_PKEY* key) {
    // For RSA, "type-specific" means the PKCS#1 layout. encode_pem sets no cipher, so the text is
    // unencrypted, as read_private_pem requires.
    return encode_pem(key, OSSL_KEYMGMT_SELECT_KEYPAIR, "type-specific");
}

QByteArray public_pem(const EVP_PKEY* key) {
    // Selecting the public part alone keeps the private numbers out of the text even when `key`
    // holds a full pair.
    return encode_pem(key, OSSL_KEYMGMT_SELECT_PUBLIC_KEY, "SubjectPublicKeyInfo");
}

int rsa_bits(const EVP_PKEY* key) { return key ? EVP_PKEY_get_bits(key) : 0; }

QByteArray sign_sha256(const EVP_PKEY* key, QByteArrayView data) {
    if (!key)
        return {};
    MdCtx ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* pctx = nullptr; // owned by ctx
    if (!ctx ||
        EVP_DigestSignInit_ex(ctx.get(), &pctx, "SHA256", nullptr, nullptr, const_cast<EVP_PKEY*>(key), nullptr) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) != 1)
        return failed<QByteArray>();
    size_t len = 0;
    // With a null output this call only reports how much room a signature can take, for instance
    // 384 bytes for a 3072-bit key. The second call signs and sets the length actually used.
    if (EVP_DigestSign(ctx.get(), nullptr, &len, bytes(data), size_t(data.size())) != 1 || len == 0)
        return failed<QByteArray>();
    QByteArray sig(qsizetype(len), '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len, bytes(data),
                       size_t(data.size())) != 1)
        return failed<QByteArray>();
    sig.resize(qsizetype(len));
    return sig;
}

bool verify_sha256(const EVP_PKEY* key, QByteArrayView data, QByteArrayView sig) {
    if (!key || sig.isEmpty())
        return false;
    MdCtx ctx(EVP_MD_CTX_new());
    EVP_PKEY_CTX* pctx = nullptr;
    if (!ctx ||
        EVP_DigestVerifyInit_ex(ctx.get(), &pctx, "SHA256", nullptr, nullptr, const_cast<EVP_PKEY*>(key), nullptr) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) != 1)
        return failed(false);
    const int r = EVP_DigestVerify(ctx.get(), bytes(sig), size_t(sig.size()), bytes(data), size_t(data.size()));
    // OpenSSL returns 0 for a signature that does not match and may return a negative value for
    // other errors, so only exactly 1 counts as valid.
    return r == 1 ? true : failed(false);
}

namespace {

QByteArray rsa_crypt(const EVP_PKEY* key, QByteArrayView data, bool encrypt) {
    if (!key)
        return {};
    PKeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, const_cast<EVP_PKEY*>(key), nullptr));
    if (!ctx || (encrypt ? EVP_PKEY_encrypt_init(ctx.get()) : EVP_PKEY_decrypt_init(ctx.get())) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1)
        return failed<QByteArray>();
    // Both passes go through this lambda so that the size query and the real run cannot differ in
    // their arguments.
    auto run = [&](unsigned char* out, size_t* len) {
        return encrypt ? EVP_PKEY_encrypt(ctx.get(), out, len, bytes(data), size_t(data.size()))
                       : EVP_PKEY_decrypt(ctx.get(), out, len, bytes(data), size_t(data.size()));
    };
    size_t len = 0;
    // For decryption this size is an upper bound: a 3072-bit key may report 384 bytes while the
    // message is far shorter, and the final resize trims it. When encrypting, PKCS#1 v1.5 padding
    // takes at least 11 bytes, which leaves 373 for data with such a key.
    if (run(nullptr, &len) != 1 || len == 0)
        return failed<QByteArray>();
    QByteArray out(qsizetype(len), '\0');
    if (run(reinterpret_cast<unsigned char*>(out.data()), &len) != 1) {
        wipe(out);
        return failed<QByteArray>();
    }
    out.resize(qsizetype(len));
    return out;
}

} // namespace

QByteArray rsa_encrypt_pkcs1(const EVP_PKEY* key, QByteArrayView data) { return rsa_crypt(key, data, true); }

QByteArray rsa_decrypt_pkcs1(const EVP_PKEY* key, QByteArrayView data) { return rsa_crypt(key, data, false); }

// The array should be the only holder of its data, as the local buffers in this code are: data()
// detaches a shared one, and only this copy would then be overwritten. The overwrite comes before
// clear(), which gives the memory up.
void wipe(QByteArray& secret) {
    if (!secret.isEmpty())
        OPENSSL_cleanse(secret.data(), size_t(secret.size()));
    secret.clear();
}

} // namespace kestrune::crypto
