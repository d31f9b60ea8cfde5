// The group key exchange on the lists the server pushes, with the test as server and bob: one
// ephemeral key per group and epoch, the originator's key, nothing for a group whose key is
// here, and the checks that keep a share from outside the group's latest list from counting.
#include "chat/chat_fixture.h"

#include "chat/chat_text.h"
#include "support/message_capture.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

using namespace kestrune;
using namespace kestrune::social;
using namespace kestrune::test;

namespace {

using Members = std::initializer_list<std::pair<const char*, bool>>;

com::GroupInfo group(qint64 id, qint64 epoch, bool originator, Members members = {{"alice", true}, {"bob", true}}) {
    com::GroupInfo g;
    g.id = id;
    g.name = "Crew";
    g.creator = "bob";
    g.epoch = quint32(epoch);
    g.you_are_originator = originator;
    for (const auto& [name, active] : members) {
        auto m = g.add_members();
        m->username = name;
        m->active = active;
    }
    return g;
}

class GroupKeyExchangeTest : public ChatFixture {
public:
    void push_groups(const std::vector<com::GroupInfo>& items) {
        com::GroupList list;
        for (const auto& g : items)
            *list.add_items() = g;
        push(Net::MSG_GROUPS, list.SerializeToBytes());
    }
    void push_shares(qint64 id, qint64 epoch, const std::vector<com::GroupKeyShareInfo>& shares) {
        com::GroupKeyShares msg;
        msg.group_id = id;
        msg.epoch = quint32(epoch);
        for (const auto& s : shares)
            *msg.add_shares() = s;
        push(Net::MSG_GROUP_KEY_SHARES, msg.SerializeToBytes());
    }
    // Frames until the key service's spare pair is ready (it is made on a real thread).
    void wait_for_spare() {
        e2e.set_spare_ephemeral_enabled(true);
        e2e.prepare_spare_ephemeral();
        QElapsedTimer t;
        t.start();
        while (!e2e.spare_ephemeral_ready() && t.elapsed() < 30000) {
            loop.tick(1);
            QThread::msleep(2);
        }
        ASSERT_TRUE(e2e.spare_ephemeral_ready());
    }
    // Frames that let queued publications and deliveries run.
    void run_queue() {
        for (int i = 0; i < 20; ++i)
            loop.tick(1);
        settle();
    }
    // bob's share, waiting: his ephemeral key is carol's fixed key.
    com::GroupKeyShareInfo waiting(qint64 member_id, const char* member = "bob") const {
        com::GroupKeyShareInfo s;
        s.member_id = member_id;
        s.member = member;
        s.ephemeral_pub = key_file("carol.pub.pem");
        s.ephemeral_sig = bob->sign(s.ephemeral_pub);
        return s;
    }
    // alice's own share, delivered by `distributor` (signed by bob's identity) to `eph`
    // (dave's fixed key is the ephemeral whose private half alice holds).
    com::GroupKeyShareInfo delivered(const QByteArray& key, const char* eph, const char* distributor = "bob") {
        com::GroupKeyShareInfo s;
        s.member_id = 1;
        s.member = "alice";
        s.mine = true;
        s.ephemeral_pub = key_file(eph);
        s.wrapped_key = E2E::wrap_key(key, s.ephemeral_pub);
        s.key_sig = bob->sign(s.wrapped_key);
        s.distributor = distributor;
        return s;
    }
    void hold_dave_ephemeral() {
        const QByteArray eph = key_file("dave.pub.pem");
        QFile priv(e2e.key_store().account_dir() + u'/' + KeyStore::ephemeral_file_name(eph));
        ASSERT_TRUE(priv.open(QIODevice::WriteOnly));
        priv.write(key_file("dave.pem"));
    }
    std::vector<qint64> delivered_ids() const {
        std::vector<qint64> out;
        for (const QByteArray& p : sent(Net::MSG_DELIVER_GROUP_KEY)) {
            com::DeliverGroupKey d;
            d.ParseFromBytes(p);
            out.push_back(qint64(d.member_id));
        }
        return out;
    }

    GroupKeyExchange& groups_exchange = services.group_exchange;
    const QByteArray bob_pub = key_file("bob.pub.pem");
};

} // namespace

TEST_F(GroupKeyExchangeTest, AMemberPublishesOneEphemeralPerGroupAndEpochAndAsksOnEveryList) {
    wait_for_spare();
    for (int i = 0; i < 3; ++i) {
        push_groups({group(7, 2, false)});
        run_queue();
        wait_for_spare();
    }
    EXPECT_EQ(sent(Net::MSG_PUBLISH_GROUP_EPHEMERAL).size(), 1u);
    EXPECT_EQ(sent(Net::MSG_GET_GROUP_KEY_SHARES).size(), 3u);
    com::PublishGroupEphemeral p;
    ASSERT_TRUE(p.ParseFromBytes(sent(Net::MSG_PUBLISH_GROUP_EPHEMERAL)[0]));
    EXPECT_EQ(p.group_id, 7u);
    EXPECT_EQ(p.epoch, 2u);
    EXPECT_TRUE(E2E::verify(p.ephemeral_pub, p.ephemeral_sig, key_file("alice.pub.pem")));
    // A new epoch: one more.
    push_groups({group(7, 3, false)});
    run_queue();
    EXPECT_EQ(sent(Net::MSG_PUBLISH_GROUP_EPHEMERAL).size(), 2u);
}

