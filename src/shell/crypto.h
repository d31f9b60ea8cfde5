// Thin wrappers over OpenSSL 3's EVP API for the key and cipher service: digests, HMAC,
// PBKDF2, AES-256-CBC without padding of its own, the secure random source and RSA.
// Nothing here throws or logs: a failure comes back as an empty array, a null key or false.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <openssl/evp.h>

#include <atomic>
#include <memory>

namespace kestrune::crypto {

// ---- digests and MACs -------------------------------------------------------------------

QByteArray sha256(QByteArrayView data);
QByteArray hmac_sha256(QByteArrayView key, QByteArrayView data);

// Compares two arrays in time that depends only on their lengths.
bool constant_time_equal(QByteArrayView a, QByteArrayView b);

// n bytes from the cryptographically secure source; empty when n < 1 or the source fails.
QByteArray random_bytes(qsizetype n);

// PBKDF2 with HMAC-SHA256. `cancel`, when given, is polled between rounds so that a worker
// thread can be stopped within a fraction of a millisecond; a cancelled or invalid call
// (iterations < 1, length < 1) returns an empty array.
QByteArray pbkdf2_hmac_sha256(QByteArrayView password, QByteArrayView salt, int iterations, int length,
                              const std::atomic<bool>* cancel = nullptr);

// AES-256-CBC over whole 16-byte blocks, with no padding added or removed: the caller pads.
// Empty on a wrong key or IV size, or a length that is not a multiple of 16.
QByteArray aes256_cbc_encrypt(QByteArrayView key, QByteArrayView iv, QByteArrayView data);
QByteArray aes256_cbc_decrypt(QByteArrayView key, QByteArrayView iv, QByteArrayView data);

// ---- RSA ------------------------------------------------------------------------------------

struct PKeyFree {
    void operator()(EVP_PKEY* k) const noexcept { EVP_PKEY_free(k); }
};
using PKey = std::unique_ptr<EVP_PKEY, PKeyFree>;

// Keys outside this range are refused wherever a key is read: weaker ones are not safe to
// trust, and larger ones only cost time.
constexpr int MIN_RSA_BITS = 3072;
constexpr int MAX_RSA_BITS = 16384;

// A new key pair. `cancel`, when given, is polled while primes are searched, so that a worker
// thread can be stopped within a few milliseconds; a cancelled generation gives a null key.
PKey generate_rsa(int bits, const std::atomic<bool>* cancel = nullptr);

// Reads a private key PEM (PKCS#1 "RSA PRIVATE KEY" or PKCS#8 "PRIVATE KEY"). An encrypted
// PEM is refused: no passphrase is ever asked for. Only RSA keys within the size range.
PKey read_private_pem(QByteArrayView pem);
// Reads a SubjectPublicKeyInfo PEM ("PUBLIC KEY"); only RSA keys within the size range.
PKey read_public_pem(QByteArrayView pem);

// PKCS#1 PEM of the private key ("BEGIN RSA PRIVATE KEY"), lines of 64 characters.
QByteArray private_pem(const EVP_PKEY* key);
// SubjectPublicKeyInfo PEM of the public half. Deterministic: the same key always gives the
// same bytes, which peers hash.
QByteArray public_pem(const EVP_PKEY* key);

int rsa_bits(const EVP_PKEY* key);

// RSASSA-PKCS1-v1_5 with SHA-256 over `data` (hashed once, inside the signature).
QByteArray sign_sha256(const EVP_PKEY* key, QByteArrayView data);
bool verify_sha256(const EVP_PKEY* key, QByteArrayView data, QByteArrayView sig);

// RSAES-PKCS1-v1_5.
QByteArray rsa_encrypt_pkcs1(const EVP_PKEY* key, QByteArrayView data);
QByteArray rsa_decrypt_pkcs1(const EVP_PKEY* key, QByteArrayView data);

// Overwrites the bytes of a buffer that held secret material.
void wipe(QByteArray& secret);

} // namespace kestrune::crypto
