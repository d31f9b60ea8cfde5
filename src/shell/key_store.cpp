/*
 * Keeps one account's keys and records as small files in a private folder, and fixes the name of
 * each kind of file. The static name functions turn ids, public keys and players into file names;
 * reads, writes, checks and removals then turn such a name into a path through path_of. That gate
 * gives an empty path until set_account has succeeded, so set_account must come first. Failures
 * come back as a status, false or empty data rather than as exceptions.
 */
#include "shell/key_store.h"

#include "shell/crypto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kestrune {

namespace {

// A plain name of one file or folder: nothing that could leave its folder.
bool is_plain_name(const QString& name) {
    // Both separators are refused on every platform, so a name made on one system means the same
    // on another.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

} // namespace

KeyStore::KeyStore(QString data_dir) : data_dir_(std::move(data_dir)) {}

// Lowercasing gives "Alice" and "alice" one folder, and each forbidden or control character
// becomes an underscore: "Al:ice" gives "al_ice".
QString KeyStore::folder_name(const QString& username) {
    static const QString forbidden = QStringLiteral("/\\:?*\"|%<>");
    QString name = username.toLower();
    for (QChar& c : name) {
        if (forbidden.contains(c) || c.category() == QChar::Other_Control || c.unicode() == 0)
            c = QLatin1Char('_');
    }
    if (name.isEmpty())
        return QStringLiteral("_");
    bool only_dots = true;
    for (QChar c : name)
        only_dots = only_dots && c == QLatin1Char('.');
    // A name such as ".." has no forbidden character but would point outside the root folder, so
    // it becomes "__".
    if (only_dots)
        name.fill(QLatin1Char('_'));
    return name;
}

// The hash covers the exact PEM bytes, so a lookup needs the same text that was used when saving;
// the same key with other line breaks gets another name.
QString KeyStore::ephemeral_file_name(const QByteArray& pub_pem) {
    return QStringLiteral("eph_") + QString::fromLatin1(crypto::sha256(pub_pem).toHex()) + QStringLiteral(".key");
}

// The unsigned cast keeps a minus sign out of the name: -1 is written as 18446744073709551615.
QString KeyStore::conv_file_name(qint64 conv_id) {
    return QStringLiteral("conv_%1.key").arg(static_cast<quint64>(conv_id));
}

QString KeyStore::group_file_name(qint64 group_id, qint64 epoch) {
    return QStringLiteral("grp_%1_e%2.key").arg(static_cast<quint64>(group_id)).arg(static_cast<quint64>(epoch));
}

QString KeyStore::group_floor_file_name(qint64 group_id) {
    return QStringLiteral("grp_%1.floor").arg(quint64(group_id));
}

// The record sits beside its key under the same stem, "conv_7.key" giving "conv_7.peer", so a
// search for "*.key" doesn't pick it up.
QString KeyStore::peer_file_name(const QString& key_file_name) {
    QString name = key_file_name;
    if (name.endsWith(QLatin1String(".key")))
        name.chop(4);
    return name + QStringLiteral(".peer");
}

QString KeyStore::group_record_file_name(const QString& key_file_name) {
    QString name = key_file_name;
    if (name.endsWith(QLatin1String(".key")))
        name.chop(4);
    return name + QStringLiteral(".group");
}

QString KeyStore::pin_file_name(const QString& player) {
    // Account names differ by more than case: "Alice" is alice, and finds her pin.
    return QStringLiteral("pin_") + QString::fromLatin1(crypto::sha256(player.toCaseFolded().toUtf8()).toHex()) +
           QStringLiteral(".id");
}

QString KeyStore::damaged_identity_file_name(const QString& stamp) {
    return QStringLiteral("identity.key.damaged-") + stamp;
}

// The inverse of group_file_name; the two must change together. On false, the output arguments are
// left untouched.
bool KeyStore::parse_group_file_name(const QString& file_name, qint64& group_id, qint64& epoch) {
    if (!file_name.startsWith(QLatin1String("grp_")) || !file_name.endsWith(QLatin1String(".key")))
        return false;
    // Eight is the four characters of "grp_" plus the four of ".key": "grp_12_e3.key" has 13,
    // which leaves the five of "12_e3".
    const QStringView core = QStringView(file_name).sliced(4, file_name.size() - 8);
    const qsizetype e = core.indexOf(QLatin1String("_e"));
    // Covers both a missing "_e" (-1) and an empty group id (0).
    if (e <= 0)
        return false;
    bool ok_id = false;
    bool ok_epoch = false;
    const quint64 id = core.first(e).toULongLong(&ok_id);
    const quint64 ep = core.sliced(e + 2).toULongLong(&ok_epoch);
    if (!ok_id || !ok_epoch)
        return false;
    // Undoes the unsigned cast made when the name was built, so negative ids come back as they
    // were.
    group_id = qint64(id);
    epoch = qint64(ep);
    return true;
}

QString KeyStore::root_dir() const { return QDir(data_dir_).filePath(ROOT); }

bool KeyStore::set_account(const QString& username) {
    account_ = username;
    // Cleared before anything can fail: after a false return no file can be reached, instead of
    // the previous account's folder staying in use under the new account's name.
    account_dir_.clear();
    const QString folder = folder_name(username);
    if (!is_plain_name(folder))
        return false;
    if (!QDir(data_dir_).exists() && !QDir().mkpath(data_dir_))
        return false;
    const QString root = root_dir();
    const QString dir = QDir(root).filePath(folder);
    if (!make_private_dir(root) || !make_private_dir(dir))
        return false;
    account_dir_ = dir;
    return true;
}

// Looks at the disk on each call, so a folder deleted after set_account is noticed.
bool KeyStore::usable() const { return !account_dir_.isEmpty() && QFileInfo(account_dir_).isDir(); }

QString KeyStore::path_of(const QString& file_name) const {
    if (account_dir_.isEmpty() || !is_plain_name(file_name))
        return {};
    return account_dir_ + QLatin1Char('/') + file_name;
}

// Keeps a missing file apart from one that is present but can't be read, so a caller doesn't take
// a failed read for "nothing stored".
KeyStore::ReadResult KeyStore::read(const QString& file_name) const {
    const QString path = path_of(file_name);
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (!info.exists())
        return {Status::missing, {}};
    if (!info.isFile())
        return {Status::unreadable, {}};
    // Checked before opening, so a huge file is never loaded into memory.
    if (info.size() > MAX_FILE_BYTES)
        return {Status::oversize, {}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {Status::unreadable, {}};
    // Read at most one byte past the limit, in case the file grew since it was measured.
    QByteArray data = file.read(MAX_FILE_BYTES + 1);
    if (file.error() != QFileDevice::NoError)
        return {Status::unreadable, {}};
    if (data.size() > MAX_FILE_BYTES) {
        // The bytes may be key material, so they are wiped before the buffer is released.
        crypto::wipe(data);
        return {Status::oversize, {}};
    }
    return {Status::ok, std::move(data)};
}

bool KeyStore::write(const QString& file_name, const QByteArray& data) {
    const QString path = path_of(file_name);
    return !path.isEmpty() && write_private_file(path, data);
}

bool KeyStore::exists(const QString& file_name) const {
    const QString path = path_of(file_name);
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// True means the file is gone, so removing one that was never there succeeds too.
bool KeyStore::remove(const QString& file_name) {
    const QString path = path_of(file_name);
    if (path.isEmpty())
        return false;
    if (!QFileInfo::exists(path))
        return true;
    return QFile::remove(path);
}

bool KeyStore::save_conv_key(qint64 conv_id, const QByteArray& key) { return write(conv_file_name(conv_id), key); }

// Data is empty for a missing file as well as for a failed read; callers that must tell these
// apart need read itself.
QByteArray KeyStore::load_conv_key(qint64 conv_id) const { return read(conv_file_name(conv_id)).data; }

bool KeyStore::has_conv_key(qint64 conv_id) const { return exists(conv_file_name(conv_id)); }

bool KeyStore::save_group_key(qint64 group_id, qint64 epoch, const QByteArray& key) {
    return write(group_file_name(group_id, epoch), key);
}

QByteArray KeyStore::load_group_key(qint64 group_id, qint64 epoch) const {
    return read(group_file_name(group_id, epoch)).data;
}

bool KeyStore::has_group_key(qint64 group_id, qint64 epoch) const { return exists(group_file_name(group_id, epoch)); }

bool KeyStore::save_peer(const QString& key_file_name, const QString& peer) {
    // An empty peer is refused because load_peer returns an empty text for a record it can't read.
    return !peer.isEmpty() && write(peer_file_name(key_file_name), peer.toUtf8());
}

// No record gives nullopt, while an unreadable or oversize one gives an empty text, so damage
// isn't mistaken for a key stored without a peer.
std::optional<QString> KeyStore::load_peer(const QString& key_file_name) const {
    const ReadResult r = read(peer_file_name(key_file_name));
    if (r.status == Status::missing)
        return std::nullopt;
    if (r.status != Status::ok)
        return QString();
    return QString::fromUtf8(r.data);
}

bool KeyStore::move_aside(const QString& file_name, const QString& new_name) {
    const QString from = path_of(file_name);
    const QString to = path_of(new_name);
    // An existing target is never replaced, so a copy kept earlier under the same name survives.
    if (from.isEmpty() || to.isEmpty() || QFileInfo::exists(to))
        return false;
    if (!QFile::rename(from, to))
        return false;
    // Whatever mode the damaged file had, what is kept of it is the owner's alone.
    QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

// Returns bare file names, which can be passed straight to read or remove. They come in name
// order, not numeric order: "grp_10_e1.key" sorts before "grp_2_e1.key".
QStringList KeyStore::list(const QString& pattern) const {
    if (account_dir_.isEmpty())
        return {};
    return QDir(account_dir_).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace kestrune
