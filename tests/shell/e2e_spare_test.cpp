// The spare ephemeral key pair: made ahead on a worker thread once an account is chosen,
// handed out by new_ephemeral without a key generation on the calling thread, refilled after
// each use, made on the spot only when none is ready, and stopped cleanly when the service
// goes while a pair is being made.
#include "e2e_fixtures.h"
#include "support/session_fixture.h"

#include "support/coro.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <future>
#include <latch>

using namespace kestrune;
using namespace kestrune::test;

namespace {

// The worker is a real thread: waits for it in real time, bounded.
bool wait_for(const std::function<bool()>& done, qint64 limit_ms = 60000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limit_ms)
            return false;
        QThread::msleep(2);
    }
    return true;
}

QStringList ephemeral_files(const E2E& e2e) {
    return QDir(e2e.key_store().account_dir()).entryList(QDir::Files).filter(QStringLiteral("eph_"));
}

// The pair behind `pub` is usable: a key wrapped to it comes back.
void expect_usable(E2E& e2e, const QByteArray& pub) {
    const QByteArray key = E2E::generate_session_key();
    EXPECT_EQ(e2e.unwrap_key(E2E::wrap_key(key, pub), pub), key);
}

struct Service {
    QTemporaryDir dir;
    FrameLoop loop;
    std::unique_ptr<E2E> e2e = std::make_unique<E2E>(loop, dir.path());
};

} // namespace

TEST(E2ESpare, APairMadeAheadIsHandedOutAtOnceAndRefilled) {
    Device d;
    E2E& e2e = *d.e2e;
    ASSERT_TRUE(wait_for([&] { return e2e.spare_ephemeral_ready(); }));
    EXPECT_TRUE(ephemeral_files(e2e).isEmpty()) << "a spare belongs to no account until it is handed out";

    const QByteArray first = e2e.new_ephemeral();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(e2e.ephemerals_made_on_the_spot(), 0);
    EXPECT_EQ(ephemeral_files(e2e), QStringList{KeyStore::ephemeral_file_name(first)});
    EXPECT_EQ(mode_of(d.path(KeyStore::ephemeral_file_name(first))), 0600);
    expect_usable(e2e, first);

    ASSERT_TRUE(wait_for([&] { return e2e.spare_ephemeral_ready(); })) << "the refill";
    const QByteArray second = e2e.new_ephemeral();
    EXPECT_NE(second, first);
    EXPECT_EQ(e2e.ephemerals_made_on_the_spot(), 0);
    expect_usable(e2e, second);
}

TEST(E2ESpare, APairMadeWhileAnotherAccountWasChosenIsStoredInTheOneItIsHandedOutIn) {
    Device d(QStringLiteral("alice"));
    E2E& e2e = *d.e2e;
    ASSERT_TRUE(wait_for([&] { return e2e.spare_ephemeral_ready(); }));
    const QString alice_folder = d.account_dir();
    ASSERT_TRUE(e2e.set_account(QStringLiteral("bob")));
    const QByteArray pub = e2e.new_ephemeral();
    EXPECT_EQ(e2e.ephemerals_made_on_the_spot(), 0);
    EXPECT_TRUE(QDir(alice_folder).entryList(QDir::Files).filter(QStringLiteral("eph_")).isEmpty());
    EXPECT_TRUE(QFile::exists(d.path(KeyStore::ephemeral_file_name(pub))));
    expect_usable(e2e, pub);
}

TEST(E2ESpare, WithoutAReadySpareAPairIsMadeOnTheSpot) {
    Service s;
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    s.e2e->set_spare_hooks_for_tests([opened] { opened.wait(); }, {});
    ASSERT_TRUE(s.e2e->set_account(QStringLiteral("alice")));

    const QByteArray pub = s.e2e->new_ephemeral(); // no ASSERT before the gate opens: it would hang
    EXPECT_FALSE(pub.isEmpty());
    EXPECT_EQ(s.e2e->ephemerals_made_on_the_spot(), 1);
    expect_usable(*s.e2e, pub);

    gate.set_value(); // the spare under way was kept, and serves the next start
    ASSERT_TRUE(wait_for([&] { return s.e2e->spare_ephemeral_ready(); }));
    EXPECT_FALSE(s.e2e->new_ephemeral().isEmpty());
    EXPECT_EQ(s.e2e->ephemerals_made_on_the_spot(), 1);
}

TEST(E2ESpare, QuittingWhileAPairIsBeingMadeStopsAndJoinsTheWorker) {
    Service s;
    std::latch started(1);
    std::atomic<bool> ended{false};
    s.e2e->set_spare_hooks_for_tests([&] { started.count_down(); }, [&] { ended = true; });
    ASSERT_TRUE(s.e2e->set_account(QStringLiteral("alice")));
    started.wait(); // the generation has begun; it takes far longer than the stop
    const QString folder = s.e2e->key_store().account_dir();

    s.e2e.reset();
    EXPECT_TRUE(ended) << "the worker has ended before the service is gone";
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).filter(QStringLiteral("eph_")).isEmpty());
}

