// The saved session token: owner-only from creation, atomic, and the edge cases of loading.
#include "shell/net.h"

#include "platform/data_dir.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kestrune;

namespace {

// Points the data folder at a temporary one, so that TOKEN_PATH() leads into it. The override is
// not part of the fixture object and would outlive it, which is why TearDown lifts it.
class Token : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        set_data_dir_for_tests(dir.path());
    }
    void TearDown() override { set_data_dir_for_tests({}); }

    static mode_t mode_of(const QString& path) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        // The mask drops the file type and keeps the permission, set-id and sticky bits, so a
        // regular file can be compared with plain 0600.
        return st.st_mode & 07777;
    }
    static QByteArray contents(const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // Puts bytes in the token file without going through Net. The mode is set afterwards with
    // chmod, because a mode given at creation is filtered by the umask and an existing file keeps
    // its mode when truncated.
    static void write_raw(const QByteArray& bytes, mode_t mode) {
        QFile f(Net::TOKEN_PATH());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        ::chmod(QFile::encodeName(Net::TOKEN_PATH()).constData(), mode);
    }

    QTemporaryDir dir;
    // Declared before net, which is built on it: members are destroyed in reverse order, so the
    // loop outlives its user.
    FrameLoop loop;
    Net net{loop};
};

// The process umask cannot loosen the file, whether it is new or replaces a looser one.
TEST_F(Token, FileIsOwnerOnlyWhateverTheUmaskAndTheFileBefore) {
    // A umask of 0 takes no bits away from a new file, so 0600 has to come from the code that
    // saves the token.
    const mode_t old_umask = ::umask(0);
    net.persist_token("first");
    EXPECT_EQ(mode_of(Net::TOKEN_PATH()), 0600u);
    write_raw("old\n", 0666);
    net.persist_token("second");
    EXPECT_EQ(mode_of(Net::TOKEN_PATH()), 0600u);
    ::umask(old_umask);
    EXPECT_EQ(contents(Net::TOKEN_PATH()), "second\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"session.token"})
        << "no temporary file is left behind";
}

TEST_F(Token, RoundTrip) {
    EXPECT_EQ(Net::TOKEN_PATH(), dir.path() + "/session.token");
    net.persist_token("tok-\u00e9\u4e2d-123");
    EXPECT_EQ(net.session_token, "tok-\u00e9\u4e2d-123");
    EXPECT_EQ(contents(Net::TOKEN_PATH()), QString("tok-\u00e9\u4e2d-123\n").toUtf8());
    net.session_token = "other";
    EXPECT_EQ(net.load_saved_token(), "tok-\u00e9\u4e2d-123");
    EXPECT_EQ(net.session_token, "other") << "loading leaves the variable alone";
    net.forget_token();
    EXPECT_EQ(net.session_token, "");
    EXPECT_FALSE(QFile::exists(Net::TOKEN_PATH()));
    EXPECT_EQ(net.load_saved_token(), "");
}

TEST_F(Token, LoadingEdgeCases) {
    // Whitespace goes at both ends and stays inside, so "ab c" is kept whole. The last row is
    // 65537 bytes long and loads as no token at all.
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {"abc\r\n", "abc"},
        {"abc\n", "abc"},
        {"  \t abc \t\r\n\n", "abc"},
        {"ab c", "ab c"},
        {" \t\r\n ", ""},
        {"", ""},
        {QByteArray(64 * 1024 + 1, 'a'), ""}, // not a token this client wrote
    };
    for (const auto& [bytes, expected] : cases) {
        // Cut to 20 bytes, or the longest row would flood the failure message.
        SCOPED_TRACE(bytes.left(20).toStdString());
        write_raw(bytes, 0600);
        EXPECT_EQ(net.load_saved_token(), expected);
    }
}

TEST_F(Token, ForgettingWithoutAFileOnlyClearsTheVariable) {
    net.session_token = "t";
    net.forget_token();
    EXPECT_EQ(net.session_token, "");
    EXPECT_FALSE(QFile::exists(Net::TOKEN_PATH()));
}

TEST_F(Token, UnwritableFolderKeepsTheNewTokenInMemoryOnly) {
    // The data folder is now the path of a plain file, so no token file can be made beneath it.
    // Saving fails on disk only: the variable holds the token while loading finds nothing.
    set_data_dir_for_tests(dir.path() + "/file-not-folder");
    QFile blocker(dir.path() + "/file-not-folder");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    net.persist_token("kept");
    EXPECT_EQ(net.session_token, "kept");
    EXPECT_EQ(net.load_saved_token(), "");
}

} // namespace
