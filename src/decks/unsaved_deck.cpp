/*
 * Writes one deck edit to disk as a header, the account and the serialized deck, and reads it back
 * only when all three fit. keep() remembers the bytes of its last successful write, and drop()
 * clears them with the file. kept() works from the file alone, so it also finds an edit from an
 * earlier run.
 */
#include "decks/unsaved_deck.h"

#include "decks/deck_rules.h"
#include "platform/private_files.h"

#include <QDataStream>
#include <QDir>
#include <QFile>

namespace kestrune::decks {

namespace {

constexpr quint32 MAGIC = 0x4b554e44; // "KUND"
constexpr quint32 VERSION = 1;

} // namespace

UnsavedDeckFile::UnsavedDeckFile(const QString& folder) : path_(QDir(folder).filePath(FILE_NAME)) {}

bool UnsavedDeckFile::keep(const QString& account, const com::Deck& deck) {
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << MAGIC << VERSION << account << deck.SerializeToBytes();
    }
    // written_ starts empty, so a new object's first call writes. The existence check rewrites an
    // equal edit whose file has vanished.
    if (bytes == written_ && QFile::exists(path_))
        return true;
    if (!write_private_file(path_, bytes))
        return false;
    written_ = std::move(bytes);
    return true;
}

std::shared_ptr<com::Deck> UnsavedDeckFile::kept(const QString& account) const {
    QFile file(path_);
    if (account.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > MAX_BYTES)
        return nullptr;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, version = 0;
    QString owner;
    QByteArray bytes;
    in >> magic >> version;
    // The header is checked before the variable-length fields, so a foreign file's bytes are not
    // read as an account and a deck.
    if (in.status() != QDataStream::Ok || magic != MAGIC || version != VERSION)
        return nullptr;
    in >> owner >> bytes;
    if (in.status() != QDataStream::Ok || owner.compare(account, Qt::CaseInsensitive) != 0)
        return nullptr;
    auto deck = std::make_shared<com::Deck>();
    if (!deck->ParseWhole(bytes.constData(), bytes.size()))
        return nullptr;
    return deck;
}

void UnsavedDeckFile::drop() {
    QFile::remove(path_);
    written_.clear();
}

bool same_edit(const com::Deck& a, const com::Deck& b) {
    if (a.deck_id != b.deck_id || a.name != b.name || a.hero != b.hero)
        return false;
    // Comparing entries() ignores differences in the messages that DeckRules does not carry into
    // its entries.
    DeckRules ra, rb;
    ra.open_deck(a);
    rb.open_deck(b);
    return ra.entries() == rb.entries();
}

} // namespace kestrune::decks
