/*
 * Turns each frame into one line of text and keeps the newest lines in memory, for printing and
 * for saving to a file. Sent and received frames both go through _log_net, which stamps the line,
 * echoes it, stores it and then trims the oldest lines. The deque, its character total and the
 * count of dropped lines are one shared state and must change together. A report reads that state
 * without altering it, so logging carries on afterwards with the same lines.
 */
#include "shell/net_log.h"

#include "platform/data_dir.h"
#include "platform/private_files.h"
#include "shell/net.h"

#include "protocol/com.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <cstdio>

namespace kestrune {

void NetLog::log_sent(int msg_type, const QByteArray& payload) {
    // Game actions alone have their payload parsed; every other sent frame shows just its name and
    // size.
    const QString detail = msg_type == Net::MSG_GAME_ACTION ? _action_summary(payload) : QString();
    _log_net(QStringView(ARROW_SENT), msg_type, payload.size(), detail);
}

void NetLog::log_received(int msg_type, qsizetype payload_size) {
    // Clearing comes before logging, so the game start frame is itself the first line of the new
    // log.
    if (msg_type == Net::MSG_GAME_START)
        clear();
    _log_net(QStringView(ARROW_RECEIVED), msg_type, payload_size, QString());
}

QString NetLog::_stamp_text() const {
    if (now_)
        return now_().time().toString(QStringLiteral("HH:mm:ss"));
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // Rounds down for times before 1970 too: -1500 ms gives (-1500 - 999) / 1000 = -2, where plain
    // division would give -1.
    const qint64 second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (second != stamp_second_) {
        stamp_second_ = second;
        stamp_ = QDateTime::fromMSecsSinceEpoch(second * 1000).time().toString(QStringLiteral("HH:mm:ss"));
    }
    return stamp_;
}

void NetLog::_log_net(QStringView arrow, int msg_type, qsizetype size, const QString& detail) {
    QString line = QStringLiteral("[%1] NET %2 %3 (%4 o)")
                       .arg(_stamp_text(), arrow.toString(), Net::_msg_name(msg_type), QString::number(size));
    if (!detail.isEmpty())
        line += QStringLiteral(" | ") + detail;
    if (echo_) {
        const QByteArray out = line.toUtf8() + '\n';
        // Not flushed per line: the program flushes the console once per frame.
        std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
    }
    // Must be counted before the move below, which leaves the line's content unspecified. The
    // total is in UTF-16 units and excludes line ends.
    chars_ += line.size();
    lines_.push_back(std::move(line));
    // Either cap alone triggers trimming: the 20001st line pushes out one old line, while one very
    // long line may push out several. The empty check protects front(), since a single line over
    // the character cap removes even itself.
    while (!lines_.empty() && (static_cast<qsizetype>(lines_.size()) > MAX_LINES || chars_ > MAX_CHARS)) {
        chars_ -= lines_.front().size();
        lines_.pop_front();
        ++dropped_;
    }
}

QString NetLog::_kind_name(qint64 kind) {
    using A = protocol::GameAction;
    switch (kind) {
    case A::PASS_PRIORITY: return QStringLiteral("PASS");
    case A::PITCH: return QStringLiteral("PITCH");
    case A::PLAY_CARD: return QStringLiteral("PLAY");
    case A::ACTIVATE_WEAPON: return QStringLiteral("WEAPON");
    case A::ACTIVATE_ABILITY: return QStringLiteral("ABILITY");
    case A::DECLARE_DEFENDERS: return QStringLiteral("DEFEND");
    case A::MAKE_CHOICE: return QStringLiteral("CHOICE");
    case A::CONCEDE: return QStringLiteral("CONCEDE");
    case A::INTENTIONAL_DRAW: return QStringLiteral("DRAW");
    case A::REQUEST_ROLLBACK: return QStringLiteral("ROLLBACK?");
    case A::ACCEPT_ROLLBACK: return QStringLiteral("ROLLBACK_OK");
    case A::DECLINE_ROLLBACK: return QStringLiteral("ROLLBACK_NO");
    default: return QString::number(kind);
    }
}

// Zero fields and an empty card list are left out: a PLAY_CARD with card 12 and cards 3 and 4
// gives "PLAY card=12 cards=[3, 4]".
QString NetLog::_action_summary(const QByteArray& payload) {
    protocol::GameAction a;
    a.ParseFromBytes(payload);
    QStringList parts{_kind_name(a.kind)};
    if (a.card != 0)
        parts << QStringLiteral("card=%1").arg(static_cast<quint64>(a.card)); // an unsigned id
    if (a.ability_index != 0)
        parts << QStringLiteral("ab=%1").arg(a.ability_index);
    if (a.cards_size() > 0) {
        QStringList ids;
        for (qint64 id : a.cards())
            ids << QString::number(static_cast<quint64>(id));
        parts << QStringLiteral("cards=[") + ids.join(QStringLiteral(", ")) + u']';
    }
    return parts.join(u' ');
}

QStringList NetLog::lines() const { return QStringList(lines_.begin(), lines_.end()); }

void NetLog::clear() {
    lines_.clear();
    chars_ = 0;
    dropped_ = 0;
}

QString NetLog::write_bug_report() const {
    const QString base = data_dir();
    if (base.isEmpty())
        return {};
    const QString folder = base + QStringLiteral("/bug_reports");
    if (!make_private_dir(folder))
        return {};
    // Read once, so the local time in the file name and the UTC date inside describe the same
    // instant.
    const QDateTime now = now_ ? now_() : QDateTime::currentDateTime();
    QString stamp = now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // Windows does not allow colons in file names.
    stamp.replace(u':', u'-');
    const QString path = folder + QStringLiteral("/kestrune_") + stamp + QStringLiteral(".log");

    QString text;
    text += QStringLiteral("KESTRUNE \u2014 bug report\n");
    text += QStringLiteral("Date: ") + now.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'\n';
    text += QStringLiteral("Platform: ") + os_name() + u'\n';
    text += QString(40, u'-') + u'\n';
    text += u'\n';
    // Tells the reader that the log does not reach back to its last restart.
    if (dropped_ > 0)
        text += QStringLiteral("(%1 earlier lines dropped)\n").arg(dropped_);
    for (const QString& line : lines_)
        text += line + u'\n';
    if (lines_.empty())
        text += u'\n';

    if (!write_private_file(path, text.toUtf8()))
        return {};
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace kestrune
