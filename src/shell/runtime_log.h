// The program's own log file. A Qt message handler appends every qDebug/qInfo/qWarning/
// qCritical/qFatal line to "kestrune_runtime.log" in the folder given at start (the per-user
// data folder in the program), and passes the message on to the handler that was in place
// before, so the console keeps showing it. Bug reports carry the file's tail. The file is
// written out once per frame (flush_runtime_log) and when the log is uninstalled.
//
// Nothing secret goes through qDebug and friends: no token, password, derived secret or key
// is ever put into a log message anywhere in the client.
#pragma once

#include <QByteArray>
#include <QString>

namespace kestrune {

inline constexpr char RUNTIME_LOG_FILE[] = "kestrune_runtime.log";
// A log larger than this, left by earlier runs or reached while running, is moved aside to
// "<name>.1" (replacing the one before) and a new file begun, so the log cannot fill the disk.
inline constexpr qint64 RUNTIME_LOG_ROTATE_BYTES = 8 * 1024 * 1024;

// Installs the handler writing to `folder`/RUNTIME_LOG_FILE (the folder is created when
// missing) and returns the file's path, or "" when the file cannot be opened (messages
// then go to the previous handler alone). Installing again moves the log to the new folder.
QString install_runtime_log(const QString& folder);

// Restores the handler that was in place before install_runtime_log and closes the file,
// writing out what it still holds.
void uninstall_runtime_log();

// Writes out the lines the handler holds in its buffer. Lines are buffered so that a flood
// of messages costs no write each; the program calls this once per frame, a report calls it
// before reading the file, and critical and fatal messages are written through at once.
void flush_runtime_log();

// The path of the file being written, or "" when no runtime log is installed.
QString runtime_log_path();

// The last `max_bytes` bytes of the file at `path` (the whole file when it is smaller),
// read by seeking, never by reading the whole file. `ok` is false when the file cannot be
// opened or read.
QByteArray read_file_tail(const QString& path, qint64 max_bytes, bool* ok = nullptr);

} // namespace kestrune
