// The identity look-ups: a step runs with the key at once when it is known or once the answer
// comes; answers nobody asked for are ignored; the keys go with the connection; a key that is
// not the one met earlier in this run is reported with its new safety number.
#include "chat/chat_fixture.h"
#include "platform/text.h"

using namespace kestrune;
using namespace kestrune::social;
using namespace kestrune::test;

namespace {

class IdentityKeysTest : public ChatFixture {
public:
    // Runs a look-up of bob and returns the keys its step was given.
    std::shared_ptr<QList<QByteArray>> look_up_bob() {
        auto got = std::make_shared<QList<QByteArray>>();
        identities.with_identity(QStringLiteral("bob"), [got](const QByteArray& key) { *got << key; });
        return got;
    }
};

} // namespace

TEST_F(IdentityKeysTest, AStepRunsWithTheAnswerAndLaterOnesAtOnce) {
    auto first = look_up_bob();
    auto second = look_up_bob();
    settle();
    EXPECT_EQ(sent(Net::MSG_GET_IDENTITY_KEY).size(), 2u);
    EXPECT_TRUE(first->isEmpty());
    answer_identity(QStringLiteral("bob"), key_file("bob.pub.pem"));
    EXPECT_EQ(*first, QList<QByteArray>{key_file("bob.pub.pem")});
    EXPECT_EQ(*second, QList<QByteArray>{key_file("bob.pub.pem")}) << "in the order queued, by one answer";

    auto cached = look_up_bob();
    EXPECT_EQ(cached->size(), 1) << "from the cache, without a request";
    settle();
    EXPECT_EQ(sent(Net::MSG_GET_IDENTITY_KEY).size(), 2u);
}

TEST_F(IdentityKeysTest, AnAnswerThatFindsNoKeyDropsTheSteps) {
    auto got = look_up_bob();
    answer_identity(QStringLiteral("bob"), {}, false);
    EXPECT_TRUE(got->isEmpty());
    EXPECT_TRUE(identities.cached(QStringLiteral("bob")).isEmpty());
}

TEST_F(IdentityKeysTest, AnswersForNamesNobodyAskedAboutAreNotKept) {
    answer_identity(QStringLiteral("bob"), key_file("bob.pub.pem"));
    answer_identity(QStringLiteral("Bob"), key_file("bob.pub.pem"));
    EXPECT_TRUE(identities.cached(QStringLiteral("bob")).isEmpty());
    look_up_bob();
    settle();
    EXPECT_EQ(sent(Net::MSG_GET_IDENTITY_KEY).size(), 1u) << "asked for, since nothing was kept";
}

TEST_F(IdentityKeysTest, KeysGoWithTheConnectionAndAChangedKeyIsReported) {
    QStringList changes;
    QObject::connect(&identities, &IdentityKeys::identity_changed,
                     [&](const QString& name, const QString& number) { changes << name + u'=' + number; });
    look_up_bob();
    answer_identity(QStringLiteral("bob"), key_file("bob.pub.pem"));
    ASSERT_FALSE(identities.cached(QStringLiteral("bob")).isEmpty());

    server.last()->abort();
    ASSERT_TRUE(loop.run_until([&] { return !session.is_session_open(); }, 10000, STEP));
    EXPECT_TRUE(identities.cached(QStringLiteral("bob")).isEmpty());
    sign_in();

    look_up_bob();
    answer_identity(QStringLiteral("bob"), key_file("bob.pub.pem"));
    EXPECT_TRUE(changes.isEmpty()) << "the same key again";

    server.last()->abort();
    ASSERT_TRUE(loop.run_until([&] { return !session.is_session_open(); }, 10000, STEP));
    sign_in();
    auto got = look_up_bob();
    answer_identity(QStringLiteral("bob"), key_file("carol.pub.pem"));
    const QString number = e2e.safety_number(key_file("carol.pub.pem"));
    ASSERT_FALSE(number.isEmpty());
    EXPECT_EQ(changes, QStringList{QStringLiteral("bob=") + number});
    EXPECT_EQ(identities.changed_safety_number(QStringLiteral("bob")), number);
    EXPECT_EQ(chats.identity_warning(QStringLiteral("bob")),
              "⚠ The identity key of " + isolated(QStringLiteral("bob")) +
                  " is not the one first seen on this account: it may be a new device, or someone in between. New "
                  "safety number:\n" +
                  number);
    EXPECT_TRUE(chats.identity_warning(QStringLiteral("carol")).isEmpty());
    EXPECT_EQ(*got, QList<QByteArray>{key_file("carol.pub.pem")}) << "the new key is the one used";
}

