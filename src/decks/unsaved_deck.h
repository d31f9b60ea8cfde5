// An edit of a deck that is not saved yet, kept in the data folder until it is saved or
// cancelled, so that neither a lost connection nor a restart loses it. One edit is kept at a
// time, with the account it belongs to; the file is owner-only and replaced atomically.
#pragma once

#include "protocol/com.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace kestrune::decks {

class UnsavedDeckFile {
public:
    // A kept edit larger than this is not read back (a deck is a few kilobytes).
    static constexpr qint64 MAX_BYTES = 4 * 1024 * 1024;
    static inline const QString FILE_NAME = QStringLiteral("unsaved_deck.bin");

    // The file `FILE_NAME` in `folder` (the data folder).
    explicit UnsavedDeckFile(const QString& folder);

    // Keeps `deck` as `account`'s edit; an edit equal to the one on disk is not written again.
    // False when it could not be written.
    bool keep(const QString& account, const com::Deck& deck);
    // The edit kept for `account` (compared without regard to case), or null.
    std::shared_ptr<com::Deck> kept(const QString& account) const;
    // Forgets the kept edit.
    void drop();
    const QString& path() const { return path_; }

private:
    QString path_;
    QByteArray written_;
};

// Whether two decks hold the same edit: name, hero, and the same copies per card key.
bool same_edit(const com::Deck& a, const com::Deck& b);

} // namespace kestrune::decks
