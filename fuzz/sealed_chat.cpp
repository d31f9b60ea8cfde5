// Sealed chat and group messages, whatever their bytes, through their opening and the chat
// view: one conversation and one group whose keys are here, their view open in the overlay,
// and messages (one at a time or as a history) that the server hands over. The selector
// chooses the kind, whether the rig seals what the message carries with the right key (so
// that the opened text reaches the view) or leaves it as it came, and which chat is open.
#include "client_rig.h"

#include "shell/e2e.h"
#include "shell/net.h"
#include "chat/chat_services.h"
#include "ui/screen_names.h"

using namespace kestrune;

namespace {

constexpr qint64 CONVERSATION = 7;
constexpr qint64 GROUP = 9;
constexpr qint64 EPOCH = 1;
constexpr char PEER[] = "dave";

QByteArray fixed_key(char fill) {
    return QByteArray(E2E::SESSION_KEY_BYTES, fill);
}

// Sealed as a sender seals it, with a fixed IV so that a run can be repeated.
QByteArray seal(const QByteArray& key, const QByteArray& text) {
    static const QByteArray iv(16, '\x5a');
    return E2E::_seal_with_iv(key.first(32), key.sliced(32), iv, text);
}

struct ChatRig {
    fuzz::ClientRig rig;
    QByteArray conv_key = fixed_key('\x11');
    QByteArray group_key = fixed_key('\x22');

    ChatRig() {
        E2E& e2e = rig.client->e2e();
        if (!e2e.save_conv_key(CONVERSATION, conv_key, QString::fromLatin1(PEER)) ||
            !e2e.save_group_key(GROUP, EPOCH, group_key))
            std::abort();
        com::ConversationList conversations;
        auto c = conversations.add_items();
        c->id = CONVERSATION;
        c->peer = PEER;
        c->initiated_by_me = true;
        c->established = true;
        rig.deliver(Net::MSG_CONVERSATIONS, conversations.SerializeToBytes());
        com::GroupList groups;
        auto g = groups.add_items();
        g->id = GROUP;
        g->name = "Table";
        g->creator = fuzz::ClientRig::USER;
        g->epoch = EPOCH;
        g->you_are_creator = true;
        for (const char* name : {fuzz::ClientRig::USER, PEER}) {
            auto m = g->add_members();
            m->username = name;
        }
        rig.deliver(Net::MSG_GROUPS, groups.SerializeToBytes());
        rig.open(screen::MAIN_MENU);
        rig.open_social_tab("chats");
    }

    // One chat shows at a time, as when the player presses its row.
    void show(bool group) {
        social::ChatServices& chat = rig.client->chat();
        if (group && !chat.groups.group_open()) {
            chat.chats.close_chat();
            chat.groups.open(GROUP);
        }
        if (!group && !chat.chats.chat_open()) {
            chat.groups.close();
            chat.chats.open_conversation(CONVERSATION, QString::fromLatin1(PEER));
        }
        rig.step();
    }
};

template <typename M> QByteArray sealed(QByteArrayView payload, const QByteArray& key) {
    M m;
    m.ParseFromBytes(payload.data(), payload.size());
    m.ciphertext = seal(key, m.ciphertext);
    return m.SerializeToBytes();
}

template <typename L, typename M> QByteArray sealed_list(QByteArrayView payload, const QByteArray& key) {
    L list;
    list.ParseFromBytes(payload.data(), payload.size());
    for (qsizetype i = 1; i <= qsizetype(list.items_size()); ++i) {
        const std::shared_ptr<M> m = list.get_items(i);
        if (m)
            m->ciphertext = seal(key, m->ciphertext);
    }
    return list.SerializeToBytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ChatRig* chat = new ChatRig; // lives for the whole run, like the program
    fuzz::ClientRig& rig = chat->rig;
    rig.open(screen::MAIN_MENU);
    rig.open_social_tab("chats");
    // The selector: bits 0-1 the kind, bit 2 sealed here, bit 3 the group's view open rather
    // than the conversation's, the top bit a frame's end.
    fuzz::for_each_message(data, size, [&](uint8_t selector, QByteArrayView payload) {
        chat->show(selector & 8);
        const bool seal_here = selector & 4;
        switch (selector & 3) {
        case 0:
            rig.deliver(Net::MSG_CHAT_MESSAGE,
                        seal_here ? sealed<com::ChatMessageInfo>(payload, chat->conv_key) : payload.toByteArray());
            break;
        case 1:
            rig.deliver(Net::MSG_MESSAGES,
                        seal_here ? sealed_list<com::MessageList, com::ChatMessageInfo>(payload, chat->conv_key)
                                  : payload.toByteArray());
            break;
        case 2:
            rig.deliver(Net::MSG_GROUP_MESSAGE,
                        seal_here ? sealed<com::GroupMessageInfo>(payload, chat->group_key) : payload.toByteArray());
            break;
        default:
            rig.deliver(Net::MSG_GROUP_MESSAGES,
                        seal_here ? sealed_list<com::GroupMessageList, com::GroupMessageInfo>(payload, chat->group_key)
                                  : payload.toByteArray());
            break;
        }
        if (selector & 0x80)
            rig.step();
    });
    rig.step(2);
    (void)rig.paint();
    return 0;
}
