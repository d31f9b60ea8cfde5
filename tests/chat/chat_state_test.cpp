// The chat state behind the Chats tab: the messages of the open chat (with the undecryptable
// ones marked), the unseen counts, which conversation a start or a list opens, the 6.0 s start
// check on the loop's clock, and the bounds on texts from outside.
#include "chat/chat_fixture.h"

#include "chat/chat_text.h"

using namespace kestrune;
using namespace kestrune::social;
using namespace kestrune::test;

namespace {

class ChatStateTest : public ChatFixture {
public:
    // The sender is whatever the test writes, even alice herself or a false name, since the test
    // plays the server. On return the session has dispatched the frame, so the counts and rows can
    // be checked at once.
    void push_message(qint64 conversation_id, const char* sender, const QByteArray& ciphertext) {
        com::ChatMessageInfo m;
        m.conversation_id = conversation_id;
        m.sender = sender;
        m.ciphertext = ciphertext;
        push(Net::MSG_CHAT_MESSAGE, m.SerializeToBytes());
    }
    // The open chat as the user would read it. Comparing the whole list checks the order and the
    // number of rows as well as their texts.
    QStringList lines() const {
        QStringList out;
        for (const auto& row : const_cast<DirectChats&>(chats).messages().rows())
            out << ChatMessageModel::line(row);
        return out;
    }
};

// Leaves conversation_id unset: the model is given its rows directly, and in a history the
// enclosing list carries the id.
std::shared_ptr<com::ChatMessageInfo> message(const char* sender, const QByteArray& ciphertext) {
    auto m = std::make_shared<com::ChatMessageInfo>();
    m->sender = sender;
    m->ciphertext = ciphertext;
    return m;
}

} // namespace

