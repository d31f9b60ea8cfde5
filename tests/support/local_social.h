// The local server's social area: friends, friend requests and notifications between the
// accounts it knows, online and offline marks pushed to friends, game invitations relayed
// between players, a scripted friend that answers and invites, and bug reports received in
// chunks and acknowledged.
#pragma once

#include "support/local_game_server.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace kestrune::test {

class LocalSocial : public LocalFeature {
public:
    // The scripted friend's account name.
    static constexpr char BOT_NAME[] = "Rowan";
    // The most bytes of one bug report it takes; a larger one is refused with "TOO_LARGE".
    static constexpr qint64 MAX_REPORT_BYTES = 32 * 1024 * 1024;

    struct Notification {
        qint64 id = 0;
        QString kind; // "friend_request", "friend_accepted", ...
        QString actor; // the lower-case account it is about
        QString body;
        bool read = false;
        bool resolved = false;
    };
    struct BugReport {
        QString account;
        QString description;
        qint64 total_bytes = 0;
        qint64 total_chunks = 0;
        QString sha256;
        QByteArray bundle;
        bool complete = false; // the end marker came and the bytes matched the announcement
    };

    explicit LocalSocial(LocalGameServer& server);

    bool on_frame(ServerConnection& conn, const QString& account, const ReceivedFrame& frame) override;
    void on_session_closed(ServerConnection& conn, const QString& account) override;

    // The scripted friend: every account's first session gets its friend request, it accepts
    // requests sent to it, invites a new friend to a game and accepts invitations. Off unless
    // turned on (the run command's server turns it on).
    void set_scripted_friend(bool on);
    // Answers every bug report's announcement with `code` (such as "RATE_LIMITED") instead of
    // taking it; an empty code takes reports again.
    void set_bug_refusal(const QString& code) { bug_refusal_ = code; }
    // Takes bug reports without ever acknowledging them.
    void set_bug_silent(bool on) { bug_silent_ = on; }

    // Milliseconds the scripted friend takes for each move.
    static constexpr qint64 BOT_DELAY_MS = 1500;

    QList<QString> friends_of(const QString& account) const;
    const QList<Notification>& notifications_of(const QString& account) const;
    const QList<BugReport>& bug_reports() const { return reports_; }
    // The invitations relayed so far, as "inviter>invitee".
    const QStringList& invites() const { return invites_; }
    // Whether `account` is online: signed in, or the scripted friend while it plays.
    bool online(const QString& account) const;

private:
    static QString bot_account() { return QString::fromLatin1(BOT_NAME).toLower(); }
    void send_social_result(ServerConnection& conn, bool ok, const QString& message);
    void push_notifications(const QString& account);
    void push_friends(const QString& account);
    void send_to(const QString& account, quint8 type, const QByteArray& payload);
    void notify(const QString& account, const QString& kind, const QString& actor, const QString& body);
    void befriend(const QString& a, const QString& b);
    // `from` asks `to` to be friends; an error message, or "" when the request was made.
    QString request_friendship(const QString& from, const QString& to);
    void on_first_session(const QString& account);
    void on_friend_request(ServerConnection& conn, const QString& account, const QByteArray& payload);
    void on_respond(ServerConnection& conn, const QString& account, const QByteArray& payload);
    void on_invite(ServerConnection& conn, const QString& account, const QByteArray& payload);
    void on_invite_response(ServerConnection& conn, const QString& account, const QByteArray& payload);
    void bot_invites(const QString& account);
    void match_found(const QString& a, const QString& b);
    void on_bug_begin(ServerConnection& conn, const QString& account, const QByteArray& payload);
    void on_bug_chunk(const QString& account, const QByteArray& payload);
    void on_bug_end(ServerConnection& conn, const QString& account, const QByteArray& payload);

    QHash<QString, QSet<QString>> friends_;       // lower-case account -> its friends
    QHash<QString, QList<Notification>> notes_;   // lower-case account -> its notifications
    QHash<QString, QSet<QString>> pending_invites_; // invitee -> inviters awaiting an answer
    QSet<ServerConnection*> seen_;                // sessions whose first frame came
    QSet<QString> greeted_;                       // accounts the scripted friend has met
    QStringList invites_;
    QList<BugReport> reports_;
    QHash<qint64, int> report_index_;             // report id -> position in reports_
    qint64 next_notification_ = 1;
    qint64 next_report_ = 1;
    qint64 next_match_ = 9001;
    bool bot_ = false;
    QString bug_refusal_;
    bool bug_silent_ = false;
};

} // namespace kestrune::test