TEST_F(IdentityKeysTest, WaitingStepsAreBoundedAndDroppedOnDisconnect) {
    auto got = std::make_shared<int>(0);
    for (int i = 0; i < IdentityKeys::MAX_WAITING_PER_NAME + 5; ++i)
        identities.with_identity(QStringLiteral("bob"), [got](const QByteArray&) { ++*got; });
    settle();
    EXPECT_EQ(sent(Net::MSG_GET_IDENTITY_KEY).size(), size_t(IdentityKeys::MAX_WAITING_PER_NAME));
    answer_identity(QStringLiteral("bob"), key_file("bob.pub.pem"));
    EXPECT_EQ(*got, IdentityKeys::MAX_WAITING_PER_NAME);

    look_up_bob(); // cached: runs at once; now one that waits for a name never answered
    auto never = std::make_shared<int>(0);
    identities.with_identity(QStringLiteral("carol"), [never](const QByteArray&) { ++*never; });
    server.last()->abort();
    ASSERT_TRUE(loop.run_until([&] { return !session.is_session_open(); }, 10000, STEP));
    sign_in();
    answer_identity(QStringLiteral("carol"), key_file("carol.pub.pem"));
    EXPECT_EQ(*never, 0) << "dropped with the connection; the late answer was not asked for here";
}

// ---- a server that lies about identities ----

TEST_F(IdentityKeysTest, TheOwnKeyIsNeverAskedOfTheServer) {
    auto got = std::make_shared<QList<QByteArray>>();
    identities.with_identity(QStringLiteral("alice"), [got](const QByteArray& key) { *got << key; });
    identities.with_identity(QStringLiteral("Alice"), [got](const QByteArray& key) { *got << key; });
    settle();
    EXPECT_TRUE(sent(Net::MSG_GET_IDENTITY_KEY).empty());
    EXPECT_EQ(*got, (QList<QByteArray>{key_file("alice.pub.pem"), key_file("alice.pub.pem")}));
    // An answer about alice that nobody asked for changes nothing.
    answer_identity(QStringLiteral("alice"), key_file("carol.pub.pem"));
    identities.with_identity(QStringLiteral("alice"), [got](const QByteArray& key) { *got << key; });
    EXPECT_EQ(got->size(), 3);
    EXPECT_EQ(got->back(), key_file("alice.pub.pem"));
}

TEST_F(IdentityKeysTest, AKeyThatDiffersFromTheFirstMetIsReportedAfterARestart) {
    look_up_bob();
    answer_identity(QStringLiteral("bob"), key_file("bob.pub.pem"));
    EXPECT_TRUE(identities.changed_safety_number(QStringLiteral("bob")).isEmpty());

    // The next run: nothing in memory, and the server now hands out another key for bob.
    IdentityKeys next_run(session, e2e);
    QStringList changes;
    QObject::connect(&next_run, &IdentityKeys::identity_changed,
                     [&](const QString& name, const QString&) { changes << name; });
    next_run.with_identity(QStringLiteral("bob"), [](const QByteArray&) {});
    next_run.with_identity(QStringLiteral("dave"), [](const QByteArray&) {});
    answer_identity(QStringLiteral("bob"), key_file("carol.pub.pem"));
    answer_identity(QStringLiteral("dave"), key_file("dave.pub.pem"));
    const QString number = e2e.safety_number(key_file("carol.pub.pem"));
    EXPECT_EQ(next_run.changed_safety_number(QStringLiteral("bob")), number);
    EXPECT_TRUE(next_run.changed_safety_number(QStringLiteral("dave")).isEmpty()) << "first sight";
    EXPECT_EQ(changes, QStringList{QStringLiteral("bob")});
    // What is kept is the owner's alone and names nobody in plain text.
    const QString pin = e2e.key_store().account_dir() + u'/' + KeyStore::pin_file_name(QStringLiteral("bob"));
    EXPECT_EQ(QFile(pin).permissions() & 0x0077, QFileDevice::Permissions{}) << "neither group nor others";
    EXPECT_TRUE(QFile::exists(pin));
}

TEST_F(IdentityKeysTest, ANameInAnotherCaseIsTheSamePlayerWithTheSamePin) {
    look_up_bob();
    answer_identity(QStringLiteral("bob"), key_file("bob.pub.pem"));
    // Known as bob: "Bob" is answered from what is held, never asked of the server.
    auto got = std::make_shared<QList<QByteArray>>();
    identities.with_identity(QStringLiteral("Bob"), [got](const QByteArray& key) { *got << key; });
    EXPECT_EQ(*got, QList<QByteArray>{key_file("bob.pub.pem")});
    settle();
    EXPECT_EQ(sent(Net::MSG_GET_IDENTITY_KEY).size(), 1u);

    // The next run, with a server that lists him as "BOB" with a key of its own.
    IdentityKeys next_run(session, e2e);
    QStringList changes;
    QObject::connect(&next_run, &IdentityKeys::identity_changed,
                     [&](const QString& name, const QString&) { changes << name; });
    next_run.with_identity(QStringLiteral("BOB"), [](const QByteArray&) {});
    answer_identity(QStringLiteral("BOB"), key_file("carol.pub.pem"));
    const QString number = e2e.safety_number(key_file("carol.pub.pem"));
    EXPECT_EQ(changes, QStringList{QStringLiteral("BOB")});
    EXPECT_EQ(next_run.changed_safety_number(QStringLiteral("bob")), number);
    EXPECT_EQ(next_run.changed_safety_number(QStringLiteral("Bob")), number);
}

