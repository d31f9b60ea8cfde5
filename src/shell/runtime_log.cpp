#include "shell/runtime_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <mutex>

namespace kestrune {
namespace {

// The handler may be called from any thread (the worker thread logs too), so the file and
// the previous handler are guarded by one mutex.
struct RuntimeLogState {
    std::mutex mutex;
    std::unique_ptr<QFile> file;
    qint64 size = 0;
    QtMessageHandler previous = nullptr;
    bool installed = false;
};

RuntimeLogState& state() {
    static RuntimeLogState s;
    return s;
}

const char* level_name(QtMsgType type) {
    switch (type) {
    case QtDebugMsg: return "DEBUG";
    case QtInfoMsg: return "INFO";
    case QtWarningMsg: return "WARNING";
    case QtCriticalMsg: return "CRITICAL";
    case QtFatalMsg: return "FATAL";
    }
    return "?";
}

// Moves a full log aside to "<name>.1" (replacing the older one) and starts a new file,
// so that a long run, or a server that makes the client warn on every frame, cannot fill
// the disk. Called with the mutex held.
bool open_log(RuntimeLogState& s, const QString& path) {
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    s.size = file->size();
    s.file = std::move(file);
    return true;
}

void rotate(RuntimeLogState& s) {
    const QString path = s.file->fileName();
    s.file.reset();
    const QString old = path + QStringLiteral(".1");
    QFile::remove(old);
    QFile::rename(path, old);
    open_log(s, path);
}

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    QtMessageHandler previous = nullptr;
    {
        RuntimeLogState& s = state();
        std::lock_guard lock(s.mutex);
        previous = s.previous;
        if (s.file) {
            QByteArray line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8();
            line += ' ';
            line += level_name(type);
            if (context.category && qstrcmp(context.category, "default") != 0) {
                line += ' ';
                line += context.category;
            }
            line += ": ";
            line += message.toUtf8();
            line += '\n';
            if (s.file->write(line) == line.size())
                s.size += line.size();
            // Buffered: the program flushes once per frame (flush_runtime_log), so a flood of
            // lines costs no write each. What ends the program is written through at once.
            if (type == QtCriticalMsg || type == QtFatalMsg)
                s.file->flush();
            if (s.size > RUNTIME_LOG_ROTATE_BYTES)
                rotate(s);
        }
    }
    if (previous)
        previous(type, context, message);
}

} // namespace

QString install_runtime_log(const QString& folder) {
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    const QString path = QDir(folder).absoluteFilePath(QString::fromLatin1(RUNTIME_LOG_FILE));
    RuntimeLogState& s = state();
    std::lock_guard lock(s.mutex);
    s.file.reset();
    if (!open_log(s, path))
        return {};
    if (s.size > RUNTIME_LOG_ROTATE_BYTES)
        rotate(s);
    if (!s.file)
        return {};
    if (!s.installed) {
        s.previous = qInstallMessageHandler(handler);
        s.installed = true;
    }
    return path;
}

void uninstall_runtime_log() {
    RuntimeLogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.installed) {
        qInstallMessageHandler(s.previous);
        s.previous = nullptr;
        s.installed = false;
    }
    s.file.reset();
    s.size = 0;
}

void flush_runtime_log() {
    RuntimeLogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file)
        s.file->flush();
}

QString runtime_log_path() {
    RuntimeLogState& s = state();
    std::lock_guard lock(s.mutex);
    return s.file ? s.file->fileName() : QString();
}

QByteArray read_file_tail(const QString& path, qint64 max_bytes, bool* ok) {
    if (ok)
        *ok = false;
    QFile file(path);
    if (max_bytes < 0 || !file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    const qint64 start = size > max_bytes ? size - max_bytes : 0;
    if (!file.seek(start))
        return {};
    // The file may still grow while it is read (the handler appends); only the bytes up to
    // the size seen above are taken.
    QByteArray tail = file.read(size - start);
    if (tail.size() != size - start)
        return {};
    if (ok)
        *ok = true;
    return tail;
}

} // namespace kestrune
