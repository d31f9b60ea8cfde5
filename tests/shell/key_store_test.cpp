// The key store: folder names, the layout and its permissions (checked with stat, whatever
// the umask), round trips of every kind of key, a damaged identity file, the identity backup,
// and folders that cannot be written.
#include "e2e_fixtures.h"
#include "support/message_capture.h"
#include "support/openssl_cli.h"

#include "shell/crypto.h"

#include <QDir>
#include <QDirIterator>

#include <limits>

#include <sys/stat.h>
#include <sys/types.h>

using namespace kestrune;
using kestrune::test::Device;
using kestrune::test::data_file;
using kestrune::test::mode_of;
using kestrune::test::run_openssl;

namespace {

// Every file and folder inside `dir`, hidden ones included, relative and sorted.
QStringList entries(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

struct Umask {
    mode_t old;
    explicit Umask(mode_t m) : old(::umask(m)) {}
    ~Umask() { ::umask(old); }
};

void make_plain_file(const QString& path, const QByteArray& data = "x") {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

TEST(KeyStoreNames, FolderNameFromTheAccountName) {
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {"alice", "alice"},
        {"Alice", "alice"},
        {"Bob.Smith-2_x", "bob.smith-2_x"}, // ordinary names only change case
        {"a/b", "a_b"},
        {"a\\b", "a_b"},
        {"../../etc", ".._.._etc"},
        {":?*\"|%<>", "________"},
        {"", "_"},
        {".", "_"},
        {"..", "__"},
        {"...", "___"},
        {"..a", "..a"},
        {QString::fromUtf8("x\ny\tz\x7f"), "x_y_z_"},
        {QString(QChar(0)) + "a", "_a"},
        {QString::fromUtf8("\xC3\x84RGER"), QString::fromUtf8("\xC3\xA4rger")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyStore::folder_name(c.in), c.out) << c.in.toStdString();
}

TEST(KeyStoreNames, FileNames) {
    EXPECT_EQ(KeyStore::conv_file_name(0), QStringLiteral("conv_0.key"));
    EXPECT_EQ(KeyStore::conv_file_name(-1), QStringLiteral("conv_18446744073709551615.key")); // uint64 on the wire
    EXPECT_EQ(KeyStore::group_file_name(7, 2), QStringLiteral("grp_7_e2.key"));
    EXPECT_EQ(KeyStore::group_file_name(std::numeric_limits<qint64>::min(), 4294967295),
              QStringLiteral("grp_9223372036854775808_e4294967295.key"));
    const QByteArray pub = data_file("alice.pub.pem");
    const auto sha = run_openssl({"dgst", "-sha256", "-r"}, pub);
    ASSERT_TRUE(sha.ok());
    EXPECT_EQ(KeyStore::ephemeral_file_name(pub), "eph_" + QString::fromLatin1(sha.out.left(64)) + ".key");
}

TEST(KeyStoreLayout, FoldersAndFilesAreOwnerOnlyFromCreationWhateverTheUmask) {
    Umask open_umask(0); // would leave new files 0666 and folders 0777
    QTemporaryDir dir;
    FrameLoop loop;
    E2E e2e(loop, dir.path());
    ASSERT_TRUE(e2e.set_account(QStringLiteral("Alice")));
    const QString root = dir.filePath("social");
    const QString account = root + "/alice";
    EXPECT_EQ(e2e.key_store().account_dir(), account);
    EXPECT_EQ(mode_of(root), 0700);
    EXPECT_EQ(mode_of(account), 0700);

    ASSERT_TRUE(e2e.save_conv_key(0, E2E::generate_session_key()));
    ASSERT_TRUE(e2e.save_group_key(7, 2, E2E::generate_session_key()));
    const QByteArray pub = kestrune::test::made_identity(loop, e2e); // a new identity is made and stored
    ASSERT_FALSE(pub.isEmpty());
    for (const char* name : {"conv_0.key", "grp_7_e2.key", "identity.key"})
        EXPECT_EQ(mode_of(account + "/" + name), 0600) << name;
    // Written by rename from a temporary file; nothing else is left behind.
    EXPECT_EQ(entries(root), (QStringList{"alice", "alice/conv_0.key", "alice/grp_7_e2.key", "alice/identity.key"}));
}

TEST(KeyStoreLayout, LooserFoldersAndFilesFromEarlierAreTightened) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("social/alice"));
    ASSERT_TRUE(QFile::setPermissions(dir.filePath("social"), QFile::Permissions(0x7755)));
    ASSERT_TRUE(QFile::setPermissions(dir.filePath("social/alice"), QFile::Permissions(0x7755)));
    make_plain_file(dir.filePath("social/alice/conv_3.key"), "old");
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath("social/alice/conv_3.key")).constData(), 0644), 0);

    FrameLoop loop;
    E2E e2e(loop, dir.path());
    ASSERT_TRUE(e2e.set_account(QStringLiteral("alice")));
    EXPECT_EQ(mode_of(dir.filePath("social")), 0700);
    EXPECT_EQ(mode_of(dir.filePath("social/alice")), 0700);
    EXPECT_EQ(e2e.load_conv_key(3), QByteArray("old")); // earlier files are still read
    ASSERT_TRUE(e2e.save_conv_key(3, "new"));
    EXPECT_EQ(mode_of(dir.filePath("social/alice/conv_3.key")), 0600);
    EXPECT_EQ(e2e.load_conv_key(3), QByteArray("new"));
}