TEST(ChatMessageModel, EachMessageOpensUnderTheKeyOrShowsUndecryptable) {
    const QByteArray key = ChatFixture::test_key('a');
    const QByteArray good = E2E::encrypt_message(key, QStringLiteral("hello"));
    QByteArray wrong_tag = good;
    // Flips one bit of the last byte and keeps the length, so only the integrity check can refuse
    // the blob.
    wrong_tag[wrong_tag.size() - 1] = char(wrong_tag.back() ^ 1);
    struct Case {
        const char* what;
        QByteArray key;
        QByteArray blob;
        QString line;
    };
    // Each failure gives the same line, whether the blob is short, altered or under a wrong or
    // absent key; the sender's name stays and the row is not dropped.
    const std::vector<Case> cases = {
        {"a sealed text", key, good, QStringLiteral("bob: hello")},
        {"a 63-byte blob", key, good.left(63), QStringLiteral("bob: ⚠ (undecryptable)")},
        {"a wrong tag", key, wrong_tag, QStringLiteral("bob: ⚠ (undecryptable)")},
        {"no key here", QByteArray(), good, QStringLiteral("bob: ⚠ (undecryptable)")},
        {"another conversation's key", ChatFixture::test_key('b'), good, QStringLiteral("bob: ⚠ (undecryptable)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new model for each case, so that a row left from the case before cannot satisfy the
        // checks.
        ChatMessageModel model;
        model.replace(c.key, {message("bob", c.blob)}, QStringLiteral("alice"));
        ASSERT_EQ(model.rowCount(), 1);
        EXPECT_EQ(model.data(model.index(0), Qt::DisplayRole).toString(), c.line);
        // The last argument of replace is the account's own name; bob is not alice, so the row is
        // not marked as own.
        EXPECT_FALSE(model.data(model.index(0), ChatMessageModel::OwnRole).toBool());
    }
}

TEST(ChatMessageModel, OwnLinesAreMarkedAndOutsideTextsBounded) {
    const QByteArray key = ChatFixture::test_key('a');
    ChatMessageModel model;
    const QString long_name = QString(200, u'n') + QStringLiteral("\nx");
    // MAX_ROWS serves merely as a length here. It has to exceed MAX_CHAT_MESSAGE_CHARS, or the
    // text would not be cut and the size check below would fail.
    const QString long_text = QString(ChatMessageModel::MAX_ROWS, u't');
    model.replace(key,
                  {message("alice", E2E::encrypt_message(key, QStringLiteral("mine"))),
                   message(long_name.toStdString().c_str(), E2E::encrypt_message(key, long_text))},
                  QStringLiteral("alice"));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_TRUE(model.data(model.index(0), ChatMessageModel::OwnRole).toBool());
    const QString sender = model.data(model.index(1), ChatMessageModel::SenderRole).toString();
    // The name of 202 characters is cut to the limit and one ellipsis is added, hence the + 1; the
    // text below follows the same rule.
    EXPECT_EQ(sender.size(), MAX_CHAT_NAME_CHARS + 1);
    EXPECT_TRUE(sender.endsWith(QChar(0x2026)));
    EXPECT_EQ(model.data(model.index(1), ChatMessageModel::TextRole).toString().size(), MAX_CHAT_MESSAGE_CHARS + 1);
    // Control characters are replaced one for one, so four characters stay four. In a name the
    // line break counts as one of them; in a message, below, it is kept.
    EXPECT_EQ(shown_name(QStringLiteral("a\nb\x1b")), QStringLiteral("a\uFFFDb\uFFFD"));
    EXPECT_EQ(shown_message(QStringLiteral("two\nlines\x07")), QStringLiteral("two\nlines\uFFFD"));
}

TEST_F(ChatStateTest, MessagesFromOthersElsewhereAreCountedAndTheOpenChatAppends) {
    ASSERT_TRUE(e2e.save_conv_key(5, test_key('k')));
    const QByteArray sealed = E2E::encrypt_message(test_key('k'), QStringLiteral("hi"));
    push_message(5, "alice", sealed);
    EXPECT_EQ(chats.unseen(5), 0) << "one's own messages are not news";
    // No chat is open, so both pushes are counted. The blob is the same each time, which shows
    // that equal ciphertexts are not merged.
    push_message(5, "bob", sealed);
    push_message(5, "bob", sealed);
    EXPECT_EQ(chats.unseen(5), 2);
    EXPECT_EQ(chats.unseen_total(), 2);
    // A row made by hand: row_text finds the count by the id, so conversation 5 shows (2) although
    // the name differs from the sender's. Conversation 6 has no unseen messages and shows no
    // count.
    com::ConversationInfo row;
    row.id = 5;
    row.peer = "R&D";
    row.established = true;
    EXPECT_EQ(chats.row_text(row), "●  " + isolated(QStringLiteral("R&D")) + "   (2)");
    row.id = 6;
    row.established = false;
    EXPECT_EQ(chats.row_text(row), isolated(QStringLiteral("R&D")) + "  (securing…)");
    // A name holding placement marks is shown as it is, the count where it belongs.
    row.id = 5;
    row.peer = "%1%2";
    row.established = true;
    // With chained QString::arg calls the name would bring in its own %1, and the count put in
    // afterwards would land inside the name.
    EXPECT_EQ(chats.row_text(row), "●  " + isolated(QStringLiteral("%1%2")) + "   (2)");

    chats.open_conversation(5, QStringLiteral("bob"));
    EXPECT_EQ(chats.unseen(5), 0);
    push_message(5, "bob", sealed);
    EXPECT_EQ(chats.unseen(5), 0) << "appended to the open chat, not counted";
    // Only the message pushed after opening is here; the two counted earlier were not kept as rows
    // and would come with the history.
    EXPECT_EQ(lines(), QStringList{QStringLiteral("bob: hi")});

    ASSERT_TRUE(chats.request_history());
    // Lets the request reach the server, since back() below needs at least one frame in the list.
    settle();
    com::GetMessages asked;
    asked.ParseFromBytes(sent(Net::MSG_GET_MESSAGES).back());
    EXPECT_EQ(asked.conversation_id, 5);
    com::MessageList history;
    history.conversation_id = 5;
    *history.add_items() = *message("alice", sealed);
    *history.add_items() = *message("bob", sealed.left(63));
    push(Net::MSG_MESSAGES, history.SerializeToBytes());
    // The history replaces the rows: the live "bob: hi" is gone, and the blob cut to 63 bytes
    // keeps its place as undecryptable.
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("alice: hi"), QStringLiteral("bob: ⚠ (undecryptable)")}));
    // The same items under another id, so the id alone decides that they are ignored.
    history.conversation_id = 6;
    push(Net::MSG_MESSAGES, history.SerializeToBytes());
    EXPECT_EQ(lines().size(), 2) << "another conversation's history is not shown";
}

