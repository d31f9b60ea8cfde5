// The messages of the one chat that is open, decrypted, for a list view: one row per message
// in the server's order, each "sender: text", with "⚠ (undecryptable)" in place of a text that
// does not open under the conversation's key (no key here, a short blob, a wrong tag, bad
// padding). Texts from outside are bounded and stripped of control characters; the view
// shows them as plain text.
#pragma once

#include "protocol/com.h"
#include "shell/session.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QString>

#include <deque>
#include <functional>
#include <vector>

namespace kestrune::social {

// The sealed texts this device sent in a run, by conversation or group (their SHA-256, the
// newest MAX_PER_CHAT of each, for at most MAX_CHATS chats): what lets an echo of one under
// another sender be recognised.
class SentTexts {
public:
    static constexpr int MAX_PER_CHAT = 256;
    static constexpr int MAX_CHATS = 1024;
    void remember(qint64 chat_id, const QByteArray& sealed);
    bool contains(qint64 chat_id, const QByteArray& sealed) const;
    void clear() { sent_.clear(); }

private:
    QHash<qint64, std::deque<QByteArray>> sent_;
};

class ChatMessageModel : public QAbstractListModel {
    Q_OBJECT
public:
    static inline const QString UNDECRYPTABLE = QStringLiteral("⚠ (undecryptable)");
    // Rows kept; beyond it the oldest go, so a history cannot grow without bound.
    static constexpr int MAX_ROWS = 10000;

    enum Role {
        SenderRole = Qt::UserRole + 1, // QString, bounded
        TextRole,                      // QString: the message, or UNDECRYPTABLE
        OwnRole,                       // bool: written by the signed-in player (shown light blue)
        UndecryptableRole,             // bool
    };

    struct Row {
        QString sender;
        QString text;
        bool own = false;
        bool undecryptable = false;
    };

    explicit ChatMessageModel(QObject* parent = nullptr);

    // Whether a sealed text is one this device sent: such a text is shown as the player's own
    // whatever sender the server names, since the sealed format binds no sender.
    void set_sealed_here(std::function<bool(const QByteArray& ciphertext)> sealed_here) {
        sealed_here_ = std::move(sealed_here);
    }

    // Replaces every row with `messages`, opened with `key` (loaded once by the caller).
    void replace(const QByteArray& key, const ChatMessageInfoList& messages, const QString& own_name);
    // Adds one message at the end.
    void append(const QByteArray& key, const com::ChatMessageInfo& message, const QString& own_name);
    void clear();
    // A group's history: each message opened with the key of its own epoch, which `key_of`
    // gives (the caller loads each epoch's key once for the whole list).
    void replace_group(const std::function<QByteArray(qint64 epoch)>& key_of, const GroupMessageInfoList& messages,
                       const QString& own_name);
    // One new group message, opened with `key` (that of its epoch).
    void append_group(const QByteArray& key, const com::GroupMessageInfo& message, const QString& own_name);

    const std::vector<Row>& rows() const { return rows_; }
    // "sender: text", as the view shows it.
    static QString line(const Row& row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    Row make_row(const QByteArray& key, const std::string& sender, const QByteArray& ciphertext,
                 const QString& own_name) const;
    void append_row(Row row);
    template <typename List, typename KeyOf>
    void replace_rows(const List& messages, const KeyOf& key_of, const QString& own_name);

    std::vector<Row> rows_;
    std::function<bool(const QByteArray&)> sealed_here_;
};

} // namespace kestrune::social