TEST_F(GroupKeyExchangeTest, TheOriginatorMakesTheKeyAndAGroupWhoseKeyIsHereSendsNothing) {
    push_groups({group(7, 0, true)});
    settle();
    ASSERT_TRUE(e2e.has_group_key(7, 0));
    EXPECT_EQ(e2e.load_group_key(7, 0).size(), 64);
    EXPECT_EQ(sent(Net::MSG_GET_GROUP_KEY_SHARES).size(), 1u);
    const size_t frames = server.last()->frames().size();
    push_groups({group(7, 0, true)});
    push_groups({group(7, 0, false)});
    run_queue();
    EXPECT_EQ(server.last()->frames().size(), frames);
}

TEST_F(GroupKeyExchangeTest, TheEpochNeverGoesBack) {
    ASSERT_TRUE(e2e.save_group_key(7, 3, test_key('a')));
    push_groups({group(7, 3, false)});
    services.groups.open(7);
    settle();
    const size_t frames = server.last()->frames().size();
    // A list behind: neither a key nor an ephemeral key for epoch 2, and the view stays on 3.
    push_groups({group(7, 2, true)});
    push_groups({group(7, 2, false)});
    run_queue();
    EXPECT_FALSE(e2e.has_group_key(7, 2));
    EXPECT_EQ(server.last()->frames().size(), frames);
    EXPECT_EQ(services.groups.open_epoch(), 3);
    ASSERT_EQ(services.groups.send(QStringLiteral("hi")), GroupChats::SendResult::sent);
    settle();
    ASSERT_EQ(sent(Net::MSG_SEND_GROUP_MESSAGE).size(), 1u);
    com::SendGroupMessage m;
    ASSERT_TRUE(m.ParseFromBytes(sent(Net::MSG_SEND_GROUP_MESSAGE).back()));
    EXPECT_EQ(m.epoch, 3u);
    // Shares for the old epoch count for nothing.
    push_shares(7, 2, {waiting(11)});
    run_queue();
    EXPECT_TRUE(sent(Net::MSG_DELIVER_GROUP_KEY).empty());
}

TEST_F(GroupKeyExchangeTest, AKeyHolderDeliversOnlyToActiveMembersOfTheLatestList) {
    ASSERT_TRUE(e2e.save_group_key(7, 1, test_key('k')));
    push_groups({group(7, 1, false, {{"alice", true}, {"bob", true}, {"dan", false}})});
    // dan was removed: the key made to exclude him is not wrapped to him.
    auto dan = waiting(12, "dan");
    push_shares(7, 1, {waiting(11), dan});
    answer_identity("bob", bob_pub);
    run_queue();
    EXPECT_EQ(delivered_ids(), std::vector<qint64>{11});
    EXPECT_TRUE(sent(Net::MSG_GET_IDENTITY_KEY).size() == 1u) << "dan's key is never asked for";
    ASSERT_EQ(sent(Net::MSG_DELIVER_GROUP_KEY).size(), 1u);
    com::DeliverGroupKey d;
    ASSERT_TRUE(d.ParseFromBytes(sent(Net::MSG_DELIVER_GROUP_KEY)[0]));
    EXPECT_TRUE(E2E::verify(d.wrapped_key, d.key_sig, key_file("alice.pub.pem")));
    // The same share again is served once per run; a group not in the list gets nothing.
    push_shares(7, 1, {waiting(11)});
    push_shares(8, 1, {waiting(13)});
    run_queue();
    EXPECT_EQ(delivered_ids(), std::vector<qint64>{11});
    // bob removed while his share waited: nothing for him either.
    push_groups({group(7, 1, false, {{"alice", true}, {"bob", false}})});
    auto again = waiting(14);
    push_shares(7, 1, {again});
    run_queue();
    EXPECT_EQ(delivered_ids(), std::vector<qint64>{11});
}

TEST_F(GroupKeyExchangeTest, OwnSharesAreTriedInOrderAndOnlyFromMembers) {
    hold_dave_ephemeral();
    push_groups({group(7, 1, false)});
    const QByteArray key = test_key('g');
    // From someone outside the group, then wrapped to an ephemeral key this device does not
    // hold, then one it does: the third gives the key.
    push_shares(7, 1, {delivered(test_key('x'), "dave.pub.pem", "mallory"), delivered(test_key('y'), "carol.pub.pem"),
                       delivered(key, "dave.pub.pem")});
    settle();
    const size_t asks = sent(Net::MSG_GET_GROUP_KEY_SHARES).size();
    answer_identity("bob", bob_pub);
    loop.tick(1);
    EXPECT_EQ(e2e.load_group_key(7, 1), key);
    EXPECT_FALSE(ephemeral_kept(key_file("dave.pub.pem")));
    settle();
    EXPECT_EQ(sent(Net::MSG_GET_GROUP_KEY_SHARES).size(), asks + 1) << "asks again to serve those waiting";
    for (const QByteArray& p : sent(Net::MSG_GET_IDENTITY_KEY)) {
        com::GetIdentityKey g;
        g.ParseFromBytes(p);
        EXPECT_NE(g.username, "mallory");
    }
}