TEST(KeyStoreLayout, AccountsAndTheirFolders) {
    QTemporaryDir dir;
    FrameLoop loop;
    E2E e2e(loop, dir.path());
    ASSERT_TRUE(e2e.set_account(QStringLiteral("Alice")));
    ASSERT_TRUE(e2e.save_conv_key(1, "alice's"));
    ASSERT_TRUE(e2e.set_account(QStringLiteral("bob")));
    EXPECT_FALSE(e2e.has_conv_key(1)); // separate folders
    ASSERT_TRUE(e2e.set_account(QStringLiteral("alice")));
    EXPECT_EQ(e2e.load_conv_key(1), QByteArray("alice's")); // names differing in case share one
    EXPECT_EQ(e2e.account(), QStringLiteral("alice"));

    for (const char* name : {"ev/il", "ev\\il", "..", "", "../.."}) {
        ASSERT_TRUE(e2e.set_account(QString::fromUtf8(name))) << name;
        const QFileInfo folder(e2e.key_store().account_dir());
        EXPECT_EQ(folder.absolutePath(), QFileInfo(dir.filePath("social")).absoluteFilePath()) << name;
        EXPECT_TRUE(folder.isDir()) << name;
    }
    EXPECT_EQ(entries(dir.filePath("social")),
              (QStringList{".._..", "_", "__", "alice", "alice/conv_1.key", "bob", "ev_il"}));
}

TEST(KeyStoreKeys, ConversationAndGroupKeysRoundTrip) {
    Device d;
    const QByteArray k1 = E2E::generate_session_key();
    const QByteArray k2 = E2E::generate_session_key();
    EXPECT_FALSE(d.e2e->has_conv_key(0));
    EXPECT_TRUE(d.e2e->load_conv_key(0).isEmpty());
    ASSERT_TRUE(d.e2e->save_conv_key(0, k1));
    EXPECT_TRUE(QFileInfo::exists(d.path("conv_0.key")));
    EXPECT_EQ(d.e2e->load_conv_key(0), k1);
    ASSERT_TRUE(d.e2e->save_conv_key(0, k2)); // a new key replaces the old one
    EXPECT_EQ(d.e2e->load_conv_key(0), k2);
    ASSERT_TRUE(d.e2e->save_conv_key(-1, k1));
    EXPECT_TRUE(QFileInfo::exists(d.path("conv_18446744073709551615.key")));

    // Group keys of their own: a group key equal to a conversation's drops the latter.
    const QByteArray g1 = E2E::generate_session_key();
    const QByteArray g2 = E2E::generate_session_key();
    ASSERT_TRUE(d.e2e->save_group_key(7, 2, g1));
    ASSERT_TRUE(d.e2e->save_group_key(7, 3, g2));
    EXPECT_TRUE(QFileInfo::exists(d.path("grp_7_e2.key")));
    EXPECT_EQ(d.e2e->load_group_key(7, 2), g1); // older epochs stay readable
    EXPECT_EQ(d.e2e->load_group_key(7, 3), g2);
    EXPECT_FALSE(d.e2e->has_group_key(7, 4));
    EXPECT_TRUE(d.e2e->load_group_key(7, 4).isEmpty());

    // Stored as given: any length counts as present, and the cipher then refuses it.
    ASSERT_TRUE(d.e2e->save_conv_key(5, "short"));
    EXPECT_TRUE(d.e2e->has_conv_key(5));
    EXPECT_EQ(d.e2e->load_conv_key(5), QByteArray("short"));
    EXPECT_TRUE(E2E::encrypt_message(d.e2e->load_conv_key(5), QStringLiteral("hi")).isEmpty());
    const QByteArray blob = E2E::encrypt_message(d.e2e->load_conv_key(0), QStringLiteral("hi"));
    EXPECT_EQ(E2E::decrypt_message(d.e2e->load_conv_key(0), blob), QStringLiteral("hi"));
}

