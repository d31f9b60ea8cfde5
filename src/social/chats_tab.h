// The Chats tab: the list of conversations and groups, the new-chat form, and the open
// conversation (one-to-one or group) in the conversation view. What they show comes from the
// chat services; this tab only draws it and forwards the player's presses.
#pragma once

#include "social/social_tab.h"

#include <QList>

namespace kestrune {
class Session;
}

namespace kestrune::social {

class DirectConversation;
class GroupConversation;
class StatusLine;
struct ChatServices;

class ChatsTab : public SocialTab {
    Q_OBJECT
public:
    ChatsTab(Session& session, ChatServices& chat, StatusLine& status, QWidget* parent = nullptr);

    void render() override;
    // "Chat" on a friend, or the new-chat form with one friend.
    void open_chat_with(const QString& peer);
    // Leaves an open chat, group and the new-chat form.
    void close_views();
    // Whether a conversation (one-to-one or group) is open.
    bool conversation_open() const;
    // Forgets what the player typed (a change of account).
    void forget();

signals:
    // The unseen counts may have changed.
    void seen();
    // The conversation view closed: the list shows again.
    void conversation_closed();

private:
    void _render_list();
    void _render_new_chat();
    void _render_conversation(bool group);
    void _submit_new_chat(QWidget* name_field, const QList<QWidget*>& ticks);
    void _open_group(qint64 group_id);
    void _on_changed();
    void _on_unseen();

    Session& _session;
    ChatServices& _chat;
    StatusLine& _status;
    DirectConversation* _direct = nullptr;
    GroupConversation* _group = nullptr;
    bool _creating_chat = false;
};

} // namespace kestrune::social