TEST_F(GroupKeyExchangeTest, TwoListsOfSharesBeforeTheIdentityStoreOnce) {
    hold_dave_ephemeral();
    push_groups({group(7, 1, false)});
    int stored = 0;
    QObject::connect(&groups_exchange, &GroupKeyExchange::key_stored, [&] { ++stored; });
    const QByteArray key = test_key('s');
    push_shares(7, 1, {delivered(key, "dave.pub.pem")});
    push_shares(7, 1, {delivered(test_key('t'), "dave.pub.pem")});
    answer_identity("bob", bob_pub);
    run_queue();
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(e2e.load_group_key(7, 1), key);
}

TEST_F(GroupKeyExchangeTest, AHistoryOpensEachMessageWithItsOwnEpochsKey) {
    ASSERT_TRUE(e2e.save_group_key(7, 0, test_key('0')));
    ASSERT_TRUE(e2e.save_group_key(7, 1, test_key('1')));
    push_groups({group(7, 1, false)});
    services.groups.open(7);
    com::GroupMessageList list;
    list.group_id = 7;
    const std::tuple<qint64, const char*, const char*> items[] = {
        {0, "bob", "first"}, {1, "alice", "second"}, {2, "bob", "no key here"}};
    for (const auto& [epoch, sender, text] : items) {
        auto m = list.add_items();
        m->epoch = quint32(epoch);
        m->sender = sender;
        m->ciphertext = E2E::encrypt_message(epoch == 2 ? test_key('2') : test_key(char('0' + epoch)), text);
    }
    push(Net::MSG_GROUP_MESSAGES, list.SerializeToBytes());
    QStringList lines;
    for (const auto& row : services.groups.messages().rows())
        lines << ChatMessageModel::line(row);
    EXPECT_EQ(lines, (QStringList{"bob: first", "alice: second", "bob: ⚠ (undecryptable)"}));
    EXPECT_TRUE(services.groups.messages().rows()[1].own);
}

TEST_F(GroupKeyExchangeTest, ARefusedSignatureIsAWarningAndNothingIsWrappedOrUnwrapped) {
    hold_dave_ephemeral();
    ASSERT_TRUE(e2e.save_group_key(8, 1, test_key('h')));
    push_groups({group(7, 1, false), group(8, 1, false)});
    // Both signed by alice's key instead of bob's: neither is bob's.
    auto own = delivered(test_key('u'), "dave.pub.pem");
    own.key_sig = e2e.sign(own.wrapped_key);
    auto member = waiting(11);
    member.ephemeral_sig = e2e.sign(member.ephemeral_pub);
    MessageCapture log;
    push_shares(7, 1, {own});
    push_shares(8, 1, {member});
    answer_identity("bob", bob_pub);
    run_queue();
    EXPECT_TRUE(log.contains_warning(QStringLiteral("group: invalid key signature — refusing")));
    EXPECT_TRUE(log.contains_warning(QStringLiteral("group: invalid member ephemeral signature — refusing")));
    EXPECT_FALSE(e2e.has_group_key(7, 1));
    EXPECT_TRUE(ephemeral_kept(key_file("dave.pub.pem")));
    EXPECT_TRUE(sent(Net::MSG_DELIVER_GROUP_KEY).empty());
}

// ---- servers that lie ----

TEST_F(GroupKeyExchangeTest, AShareNamingThePlayerAsDistributorIsCheckedAgainstTheOwnIdentity) {
    hold_dave_ephemeral();
    push_groups({group(7, 1, false)});
    // The server wraps a key of its own to alice's real ephemeral and signs it with its own
    // identity (carol's fixed key), ready to answer a look-up of alice with that key.
    E2E server_keys(loop, bob_dir.path());
    ASSERT_TRUE(server_keys.set_account(QStringLiteral("server")));
    QFile id(server_keys.key_store().account_dir() + u'/' + KeyStore::IDENTITY_FILE);
    ASSERT_TRUE(id.open(QIODevice::WriteOnly));
    id.write(key_file("carol.pem"));
    id.close();
    auto planted = delivered(test_key('p'), "dave.pub.pem", "alice");
    planted.key_sig = server_keys.sign(planted.wrapped_key);
    push_shares(7, 1, {planted});
    answer_identity("alice", key_file("carol.pub.pem"));
    run_queue();
    EXPECT_FALSE(e2e.has_group_key(7, 1));
    EXPECT_TRUE(sent(Net::MSG_GET_IDENTITY_KEY).empty()) << "the own key is never asked for";

    // A share that this account really signed (from another of its devices) is taken.
    auto own = delivered(test_key('o'), "dave.pub.pem", "alice");
    own.key_sig = e2e.sign(own.wrapped_key);
    push_shares(7, 1, {own});
    run_queue();
    EXPECT_EQ(e2e.load_group_key(7, 1), test_key('o'));
}

