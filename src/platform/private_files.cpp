/*
 * The one-shot writer and the piecewise one both fill a temporary file and let it replace the
 * target only once it is complete, so an earlier failure leaves the old file as it was. On Unix
 * they share the write loop and the folder sync, and set modes on the open descriptor; elsewhere
 * QSaveFile does the replacing. Failure is reported as false, and the piecewise writer also
 * remembers it.
 */
#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kestrune {
namespace {

#ifdef Q_OS_UNIX
// write() may take only part of the data, so the loop moves past what was accepted: of 10000
// bytes, a first call taking 4096 leaves 5904. A call interrupted by a signal is retried; size 0
// succeeds at once.
bool write_all(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Syncing the folder makes the rename itself last through a crash. Nothing is reported, because
// the new content is already in place by then.
void sync_dir(const QByteArray& dir) {
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
#endif

} // namespace

bool write_private_file(const QString& path, const QByteArray& data) {
    const QFileInfo info(path);
#ifdef Q_OS_UNIX
    // QSaveFile's temporary file of a new target is created with the umask's permissions
    // and only tightened afterwards; here the temporary file must be owner-only from its
    // first moment, so the same write-then-rename is done directly.
    const QByteArray dir = QFile::encodeName(info.absolutePath());
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    QByteArray tmp = dir + "/." + QFile::encodeName(info.fileName()) + ".XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC); // created 0600, less the umask
    if (fd < 0)
        return false;
    // Mode first, then data, then fsync: the rename must not give the target's name to content
    // that has not reached the disk.
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && write_all(fd, data.constData(), data.size()) && ::fsync(fd) == 0;
    // close() stands on the left so that it runs even after a failure.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tmp.constData(), target.constData()) == 0;
    if (!ok) {
        ::unlink(tmp.constData());
        return false;
    }
    sync_dir(dir);
    return true;
#else
    QSaveFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
#endif
}

bool make_private_dir(const QString& path) {
#ifdef Q_OS_UNIX
    const QByteArray p = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    if (::mkdir(p.constData(), S_IRWXU) == 0)
        return ::chmod(p.constData(), S_IRWXU) == 0; // exactly 0700, whatever the umask took away
    if (errno != EEXIST)
        return false;
    struct stat st {};
    // lstat: a symbolic link in place of the folder is not followed out of the data folder.
    if (::lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // Mode 0755 is tightened here, and so is 02700, since the mask includes the setuid, setgid and
    // sticky bits.
    if ((st.st_mode & 07777) != S_IRWXU)
        return ::chmod(p.constData(), S_IRWXU) == 0;
    return true;
#else
    QDir dir(path);
    if (!dir.exists() && !QDir().mkdir(path))
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#endif
}

bool create_private_file(const QString& path) {
    // The exclusive open below refuses a name that exists, so the old file has to go first; if it
    // cannot be removed, the open fails and the result is false.
    QFile::remove(path);
#ifdef Q_OS_UNIX
    const QByteArray p = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    const bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0; // exactly 0600, whatever the umask took away
    return (::close(fd) == 0) && ok;
#else
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
}

#ifdef Q_OS_UNIX
// fd is -1 when opening failed and after commit has closed it; done says the temporary file was
// renamed or given up, so the destructor leaves its name alone.
struct PrivateFileWriter::Impl {
    QByteArray dir;
    QByteArray target;
    QByteArray tmp;
    int fd = -1;
    bool ok = false;
    bool done = false;
};

PrivateFileWriter::PrivateFileWriter(const QString& path) : d_(std::make_unique<Impl>()) {
    const QFileInfo info(path);
    d_->dir = QFile::encodeName(info.absolutePath());
    d_->target = QFile::encodeName(info.absoluteFilePath());
    // A short name of its own: the target's name may already be as long as names can be.
    d_->tmp = d_->dir + "/.partial-XXXXXX";
    d_->fd = ::mkostemp(d_->tmp.data(), O_CLOEXEC); // created 0600, less the umask
    d_->ok = d_->fd >= 0 && ::fchmod(d_->fd, S_IRUSR | S_IWUSR) == 0;
}

PrivateFileWriter::~PrivateFileWriter() {
    if (d_->fd >= 0)
        ::close(d_->fd);
    if (!d_->done && d_->fd >= 0)
        ::unlink(d_->tmp.constData());
}

bool PrivateFileWriter::ok() const { return d_->ok; }

bool PrivateFileWriter::write(const QByteArray& data) {
    // Failure sticks: after one failed piece nothing more is written, and commit refuses the whole
    // file.
    d_->ok = d_->ok && write_all(d_->fd, data.constData(), data.size());
    return d_->ok;
}

bool PrivateFileWriter::commit() {
    if (d_->fd < 0 || d_->done)
        return false;
    bool ok = d_->ok && ::fsync(d_->fd) == 0;
    ok = (::close(d_->fd) == 0) && ok;
    // Cleared at once, since the number may be reused for another open file, which the destructor
    // would then close.
    d_->fd = -1;
    ok = ok && ::rename(d_->tmp.constData(), d_->target.constData()) == 0;
    if (!ok) {
        ::unlink(d_->tmp.constData());
        d_->ok = false;
        d_->done = true;
        return false;
    }
    d_->done = true;
    sync_dir(d_->dir);
    return true;
}
#else
struct PrivateFileWriter::Impl {
    explicit Impl(const QString& path) : file(path) {}
    // QSaveFile discards its temporary file when destroyed without a commit, hence the defaulted
    // destructor below.
    QSaveFile file;
    bool ok = false;
};

PrivateFileWriter::PrivateFileWriter(const QString& path) : d_(std::make_unique<Impl>(path)) {
    d_->ok = d_->file.open(QIODevice::WriteOnly) &&
             d_->file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

PrivateFileWriter::~PrivateFileWriter() = default;

bool PrivateFileWriter::ok() const { return d_->ok; }

bool PrivateFileWriter::write(const QByteArray& data) {
    d_->ok = d_->ok && d_->file.write(data) == data.size();
    return d_->ok;
}

bool PrivateFileWriter::commit() {
    if (!d_->ok) {
        d_->file.cancelWriting();
        return false;
    }
    return d_->file.commit();
}
#endif

} // namespace kestrune
