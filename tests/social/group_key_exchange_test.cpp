// The group key exchange on the lists the server pushes, with the test as server and bob: one
// ephemeral key per group and epoch, the originator's key, nothing for a group whose key is
// here, and the checks that keep a share from outside the group's latest list from counting.
#include "chat_fixture.h"

#include "support/message_capture.h"

#include <QElapsedTimer>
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