TEST_F(ChatStateTest, AChatOpensTheFirstEstablishedConversationElseThePendingOne) {
    com::ConversationInfo pending = bob_started(3);
    com::ConversationInfo done1 = bob_started(4);
    done1.established = true;
    com::ConversationInfo done2 = done1;
    done2.id = 5;
    // The pending conversation comes first on purpose: 4 is chosen over 3 because it is
    // established, and over 5 because it comes earlier.
    push_list({pending, done1, done2});
    chats.open_chat_with(QStringLiteral("bob"));
    EXPECT_EQ(chats.open_conversation_id(), 4);
    // Established, but its key is not in this device's store, so there is nothing to read the
    // messages with.
    EXPECT_EQ(chats.body(), DirectChats::Body::other_device_notice);
    EXPECT_EQ(chats.notice(), DirectChats::OTHER_DEVICE_NOTICE);
    EXPECT_TRUE(chats.session_key_line().isEmpty());
    EXPECT_EQ(chats.suffix_of(done1), DirectChats::OTHER_DEVICE_SUFFIX);
    EXPECT_EQ(chats.suffix_of(pending), DirectChats::SECURING_SUFFIX);

    // A new list replaces the old one. With 4 and 5 gone, the pending 3 is the only conversation
    // with bob.
    push_list({pending});
    chats.open_chat_with(QStringLiteral("bob"));
    EXPECT_EQ(chats.open_conversation_id(), 3);
    EXPECT_EQ(chats.body(), DirectChats::Body::securing_notice);
    EXPECT_EQ(chats.notice(),
              "🔒 Securing the channel… waiting for " + isolated(QStringLiteral("bob")) + " to complete the key exchange.");
    // Covers both openings: a conversation already listed, even a pending one, is reused and no
    // start is sent.
    EXPECT_TRUE(sent(Net::MSG_START_CONVERSATION).empty());
}

TEST_F(ChatStateTest, AStartWithoutAnswerIsReportedAfterSixSecondsOnTheLoopsClock) {
    chats.open_chat_with(QStringLiteral("bob"));
    settle();
    ASSERT_EQ(sent(Net::MSG_START_CONVERSATION).size(), 1u);
    // The id is the server's to give, so until a list brings it the view is tied to the awaited
    // peer's name alone.
    EXPECT_EQ(chats.open_conversation_id(), -1);
    EXPECT_EQ(chats.awaited_peer(), QStringLiteral("bob"));
    EXPECT_EQ(chats.body(), DirectChats::Body::securing_notice);
    // settle() has already moved the clock by about 60 ms, so this tick ends near 5960 of the 6000
    // ms and the next near 6060. The margin of 100 has to stay larger than what settle() uses.
    loop.tick(DirectChats::START_CHECK_MS - 100);
    EXPECT_TRUE(chats.status().isEmpty());
    loop.tick(100);
    EXPECT_EQ(chats.status(), DirectChats::NO_RESPONSE);
    EXPECT_TRUE(chats.status_is_error());
}

TEST_F(ChatStateTest, AListWithTheAwaitedConversationOpensItAndNewKeyStaysUntilTheNextList) {
    chats.open_chat_with(QStringLiteral("bob"));
    com::ConversationInfo mine = bob_completed(8, test_key('z'));
    // Back to pending: the awaited conversation is opened as soon as it is listed, without waiting
    // for the exchange to end.
    mine.established = false;
    push_list({mine});
    EXPECT_EQ(chats.open_conversation_id(), 8);
    EXPECT_TRUE(chats.awaited_peer().isEmpty());
    // The whole period passes again, so a start check that was still pending would show its error
    // here.
    loop.tick(DirectChats::START_CHECK_MS);
    EXPECT_TRUE(chats.status().isEmpty()) << "answered in time";

    ASSERT_TRUE(chats.new_key());
    EXPECT_EQ(chats.open_conversation_id(), 8) << "the view stays until the next list";
    com::ConversationInfo fresh = mine;
    fresh.id = 9;
    // Both are pending and with bob, so the order decides; with mine first, the view would stay on
    // 8.
    push_list({fresh, mine});
    EXPECT_EQ(chats.open_conversation_id(), 9) << "the first with that peer in the list's order";
    loop.tick(DirectChats::START_CHECK_MS);
    EXPECT_TRUE(chats.status().isEmpty()) << "New key never reports a missing answer";
}

