#include "match/replay_recorder.h"
#include "match/replays_screen.h"
#include "platform/frame_loop.h"
#include "ui/screens.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrune;

namespace {

struct ReplaysScreenTest : ::testing::Test {
    QTemporaryDir dir;
    FrameLoop loop;
    QWidget host;
    Screens screens{loop, &host};
    ReplayRecorder recorder{dir.path(), [] { return QStringLiteral("carol"); }};

    ReplaysScreenTest() {
        host.resize(800, 600);
        host.show();
        screens.register_screen("Replays", [this] { return new Replays(screens, recorder); });
        for (const char* name : {"Game", "MainMenu"})
            screens.register_screen(name, [] { return new QWidget; });
    }
    void touch(const QString& name) {
        QDir().mkpath(recorder.account_dir());
        QFile f(recorder.account_dir() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList shown() const {
        QStringList out;
        for (auto* l : screens.current()->findChildren<QLabel*>("replay_name"))
            if (l->isVisible())
                out << l->text();
        return out;
    }
    QList<QPushButton*> buttons(const char* name) const {
        QList<QPushButton*> out;
        for (auto* b : screens.current()->findChildren<QPushButton*>(name))
            if (b->isVisible())
                out << b;
        return out;
    }
};

} // namespace

TEST_F(ReplaysScreenTest, WithoutAFolderItSaysSo) {
    screens.change_to("Replays");
    auto* line = screens.current()->findChild<QLabel*>("empty_line");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), "No replays yet — finish a game and it will appear here.");
    QTest::mouseClick(screens.current()->findChild<QPushButton*>("back_button"), Qt::LeftButton);
    EXPECT_EQ(screens.current_name(), "MainMenu");
}

TEST_F(ReplaysScreenTest, NewestFirstDeleteAtOnceAndWatch) {
    touch("2026-12-25T08-45-16 Alice vs Bob #42.krp");
    touch("2026-12-25T09-00-00 Alice vs Bob #42.krp");
    touch("notes.txt");
    screens.change_to("Replays");
    ASSERT_EQ(shown(), (QStringList{"2026-12-25T09-00-00 Alice vs Bob #42", "2026-12-25T08-45-16 Alice vs Bob #42"}));

    QTest::mouseClick(buttons("delete_button").at(0), Qt::LeftButton);
    loop.tick(0);
    EXPECT_EQ(shown(), QStringList{"2026-12-25T08-45-16 Alice vs Bob #42"});
    EXPECT_FALSE(QFile::exists(recorder.account_dir() + "/2026-12-25T09-00-00 Alice vs Bob #42.krp"));

    QTest::mouseClick(buttons("watch_button").at(0), Qt::LeftButton);
    EXPECT_EQ(screens.current_name(), "Game");
    EXPECT_EQ(recorder.viewing_path, recorder.account_dir() + "/2026-12-25T08-45-16 Alice vs Bob #42.krp");
}
