/*
 * Turns encrypted chat messages into rows of readable text for a list view, holding at most
 * MAX_ROWS of the newest. Full replacement and single appends both build their rows through
 * make_row, which settles the sender, the ownership and the decrypted text once, so data() only
 * reads stored values. SentTexts is a separate bounded memory of sealed messages, kept as digests
 * per chat.
 */
#include "chat/chat_message_model.h"

#include "shell/crypto.h"
#include "shell/e2e.h"
#include "chat/chat_text.h"
#include "chat/identity_keys.h"

#include <QBrush>
#include <QColor>

#include <algorithm>

namespace kestrune::social {

void SentTexts::remember(qint64 chat_id, const QByteArray& sealed) {
    auto it = sent_.find(chat_id);
    if (it == sent_.end()) {
        // At the limit a new chat is not recorded at all, while chats already known go on
        // remembering. Within a chat it is the oldest digest that gives way.
        if (sent_.size() >= MAX_CHATS)
            return;
        it = sent_.insert(chat_id, {});
    }
    it->push_back(crypto::sha256(sealed));
    if (it->size() > size_t(MAX_PER_CHAT))
        it->pop_front();
}

bool SentTexts::contains(qint64 chat_id, const QByteArray& sealed) const {
    const auto it = sent_.constFind(chat_id);
    if (it == sent_.constEnd())
        return false;
    // The sealed bytes must match exactly, since only their digest was kept.
    const QByteArray digest = crypto::sha256(sealed);
    return std::find(it->begin(), it->end(), digest) != it->end();
}

ChatMessageModel::ChatMessageModel(QObject* parent) : QAbstractListModel(parent) {}

ChatMessageModel::Row ChatMessageModel::make_row(const QByteArray& key, const std::string& sender_name,
                                                 const QByteArray& ciphertext, const QString& own_name) const {
    Row row;
    const QString sender = QString::fromStdString(sender_name);
    row.sender = shown_name(sender);
    // Ownership is decided on the name as received, not on its display form. An empty own name
    // marks no row as the player's and also skips the check below.
    row.own = !own_name.isEmpty() && IdentityKeys::same_player(sender, own_name);
    if (!row.own && !own_name.isEmpty() && sealed_here_ && sealed_here_(ciphertext)) {
        // The player's own words, echoed under another name: shown as theirs.
        qWarning("chat: a message this device sealed came back under another sender — shown as the player's own");
        row.sender = shown_name(own_name);
        row.own = true;
    }
    const QString text = E2E::decrypt_message(key, ciphertext);
    // Empty text is the sign of a failed decryption, so a message that decrypts to nothing also
    // shows the placeholder.
    row.undecryptable = text.isEmpty();
    row.text = row.undecryptable ? UNDECRYPTABLE : shown_message(text);
    return row;
}

// Every row anew from `messages`; only the newest MAX_ROWS are opened at all.
template <typename List, typename KeyOf>
void ChatMessageModel::replace_rows(const List& messages, const KeyOf& key_of, const QString& own_name) {
    beginResetModel();
    rows_.clear();
    // The limit counts entries before null ones are skipped: with three messages more than
    // MAX_ROWS, reading starts at index 3, and each null entry after that leaves one row fewer.
    const size_t first = messages.size() > size_t(MAX_ROWS) ? messages.size() - size_t(MAX_ROWS) : 0;
    rows_.reserve(messages.size() - first);
    for (size_t i = first; i < messages.size(); ++i)
        if (const auto& m = messages[i])
            rows_.push_back(make_row(key_of(*m), m->sender, m->ciphertext, own_name));
    endResetModel();
}

void ChatMessageModel::replace(const QByteArray& key, const ChatMessageInfoList& messages, const QString& own_name) {
    replace_rows(messages, [&key](const com::ChatMessageInfo&) -> const QByteArray& { return key; }, own_name);
}

void ChatMessageModel::replace_group(const std::function<QByteArray(qint64 epoch)>& key_of,
                                     const GroupMessageInfoList& messages, const QString& own_name) {
    // The key is looked up for each message by its epoch, as one group history can span several
    // keys.
    replace_rows(messages, [&key_of](const com::GroupMessageInfo& m) { return key_of(qint64(m.epoch)); }, own_name);
}

void ChatMessageModel::append_group(const QByteArray& key, const com::GroupMessageInfo& message,
                                    const QString& own_name) {
    append_row(make_row(key, message.sender, message.ciphertext, own_name));
}

void ChatMessageModel::append(const QByteArray& key, const com::ChatMessageInfo& message, const QString& own_name) {
    append_row(make_row(key, message.sender, message.ciphertext, own_name));
}

void ChatMessageModel::append_row(Row row) {
    // The oldest row goes first, as a removal of its own, so that attached views see two valid
    // changes and the count never passes MAX_ROWS. The insert position must be taken after it,
    // because the removal shifts the rows down by one.
    if (rows_.size() >= size_t(MAX_ROWS)) {
        beginRemoveRows({}, 0, 0);
        rows_.erase(rows_.begin());
        endRemoveRows();
    }
    const int at = int(rows_.size());
    beginInsertRows({}, at, at);
    rows_.push_back(std::move(row));
    endInsertRows();
}

void ChatMessageModel::clear() {
    // An empty model skips the reset, which would make views drop their selection and scroll state
    // for nothing.
    if (rows_.empty())
        return;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

QString ChatMessageModel::line(const Row& row) { return row.sender + QStringLiteral(": ") + row.text; }

int ChatMessageModel::rowCount(const QModelIndex& parent) const {
    // A flat list has children only under the invalid root index; a valid parent is a row and has
    // none.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ChatMessageModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= rows_.size())
        return {};
    const Row& row = rows_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return line(row);
    case Qt::ForegroundRole:
        // The player's own lines light blue, others' near-white.
        return QBrush(row.own ? QColor(0x9c, 0xd2, 0xff) : QColor(0xee, 0xee, 0xee));
    case SenderRole:
        return row.sender;
    case TextRole:
        return row.text;
    case OwnRole:
        return row.own;
    case UndecryptableRole:
        return row.undecryptable;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatMessageModel::roleNames() const {
    // Starts from the inherited names so that the standard roles, such as display, stay reachable
    // by name.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(SenderRole, "sender");
    names.insert(TextRole, "text");
    names.insert(OwnRole, "own");
    names.insert(UndecryptableRole, "undecryptable");
    return names;
}

} // namespace kestrune::social