TEST_F(IdentityKeysTest, AFoundButEmptyKeyShowsThatThePeerHasNoPublishedKey) {
    QStringList shown;
    chats.safety_number(QStringLiteral("bob"), [&](const QString& text) { shown << text; });
    answer_identity(QStringLiteral("bob"), {}, true);
    EXPECT_EQ(shown, QStringList{DirectChats::NO_PUBLISHED_KEY});
    EXPECT_TRUE(identities.cached(QStringLiteral("bob")).isEmpty()) << "asked again later";
}

TEST_F(IdentityKeysTest, AResumeWithoutTheIdentityKeySaysWhyNoChatCanStart) {
    EXPECT_TRUE(chats.identity_notice().isEmpty());
    ASSERT_TRUE(QFile::remove(e2e.key_store().account_dir() + u'/' + KeyStore::IDENTITY_FILE));
    // Resumed by token: the server holds a backup that no key-encryption key here opens.
    com::IdentityBackup backup;
    backup.found = true;
    backup.wrapped_private = "a backup this device cannot open";
    push(Net::MSG_IDENTITY_BACKUP, backup.SerializeToBytes());
    settle();
    EXPECT_TRUE(sent(Net::MSG_PUBLISH_IDENTITY_KEY).empty());
    EXPECT_EQ(chats.identity_notice(), DirectChats::IDENTITY_NOT_RESTORED);
}

TEST_F(IdentityKeysTest, TheSameKeyInAnotherPemTextIsTheSameKeyAndNoKeyIsNeverPinned) {
    const QByteArray pem = key_file("bob.pub.pem");
    QByteArray crlf = pem;
    crlf.replace("\n", "\r\n");
    ASSERT_EQ(e2e.check_identity_pin(QStringLiteral("bob"), pem), E2E::Pin::first_sight);
    auto got = look_up_bob();
    answer_identity(QStringLiteral("bob"), crlf);
    EXPECT_TRUE(identities.changed_safety_number(QStringLiteral("bob")).isEmpty());
    EXPECT_EQ(e2e.safety_number(crlf), e2e.safety_number(pem));
    EXPECT_EQ(e2e.check_identity_pin(QStringLiteral("BOB"), crlf), E2E::Pin::same);
    // A text that is no key: neither pinned nor kept.
    EXPECT_EQ(e2e.check_identity_pin(QStringLiteral("dan"), QByteArray("-----BEGIN PUBLIC KEY-----\nAAAA\n")),
              E2E::Pin::not_kept);
    EXPECT_EQ(e2e.check_identity_pin(QStringLiteral("dan"), key_file("dave.pub.pem")), E2E::Pin::first_sight);
}

TEST_F(IdentityKeysTest, AShownPeersPinReachesDiskWhateverLookupsOfOthersCost) {
    // Thousands of other names first met in this run, as a flood of a server's lists makes.
    for (int i = 0; i < E2E::MAX_NEW_PINS_PER_RUN + 10; ++i)
        e2e.check_identity_pin(QStringLiteral("junk%1").arg(i), key_file("carol.pub.pem"));
    // bob's chat is shown: his key is pinned on disk at once.
    chats.safety_number(QStringLiteral("bob"), [](const QString&) {});
    answer_identity(QStringLiteral("bob"), key_file("bob.pub.pem"));
    EXPECT_TRUE(QFile::exists(e2e.key_store().account_dir() + u'/' + KeyStore::pin_file_name(QStringLiteral("bob"))));
    // A member of a group the player opened: kept ahead of the others met, written first
    // when the account's pins are flushed.
    identities.with_identity(QStringLiteral("ned"), [](const QByteArray&) {}, E2E::PinCare::dealt_with);
    answer_identity(QStringLiteral("ned"), key_file("dave.pub.pem"));
    ASSERT_TRUE(e2e.set_account(QStringLiteral("alice")));
    EXPECT_TRUE(QFile::exists(e2e.key_store().account_dir() + u'/' + KeyStore::pin_file_name(QStringLiteral("ned"))));
    // The next run sees a swapped key as a change.
    E2E later(loop, dir.path());
    ASSERT_TRUE(later.set_account(QStringLiteral("alice")));
    EXPECT_EQ(later.check_identity_pin(QStringLiteral("bob"), key_file("carol.pub.pem")), E2E::Pin::differs);
}