// ---- the first identity of a device ----

namespace {

class FirstIdentity : public SessionFixture {};

} // namespace

TEST_F(FirstIdentity, IsMadeOnTheWorkerWhileFramesGoOnAndPublishedOnceStored) {
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    e2e.set_identity_hooks_for_tests([opened] { opened.wait(); }, {});
    // Opened on every way out, so that a failed assertion never leaves the worker waiting.
    bool open = false;
    const auto open_gate = [&] {
        if (!std::exchange(open, true))
            gate.set_value();
    };
    const std::unique_ptr<void, std::function<void(void*)>> guard(&gate, [&](void*) { open_gate(); });
    server.set_responder([](ServerConnection& c, const ReceivedFrame& f) {
        if (f.type == Net::MSG_AUTHENTICATE)
            c.send_frame(Net::MSG_AUTHENTICATE, auth_ok("alice"));
        if (f.type == Net::MSG_GET_IDENTITY_BACKUP)
            c.send_frame(Net::MSG_IDENTITY_BACKUP, com::IdentityBackup().SerializeToBytes()); // none yet
    });
    const auto published = [&] {
        std::vector<QByteArray> out;
        for (const ReceivedFrame& f : server.last()->frames())
            if (f.type == Net::MSG_PUBLISH_IDENTITY_KEY)
                out.push_back(f.payload);
        return out;
    };
    auto r = run_task(session.connect_to_server(QStringLiteral("tok")));
    ASSERT_TRUE(loop.run_until([&] { return r->has_value(); }, 60000, STEP));
    ASSERT_TRUE(r->value_or(false));
    // The pair is held on its worker: the frames keep coming, and nothing is published.
    ASSERT_TRUE(loop.run_until([&] { return e2e.identity_state() == E2E::IdentityState::being_made; }, 10000, STEP));
    for (int i = 0; i < 50; ++i)
        loop.tick(STEP);
    EXPECT_TRUE(published().empty());
    EXPECT_TRUE(session.is_session_open());

    open_gate();
    QElapsedTimer waited;
    waited.start();
    while (published().empty() && waited.elapsed() < 60000) {
        QThread::msleep(2);
        loop.tick(STEP);
    }
    ASSERT_EQ(published().size(), 1u);
    com::PublishIdentityKey msg;
    ASSERT_TRUE(msg.ParseFromBytes(published()[0]));
    EXPECT_EQ(msg.public_key, e2e.ensure_identity());
    EXPECT_EQ(mode_of(e2e.key_store().account_dir() + u'/' + KeyStore::IDENTITY_FILE), 0600);
}

TEST_F(FirstIdentity, APairBegunForOneAccountIsNeverStoredOrPublishedForTheNext) {
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    e2e.set_identity_hooks_for_tests([opened] { opened.wait(); }, [ended] { ended->store(true); });
    bool open = false;
    const auto open_gate = [&] {
        if (!std::exchange(open, true))
            gate.set_value();
    };
    const std::unique_ptr<void, std::function<void(void*)>> guard(&gate, [&](void*) { open_gate(); });
    // alice has no backup; bob's answer is still on its way when alice's pair is done.
    server.set_responder([](ServerConnection& c, const ReceivedFrame& f) {
        if (f.type == Net::MSG_AUTHENTICATE)
            c.send_frame(Net::MSG_AUTHENTICATE, auth_ok(f.payload.contains("alice") ? "alice" : "bob"));
        if (f.type == Net::MSG_GET_IDENTITY_BACKUP && c.frames()[0].payload.contains("alice"))
            c.send_frame(Net::MSG_IDENTITY_BACKUP, com::IdentityBackup().SerializeToBytes());
    });
    const auto sign_in = [&](const char* token) {
        auto r = run_task(session.connect_to_server(QString::fromLatin1(token)));
        EXPECT_TRUE(loop.run_until([&] { return r->has_value(); }, 60000, STEP));
        return r->value_or(false);
    };
    ASSERT_TRUE(sign_in("alice"));
    ASSERT_TRUE(loop.run_until([&] { return e2e.identity_state() == E2E::IdentityState::being_made; }, 10000, STEP));
    for (int i = 0; i < 10; ++i)
        loop.tick(STEP); // alice's answer: the publication waits for her pair
    session.logout();
    ASSERT_TRUE(sign_in("bob"));
    ASSERT_EQ(e2e.account(), QStringLiteral("bob"));

    open_gate();
    ASSERT_TRUE(wait_for([&] { return ended->load(); }));
    for (int i = 0; i < 20; ++i)
        loop.tick(STEP);
    EXPECT_FALSE(QFile::exists(e2e.key_store().account_dir() + u'/' + KeyStore::IDENTITY_FILE));
    for (const ReceivedFrame& f : server.last()->frames())
        EXPECT_NE(f.type, Net::MSG_PUBLISH_IDENTITY_KEY) << "bob's identity on the server is never replaced";
}