TEST(KeyStoreIdentity, FirstUseCreatesAStableRsa3072Identity) {
    Device d;
    int stored = 0;
    QObject::connect(d.e2e.get(), &E2E::identity_stored, [&] { ++stored; });
    // Made on the worker: the first use does not wait for it, and nothing signs meanwhile.
    EXPECT_TRUE(d.e2e->ensure_identity().isEmpty());
    EXPECT_EQ(d.e2e->identity_state(), E2E::IdentityState::being_made);
    EXPECT_TRUE(d.e2e->sign("data").isEmpty());
    EXPECT_FALSE(QFile::exists(d.path("identity.key")));
    const QByteArray pub = kestrune::test::made_identity(d.loop, *d.e2e);
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(d.e2e->identity_state(), E2E::IdentityState::ready);
    ASSERT_TRUE(pub.startsWith("-----BEGIN PUBLIC KEY-----\n"));
    EXPECT_TRUE(pub.endsWith("-----END PUBLIC KEY-----\n"));
    EXPECT_EQ(d.e2e->ensure_identity(), pub); // read back from the file: same bytes

    QFile f(d.path("identity.key"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pem = f.readAll();
    const QList<QByteArray> lines = pem.split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.first(), "-----BEGIN RSA PRIVATE KEY-----");
    EXPECT_EQ(lines[lines.size() - 2], "-----END RSA PRIVATE KEY-----");
    EXPECT_TRUE(lines.last().isEmpty()); // every line ends in a line feed
    for (qsizetype i = 1; i + 3 < lines.size(); ++i)
        EXPECT_EQ(lines[i].size(), 64) << i;
    EXPECT_LE(lines[lines.size() - 3].size(), 64);

    const auto check = run_openssl({"rsa", "-in", d.path("identity.key"), "-check", "-noout", "-text"});
    EXPECT_TRUE(check.ok()) << check.err.toStdString();
    EXPECT_TRUE(check.out.contains("Private-Key: (3072 bit"));
    EXPECT_TRUE(check.out.contains("RSA key ok"));
}

TEST(KeyStoreIdentity, ADamagedIdentityFileIsKeptAsideAndANewIdentityMade) {
    Device d;
    d.use_identity("alice.pem");
    const QByteArray alice_pub = data_file("alice.pub.pem");
    ASSERT_EQ(d.e2e->ensure_identity(), alice_pub);
    EXPECT_TRUE(d.e2e->damaged_identity_kept_as().isEmpty());

    const QByteArray damaged = "-----BEGIN RSA PRIVATE KEY-----\ngarbage\n";
    make_plain_file(d.path("identity.key"), damaged);
    ASSERT_TRUE(QFile::setPermissions(d.path("identity.key"), QFile::Permissions(0x6644)));
    const QByteArray fresh = kestrune::test::made_identity(d.loop, *d.e2e);
    ASSERT_FALSE(fresh.isEmpty());
    EXPECT_NE(fresh, alice_pub);
    EXPECT_EQ(d.e2e->ensure_identity(), fresh); // the replacement was stored
    EXPECT_EQ(mode_of(d.path("identity.key")), 0600);

    // The damaged bytes are kept, the owner's alone, under a name that says what they are.
    const QString kept = d.e2e->damaged_identity_kept_as();
    ASSERT_TRUE(kept.startsWith("identity.key.damaged-")) << kept.toStdString();
    QFile f(d.path(kept));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), damaged);
    EXPECT_EQ(mode_of(d.path(kept)), 0600);
}