TEST_F(GroupKeyExchangeTest, AListOfAHundredThousandCopiesOfAShareBuysAFewTriesInAFrame) {
    hold_dave_ephemeral();
    push_groups({group(7, 1, false)});
    // bob's real share, wrapped to an ephemeral key that this device does not hold, replayed.
    const auto copy = std::make_shared<com::GroupKeyShareInfo>(delivered(test_key('x'), "carol.pub.pem"));
    push_shares(7, 1, {*copy});
    answer_identity("bob", bob_pub); // bob's key is known: each try could run on the spot
    run_queue();
    GroupKeyShareInfoList shares(100000, copy);
    groups_exchange.on_key_shares(7, 1, shares);
    EXPECT_EQ(groups_exchange.queued(), size_t(GroupKeyExchange::MAX_OWN_SHARES)) << "tried in frames, not at once";
    run_queue();
    EXPECT_EQ(groups_exchange.queued(), 0u);
    EXPECT_FALSE(e2e.has_group_key(7, 1));
    // The share that opens still does, on the next list.
    push_shares(7, 1, {delivered(test_key('g'), "dave.pub.pem")});
    run_queue();
    EXPECT_EQ(e2e.load_group_key(7, 1), test_key('g'));
}

TEST_F(GroupKeyExchangeTest, AfterARestartAListCannotRollAGroupBackToAnOlderKey) {
    // An earlier run held epoch 2, then epoch 3 (made when a member was removed).
    {
        E2E earlier(loop, dir.path());
        ASSERT_TRUE(earlier.set_account(QStringLiteral("alice")));
        ASSERT_TRUE(earlier.save_group_key(7, 2, test_key('2')));
        ASSERT_TRUE(earlier.save_group_key(7, 3, test_key('3')));
    }
    push_groups({group(7, 2, true)});
    services.groups.open(7);
    run_queue();
    EXPECT_EQ(groups_exchange.current_epoch(7), 3);
    EXPECT_EQ(services.groups.open_epoch(), 3);
    EXPECT_TRUE(sent(Net::MSG_GET_GROUP_KEY_SHARES).empty());
    EXPECT_TRUE(sent(Net::MSG_PUBLISH_GROUP_EPHEMERAL).empty());
    ASSERT_EQ(services.groups.send(QStringLiteral("after the removal")), GroupChats::SendResult::sent);
    settle();
    for (const QByteArray& p : sent(Net::MSG_SEND_GROUP_MESSAGE)) {
        com::SendGroupMessage m;
        ASSERT_TRUE(m.ParseFromBytes(p));
        EXPECT_EQ(m.epoch, 3u) << "never under the epoch before the removal";
    }
    // Shares for the old epoch count for nothing either.
    push_shares(7, 2, {waiting(11)});
    answer_identity("bob", bob_pub);
    run_queue();
    EXPECT_TRUE(sent(Net::MSG_DELIVER_GROUP_KEY).empty());
}

TEST_F(GroupKeyExchangeTest, AListOfThousandsOfOriginatorGroupsBuysAFewKeysSpreadOverFrames) {
    com::GroupList list;
    for (int i = 0; i < 2000; ++i)
        *list.add_items() = group(100 + i, 1, true);
    const auto key_files = [&] { return e2e.key_store().list(QStringLiteral("grp_*.key")).size(); };
    // Taken from the frame loop, not inside the list's own dispatch.
    GroupInfoList groups;
    for (const auto& g : list.items())
        groups.push_back(g);
    groups_exchange.on_groups(groups);
    EXPECT_EQ(key_files(), 0);
    EXPECT_EQ(groups_exchange.queued(), size_t(GroupKeyExchange::MAX_ORIGINATED_PER_LIST));
    run_queue();
    EXPECT_EQ(key_files(), GroupKeyExchange::MAX_ORIGINATED_PER_LIST);
    EXPECT_EQ(sent(Net::MSG_GET_GROUP_KEY_SHARES).size(), size_t(GroupKeyExchange::MAX_ORIGINATED_PER_LIST));

    // Over the wire, each list buys the next few.
    push(Net::MSG_GROUPS, list.SerializeToBytes());
    run_queue();
    push(Net::MSG_GROUPS, list.SerializeToBytes());
    run_queue();
    EXPECT_EQ(key_files(), 3 * GroupKeyExchange::MAX_ORIGINATED_PER_LIST);
    EXPECT_EQ(sent(Net::MSG_GET_GROUP_KEY_SHARES).size(), size_t(3 * GroupKeyExchange::MAX_ORIGINATED_PER_LIST));
    EXPECT_EQ(groups_exchange.originated(), 3 * GroupKeyExchange::MAX_ORIGINATED_PER_LIST);
}

