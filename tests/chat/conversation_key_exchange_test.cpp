// The key exchange on the lists the server pushes: each role's finishing step, run once
// however many lists arrive before the identity answer; signatures checked before anything is
// wrapped or unwrapped, a refusal only a warning in the developer log; and a completion this
// device answered sent again, with the same key, once in a later connection.
#include "chat/chat_fixture.h"
#include "platform/text.h"

#include "support/message_capture.h"

using namespace kestrune;
using namespace kestrune::social;
using namespace kestrune::test;

namespace {

class ConversationKeyExchangeTest : public ChatFixture {
public:
    // mallory, whose identity key is dave's fixed key.
    E2E& make_mallory() {
        mallory_ = std::make_unique<E2E>(loop, mallory_dir_.path());
        EXPECT_TRUE(mallory_->set_account(QStringLiteral("mallory")));
        QFile id(mallory_->key_store().account_dir() + u'/' + KeyStore::IDENTITY_FILE);
        EXPECT_TRUE(id.open(QIODevice::WriteOnly));
        id.write(key_file("dave.pem"));
        id.close();
        return *mallory_;
    }
    // The connection is lost and made again.
    void reconnect() {
        server.last()->abort();
        ASSERT_TRUE(loop.run_until([&] { return !session.is_session_open(); }, 10000, STEP));
        sign_in();
    }

private:
    QTemporaryDir mallory_dir_;
    std::unique_ptr<E2E> mallory_;
};

com::CompleteConversation decode_completion(const QByteArray& payload) {
    com::CompleteConversation msg;
    msg.ParseFromBytes(payload);
    return msg;
}

QByteArray carol_unwraps(const QByteArray& wrapped) {
    // carol's fixed key is bob's ephemeral key in these tests: the test holds its private half.
    QTemporaryDir dir;
    FrameLoop loop;
    E2E carol(loop, dir.path());
    carol.set_account(QStringLiteral("carol"));
    const QByteArray pub = SessionFixture::key_file("carol.pub.pem");
    QFile f(carol.key_store().account_dir() + u'/' + KeyStore::ephemeral_file_name(pub));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(SessionFixture::key_file("carol.pem"));
    f.close();
    return carol.unwrap_key(wrapped, pub);
}

} // namespace

TEST_F(ConversationKeyExchangeTest, TheResponderCompletesOnceWhenTwoListsComeBeforeTheIdentity) {
    const com::ConversationInfo c = bob_started(7);
    push_list({c});
    push_list({c});
    settle();
    EXPECT_EQ(sent(Net::MSG_GET_IDENTITY_KEY).size(), 2u) << "one request per look-up";
    EXPECT_FALSE(e2e.has_conv_key(7));

    answer_identity(QStringLiteral("bob"), key_file("bob.pub.pem"));
    answer_identity(QStringLiteral("bob"), key_file("bob.pub.pem"));
    settle();
    const auto completions = sent(Net::MSG_COMPLETE_CONVERSATION);
    ASSERT_EQ(completions.size(), 1u);
    const com::CompleteConversation msg = decode_completion(completions[0]);
    EXPECT_EQ(msg.conversation_id, 7);
    EXPECT_TRUE(E2E::verify(msg.wrapped_key, msg.key_sig, key_file("alice.pub.pem")));
    ASSERT_TRUE(e2e.has_conv_key(7));
    EXPECT_EQ(carol_unwraps(msg.wrapped_key), e2e.load_conv_key(7)) << "the key stored is the key sent";

    // Still not marked established on the connection that completed it: nothing more.
    push_list({c});
    settle();
    EXPECT_EQ(sent(Net::MSG_COMPLETE_CONVERSATION).size(), 1u);
}

