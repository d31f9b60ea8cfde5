// The updater's outcomes against the stand-in update server, in both ways in: the start-up
// check (silent unless a newer version is published, Continue offered on failure) and the
// update demanded by the game server (versions not compared, Retry only).
#include "updater_fixture.h"

#include "shell/net.h"
#include "support/test_pki.h"

#include <QFileInfo>

namespace kestrune::test {
namespace {

// The last line is a shell comment that sets these bytes apart from OLD_PROGRAM, so reading the
// executable back tells which of the two is in place.
const QByteArray PACKAGE = "#!/bin/sh\nexit 0\n# the new build\n";

enum class Mode { Startup, Demanded };
// Installed ends with a launch and a quit. Quiet ends with no overlay and no download. Shown ends
// with a failure text and buttons, and the old program untouched.
enum class Outcome { Installed, Quiet, Shown };

// One row of the table below. key is given for Shown rows only, and placeholder_os marks the text
// that has the system's name put into it.
struct Case {
    // Becomes the test's name through the function at the end of the suite, so it has to be unique
    // and made of letters, digits and underscores.
    const char* name;
    Mode mode;
    ManifestKind manifest;
    PackageKind package;
    Outcome outcome;
    const char* key = nullptr; // the failure's text key
    bool placeholder_os = false;
};

// GoogleTest prints a parameter through this operator; without it a failing case would be listed
// as raw bytes.
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

class UpdaterOutcome : public UpdaterFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(UpdaterOutcome, ShowsItsStatusAndButtons) {
    const Case& c = GetParam();
    // The returned path lets the test count requests for the package apart from those for the
    // manifest.
    const QByteArray package_path = serve_update(server_, c.manifest, c.package, PACKAGE);
    Updater& u = make(options(QStringLiteral("Linux"), c.mode == Mode::Startup));
    if (c.mode == Mode::Startup) {
        loop_.tick(16); // the check runs at the end of the first frame
        EXPECT_EQ(u.state(), Updater::State::MANIFEST);
        EXPECT_FALSE(overlay_shown()) << "the start-up check is silent while it runs";
    } else {
        ASSERT_TRUE(u.start_update(server_.url(QStringLiteral("/latest.json"))));
        EXPECT_TRUE(overlay_shown());
        EXPECT_EQ(status(), text("UPDATE_CHECKING"));
        EXPECT_FALSE(retry_shown());
        EXPECT_FALSE(continue_shown());
    }
    settle();