TEST(KeyStoreIdentity, AnIdentityFileThatCannotBeReadIsNeverReplaced) {
    Device d;
    ASSERT_TRUE(QDir(d.account_dir()).mkdir("identity.key")); // present, but no file to read
    EXPECT_TRUE(d.e2e->ensure_identity().isEmpty());
    EXPECT_TRUE(d.e2e->sign("data").isEmpty());
    EXPECT_TRUE(QFileInfo(d.path("identity.key")).isDir());
}

TEST(KeyStoreBackup, BackupRestoresTheSameIdentityOnAnotherDevice) {
    const QByteArray kek = E2E::random_bytes(32);
    Device first;
    first.use_identity("alice.pem");
    EXPECT_TRUE(first.e2e->wrap_identity_backup().isEmpty()); // no key-encryption key yet
    first.e2e->set_kek(kek);
    const QByteArray b1 = first.e2e->wrap_identity_backup();
    const QByteArray b2 = first.e2e->wrap_identity_backup();
    ASSERT_GE(b1.size(), 64);
    EXPECT_NE(b1, b2); // a fresh vector each time

    Device second;
    second.use_identity("bob.pem");
    EXPECT_FALSE(second.e2e->restore_identity_backup(b1)); // no key-encryption key: false at once
    EXPECT_EQ(second.e2e->ensure_identity(), data_file("bob.pub.pem"));

    second.e2e->set_kek(E2E::random_bytes(32)); // another password's key
    EXPECT_FALSE(second.e2e->restore_identity_backup(b1));
    EXPECT_EQ(second.e2e->ensure_identity(), data_file("bob.pub.pem")); // unchanged

    second.e2e->set_kek(kek);
    EXPECT_FALSE(second.e2e->restore_identity_backup(QByteArray()));
    EXPECT_FALSE(second.e2e->restore_identity_backup(E2E::_seal(kek, "not a key")));
    EXPECT_FALSE(second.e2e->restore_identity_backup(E2E::_seal(kek, data_file("weak_2048.pem"))));
    EXPECT_EQ(second.e2e->ensure_identity(), data_file("bob.pub.pem"));
    for (const QByteArray& b : {b1, b2}) {
        EXPECT_TRUE(second.e2e->restore_identity_backup(b));
        EXPECT_EQ(second.e2e->ensure_identity(), data_file("alice.pub.pem"));
        EXPECT_TRUE(second.e2e->can_publish_identity());
    }
    EXPECT_EQ(mode_of(second.path("identity.key")), 0600);
}

// The server holds an identity that this authentication could not restore (a resume with
// the saved token holds no key-encryption key): no new identity is made, and nothing may
// be published over the server's.
TEST(KeyStoreBackup, AnIdentityOnTheServerThatWasNotRestoredIsNeverReplaced) {
    Device d;
    EXPECT_TRUE(d.e2e->can_publish_identity());
    EXPECT_FALSE(d.e2e->restore_identity_backup("a backup the server found"));
    EXPECT_FALSE(d.e2e->can_publish_identity());
    EXPECT_TRUE(d.e2e->ensure_identity().isEmpty());
    EXPECT_TRUE(d.e2e->sign("offer").isEmpty());
    EXPECT_TRUE(d.e2e->wrap_identity_backup().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(d.path("identity.key")));

    // A local identity stays usable on the device, but is still not published.
    d.use_identity("alice.pem");
    EXPECT_EQ(d.e2e->ensure_identity(), data_file("alice.pub.pem"));
    EXPECT_FALSE(d.e2e->can_publish_identity());

    // The next authentication starts over.
    ASSERT_TRUE(d.e2e->set_account(QStringLiteral("alice")));
    EXPECT_TRUE(d.e2e->can_publish_identity());
}