TEST_F(GroupKeyExchangeTest, AKeyIsMadeOnlyOneEpochAheadOfTheOneHere) {
    ASSERT_TRUE(e2e.save_group_key(7, 3, test_key('3')));
    ASSERT_TRUE(e2e.save_group_key(8, 3, test_key('3')));
    MessageCapture log;
    push_groups({group(7, 4294967295, true), group(8, 4, true), group(9, 4294967295, true)});
    run_queue();
    EXPECT_FALSE(e2e.has_group_key(7, 4294967295));
    EXPECT_TRUE(log.contains_warning(
        QStringLiteral("group: asked to make the key of an epoch far ahead of the group's — refusing")));
    // No key for it, but the listed epoch is the least the group is used at from now on: the
    // key of epoch 3 is never sent under again.
    EXPECT_EQ(e2e.group_epoch_floor(7), 4294967295);
    EXPECT_TRUE(e2e.has_group_key(8, 4)) << "the next epoch is made";
    EXPECT_TRUE(e2e.has_group_key(9, 4294967295)) << "a group with no key here starts where it is listed";
}

TEST_F(GroupKeyExchangeTest, AGroupBeyondTheTrackedOnesIsNotActedOn) {
    ASSERT_TRUE(e2e.save_group_key(7, 3, test_key('3')));
    GroupInfoList many;
    for (int i = 0; i < GroupKeyExchange::MAX_TRACKED; ++i)
        many.push_back(std::make_shared<com::GroupInfo>(group(100 + i, 1, false)));
    groups_exchange.on_groups(many);
    run_queue();
    // Raised to 4 (a member removed), then shown at 3 again: with no floor of this run held
    // for the group, the key from before the removal is handed to no one.
    push_groups({group(7, 4, false)});
    push_groups({group(7, 3, false)});
    push_shares(7, 3, {waiting(11)});
    answer_identity("bob", bob_pub);
    run_queue();
    EXPECT_TRUE(sent(Net::MSG_DELIVER_GROUP_KEY).empty());
    EXPECT_TRUE(sent(Net::MSG_GET_IDENTITY_KEY).empty());
}

TEST_F(GroupKeyExchangeTest, ListsOfGroupsLackingKeysBuyAFewPairsAndARaisedEpochDropsTheOldOne) {
    const auto lacking = [](int count, qint64 first_epoch) {
        std::vector<com::GroupInfo> items;
        for (int i = 0; i < count; ++i)
            items.push_back(group(100 + i, i == 0 ? first_epoch : 1, false));
        return items;
    };
    const auto eph_files = [&] { return e2e.key_store().list(QStringLiteral("eph_*.key")).size(); };
    // The pairs come from the test data: this counts publications, not keys.
    e2e.set_spare_ephemeral_enabled(false);
    std::deque<QByteArray> pairs;
    for (const char* name : {"alice.pem", "bob.pem", "carol.pem", "dave.pem", "erin.pem"})
        pairs.push_back(key_file(name));
    e2e.set_ephemeral_pairs_for_tests(std::move(pairs));
    const auto publish = [&](int count) {
        for (int i = 0; i < count; ++i)
            run_queue();
    };
    push_groups(lacking(300, 1));
    publish(GroupKeyExchange::MAX_PUBLISHED_PER_LIST);
    EXPECT_EQ(sent(Net::MSG_PUBLISH_GROUP_EPHEMERAL).size(), size_t(GroupKeyExchange::MAX_PUBLISHED_PER_LIST));
    EXPECT_EQ(eph_files(), GroupKeyExchange::MAX_PUBLISHED_PER_LIST);
    com::PublishGroupEphemeral first;
    ASSERT_TRUE(first.ParseFromBytes(sent(Net::MSG_PUBLISH_GROUP_EPHEMERAL)[0]));
    ASSERT_EQ(first.group_id, 100u);

    // The groups published for, the first one's epoch raised: a new pair for it, and its old
    // one is dropped, since the epoch before is never acted on again.
    push_groups(lacking(GroupKeyExchange::MAX_PUBLISHED_PER_LIST, 2));
    publish(1);
    EXPECT_EQ(sent(Net::MSG_PUBLISH_GROUP_EPHEMERAL).size(), size_t(GroupKeyExchange::MAX_PUBLISHED_PER_LIST + 1));
    EXPECT_EQ(eph_files(), GroupKeyExchange::MAX_PUBLISHED_PER_LIST);
    EXPECT_FALSE(ephemeral_kept(first.ephemeral_pub));
    com::PublishGroupEphemeral p;
    ASSERT_TRUE(p.ParseFromBytes(sent(Net::MSG_PUBLISH_GROUP_EPHEMERAL).back()));
    EXPECT_EQ(p.group_id, 100u);
    EXPECT_EQ(p.epoch, 2u);
    EXPECT_EQ(e2e.ephemeral_group(p.ephemeral_pub), (E2E::GroupEpoch{100, 2}));
}