    EXPECT_EQ(server_.requests_for("/latest.json"), 1);
    // Not checked for Shown rows, because some failures come before the download, such as a
    // missing digest, and others after it, such as a wrong one.
    const bool downloaded = server_.requests_for(package_path) == 1;
    switch (c.outcome) {
    case Outcome::Installed:
        EXPECT_TRUE(downloaded);
        EXPECT_EQ(status(), text("UPDATE_INSTALLING"));
        EXPECT_EQ(bar(), 100);
        EXPECT_EQ(launched_, QStringList{exe_});
        EXPECT_EQ(quits_, 1);
        EXPECT_EQ(read_file(exe_), PACKAGE);
        break;
    case Outcome::Quiet:
        EXPECT_FALSE(downloaded);
        EXPECT_FALSE(overlay_shown());
        // The check is over, so the updater has left start-up mode and not just hidden its
        // overlay.
        EXPECT_FALSE(u.startup_mode());
        EXPECT_TRUE(launched_.isEmpty());
        break;
    case Outcome::Shown:
        EXPECT_TRUE(overlay_shown());
        EXPECT_EQ(status(), c.placeholder_os ? text(c.key, QStringLiteral("Linux")) : text(c.key));
        // The bar is back at 0 even when the package came in whole, as it does with a wrong
        // digest.
        EXPECT_EQ(bar(), 0);
        EXPECT_TRUE(retry_shown());
        EXPECT_EQ(continue_shown(), c.mode == Mode::Startup);
        EXPECT_TRUE(launched_.isEmpty());
        EXPECT_EQ(quits_, 0);
        EXPECT_EQ(read_file(exe_), QByteArray(OLD_PROGRAM));
        break;
    }
}

using M = ManifestKind;
using P = PackageKind;
constexpr auto S = Mode::Startup;
constexpr auto D = Mode::Demanded;

// Versions count at start-up only: Equal, Older and NoVersion are quiet there and install when
// demanded. A manifest that cannot be read gives UPDATE_CHECK_FAILED at start-up and UPDATE_ERROR
// on demand. From the entry onwards, a missing address or digest and a bad package read the same
// in both modes.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, UpdaterOutcome,
    ::testing::Values(
        Case{"startup_newer_installs", S, M::Newer, P::Right, Outcome::Installed},
        Case{"startup_upper_case_digest_matches", S, M::UpperCaseDigest, P::Right, Outcome::Installed},
        Case{"startup_equal_is_quiet", S, M::Equal, P::Right, Outcome::Quiet},
        Case{"startup_older_is_quiet", S, M::Older, P::Right, Outcome::Quiet},
        Case{"startup_no_version_is_quiet", S, M::NoVersion, P::Right, Outcome::Quiet},
        Case{"startup_broken_json", S, M::BrokenJson, P::Right, Outcome::Shown, "UPDATE_CHECK_FAILED"},
        Case{"startup_not_an_object", S, M::NotObject, P::Right, Outcome::Shown, "UPDATE_CHECK_FAILED"},
        Case{"startup_no_entry", S, M::NoEntryForSystem, P::Right, Outcome::Shown, "UPDATE_UNSUPPORTED", true},
        Case{"startup_no_url", S, M::EntryWithoutUrl, P::Right, Outcome::Shown, "UPDATE_ERROR"},
        Case{"startup_no_sha", S, M::EntryWithoutSha, P::Right, Outcome::Shown, "UPDATE_ERROR"},
        Case{"startup_wrong_digest", S, M::Newer, P::WrongDigest, Outcome::Shown, "UPDATE_ERROR_SHA"},
        Case{"startup_package_404", S, M::Newer, P::NotFound, Outcome::Shown, "UPDATE_ERROR"},
        Case{"startup_package_cut_short", S, M::Newer, P::CutShort, Outcome::Shown, "UPDATE_ERROR"},
        Case{"demanded_newer_installs", D, M::Newer, P::Right, Outcome::Installed},
        Case{"demanded_equal_installs_all_the_same", D, M::Equal, P::Right, Outcome::Installed},
        Case{"demanded_older_installs_all_the_same", D, M::Older, P::Right, Outcome::Installed},
        Case{"demanded_no_version_installs", D, M::NoVersion, P::Right, Outcome::Installed},
        Case{"demanded_upper_case_digest_matches", D, M::UpperCaseDigest, P::Right, Outcome::Installed},
        Case{"demanded_broken_json", D, M::BrokenJson, P::Right, Outcome::Shown, "UPDATE_ERROR"},
        Case{"demanded_not_an_object", D, M::NotObject, P::Right, Outcome::Shown, "UPDATE_ERROR"},
        Case{"demanded_no_entry", D, M::NoEntryForSystem, P::Right, Outcome::Shown, "UPDATE_UNSUPPORTED", true},
        Case{"demanded_no_url", D, M::EntryWithoutUrl, P::Right, Outcome::Shown, "UPDATE_ERROR"},
        Case{"demanded_no_sha", D, M::EntryWithoutSha, P::Right, Outcome::Shown, "UPDATE_ERROR"},
        Case{"demanded_wrong_digest", D, M::Older, P::WrongDigest, Outcome::Shown, "UPDATE_ERROR_SHA"},
        Case{"demanded_package_404", D, M::Newer, P::NotFound, Outcome::Shown, "UPDATE_ERROR"},
        Case{"demanded_package_cut_short", D, M::Newer, P::CutShort, Outcome::Shown, "UPDATE_ERROR"}),
    [](const auto& info) { return std::string(info.param.name); });

// Manifest replies that are not a usable manifest: each is the check failure of its mode.
struct BadManifest {
    const char* name;
    int status;
    QByteArray body;
};

std::ostream& operator<<(std::ostream& os, const BadManifest& b) { return os << b.name; }

class UpdaterBadManifest : public UpdaterFixture, public ::testing::WithParamInterface<BadManifest> {};

TEST_P(UpdaterBadManifest, IsTheCheckFailureOfEachMode) {
    const BadManifest& b = GetParam();
    HttpResponse r;
    r.status = b.status;
    r.body = b.body;
    // Both modes run in one test against one server, which is why the manifest is expected to have
    // been asked for twice at the end.
    for (Mode mode : {Mode::Startup, Mode::Demanded}) {
        SCOPED_TRACE(mode == Mode::Startup ? "start-up" : "demanded");
        server_.set_response("/latest.json", r);
        Updater& u = make(options(QStringLiteral("Linux"), mode == Mode::Startup));
        if (mode == Mode::Startup)
            loop_.tick(16);
        else
            ASSERT_TRUE(u.start_update({})); // empty: the default manifest
        settle();
        EXPECT_EQ(status(), text(mode == Mode::Startup ? "UPDATE_CHECK_FAILED" : "UPDATE_ERROR"));
        EXPECT_TRUE(retry_shown());
        EXPECT_EQ(continue_shown(), mode == Mode::Startup);
        updater_.reset();
    }
    EXPECT_EQ(server_.requests_for("/latest.json"), 2);
}

// The 500 row carries JSON with a version and platforms, so it is the status that refuses it. The
// too_large row is well-formed as well: its padding alone is MAX_MANIFEST_BYTES long, and the text
// around it takes the whole over the bound.
INSTANTIATE_TEST_SUITE_P(
    Replies, UpdaterBadManifest,
    ::testing::Values(BadManifest{"absent", 404, "gone"},
                      BadManifest{"no_content", 204, ""},
                      BadManifest{"redirect", 301, ""},
                      BadManifest{"server_error", 500, "{\"version\":\"9.9.9\",\"platforms\":{}}"},
                      BadManifest{"no_platforms", 200, "{\"version\":\"9.9.9\"}"},
                      BadManifest{"empty_body", 200, ""},
                      BadManifest{"too_large", 200, "{\"version\":\"9.9.9\",\"platforms\":{},\"pad\":\"" +
                                                        QByteArray(Updater::MAX_MANIFEST_BYTES, 'a') + "\"}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdaterFixture, PackageStatusOtherThan200Fails) {
    const QByteArray path = serve_update(server_, M::Newer, P::Right, PACKAGE);
    HttpResponse r;
    // 204 is a success code, which shows that 200 is asked for and not merely the absence of an
    // error.
    r.status = 204;
    // Replaces the answer for the package only; the manifest set up by serve_update still leads to
    // it.
    server_.set_response(path, r);
    Updater& u = make(options());
    ASSERT_TRUE(u.start_update({}));
    settle();
    EXPECT_EQ(status(), text("UPDATE_ERROR"));
    EXPECT_TRUE(launched_.isEmpty());
}

TEST_F(UpdaterFixture, PackageAnnouncedLargerThanTheBoundIsRefused) {
    const QByteArray path = serve_update(server_, M::Newer, P::Right, PACKAGE);
    HttpResponse r;
    // One byte over the bound, and only announced: the body stalls from the start, so the refusal
    // has to rest on the announced size and not on a count of bytes received.
    r.generated_size = Updater::MAX_PACKAGE_BYTES + 1;
    r.stall_after = 0;
    server_.set_response(path, r);
    Updater& u = make(options());
    ASSERT_TRUE(u.start_update({}));
    settle();
    EXPECT_EQ(status(), text("UPDATE_ERROR"));
    EXPECT_FALSE(QFileInfo::exists(u.download_path()));
}

// A manifest may give "version" as a JSON number: it is compared as its shortest text, so 0.6
// equals "0.6.0" (and does not install again at every start).
TEST_F(UpdaterFixture, AVersionGivenAsANumberIsComparedAsItsShortestText) {
    // Parts that are missing count as zero, so 1 equals 1.0.0. 6e-1 is the number 0.6 written
    // another way and gives the same text. 0.5 is older and is left alone just like an equal
    // version.
    struct Row {
        const char* client;
        const char* version; // JSON as the manifest holds it
        bool newer;
    } rows[] = {
        {"0.6.0", "0.6", false}, {"1.0.0", "1", false}, {"1.0.0", "1.0", false},
        {"0.6.0", "6e-1", false}, {"0.6.0", "0.7", true}, {"0.6.0", "0.5", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.client) + " against " + r.version);
        const QByteArray pkg = serve_update(server_, M::Newer, P::Right, PACKAGE);
        // Written by hand because the version has to stand in the JSON as a bare number. It takes
        // the place of the manifest from serve_update, whose package is still served.
        HttpResponse m;
        m.content_type = "application/json";
        m.body = QByteArray("{\"version\": ") + r.version + ", \"platforms\": {\"Linux\": {\"url\": \"" +
                 server_.url(QString::fromLatin1(pkg)).toUtf8() + "\", \"sha256\": \"" +
                 HttpsTestServer::sha256_hex(PACKAGE) + "\"}}}";
        server_.set_response("/latest.json", m);
        Updater::Options o = options(QStringLiteral("Linux"), true);
        // Each row sets its own client version, so the results do not shift when the client's real
        // version changes.
        o.client_version = QString::fromLatin1(r.client);
        // The server's counts run on from row to row, so only the difference belongs to this one.
        const int packages_before = server_.requests_for(pkg);
        launched_.clear();
        make(std::move(o));
        loop_.tick(16);
        settle();
        EXPECT_EQ(server_.requests_for(pkg) - packages_before, r.newer ? 1 : 0);
        EXPECT_EQ(launched_.size(), r.newer ? 1 : 0);
        EXPECT_EQ(overlay_shown(), r.newer);
        updater_.reset();
        // A row with a newer version has replaced the executable, so the old one is put back for
        // the next.
        write_file(exe_, OLD_PROGRAM, true);
    }
}

TEST_F(UpdaterFixture, RetryFetchesTheManifestAgainAndComparesVersionsAgain) {
    HttpResponse gone;
    gone.status = 404;
    server_.set_response("/latest.json", gone);
    make(options(QStringLiteral("Linux"), true));
    loop_.tick(16);
    settle();
    ASSERT_TRUE(retry_shown());
    ASSERT_TRUE(continue_shown());

    // The same version as the client's shows that the retry keeps start-up mode: as a demanded
    // update it would be installed.
    serve_update(server_, M::Equal, P::Right, PACKAGE);
    updater_->retry();
    EXPECT_FALSE(retry_shown());
    EXPECT_FALSE(continue_shown());
    EXPECT_EQ(status(), text("UPDATE_CHECKING"));
    settle();
    // One request for the failed check and one for the retry, so the first reply is not reused.
    EXPECT_EQ(server_.requests_for("/latest.json"), 2);
    EXPECT_FALSE(overlay_shown()) << "up to date after all: the overlay goes";
}

TEST_F(UpdaterFixture, RetryOfADemandedUpdateInstallsOnceTheServerIsBack) {
    HttpResponse gone;
    gone.status = 404;
    server_.set_response("/latest.json", gone);
    Updater& u = make(options());
    ASSERT_TRUE(u.start_update(server_.url(QStringLiteral("/latest.json"))));
    settle();
    ASSERT_EQ(status(), text("UPDATE_ERROR"));
    ASSERT_FALSE(continue_shown());

    // An older version shows that the retry keeps the demanded mode: a start-up check would leave
    // it alone and close the overlay.
    serve_update(server_, M::Older, P::Right, PACKAGE);
    updater_->retry();
    settle();
    EXPECT_EQ(server_.requests_for("/latest.json"), 2);
    EXPECT_EQ(status(), text("UPDATE_INSTALLING"));
    EXPECT_EQ(quits_, 1);
}

TEST_F(UpdaterFixture, ContinueClosesTheOverlay) {
    // The package is missing, so this failure comes after a good manifest; Continue is offered
    // here just as it is for a failed check.
    serve_update(server_, M::Newer, P::NotFound, PACKAGE);
    Updater& u = make(options(QStringLiteral("Linux"), true));
    loop_.tick(16);
    settle();
    ASSERT_TRUE(continue_shown());
    updater_->dismiss();
    EXPECT_FALSE(overlay_shown());
    EXPECT_EQ(u.state(), Updater::State::IDLE);
    // Leaving start-up mode matters for what follows: the demand below must be handled as one,
    // without a Continue button.
    EXPECT_FALSE(u.startup_mode());
    // The client goes on: a later demand is taken and shows the overlay again.
    EXPECT_TRUE(u.start_update({}));
    EXPECT_TRUE(overlay_shown());
    EXPECT_FALSE(continue_shown());
}

TEST_F(UpdaterFixture, TheStartupCheckRunsOnceAtTheEndOfTheFirstFrame) {
    // If the two versions drifted apart, M::Equal would no longer mean equal and the quiet cases
    // would test something else.
    ASSERT_EQ(ManifestFields{}.client_version, QString::fromLatin1(Net::CLIENT_VERSION))
        << "the manifests are built around the client's own version";
    serve_update(server_, M::Equal, P::Right, PACKAGE);
    Updater& u = make(options(QStringLiteral("Linux"), true));
    // Building the updater starts nothing by itself, even with the start-up check turned on.
    EXPECT_EQ(u.state(), Updater::State::IDLE);
    loop_.tick(16);
    EXPECT_EQ(u.state(), Updater::State::MANIFEST);
    settle();
    // The updater is idle again during these frames, so a check tied to each frame would push the
    // count above 1.
    for (int i = 0; i < 5; ++i)
        loop_.tick(16);
    EXPECT_EQ(server_.requests_for("/latest.json"), 1);
}

TEST_F(UpdaterFixture, ADemandDuringTheStartupCheckIsDroppedAndSaidSo) {
    HttpResponse silent;
    // The server takes the request but sends no headers, which holds the updater in MANIFEST for
    // the demand to run into.
    silent.stall_before_headers = true;
    server_.set_response("/latest.json", silent);
    Updater& u = make(options(QStringLiteral("Linux"), true));
    loop_.tick(16);
    // The check's own request has to arrive first. The count of 1 at the end then shows that the
    // refused demand added none.
    pump_until_requests(1);
    EXPECT_FALSE(u.start_update(server_.url(QStringLiteral("/latest.json"))));
    EXPECT_FALSE(overlay_shown());
    // The refused demand must not turn the running check into a demanded update, which would
    // change its failure text and buttons.
    EXPECT_TRUE(u.startup_mode());
    EXPECT_EQ(server_.requests().size(), 1u);
}

// A demand for a manifest elsewhere than on the update host, or not over TLS, is refused
// before any request: the caller learns it was not taken and can stop waiting.
TEST_F(UpdaterFixture, ADemandOffTheUpdateHostOrNotHttpsIsRefusedWithoutARequest) {
    // A good manifest is in place, so a demand that got through would be served and noticed.
    serve_update(server_, M::Newer, P::Right, PACKAGE);
    const QString port = QString::number(server_.port());
    const QString refused[] = {
        QStringLiteral("http://localhost:%1/latest.json").arg(port),
        QStringLiteral("https://127.0.0.1:%1/latest.json").arg(port),
        QStringLiteral("https://updates.example.org/latest.json"),
        QStringLiteral("https://localhost.example.org:%1/latest.json").arg(port),
        QStringLiteral("https://localhost@example.org:%1/latest.json").arg(port),
        QStringLiteral("ftp://localhost:%1/latest.json").arg(port),
        QStringLiteral("file:///etc/passwd"),
        QStringLiteral("//localhost/latest.json"),
        QStringLiteral("not a url"),
    };
    Updater& u = make(options());
    for (const QString& url : refused) {
        SCOPED_TRACE(url.toStdString());
        EXPECT_FALSE(u.start_update(url));
        EXPECT_EQ(u.state(), Updater::State::IDLE);
    }
    // Network work goes on while the loop runs, so these ticks give a request started by mistake
    // the chance to reach the server. They add no time to the clock.
    for (int i = 0; i < 10; ++i)
        loop_.tick(0);
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_FALSE(overlay_shown());

    // The same host in other letters is the update host.
    EXPECT_TRUE(u.start_update(QStringLiteral("https://LOCALHOST:%1/latest.json").arg(port)));
    settle();
    EXPECT_EQ(server_.requests_for("/latest.json"), 1);
}

TEST_F(UpdaterFixture, ADefaultManifestThatIsNotHttpsIsTheCheckFailureWithoutARequest) {
    // TearDown puts the saved configuration back, so this address does not reach other tests.
    RuntimeConfig::instance().update_manifest = QStringLiteral("http://localhost:%1/latest.json").arg(server_.port());
    Updater& u = make(options(QStringLiteral("Linux"), true));
    loop_.tick(16);
    // Already idle after the tick that began the check: the address is refused on the spot, so
    // there is nothing to wait for.
    EXPECT_EQ(u.state(), Updater::State::IDLE);
    EXPECT_EQ(status(), text("UPDATE_CHECK_FAILED"));
    EXPECT_TRUE(retry_shown());
    EXPECT_TRUE(continue_shown());
    for (int i = 0; i < 10; ++i)
        loop_.tick(0);
    EXPECT_TRUE(server_.requests().empty());
}

// Certificate checks stay on: a server whose certificate the client cannot trust, or one
// made out for another name, gives no manifest.
TEST_F(UpdaterFixture, AnUntrustedUpdateServerIsACheckFailure) {
    serve_update(server_, M::Newer, P::Right, PACKAGE);
    // This server's certificate is made out for a name other than the one in its address.
    HttpsTestServer other_name(QStringLiteral("updates.example.org"));
    ASSERT_TRUE(other_name.start());
    serve_update(other_name, M::Newer, P::Right, PACKAGE);
    // Each row leaves one reason to refuse. The first uses the server with the right name but
    // trusts no extra CA; the second trusts the test CA, so only the name on the certificate is
    // wrong.
    struct Row {
        const char* name;
        QStringList cas;
        QString manifest;
    } rows[] = {
        {"CA not trusted", {}, server_.url(QStringLiteral("/latest.json"))},
        {"certificate for another name", {TestPki::instance().ca_pem_path()},
         other_name.url(QStringLiteral("/latest.json"))},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Both settings are replaced in each row before the updater is built, so nothing carries
        // over from the row before.
        RuntimeConfig::instance().extra_ca_files = r.cas;
        RuntimeConfig::instance().update_manifest = r.manifest;
        make(options(QStringLiteral("Linux"), true));
        loop_.tick(16);
        settle();
        EXPECT_EQ(status(), text("UPDATE_CHECK_FAILED"));
        EXPECT_TRUE(launched_.isEmpty());
        updater_.reset();
    }
    EXPECT_EQ(server_.requests_for("/pkg/kestrune-package") + other_name.requests_for("/pkg/kestrune-package"), 0);
}

TEST_F(UpdaterFixture, ATargetFileThatCannotBeWrittenIsUpdateErrorBeforeAnyDownload) {
    const QByteArray path = serve_update(server_, M::Newer, P::Right, PACKAGE);
    // The download goes beside the executable, and this folder does not exist, so its file cannot
    // be opened. The failure is UPDATE_ERROR before the package is asked for, unlike a missing
    // executable in a folder that exists, which fails at the replace step.
    exe_ = tmp_.filePath(QStringLiteral("no/such/folder/kestrune"));
    Updater& u = make(options());
    ASSERT_TRUE(u.start_update({}));
    settle();
    EXPECT_EQ(status(), text("UPDATE_ERROR"));
    EXPECT_EQ(server_.requests_for(path), 0);
}

TEST_F(UpdaterFixture, APackageAddressThatIsNotHttpsIsNeverRequested) {
    ManifestFields f;
    f.package_url = QStringLiteral("http://localhost:%1/pkg/kestrune-package").arg(server_.port());
    // The digest is the right one, which leaves the address as the only reason to refuse the
    // package.
    f.sha256_hex = HttpsTestServer::sha256_hex(PACKAGE);
    HttpResponse m;
    m.body = manifest_body(M::Newer, f);
    server_.set_response("/latest.json", m);
    Updater& u = make(options());
    ASSERT_TRUE(u.start_update({}));
    settle();
    EXPECT_EQ(status(), text("UPDATE_ERROR"));
    // The single request is the one for the manifest.
    EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(UpdaterFixture, ProgressFollowsTheAnnouncedSizeAndStaysAtZeroWithoutOne) {
    // 4 << 20 is 4194304 bytes. The stalled package stops halfway, at 2097152, so with a known
    // size the bar comes to rest at 50.
    const QByteArray bytes = HttpsTestServer::generated_bytes(0, 4 << 20);
    for (bool with_size : {true, false}) {
        SCOPED_TRACE(with_size ? "with size" : "without size");
        ManifestFields f;
        // 0 is the round without an announced size, where the bar has no total to measure against.
        f.size = with_size ? bytes.size() : 0;
        serve_update(server_, M::Newer, P::Stall, bytes, f);
        // The count of bytes sent runs on over both rounds, so the second one is measured from
        // here.
        const qint64 sent_before = server_.body_bytes_sent();
        Updater& u = make(options());
        ASSERT_TRUE(u.start_update({}));
        if (with_size) {
            ASSERT_TRUE(pump_until(loop_, [&] { return bar() == 50; }));
        } else {
            // The bar cannot show that the data has come, so the server's own count is awaited.
            // Bytes sent are not yet bytes received, hence the further ticks before the bar is
            // checked.
            ASSERT_TRUE(pump_until(loop_, [&] { return server_.body_bytes_sent() - sent_before >= bytes.size() / 2; }));
            for (int i = 0; i < 20; ++i)
                loop_.tick(0);
            EXPECT_EQ(bar(), 0);
        }
        EXPECT_EQ(u.state(), Updater::State::DOWNLOAD);
        EXPECT_EQ(status(), text("UPDATE_DOWNLOADING"));
        // The updater is dropped in the middle of its download, before the answers it depends on
        // are cleared for the next round.
        updater_.reset();
        server_.clear_responses();
    }
}

// The time limits run on the loop's clock: a stalled server ends in a failure once the
// clock has crossed the limit, and not a millisecond before.
TEST_F(UpdaterFixture, AStalledManifestEndsInTheCheckFailure) {
    HttpResponse silent;
    silent.stall_before_headers = true;
    server_.set_response("/latest.json", silent);
    Updater& u = make(options(QStringLiteral("Linux"), true));
    loop_.tick(16);
    pump_until_requests(1);
    // One jump to a millisecond before the limit. It is exact only because waiting for the request
    // adds nothing to the loop's clock; otherwise the limit would be crossed here already.
    loop_.tick(Updater::MANIFEST_TIMEOUT_MS - 1);
    EXPECT_EQ(u.state(), Updater::State::MANIFEST);
    loop_.tick(1);
    settle();
    EXPECT_EQ(status(), text("UPDATE_CHECK_FAILED"));
    EXPECT_TRUE(continue_shown());
}

TEST_F(UpdaterFixture, AStalledPackageEndsInUpdateError) {
    const QByteArray bytes = HttpsTestServer::generated_bytes(0, 1 << 20);
    ManifestFields f;
    f.size = bytes.size();
    serve_update(server_, M::Newer, P::Stall, bytes, f);
    Updater& u = make(options());
    ASSERT_TRUE(u.start_update({}));
    // Waits until the half that is sent has come in, so that no more data arrives while the clock
    // is moved on.
    ASSERT_TRUE(pump_until(loop_, [&] { return bar() == 50; }));
    loop_.tick(Updater::PACKAGE_STALL_MS - 1);
    EXPECT_EQ(u.state(), Updater::State::DOWNLOAD);
    loop_.tick(1);
    settle();
    EXPECT_EQ(status(), text("UPDATE_ERROR"));
    // This update was demanded, so there is no Continue button, unlike after the stalled check at
    // start-up.
    EXPECT_FALSE(continue_shown());
    EXPECT_FALSE(QFileInfo::exists(u.download_path())) << "a failed download leaves no file behind";
}

// The shipped English table has wording for every key the updater shows, and the two
// keys with a placeholder keep it.
TEST(UpdaterTexts, EveryKeyHasEnglishWording) {
    // Looks in the table itself, since qtTrId gives back the key when a text is missing and would
    // hide the gap.
    const auto& texts = install_english().texts();
    const char* keys[] = {"UPDATE_TITLE",        "UPDATE_RETRY",         "UPDATE_CONTINUE",
                          "UPDATE_CHECKING",     "UPDATE_DOWNLOADING",   "UPDATE_VERIFYING",
                          "UPDATE_INSTALLING",   "UPDATE_CHECK_FAILED",  "UPDATE_ERROR",
                          "UPDATE_UNSUPPORTED",  "UPDATE_ERROR_SHA",     "UPDATE_ERROR_REPLACE",
                          "UPDATE_ANDROID_LAUNCHED", "UPDATE_ANDROID_MANUAL"};
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        const QString t = texts.value(QString::fromLatin1(key));
        EXPECT_FALSE(t.isEmpty());
        // The placeholder takes the system's name in the first text and the package's path in the
        // second. The check works both ways, so a stray %1 in one of the other texts fails too.
        const bool placeholder = QByteArray(key) == "UPDATE_UNSUPPORTED" || QByteArray(key) == "UPDATE_ANDROID_MANUAL";
        EXPECT_EQ(t.contains(QLatin1String("%1")), placeholder);
    }
}

} // namespace
} // namespace kestrune::test