TEST_F(ChatStateTest, SendingNeedsTextAndTheKey) {
    chats.open_conversation(5, QStringLiteral("bob"));
    // There is no key yet either, so the result empty shows that the text is checked before the
    // key.
    EXPECT_EQ(chats.send(QStringLiteral("  \n")), DirectChats::SendResult::empty);
    EXPECT_EQ(chats.send(QStringLiteral("hello")), DirectChats::SendResult::refused) << "no key here";
    // The key is looked up at each send: the chat opened without one can send now and need not be
    // opened again.
    ASSERT_TRUE(e2e.save_conv_key(5, test_key('k')));
    EXPECT_EQ(chats.send(QStringLiteral("  hello ")), DirectChats::SendResult::sent);
    settle();
    com::SendChatMessage msg;
    msg.ParseFromBytes(sent(Net::MSG_SEND_CHAT_MESSAGE).back());
    // The text is trimmed before it is sealed, so the peer gets "hello" without the spaces around
    // it.
    EXPECT_EQ(E2E::decrypt_message(test_key('k'), msg.ciphertext), QStringLiteral("hello"));
}

TEST_F(ChatStateTest, AStartThatCannotBeSentSaysNotConnected) {
    // Closed before the chat is opened, so the start fails at once and the error shows without a
    // wait.
    session.close();
    chats.open_chat_with(QStringLiteral("bob"));
    EXPECT_EQ(chats.status(), DirectChats::NOT_CONNECTED);
    EXPECT_TRUE(chats.status_is_error());
    EXPECT_TRUE(chats.awaited_peer().isEmpty());
    EXPECT_EQ(chats.open_peer(), QStringLiteral("bob")) << "the chat view stays usable";
    EXPECT_FALSE(chats.new_key());
    loop.tick(DirectChats::START_CHECK_MS);
    EXPECT_EQ(chats.status(), DirectChats::NOT_CONNECTED) << "no start check for a start never sent";
}

TEST_F(ChatStateTest, ALogoutForgetsTheAccountsChats) {
    push_list({bob_started(3)});
    // Not a real ciphertext: a message is counted without being opened, and no key for
    // conversation 4 is needed.
    push_message(4, "bob", QByteArray(64, 'x'));
    // Opens 3 and not 4, since opening 4 would clear the count that the logout has to forget.
    chats.open_conversation(3, QStringLiteral("bob"));
    ASSERT_EQ(chats.unseen(4), 1);
    session.logout();
    EXPECT_TRUE(chats.conversations().empty());
    EXPECT_EQ(chats.unseen_total(), 0);
    EXPECT_FALSE(chats.chat_open());
    EXPECT_TRUE(identities.cached(QStringLiteral("bob")).isEmpty());
}

TEST_F(ChatStateTest, TheOwnSealedWordsEchoedUnderAnotherNameShowAsTheOwn) {
    ASSERT_TRUE(e2e.save_conv_key(5, test_key('k'), QStringLiteral("bob")));
    chats.open_conversation(5, QStringLiteral("bob"));
    ASSERT_EQ(chats.send(QStringLiteral("I accept the trade")), DirectChats::SendResult::sent);
    settle();
    com::SendChatMessage out;
    // The ciphertext is taken from the frame alice really sent, because the echo has to match her
    // sealed bytes exactly.
    ASSERT_TRUE(out.ParseFromBytes(sent(Net::MSG_SEND_CHAT_MESSAGE).back()));
    // The server echoes alice's own sealed text as bob's, live and in the history.
    push_message(5, "bob", out.ciphertext);
    // An ASSERT, since back() on an empty list is undefined.
    ASSERT_FALSE(chats.messages().rows().empty());
    EXPECT_TRUE(chats.messages().rows().back().own);
    EXPECT_EQ(lines(), QStringList{QStringLiteral("alice: I accept the trade")});
    com::ChatMessageInfo echo;
    echo.conversation_id = 5;
    echo.sender = "bob";
    echo.ciphertext = out.ciphertext;
    com::ChatMessageInfo real;
    real.conversation_id = 5;
    real.sender = "bob";
    // The same words under the same key but sealed separately, which gives other bytes. Own
    // messages are thus told by the sealed blob and not by the text or the sender's name.
    real.ciphertext = E2E::encrypt_message(test_key('k'), QStringLiteral("I accept the trade"));
    com::MessageList history;
    history.conversation_id = 5;
    *history.add_items() = echo;
    *history.add_items() = real;
    push(Net::MSG_MESSAGES, history.SerializeToBytes());
    // The history has replaced the live row, so alice's line comes from the echo judged a second
    // time, now on the history's path.
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("alice: I accept the trade"), QStringLiteral("bob: I accept the trade")}))
        << "bob's own sealing of the same words stays his";
}
