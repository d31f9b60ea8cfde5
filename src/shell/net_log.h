// The readable log of the session's traffic: one line per frame sent or dispatched, printed
// as it grows, restarted at each game start, and written into bug reports.
#pragma once

#include "platform/system_info.h" // os_name(), shared with the updater

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <deque>
#include <functional>

namespace kestrune {

class NetLog {
public:
    static constexpr bool LOG_NET = true;
    // The log keeps the newest lines within both caps; older ones are dropped and counted.
    static constexpr qsizetype MAX_LINES = 20000;
    static constexpr qsizetype MAX_CHARS = 2 * 1024 * 1024;

    static constexpr char16_t ARROW_SENT[] = u"\u2192";     // →
    static constexpr char16_t ARROW_RECEIVED[] = u"\u2190"; // ←

    // The line of a frame written to the server; the detail of a GAME_ACTION is its summary.
    void log_sent(int msg_type, const QByteArray& payload);
    // The line of a frame handed to the dispatch; a GAME_START empties the log first.
    void log_received(int msg_type, qsizetype payload_size);
    // "[HH:MM:SS] NET <arrow> <name> (<size> o)", then " | <detail>" when there is one.
    void _log_net(QStringView arrow, int msg_type, qsizetype size, const QString& detail);

    static QString _kind_name(qint64 kind);
    static QString _action_summary(const QByteArray& payload);

    QStringList lines() const;
    qsizetype line_count() const { return static_cast<qsizetype>(lines_.size()); }
    // Lines dropped to keep within the caps since the last restart.
    qint64 dropped() const { return dropped_; }
    void clear();

    // Writes the log into "bug_reports/kestrune_<local time>.log" in the data folder and
    // returns the file's absolute path, or "" when it cannot be written.
    QString write_bug_report() const;

    // Whether lines are also printed to the standard output (LOG_NET; tests turn it off).
    void set_echo(bool on) { echo_ = on; }
    // The clock of the time stamps (tests fix it); local time by default.
    void set_clock(std::function<QDateTime()> now) { now_ = std::move(now); }

private:
    std::deque<QString> lines_;
    qsizetype chars_ = 0;
    qint64 dropped_ = 0;
    bool echo_ = LOG_NET;
    // Empty: the local time. Its "HH:mm:ss" text is made once per second, since turning
    // the system time into local time costs more than the rest of a line.
    std::function<QDateTime()> now_;
    QString _stamp_text() const;
    mutable qint64 stamp_second_ = -1;
    mutable QString stamp_;
};

} // namespace kestrune