TEST_F(GroupKeyExchangeTest, AGroupDeliveryReplayedAsAConversationsCompletionIsRefused) {
    wait_for_spare();
    push_groups({group(7, 1, false)});
    run_queue();
    ASSERT_EQ(sent(Net::MSG_PUBLISH_GROUP_EPHEMERAL).size(), 1u);
    com::PublishGroupEphemeral p;
    ASSERT_TRUE(p.ParseFromBytes(sent(Net::MSG_PUBLISH_GROUP_EPHEMERAL)[0]));
    // bob's real delivery of the group key, relabelled as his completion of a conversation
    // that alice started with that ephemeral key.
    com::ConversationInfo c;
    c.id = 40;
    c.peer = "bob";
    c.initiated_by_me = true;
    c.established = true;
    c.ephemeral_pub = p.ephemeral_pub;
    c.wrapped_key = E2E::wrap_key(test_key('g'), p.ephemeral_pub);
    c.key_sig = bob->sign(c.wrapped_key);
    push_list({c});
    answer_identity("bob", bob_pub);
    settle();
    EXPECT_FALSE(e2e.has_conv_key(40));
    EXPECT_TRUE(ephemeral_kept(p.ephemeral_pub));
}

TEST_F(GroupKeyExchangeTest, AConversationsKeyReplayedAsAGroupShareIsRefused) {
    wait_for_spare();
    ASSERT_TRUE(session.start_conversation(QStringLiteral("bob")));
    settle();
    ASSERT_EQ(sent(Net::MSG_START_CONVERSATION).size(), 1u);
    com::StartConversation start;
    ASSERT_TRUE(start.ParseFromBytes(sent(Net::MSG_START_CONVERSATION)[0]));
    ASSERT_TRUE(e2e.save_group_key(8, 1, test_key('h'))); // no publication needed for this test
    push_groups({group(8, 1, false)});
    // A wrapping that bob made to the conversation's ephemeral key, handed out as a share.
    auto share = delivered(test_key('c'), "dave.pub.pem");
    share.ephemeral_pub = start.ephemeral_pub;
    share.wrapped_key = E2E::wrap_key(test_key('c'), start.ephemeral_pub);
    share.key_sig = bob->sign(share.wrapped_key);
    ASSERT_TRUE(QFile::remove(e2e.key_store().account_dir() + u'/' + KeyStore::group_file_name(8, 1)));
    push_shares(8, 1, {share});
    answer_identity("bob", bob_pub);
    run_queue();
    EXPECT_FALSE(e2e.has_group_key(8, 1));
    EXPECT_TRUE(ephemeral_kept(start.ephemeral_pub));
}

TEST_F(GroupKeyExchangeTest, ARemovedMemberIsToldAndSendsNothing) {
    ASSERT_TRUE(e2e.save_group_key(7, 2, test_key('r')));
    push_groups({group(7, 2, false)});
    services.groups.open(7);
    EXPECT_FALSE(services.groups.removed());
    push_groups({group(7, 2, false, {{"alice", false}, {"bob", true}})});
    EXPECT_TRUE(services.groups.removed());
    EXPECT_EQ(services.groups.send(QStringLiteral("anyone there?")), GroupChats::SendResult::refused);
    settle();
    EXPECT_TRUE(sent(Net::MSG_SEND_GROUP_MESSAGE).empty());
}

TEST_F(GroupKeyExchangeTest, ThePlayerListedInAnotherCaseIsAMemberAndTheirOwnDistributor) {
    hold_dave_ephemeral();
    push_groups({group(7, 1, false, {{"Alice", true}, {"bob", true}})});
    services.groups.open(7);
    EXPECT_FALSE(services.groups.removed());
    // A share this account signed on another device, the distributor named in another case.
    auto own = delivered(test_key('o'), "dave.pub.pem", "ALICE");
    own.key_sig = e2e.sign(own.wrapped_key);
    push_shares(7, 1, {own});
    run_queue();
    EXPECT_EQ(e2e.load_group_key(7, 1), test_key('o'));
    for (const QByteArray& p : sent(Net::MSG_GET_IDENTITY_KEY)) {
        com::GetIdentityKey g;
        g.ParseFromBytes(p);
        EXPECT_EQ(g.username, "bob") << "the own key is never asked for";
    }
    EXPECT_EQ(services.groups.send(QStringLiteral("still here")), GroupChats::SendResult::sent);
}

TEST_F(GroupKeyExchangeTest, TheGroupViewWarnsOfAMemberWhoseIdentityChangedSinceAnEarlierRun) {
    ASSERT_EQ(e2e.check_identity_pin(QStringLiteral("bob"), bob_pub), E2E::Pin::first_sight); // an earlier run
    ASSERT_TRUE(e2e.save_group_key(7, 2, test_key('w')));
    push_groups({group(7, 2, false)});
    services.groups.open(7);
    EXPECT_TRUE(services.groups.identity_warnings().isEmpty());
    answer_identity("bob", key_file("carol.pub.pem"));
    EXPECT_EQ(services.groups.identity_warnings(),
              QStringList{identity_changed_warning(QStringLiteral("bob"), e2e.safety_number(key_file("carol.pub.pem")))});
}

