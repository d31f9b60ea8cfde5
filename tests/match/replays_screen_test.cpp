/*
 * Drives the replay list against real files in a temporary folder, with clicks and keys sent to
 * the list widget. The fixture puts files into the recorder's account folder, opens the screen by
 * name and reads the rows back from the model. Watching a replay is checked by the path left in
 * the recorder and the change to the Game screen, deleting by the rows and the disk. The last test
 * needs no fixture and checks only how a row's text is formed.
 */
#include "match/replay_recorder.h"
#include "match/replays_screen.h"
#include "platform/frame_loop.h"
#include "ui/screens.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrune;

namespace {

struct ReplaysScreenTest : ::testing::Test {
    // Later members use earlier ones: screens takes loop and host, and recorder takes the path of
    // dir. They are destroyed in reverse, so the order must stay.
    QTemporaryDir dir;
    FrameLoop loop;
    QWidget host;
    Screens screens{loop, &host};
    ReplayRecorder recorder{dir.path(), [] { return QStringLiteral("carol"); }};

    ReplaysScreenTest() {
        host.resize(800, 600);
        // The host has to be on show, because a Qt widget inside a hidden parent reports itself as
        // not visible and the isVisible checks would fail.
        host.show();
        screens.register_screen("Replays", [this] { return new Replays(screens, recorder); });
        for (const char* name : {"Game", "MainMenu"})
            screens.register_screen(name, [] { return new QWidget; });
    }
    void touch(const QString& name) {
        // The account folder is made only here, so a test that touches no file meets the screen
        // without a folder.
        QDir().mkpath(recorder.account_dir());
        QFile f(recorder.account_dir() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Replays* screen() const { return qobject_cast<Replays*>(screens.current()); }
    QListView* list() const { return screens.current()->findChild<QListView*>("replay_list"); }
    // The rows as the list shows them.
    QStringList shown() const {
        QStringList out;
        // Rows of a hidden list count as none, whatever its model still holds.
        if (!list()->isVisible())
            return out;
        const QAbstractItemModel* m = list()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 0).data().toString();
        return out;
    }
    void click(int row, Replays::Button which) {
        const QRect at = screen()->button_rect(row, which);
        // An empty rectangle would put the click in the wrong place. The assertion leaves only
        // this helper, and the test itself goes on.
        ASSERT_FALSE(at.isEmpty());
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at.center());
        loop.tick(0);
    }
};

} // namespace

TEST_F(ReplaysScreenTest, WithoutAFolderItSaysSo) {
    screens.change_to("Replays");
    auto* line = screens.current()->findChild<QLabel*>("empty_line");
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->isVisible());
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

    // One click removes both the row and the file, with no question in between. The older replay
    // then moves up to row 0, which is why the next click uses row 0 again.
    click(0, Replays::Button::Delete);
    EXPECT_EQ(shown(), QStringList{"2026-12-25T08-45-16 Alice vs Bob #42"});
    EXPECT_FALSE(QFile::exists(recorder.account_dir() + "/2026-12-25T09-00-00 Alice vs Bob #42.krp"));

    click(0, Replays::Button::Watch);
    EXPECT_EQ(screens.current_name(), "Game");
    EXPECT_EQ(recorder.viewing_path, recorder.account_dir() + "/2026-12-25T08-45-16 Alice vs Bob #42.krp");
}

TEST_F(ReplaysScreenTest, ListsExactlyTheNamesEndingInTheExtension) {
    // The ending is matched with its case, so UPPER.KRP and b.Krp are left out, while a hidden
    // file is listed. The folder made below has the right ending but is no file. Names run in
    // descending order, and a letter comes after a dot.
    for (const char* name : {"a.krp", ".hidden.krp", "UPPER.KRP", "b.Krp", "c.krp.txt", "d.krpx"})
        touch(name);
    QDir().mkpath(recorder.account_dir() + "/folder.krp");
    EXPECT_EQ(Replays::replay_names(recorder.account_dir()), (QStringList{"a.krp", ".hidden.krp"}));
}

TEST_F(ReplaysScreenTest, ADeleteThatFailsSaysSoInItsRow) {
    touch("2026-12-25T08-45-16 Alice vs Bob #42.krp");
    touch("2026-12-25T09-00-00 Alice vs Bob #42.krp");
    screens.change_to("Replays");
    // The file gives way to a folder of the same name, which a file's removal cannot take.
    const QString path = recorder.account_dir() + "/2026-12-25T09-00-00 Alice vs Bob #42.krp";
    ASSERT_TRUE(QFile::remove(path));
    // The inner folder keeps the outer one from being empty. The row must stay in the list, with
    // its message.
    ASSERT_TRUE(QDir().mkpath(path + "/inside"));
    click(0, Replays::Button::Delete);
    list()->setCurrentIndex(list()->model()->index(1, 0)); // the failed row not selected
    ASSERT_EQ(list()->model()->rowCount(), 2);
    EXPECT_EQ(list()->model()->index(0, 0).data(Qt::ToolTipRole).toString(), "Could not delete this replay.");
    EXPECT_FALSE(list()->model()->index(1, 0).data(Qt::ToolTipRole).isValid());
    // It is drawn in the row, in the light red of failures.
    const QImage row = list()->viewport()->grab(list()->visualRect(list()->model()->index(0, 0))).toImage();
    // One pixel of exactly this colour is enough, and both loops stop at the first one found.
    bool red = false;
    for (int y = 0; y < row.height() && !red; ++y)
        for (int x = 0; x < row.width() && !red; ++x)
            red = row.pixelColor(x, y) == QColor(0xff, 0x6b, 0x6b);
    EXPECT_TRUE(red);
}

TEST_F(ReplaysScreenTest, KeysWatchAndDeleteTheCurrentRow) {
    touch("1.krp");
    touch("2.krp");
    screens.change_to("Replays");
    list()->setFocus();
    // The test selects no row itself: 2 is on top as the higher name and is deleted first. Return
    // then acts on the row that is left.
    QTest::keyClick(list(), Qt::Key_Delete);
    EXPECT_EQ(shown(), QStringList{"1"});
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_EQ(recorder.viewing_path, recorder.account_dir() + "/1.krp");
}

TEST(ReplayRows, EachPlayersNameStandsIsolatedInTheRowsLine) {
    const QString dani = QString::fromUtf8("\u05D3\u05E0\u05D9"), sara = QString::fromUtf8("\u0633\u0627\u0631\u0629");
    // These are the Unicode marks that open and close an isolate. Around each name they keep
    // right-to-left letters from reordering the date, the "vs" and the number beside them.
    const QChar fsi(0x2068), pdi(0x2069);
    EXPECT_EQ(Replays::row_line(QStringLiteral("2026-12-31T16-00-00 ") + dani + QStringLiteral(" vs ") + sara +
                                QStringLiteral(" #42")),
              QStringLiteral("2026-12-31T16-00-00 ") + fsi + dani + pdi + QStringLiteral(" vs ") + fsi + sara + pdi +
                  QStringLiteral(" #42"));
    // Not in the shape of the recorder's names: whole.
    EXPECT_EQ(Replays::row_line(QStringLiteral("renamed by hand")), QStringLiteral("renamed by hand"));
}
