// The key store's files, whatever they hold: the identity key, a conversation's key and the
// record of its peer, a group key, an ephemeral key with its peer and group records, and a
// player's identity pin, each read back
// through the loaders the chats use. Reading never crashes or hangs, a damaged identity is
// never replaced here, and a key of the wrong size is never handed out as a usable one.
#include "fuzz_process.h"
#include "shell/key_store.h"
#include "platform/frame_loop.h"
#include "shell/e2e.h"

#include <QCoreApplication>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <openssl/crypto.h>

#include <cstdint>
#include <cstdlib>

using namespace kestrune;

namespace {


constexpr qint64 CONVERSATION = 7;
constexpr qint64 GROUP = 9;
constexpr qint64 EPOCH = 1;
const QByteArray EPHEMERAL_PUB = QByteArrayLiteral("-----BEGIN PUBLIC KEY-----\nfuzz\n-----END PUBLIC KEY-----\n");

struct Rig {
    fuzz::Process process;
    QCoreApplication app{process.argc, process.argv};
    QTemporaryDir dir;
    FrameLoop loop;
    E2E e2e{loop, dir.path()};

    bool ready() {
        e2e.set_spare_ephemeral_enabled(false);
        if (!e2e.set_account(QStringLiteral("carol")))
            return false;
        // The server holds no identity this run could restore: a damaged file is then never
        // replaced by a new key, which would take a 3072-bit key pair per input.
        e2e.restore_identity_backup(QByteArray());
        return true;
    }
};

void check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Rig* rig = [] {
        auto* r = new Rig;
        check(r->ready());
        return r;
    }();
    if (size < 1)
        return 0;
    const QString conv = KeyStore::conv_file_name(CONVERSATION);
    const QString ephemeral = KeyStore::ephemeral_file_name(EPHEMERAL_PUB);
    constexpr int FILES = 8;
    const QString files[FILES] = {KeyStore::IDENTITY_FILE,
                                  conv,
                                  KeyStore::peer_file_name(conv),
                                  KeyStore::group_file_name(GROUP, EPOCH),
                                  ephemeral,
                                  KeyStore::peer_file_name(ephemeral),
                                  KeyStore::group_record_file_name(ephemeral),
                                  KeyStore::pin_file_name(QStringLiteral("dave"))};
    const QString& file = files[data[0] % FILES];
    const QString path = QDir(rig->e2e.key_store().account_dir()).filePath(file);
    {
        QFile f(path);
        check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    E2E& e2e = rig->e2e;
    switch (data[0] % FILES) {
    case 0: {
        const QByteArray pub = e2e.ensure_identity();
        if (!pub.isEmpty()) {
            (void)E2E::verify(QByteArrayLiteral("x"), e2e.sign(QByteArrayLiteral("x")), pub);
            (void)e2e.safety_number(pub);
        }
        (void)e2e.can_publish_identity();
        break;
    }
    case 1:
    case 2: {
        const QByteArray key = e2e.load_conv_key(CONVERSATION);
        (void)e2e.session_fingerprint(CONVERSATION);
        (void)e2e.conv_key_peer(CONVERSATION);
        (void)e2e.conv_key_for_other(CONVERSATION, QStringLiteral("dave"));
        // Opening with whatever key was read: a key of the wrong size opens nothing.
        const QString text = E2E::decrypt_message(key, QByteArray(80, '\x33'));
        check(key.size() == E2E::SESSION_KEY_BYTES || text.isEmpty());
        break;
    }
    case 3: {
        const QByteArray key = e2e.load_group_key(GROUP, EPOCH);
        check(e2e.has_group_key(GROUP, EPOCH));
        const QString text = E2E::decrypt_message(key, QByteArray(80, '\x33'));
        check(key.size() == E2E::SESSION_KEY_BYTES || text.isEmpty());
        break;
    }
    case 6: {
        // Any record reads as a group and epoch (ids are signed on the wire, so any value) or
        // as damaged, which every exchange refuses: what matters here is that it reads at all.
        (void)e2e.ephemeral_group(EPHEMERAL_PUB);
        break;
    }
    case 7:
        // Whatever the pin holds, it is compared, never written over.
        (void)e2e.check_identity_pin(QStringLiteral("dave"), EPHEMERAL_PUB);
        break;
    default: {
        const QByteArray unwrapped = e2e.unwrap_key(QByteArray(384, '\x44'), EPHEMERAL_PUB);
        check(unwrapped.isEmpty() || unwrapped.size() == E2E::SESSION_KEY_BYTES);
        (void)e2e.ephemeral_peer(EPHEMERAL_PUB);
        break;
    }
    }
    QFile::remove(path);
    return 0;
}
