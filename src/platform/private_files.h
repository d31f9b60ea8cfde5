// Files and folders that only the user may read, from the moment they exist and whatever
// the process's umask: everything the client keeps in its per-user data folder (the folder
// itself, the token, the settings, the keys, bug reports and the temporary bundle).
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace kestrune {

// Writes `data` to `path` through a temporary file in the same folder and a rename, so that
// a reader (or a crash) sees either the old content or the new one, never a part. The file
// is readable and writable by the owner alone from the moment it exists, whatever the
// process's umask. Returns false when nothing was written.
bool write_private_file(const QString& path, const QByteArray& data);

// Makes `path` an owner-only folder (0700): created so when missing (its parent must
// exist), tightened when it exists with wider permissions. False when it cannot be made, or
// when something other than a folder is in the way.
bool make_private_dir(const QString& path);

// Creates an empty file at `path`, owner-only (0600) whatever the umask, replacing a file
// that is there. A later writer that keeps the mode of the file it replaces (the ZIP
// library does) then writes owner-only too. False when it cannot be made.
bool create_private_file(const QString& path);

// A file too large to hold in memory, written piece by piece like write_private_file writes
// a whole one: owner-only from its first moment, in a temporary file beside the target that
// replaces it on commit only when every piece was written. Dropped without a commit, it
// leaves nothing behind.
class PrivateFileWriter {
public:
    explicit PrivateFileWriter(const QString& path);
    ~PrivateFileWriter();
    PrivateFileWriter(const PrivateFileWriter&) = delete;
    PrivateFileWriter& operator=(const PrivateFileWriter&) = delete;

    // False once anything has failed; every later call then does nothing.
    bool ok() const;
    bool write(const QByteArray& data);
    // Puts the file in place. False when it could not be made whole.
    bool commit();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace kestrune