TEST_F(GroupKeyExchangeTest, OneListOfThousandsOfSharesAsksForAFewIdentitiesAndServesThemFirst) {
    constexpr int N = 8000;
    ASSERT_TRUE(e2e.save_group_key(7, 1, test_key('f')));
    com::GroupInfo big = group(7, 1, false);
    for (int i = 0; i < N; ++i) {
        auto m = big.add_members();
        m->username = QStringLiteral("member%1").arg(i).toStdString();
        m->active = true;
    }
    push_groups({big});
    std::vector<com::GroupKeyShareInfo> shares(N, waiting(100));
    for (int i = 0; i < N; ++i) {
        shares[size_t(i)].member_id = 100 + i;
        shares[size_t(i)].member = QStringLiteral("member%1").arg(i).toStdString();
    }
    push_shares(7, 1, shares);
    settle();
    const auto asked = sent(Net::MSG_GET_IDENTITY_KEY);
    ASSERT_EQ(asked.size(), size_t(GroupKeyExchange::MAX_LOOKUPS_PER_LIST));
    // The members asked about are served once their keys come (here: bob's key for all).
    for (const QByteArray& p : asked) {
        com::GetIdentityKey g;
        ASSERT_TRUE(g.ParseFromBytes(p));
        com::IdentityKey answer;
        answer.username = g.username;
        answer.public_key = bob_pub;
        answer.found = true;
        server.last()->send_frame(Net::MSG_IDENTITY_KEY, answer.SerializeToBytes());
    }
    loop.run_until([&] { return delivered_ids().size() >= size_t(GroupKeyExchange::MAX_LOOKUPS_PER_LIST); }, 20000, STEP);
    EXPECT_EQ(delivered_ids().size(), size_t(GroupKeyExchange::MAX_LOOKUPS_PER_LIST));
}

// What a message to the open group went out under, one epoch per message sent.
static std::vector<quint32> sent_epochs(const std::vector<QByteArray>& frames) {
    std::vector<quint32> out;
    for (const QByteArray& p : frames) {
        com::SendGroupMessage m;
        m.ParseFromBytes(p);
        out.push_back(m.epoch);
    }
    return out;
}

TEST_F(GroupKeyExchangeTest, AnEpochPublishedForInAnEarlierRunIsTheFloorAfterARestart) {
    // The earlier run held epoch 1, and published an ephemeral key for epoch 2 (a member was
    // removed), whose key never came.
    {
        E2E earlier(loop, dir.path());
        ASSERT_TRUE(earlier.set_account(QStringLiteral("alice")));
        ASSERT_TRUE(earlier.save_group_key(7, 1, test_key('1')));
        ASSERT_TRUE(earlier.record_ephemeral_group(key_file("dave.pub.pem"), 7, 2));
    }
    push_groups({group(7, 1, false)});
    services.groups.open(7);
    EXPECT_FALSE(services.groups.may_send());
    EXPECT_EQ(services.groups.send(QStringLiteral("to the old members")), GroupChats::SendResult::refused);
    settle();
    EXPECT_TRUE(sent(Net::MSG_SEND_GROUP_MESSAGE).empty());
}

