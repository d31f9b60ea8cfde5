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
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && write_all(fd, data.constData(), data.size()) && ::fsync(fd) == 0;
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

} // namespace kestrune