TEST_F(ConversationKeyExchangeTest, TheInitiatorFinishesOnceAndItsSecondRunDoesNothing) {
    const QByteArray key = test_key('k');
    const com::ConversationInfo c = bob_completed(9, key);
    int stored = 0;
    QObject::connect(&exchange, &ConversationKeyExchange::key_stored, [&](qint64 id) {
        EXPECT_EQ(id, 9);
        ++stored;
    });
    push_list({c});
    push_list({c});
    settle();
    const size_t frames_before = server.last()->frames().size();
    answer_identity(QStringLiteral("bob"), key_file("bob.pub.pem"));
    answer_identity(QStringLiteral("bob"), key_file("bob.pub.pem"));
    settle();
    EXPECT_EQ(e2e.load_conv_key(9), key);
    EXPECT_FALSE(ephemeral_kept(c.ephemeral_pub)) << "dropped once the key is stored";
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(server.last()->frames().size(), frames_before) << "the initiator sends nothing";
    EXPECT_EQ(chats.suffix_of(c), QString());
}

TEST_F(ConversationKeyExchangeTest, ARefusedSignatureIsAWarningAndNothingIsWrappedOrUnwrapped) {
    // dave's key stands for anyone but bob; each blob would wrap or unwrap if it were let
    // through.
    E2E& mallory = make_mallory();

    struct Case {
        const char* what;
        com::ConversationInfo conversation;
        const char* warning;
    };
    const std::vector<Case> cases = {
        {"the initiator's ephemeral key", bob_started(11, &mallory),
         "chat: invalid ephemeral signature from bob — refusing"},
        {"the responder's wrapped key", bob_completed(12, test_key('m'), &mallory),
         "chat: invalid key signature from bob — refusing"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        MessageCapture log;
        push_list({k.conversation});
        answer_identity(QStringLiteral("bob"), key_file("bob.pub.pem"));
        settle();
        EXPECT_TRUE(log.contains_warning(QString::fromUtf8(k.warning))) << log.warnings().join(u'\n').toStdString();
        EXPECT_FALSE(e2e.has_conv_key(k.conversation.id));
        EXPECT_TRUE(sent(Net::MSG_COMPLETE_CONVERSATION).empty());
        EXPECT_TRUE(chats.status().isEmpty()) << "nothing on screen";
    }
    EXPECT_TRUE(ephemeral_kept(cases[1].conversation.ephemeral_pub));
}

TEST_F(ConversationKeyExchangeTest, AnAnsweredCompletionIsSentAgainWithTheSameKeyOncePerLaterConnection) {
    // Answered in an earlier connection, whose completion never reached the server.
    const com::ConversationInfo c = bob_started(7);
    push_list({c});
    answer_identity(QStringLiteral("bob"), key_file("bob.pub.pem"));
    settle();
    ASSERT_EQ(sent(Net::MSG_COMPLETE_CONVERSATION).size(), 1u);
    const QByteArray key = e2e.load_conv_key(7);
    ASSERT_EQ(key.size(), 64);
    reconnect();

    push_list({c});
    push_list({c});
    answer_identity(QStringLiteral("bob"), key_file("bob.pub.pem"));
    settle();
    auto completions = sent(Net::MSG_COMPLETE_CONVERSATION);
    ASSERT_EQ(completions.size(), 1u);
    const com::CompleteConversation msg = decode_completion(completions[0]);
    EXPECT_EQ(msg.conversation_id, 7);
    EXPECT_TRUE(E2E::verify(msg.wrapped_key, msg.key_sig, key_file("alice.pub.pem")));
    EXPECT_EQ(carol_unwraps(msg.wrapped_key), key) << "no new key: the one stored";
    EXPECT_EQ(e2e.load_conv_key(7), key);

    push_list({c}); // the identity is cached now; still at most once
    settle();
    EXPECT_EQ(sent(Net::MSG_COMPLETE_CONVERSATION).size(), 1u);

    // A new connection may try once more.
    reconnect();
    push_list({c});
    answer_identity(QStringLiteral("bob"), key_file("bob.pub.pem"));
    settle();
    EXPECT_EQ(sent(Net::MSG_COMPLETE_CONVERSATION).size(), 1u);
}

TEST_F(ConversationKeyExchangeTest, AResentCompletionNeedsTheInitiatorsSignatureToo) {
    com::ConversationInfo c = bob_started(7);
    push_list({c});
    answer_identity(QStringLiteral("bob"), key_file("bob.pub.pem"));
    settle();
    ASSERT_EQ(sent(Net::MSG_COMPLETE_CONVERSATION).size(), 1u);
    reconnect();
    c.ephemeral_sig[10] = char(c.ephemeral_sig[10] ^ 1);
    MessageCapture log;
    push_list({c});
    answer_identity(QStringLiteral("bob"), key_file("bob.pub.pem"));
    settle();
    EXPECT_TRUE(log.contains_warning(QStringLiteral("chat: invalid ephemeral signature from bob — refusing")));
    EXPECT_TRUE(sent(Net::MSG_COMPLETE_CONVERSATION).empty());
}

TEST_F(ConversationKeyExchangeTest, AStoredKeyIsNeverWrappedForAnotherPeerOrAnotherEphemeralKey) {
    // mallory's identity key is dave's fixed key; her ephemeral key is dave's too.
    E2E& mallory = make_mallory();

    // Answered for bob in this connection.
    push_list({bob_started(7)});
    answer_identity(QStringLiteral("bob"), key_file("bob.pub.pem"));
    settle();
    ASSERT_EQ(sent(Net::MSG_COMPLETE_CONVERSATION).size(), 1u);
    // A key this device holds as the initiator of conversation 8.
    ASSERT_TRUE(e2e.save_conv_key(8, test_key('i')));

    reconnect();
    std::vector<com::ConversationInfo> relabelled;
    for (qint64 conversation : {7, 8}) {
        com::ConversationInfo c;
        c.id = conversation;
        c.peer = "mallory";
        c.ephemeral_pub = key_file("dave.pub.pem");
        c.ephemeral_sig = mallory.sign(c.ephemeral_pub);
        relabelled.push_back(c);
    }
    com::ConversationInfo other_ephemeral = bob_started(8);
    relabelled.push_back(other_ephemeral);
    push_list(relabelled);
    answer_identity(QStringLiteral("mallory"), key_file("dave.pub.pem"));
    answer_identity(QStringLiteral("bob"), key_file("bob.pub.pem"));
    settle();
    EXPECT_TRUE(sent(Net::MSG_COMPLETE_CONVERSATION).empty()) << "no key leaves for a peer it was not made with";
}

TEST_F(ConversationKeyExchangeTest, AConversationIsOnlyWithThePeerItsKeysWereMadeFor) {
    E2E& mallory = make_mallory(); // identity: dave's fixed key
    ASSERT_TRUE(session.start_conversation(QStringLiteral("bob")));
    settle();
    const auto starts = sent(Net::MSG_START_CONVERSATION);
    ASSERT_EQ(starts.size(), 1u);
    com::StartConversation start;
    start.ParseFromBytes(starts[0]);
    const QByteArray ours = start.ephemeral_pub;

    // mallory completes our pending exchange with bob under a conversation of her own.
    auto completed_by = [&](qint64 id, const char* peer, E2E& signer, char seed) {
        com::ConversationInfo c;
        c.id = id;
        c.peer = peer;
        c.initiated_by_me = true;
        c.established = true;
        c.ephemeral_pub = ours;
        c.wrapped_key = E2E::wrap_key(test_key(seed), ours);
        c.key_sig = signer.sign(c.wrapped_key);
        return c;
    };
    com::ConversationInfo stolen = completed_by(20, "mallory", mallory, 'm');
    {
        MessageCapture log;
        push_list({stolen});
        answer_identity(QStringLiteral("mallory"), key_file("dave.pub.pem"));
        settle();
        EXPECT_TRUE(log.contains_warning(
            QStringLiteral("chat: mallory answered a key exchange that was started with someone else — refusing")))
            << log.warnings().join(u'\n').toStdString();
    }
    EXPECT_FALSE(e2e.has_conv_key(20));
    EXPECT_TRUE(ephemeral_kept(ours)) << "bob can still finish it";

    // The server now names bob as that conversation's peer: there is nothing to read or send.
    stolen.peer = "bob";
    push_list({stolen});
    answer_identity(QStringLiteral("bob"), key_file("bob.pub.pem"));
    settle();
    chats.open_conversation(20, QStringLiteral("bob"));
    EXPECT_NE(chats.body(), DirectChats::Body::messages);
    EXPECT_TRUE(chats.session_fingerprint().isEmpty());
    EXPECT_EQ(chats.send(QStringLiteral("hi")), DirectChats::SendResult::refused);

    // bob finishes it; a list that then names mallory for bob's conversation is not believed.
    push_list({completed_by(21, "bob", *bob, 'b')});
    settle();
    ASSERT_EQ(e2e.load_conv_key(21), test_key('b'));
    EXPECT_FALSE(ephemeral_kept(ours));
    com::ConversationInfo relabelled = completed_by(21, "mallory", mallory, 'm');
    MessageCapture log;
    push_list({relabelled});
    settle();
    EXPECT_TRUE(log.contains_warning(
        QStringLiteral("chat: the key of conversation 21 was made for another peer than mallory — not using it")))
        << log.warnings().join(u'\n').toStdString();
    chats.open_conversation(21, QStringLiteral("mallory"));
    EXPECT_EQ(chats.body(), DirectChats::Body::wrong_peer_notice);
    EXPECT_TRUE(chats.notice().contains("not made with " + isolated(QStringLiteral("mallory"))));
    EXPECT_EQ(chats.suffix_of(relabelled), DirectChats::WRONG_PEER_SUFFIX);
    EXPECT_TRUE(chats.session_fingerprint().isEmpty());
    EXPECT_FALSE(chats.request_history());
    const size_t frames_before = server.last()->frames().size();
    EXPECT_EQ(chats.send(QStringLiteral("hi")), DirectChats::SendResult::refused);
    EXPECT_EQ(server.last()->frames().size(), frames_before);
    EXPECT_EQ(e2e.load_conv_key(21), test_key('b')) << "bob's key is kept for bob";
}

TEST_F(ConversationKeyExchangeTest, AKeyMadeForBobWorksForBobAfterARestart) {
    push_list({bob_started(7)});
    answer_identity(QStringLiteral("bob"), key_file("bob.pub.pem"));
    settle();
    ASSERT_EQ(e2e.load_conv_key(7).size(), 64);

    E2E again(loop, dir.path());
    ASSERT_TRUE(again.set_account(QStringLiteral("alice")));
    social::ChatServices restarted{loop, session, again};
    com::ConversationInfo c = bob_started(7);
    c.established = true;
    push_list({c});
    settle();
    restarted.chats.open_conversation(7, QStringLiteral("bob"));
    EXPECT_EQ(restarted.chats.body(), DirectChats::Body::messages);
    EXPECT_EQ(restarted.chats.suffix_of(c), QString());
    EXPECT_FALSE(restarted.chats.session_fingerprint().isEmpty());
    EXPECT_EQ(restarted.chats.send(QStringLiteral("hi")), DirectChats::SendResult::sent);

    restarted.chats.open_conversation(7, QStringLiteral("mallory"));
    EXPECT_EQ(restarted.chats.body(), DirectChats::Body::wrong_peer_notice) << "the record was kept too";
}

TEST_F(ConversationKeyExchangeTest, AListBuysOneCompletionPerPeerAndEphemeralKeyAndAFewPerList) {
    // Six peers (each signing with bob's identity key) started a conversation with the same
    // ephemeral key, and the server repeats the first one's under a hundred more ids.
    const int peers = ConversationKeyExchange::MAX_COMPLETIONS_PER_LIST + 2;
    std::vector<com::ConversationInfo> list;
    for (int i = 0; i < peers; ++i) {
        com::ConversationInfo c = bob_started(100 + i);
        c.peer = "p" + std::to_string(i);
        list.push_back(c);
    }
    for (int i = 0; i < 100; ++i) {
        com::ConversationInfo c = list[0];
        c.id = 1000 + i;
        list.push_back(c);
    }
    auto completions_after_a_list = [&] {
        push_list(list);
        for (int i = 0; i < peers; ++i)
            answer_identity(QStringLiteral("p%1").arg(i), key_file("bob.pub.pem"));
        settle();
        return sent(Net::MSG_COMPLETE_CONVERSATION).size();
    };
    EXPECT_EQ(completions_after_a_list(), size_t(ConversationKeyExchange::MAX_COMPLETIONS_PER_LIST));
    EXPECT_EQ(completions_after_a_list(), size_t(peers)) << "the rest on the next list";
    EXPECT_EQ(completions_after_a_list(), size_t(peers)) << "nothing more, ever, in this run";
    for (int i = 0; i < peers; ++i)
        EXPECT_TRUE(e2e.has_conv_key(100 + i)) << i;
    for (int i = 0; i < 100; ++i)
        ASSERT_FALSE(e2e.has_conv_key(1000 + i)) << i;
}

TEST_F(ConversationKeyExchangeTest, APeerWhoseKeyChangedIsNotAnsweredNorWrittenToUntilTrusted) {
    ASSERT_EQ(e2e.check_identity_pin(QStringLiteral("bob"), key_file("bob.pub.pem")), E2E::Pin::first_sight);
    // The server answers for bob with mallory's key, and a start signed with it.
    E2E& server_as_bob = make_mallory();
    const com::ConversationInfo c = bob_started(7, &server_as_bob);
    push_list({c});
    answer_identity(QStringLiteral("bob"), key_file("dave.pub.pem"));
    settle();
    EXPECT_TRUE(sent(Net::MSG_COMPLETE_CONVERSATION).empty()) << "no key wrapped for the server";
    // A conversation whose key is here sends nothing to bob either.
    ASSERT_TRUE(e2e.save_conv_key(9, test_key('k'), QStringLiteral("bob")));
    chats.open_conversation(9, QStringLiteral("bob"));
    EXPECT_EQ(chats.send(QStringLiteral("hello")), DirectChats::SendResult::refused);
    EXPECT_FALSE(chats.identity_warning(QStringLiteral("bob")).isEmpty());
    // "Trust the new key": the next list completes, and the chat sends.
    ASSERT_TRUE(chats.trust_new_key());
    EXPECT_TRUE(chats.identity_warning(QStringLiteral("bob")).isEmpty());
    EXPECT_EQ(chats.send(QStringLiteral("hello")), DirectChats::SendResult::sent);
    push_list({c});
    settle();
    EXPECT_EQ(sent(Net::MSG_COMPLETE_CONVERSATION).size(), 1u);
}

TEST_F(ConversationKeyExchangeTest, AGroupsKeyHandedOverAsAConversationsKeyIsDroppedAndTheChatStartsAgain) {
    // A group key is here; the server passes a member's delivery of it off as bob's completion.
    ASSERT_TRUE(e2e.save_group_key(7, 1, test_key('g')));
    push_list({bob_completed(40, test_key('g'))});
    answer_identity(QStringLiteral("bob"), key_file("bob.pub.pem"));
    settle();
    EXPECT_FALSE(e2e.has_conv_key(40));
    EXPECT_EQ(sent(Net::MSG_START_CONVERSATION).size(), 1u) << "started again";
    EXPECT_EQ(chats.status(), DirectChats::GROUP_KEY_REFUSED.arg(isolated(QStringLiteral("bob"))));

    // The other order: the conversation's key first, the same key as a group's later.
    push_list({bob_completed(41, test_key('h'))});
    settle();
    ASSERT_TRUE(e2e.has_conv_key(41));
    ASSERT_TRUE(e2e.save_group_key(8, 1, test_key('h')));
    EXPECT_FALSE(e2e.has_conv_key(41));
    settle();
    EXPECT_EQ(sent(Net::MSG_START_CONVERSATION).size(), 2u);
    // After a restart the keys' digests are read from the folder.
    ASSERT_TRUE(e2e.save_conv_key(42, test_key('i'), QStringLiteral("bob")));
    E2E later(loop, dir.path());
    ASSERT_TRUE(later.set_account(QStringLiteral("alice")));
    EXPECT_TRUE(later.is_group_key(test_key('g')));
    ASSERT_TRUE(later.save_group_key(9, 1, test_key('i')));
    EXPECT_FALSE(later.has_conv_key(42));
}
