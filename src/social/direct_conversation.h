// The open one-to-one chat as the conversation view draws it: the peer's name, "New key", the
// safety number with the session key's fingerprint and the identity warnings, and the
// messages once the conversation's key is here (else why not). What it shows comes from the
// chat services' DirectChats.
#pragma once

#include "social/kept_draft.h"
#include "social/open_conversation.h"

#include <QObject>
#include <QString>

class QWidget;

namespace kestrune::social {

class DirectChats;

class DirectConversation : public QObject, public OpenConversation {
    Q_OBJECT
public:
    explicit DirectConversation(DirectChats& chats, QObject* parent = nullptr);

    // Why no chat can start here, or that this device has a new identity, as a line added to
    // `column`; nothing when all is well. The chat list shows it too.
    static void add_identity_notice(QVBoxLayout* column, const DirectChats& chats);

    const char* kind() const override { return "chat"; }
    QString title() const override;
    void add_top_buttons(QHBoxLayout* row) override;
    void add_head(QVBoxLayout* column) override;
    QAbstractItemModel* messages() override;
    void add_notice(QVBoxLayout* column) override;
    void request_history() override;
    QString closed_notice() const override { return {}; }
    QString& draft() override;
    Sent send(const QString& text) override;
    void close() override;
    // Forgets the draft (a change of account).
    void forget();

signals:
    // A new key exchange was asked for: the server's next social result answers it.
    void answer_awaited();

private:
    DirectChats& _chats;
    KeptDraft<QString> _draft{QString()};
};

} // namespace kestrune::social
