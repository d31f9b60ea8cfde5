// The local server program as the run command starts it: stopped by SIGTERM or SIGINT, it
// leaves nothing behind in the temporary folder.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

struct StopCase {
    int signal;
    const char* name;
};

class LocalServerStop : public testing::TestWithParam<StopCase> {};

TEST_P(LocalServerStop, RemovesEverythingItMadeInTheTemporaryFolder) {
    QTemporaryDir temp, state;
    ASSERT_TRUE(temp.isValid() && state.isValid());
    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    server.setProcessEnvironment(env);
    server.start(QStringLiteral(KESTRUNE_LOCAL_SERVER), {state.path()});
    ASSERT_TRUE(server.waitForStarted(10000));
    QByteArray out;
    while (!out.contains("listening") && server.waitForReadyRead(30000))
        out += server.readAllStandardOutput();
    ASSERT_TRUE(out.contains("listening")) << out.constData();
    // The authority's files are there while it runs.
    EXPECT_FALSE(QDir(temp.path()).isEmpty());

    ASSERT_EQ(::kill(pid_t(server.processId()), GetParam().signal), 0);
    ASSERT_TRUE(server.waitForFinished(30000));
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 0);
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Signals, LocalServerStop, testing::Values(StopCase{SIGTERM, "SIGTERM"}, StopCase{SIGINT, "SIGINT"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
