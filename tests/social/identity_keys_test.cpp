// The identity look-ups: a step runs with the key at once when it is known or once the answer
// comes; answers nobody asked for are ignored; the keys go with the connection; a key that is
// not the one met earlier in this run is reported with its new safety number.
#include "chat_fixture.h"

using namespace kestrune;
using namespace kestrune::social;
using namespace kestrune::test;

namespace {

// Each test plays both sides of a look-up: it queues steps in the client, lets frames run until
// the requests reach the test's server, then answers with a key file and checks what the steps
// were given. Requests are counted only after settle(), since a look-up's frame is not yet at the
// server when the call returns. Tests about a lost connection abort it from the server's side,
// wait until the client sees its session closed, and sign in again before the next look-up.
class IdentityKeysTest : public ChatFixture {
public:
    // Runs a look-up of bob and returns the keys its step was given.
    std::shared_ptr<QList<QByteArray>> look_up_bob() {
        // Shared, because the step may run long after this method has returned, or not at all; the
        // copy in the lambda keeps the list alive even when the caller ignores the result.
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
    // Look-ups waiting for the same name are not merged: each sends its own request, yet the
    // single answer below serves both steps. The count then stays at 2 after the third look-up,
    // which shows that the cache answered it.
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
    // A step called with an empty key would leave one entry here, so this shows that it was not
    // called at all.
    EXPECT_TRUE(got->isEmpty());
    EXPECT_TRUE(identities.cached(QStringLiteral("bob")).isEmpty());
}

TEST_F(IdentityKeysTest, AnswersForNamesNobodyAskedAboutAreNotKept) {
    answer_identity(QStringLiteral("bob"), key_file("bob.pub.pem"));
    // Differs from the first name only in case, so an answer stored under a lowercased name would
    // also show up in the check below.
    answer_identity(QStringLiteral("Bob"), key_file("bob.pub.pem"));
    EXPECT_TRUE(identities.cached(QStringLiteral("bob")).isEmpty());
    look_up_bob();
    settle();
    EXPECT_EQ(sent(Net::MSG_GET_IDENTITY_KEY).size(), 1u) << "asked for, since nothing was kept";
}

TEST_F(IdentityKeysTest, KeysGoWithTheConnectionAndAChangedKeyIsReported) {
    // One "name=number" string per signal, so a single list comparison covers the name, the number
    // and how often the signal came.
    QStringList changes;
    QObject::connect(&identities, &IdentityKeys::identity_changed,
                     [&](const QString& name, const QString& number) { changes << name + u'=' + number; });
    look_up_bob();
    answer_identity(QStringLiteral("bob"), key_file("bob.pub.pem"));
    ASSERT_FALSE(identities.cached(QStringLiteral("bob")).isEmpty());

    server.last()->abort();
    // The client notices the abort only as frames run; the cache is checked once the session is
    // closed, not straight after the abort.
    ASSERT_TRUE(loop.run_until([&] { return !session.is_session_open(); }, 10000, STEP));
    EXPECT_TRUE(identities.cached(QStringLiteral("bob")).isEmpty());
    connect_session();

    // The cache is empty again, so this look-up needs an answer of its own. The key met on the
    // first connection is still remembered for comparison, and an equal one raises no signal.
    look_up_bob();
    answer_identity(QStringLiteral("bob"), key_file("bob.pub.pem"));
    EXPECT_TRUE(changes.isEmpty()) << "the same key again";

    server.last()->abort();
    ASSERT_TRUE(loop.run_until([&] { return !session.is_session_open(); }, 10000, STEP));
    connect_session();
    auto got = look_up_bob();
    // carol's key plays the part of a new key for bob. The expected number is worked out from it,
    // not from the key met before.
    answer_identity(QStringLiteral("bob"), key_file("carol.pub.pem"));
    const QString number = e2e.safety_number(key_file("carol.pub.pem"));
    // Guards the comparisons below: with an empty number they could match a result that carries no
    // number at all.
    ASSERT_FALSE(number.isEmpty());
    EXPECT_EQ(changes, QStringList{QStringLiteral("bob=") + number});
    EXPECT_EQ(identities.changed_safety_number(QStringLiteral("bob")), number);
    EXPECT_EQ(chats.identity_warning(QStringLiteral("bob")),
              QStringLiteral("⚠ The identity key of bob is not the one first seen on this account: it may be a new "
                             "device, or someone in between. New safety number:\n") +
                  number);
    EXPECT_TRUE(chats.identity_warning(QStringLiteral("carol")).isEmpty());
    EXPECT_EQ(*got, QList<QByteArray>{key_file("carol.pub.pem")}) << "the new key is the one used";
}

TEST_F(IdentityKeysTest, WaitingStepsAreBoundedAndDroppedOnDisconnect) {
    auto got = std::make_shared<int>(0);
    // Five more than the limit: the surplus look-ups neither send a request nor have their steps
    // run, so both counts below stop at exactly MAX_WAITING_PER_NAME.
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
    connect_session();
    answer_identity(QStringLiteral("carol"), key_file("carol.pub.pem"));
    EXPECT_EQ(*never, 0) << "dropped with the connection; the late answer was not asked for here";
}