TEST_F(GroupKeyExchangeTest, AnEpochListedWhileAKeyIsHereIsKeptForTheNextRun) {
    ASSERT_TRUE(e2e.save_group_key(7, 1, test_key('1')));
    push_groups({group(7, 1, false, {{"alice", true}, {"bob", true}, {"dan", true}})});
    push_groups({group(7, 2, false, {{"alice", true}, {"bob", true}, {"dan", false}})});
    push_groups({group(9, 5, false)}); // a group with nothing here costs no file
    E2E later(loop, dir.path());
    ASSERT_TRUE(later.set_account(QStringLiteral("alice")));
    EXPECT_EQ(later.group_epoch_floor(7), 2);
    EXPECT_FALSE(QFile::exists(e2e.key_store().account_dir() + u'/' + KeyStore::group_floor_file_name(9)));
    const QFileInfo floor(e2e.key_store().account_dir() + u'/' + KeyStore::group_floor_file_name(7));
    ASSERT_TRUE(floor.exists());
    EXPECT_EQ(floor.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
}

TEST_F(GroupKeyExchangeTest, AGroupBeyondTheTrackedOnesNeverSendsUnderTheKeyBeforeItsListedEpoch) {
    ASSERT_TRUE(e2e.save_group_key(7, 3, test_key('3')));
    GroupInfoList many;
    for (int i = 0; i < GroupKeyExchange::MAX_TRACKED; ++i)
        many.push_back(std::make_shared<com::GroupInfo>(group(100 + i, 1, false)));
    groups_exchange.on_groups(many);
    // Listed at 4 with a member removed, beside the thousands: the view holds only epoch 3.
    push_groups({group(7, 4, false, {{"alice", true}, {"bob", true}, {"dan", false}})});
    services.groups.open(7);
    EXPECT_EQ(services.groups.open_epoch(), 4);
    EXPECT_EQ(services.groups.send(QStringLiteral("under 3?")), GroupChats::SendResult::refused);
    settle();
    EXPECT_TRUE(sent(Net::MSG_SEND_GROUP_MESSAGE).empty());
}

TEST_F(GroupKeyExchangeTest, AMemberWhoLeavesAtTheSameEpochStopsSendingUntilTheNextEpochsKey) {
    ASSERT_TRUE(e2e.save_group_key(7, 2, test_key('2')));
    push_groups({group(7, 2, false, {{"alice", true}, {"bob", true}, {"dan", true}})});
    services.groups.open(7);
    ASSERT_EQ(services.groups.send(QStringLiteral("all three")), GroupChats::SendResult::sent);
    // dan made inactive (or dropped from the list), the epoch left as it was: dan holds its key.
    for (const Members& after : {Members{{"alice", true}, {"bob", true}, {"dan", false}}, Members{{"alice", true}, {"bob", true}}}) {
        push_groups({group(7, 2, false, after)});
        EXPECT_FALSE(services.groups.may_send());
        EXPECT_EQ(services.groups.send(QStringLiteral("dan reads this?")), GroupChats::SendResult::refused);
    }
    // The next epoch's key: sending goes on under it.
    ASSERT_TRUE(e2e.save_group_key(7, 3, test_key('3')));
    push_groups({group(7, 3, false)});
    EXPECT_EQ(services.groups.send(QStringLiteral("only two")), GroupChats::SendResult::sent);
    settle();
    EXPECT_EQ(sent_epochs(sent(Net::MSG_SEND_GROUP_MESSAGE)), (std::vector<quint32>{2, 3}));
}

TEST_F(GroupKeyExchangeTest, AGroupThatLeavesThePlayersListCountsAsARemoval) {
    ASSERT_TRUE(e2e.save_group_key(7, 2, test_key('2')));
    push_groups({group(7, 2, false), group(8, 1, false)});
    services.groups.open(7);
    ASSERT_FALSE(services.groups.removed());
    push_groups({group(8, 1, false)});
    EXPECT_TRUE(services.groups.removed());
    EXPECT_FALSE(services.groups.may_send());
    EXPECT_EQ(services.groups.send(QStringLiteral("still there?")), GroupChats::SendResult::refused);
    settle();
    EXPECT_TRUE(sent(Net::MSG_SEND_GROUP_MESSAGE).empty());
}

TEST_F(GroupKeyExchangeTest, AMemberWhoseKeyChangedGetsNoGroupKeyUntilThePlayerTrustsIt) {
    ASSERT_EQ(e2e.check_identity_pin(QStringLiteral("bob"), bob_pub), E2E::Pin::first_sight); // an earlier run
    ASSERT_TRUE(e2e.save_group_key(7, 2, test_key('t')));
    // Past the members looked up when the group opens, so that only the shares meet bob.
    Members members{{"alice", true}};
    std::vector<std::string> others;
    for (int i = 0; i < GroupChats::MAX_CHECKED_MEMBERS; ++i)
        others.push_back("m" + std::to_string(i));
    com::GroupInfo g = group(7, 2, false, members);
    for (const std::string& name : others) {
        auto m = g.add_members();
        m->username = name;
        m->active = true;
    }
    auto b = g.add_members();
    b->username = "bob";
    b->active = true;
    push_groups({g});
    services.groups.open(7);
    // The server answers for bob with a key of its own, and hands alice a share signed with it.
    E2E server_as_bob(loop, bob_dir.path() + QStringLiteral("/server"));
    ASSERT_TRUE(server_as_bob.set_account(QStringLiteral("bob")));
    server_as_bob.set_identity_for_new_accounts_for_tests(key_file("carol.pem"));
    com::GroupKeyShareInfo share = waiting(11);
    share.ephemeral_sig = server_as_bob.sign(share.ephemeral_pub);
    push_shares(7, 2, {share});
    answer_identity("bob", key_file("carol.pub.pem"));
    run_queue();
    EXPECT_TRUE(sent(Net::MSG_DELIVER_GROUP_KEY).empty()) << "nothing wrapped to the server's key";
    ASSERT_EQ(services.groups.changed_members(), QStringList{QStringLiteral("bob")}) << "warned past the 64th member";
    // The player trusts it: the delivery goes out, and the warning goes.
    ASSERT_TRUE(services.groups.trust_new_key(QStringLiteral("bob")));
    run_queue();
    EXPECT_EQ(delivered_ids(), std::vector<qint64>{11});
    EXPECT_TRUE(services.groups.identity_warnings().isEmpty());
    EXPECT_EQ(e2e.check_identity_pin(QStringLiteral("bob"), key_file("carol.pub.pem")), E2E::Pin::same);
}
