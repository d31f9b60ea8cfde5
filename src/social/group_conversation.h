// The open group as the conversation view draws it: its name (with Rename for a manager), its
// active members with the creator's and managers' marks and the buttons the player may use on
// them, adding a member, the identity warnings, and the messages once the current epoch's key
// is here. What it shows comes from the chat services' GroupChats.
#pragma once

#include "chat/group_chats.h"
#include "social/kept_draft.h"
#include "social/open_conversation.h"

#include <QObject>
#include <QString>

namespace kestrune {
class Session;
}

namespace kestrune::social {

class GroupConversation : public QObject, public OpenConversation {
    Q_OBJECT
public:
    GroupConversation(GroupChats& groups, Session& session, QObject* parent = nullptr);

    const char* kind() const override { return "group"; }
    QString title() const override;
    void add_top_buttons(QHBoxLayout*) override {}
    void add_head(QVBoxLayout* column) override;
    QAbstractItemModel* messages() override;
    void add_notice(QVBoxLayout* column) override;
    void request_history() override;
    QString closed_notice() const override;
    QString& draft() override;
    Sent send(const QString& text) override;
    void close() override;
    void forget();

signals:
    // A command could not be sent.
    void not_connected();
    // The group was renamed: the view shows the new name.
    void renamed();
    // A command went out: the server's next social result answers it.
    void answer_awaited();

private:
    // Says what became of a command (awaited answer, or nothing sent); true when it went out.
    bool _went_out(GroupChats::Command command);

    GroupChats& _groups;
    Session& _session;
    KeptDraft<qint64> _draft{-1};
};

} // namespace kestrune::social