TEST(KeyStorePins, AChangeOfAccountWritesABoundedNumberOfThePinsStillHeld) {
    Device d;
    const QByteArray pub = data_file("bob.pub.pem");
    const int met = E2E::MAX_PINS_FLUSHED + 100;
    for (int i = 0; i < met; ++i)
        ASSERT_EQ(d.e2e->check_identity_pin(QStringLiteral("p%1").arg(i), pub), E2E::Pin::first_sight);
    const QString alice_dir = d.e2e->key_store().account_dir();
    kestrune::test::MessageCapture log;
    ASSERT_TRUE(d.e2e->set_account(QStringLiteral("bob")));
    EXPECT_EQ(QDir(alice_dir).entryList({QStringLiteral("pin_*.id")}, QDir::Files).size(), E2E::MAX_PINS_FLUSHED);
    EXPECT_TRUE(log.contains_warning(QStringLiteral("key store: 100 identity pins not kept")));
    EXPECT_TRUE(d.e2e->key_store().list(QStringLiteral("pin_*.id")).isEmpty()) << "none in the next account's";
}

TEST(KeyStoreFailures, NoFolderForTheStore) {
    QTemporaryDir dir;
    make_plain_file(dir.filePath("social")); // a file where the root folder belongs
    FrameLoop loop;
    E2E e2e(loop, dir.path());
    EXPECT_FALSE(e2e.set_account(QStringLiteral("alice")));
    EXPECT_TRUE(e2e.key_store().account_dir().isEmpty());
    EXPECT_TRUE(e2e.ensure_identity().isEmpty());
    EXPECT_TRUE(e2e.new_ephemeral().isEmpty());
    EXPECT_FALSE(e2e.save_conv_key(1, E2E::generate_session_key()));
    EXPECT_FALSE(e2e.save_group_key(1, 1, E2E::generate_session_key()));
    EXPECT_FALSE(e2e.has_conv_key(1));
    EXPECT_TRUE(e2e.session_fingerprint(1).isEmpty());
}

TEST(KeyStoreFailures, AnUnwritableAccountFolderReportsEveryFailure) {
    Device d;
    d.use_identity("alice.pem");
    const QByteArray kek = E2E::random_bytes(32);
    d.e2e->set_kek(kek);
    const QByteArray backup = d.e2e->wrap_identity_backup();
    ASSERT_FALSE(backup.isEmpty());

    // The account folder turns into something that holds no files.
    ASSERT_TRUE(QDir(d.account_dir()).removeRecursively());
    make_plain_file(d.account_dir());

    EXPECT_FALSE(d.e2e->save_conv_key(1, E2E::generate_session_key()));
    EXPECT_FALSE(d.e2e->save_group_key(1, 2, E2E::generate_session_key()));
    EXPECT_TRUE(d.e2e->new_ephemeral().isEmpty());
    EXPECT_TRUE(d.e2e->ensure_identity().isEmpty()); // no identity that exists for one call only
    EXPECT_TRUE(d.e2e->sign("offer").isEmpty());
    EXPECT_FALSE(d.e2e->restore_identity_backup(backup));
}

TEST(KeyStoreFailures, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    Device d;
    ASSERT_TRUE(d.e2e->save_conv_key(4, "kept"));
    ASSERT_TRUE(QDir(d.account_dir()).mkdir("conv_5.key")); // the rename onto it must fail
    EXPECT_FALSE(d.e2e->save_conv_key(5, E2E::generate_session_key()));
    EXPECT_EQ(entries(d.account_dir()), (QStringList{"conv_4.key", "conv_5.key"}));
    EXPECT_EQ(d.e2e->load_conv_key(4), QByteArray("kept"));
    EXPECT_TRUE(d.e2e->load_conv_key(5).isEmpty());
}

TEST(KeyStoreFailures, OversizeFilesAreNotReadWhole) {
    Device d;
    make_plain_file(d.path("conv_8.key"), QByteArray(KeyStore::MAX_FILE_BYTES + 1, 'k'));
    EXPECT_TRUE(d.e2e->load_conv_key(8).isEmpty());
    EXPECT_EQ(d.e2e->key_store().read("conv_8.key").status, KeyStore::Status::oversize);
    EXPECT_EQ(d.e2e->key_store().read("../identity.key").status, KeyStore::Status::missing); // never leaves the folder
}

} // namespace
