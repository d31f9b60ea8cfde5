// The encrypted chats' services without widgets, made together in the order their handlers
// must run on each list (the key exchange's steps before the chat state shows it). One per
// program, made with the session; the overlay's Chats tab shows `chats`.
#pragma once

#include "chat/conversation_key_exchange.h"
#include "chat/direct_chats.h"
#include "chat/group_chats.h"
#include "chat/group_key_exchange.h"
#include "chat/identity_keys.h"

namespace kestrune::social {

struct ChatServices {
    ChatServices(FrameLoop& loop, Session& session, E2E& e2e)
        : identities(session, e2e), exchange(session, e2e, identities),
          chats(loop, session, e2e, identities, exchange), group_exchange(loop, session, e2e, identities),
          groups(session, e2e, group_exchange, identities) {}

    IdentityKeys identities;
    ConversationKeyExchange exchange;
    DirectChats chats;
    GroupKeyExchange group_exchange;
    GroupChats groups;
};

} // namespace kestrune::social
