/*
 * Opens saved replays over a plain widget that takes the board's place and drives them with the
 * bar's buttons and with keys. ReplayMode::enter() reads the file and calls back with a frame for
 * each view to show; the fixture appends its step and the viewed player's name to `shown`, which
 * the checks read. A file that cannot be read gives no mode, and the way back to the list runs at
 * the next tick of the loop.
 */
#include "match/replay_mode.h"
#include "platform/frame_loop.h"
#include "platform/text.h"
#include "ui/screens.h"

#include "support/message_capture.h"
#include "support/replays.h"
#include "platform/text.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrune;

namespace {

// A stand-in for the board: counts the presses that reach it.
class Board : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// The order of the members matters. They are destroyed from last to first, so `mode` goes before
// the recorder, the screens, the host widget and the loop, and `screens` goes before the host it
// was given.
struct ReplayModeTest : ::testing::Test {
    QTemporaryDir dir;
    FrameLoop loop;
    QWidget host;
    Screens screens{loop, &host};
    ReplayRecorder recorder{dir.path(), [] { return QStringLiteral("Alice"); }};
    QList<std::pair<qsizetype, QString>> shown;
    std::unique_ptr<ReplayMode> mode;

    ReplayModeTest() {
        host.resize(1280, 720);
        host.show();
        screens.register_screen("Game", [] { return new Board; });
        screens.register_screen("Replays", [] { return new QWidget; });
    }
    Board* open_game(const QString& path) {
        screens.change_to("Game");
        auto* board = static_cast<Board*>(screens.current());
        mode = ReplayMode::enter(path, board, loop, screens, [this](const ReplayViewer::Frame& f) {
            shown << std::make_pair(f.step, QString::fromStdString(f.state->you->username));
        });
        return board;
    }
    // Needs an open mode: after a failed enter() `mode` is null.
    QPushButton* bar(const char* name) { return mode->bar()->findChild<QPushButton*>(name); }
};

} // namespace

TEST_F(ReplayModeTest, TheBarTheKeysAndTheShield) {
    // Four steps, own seat 1 and winner seat 0: the replay opens at step 0 from Bob's side, and
    // the label counts from one.
    Board* board = open_game(recorder.save_download(replay::data(42, 4, {"Alice", "Bob & Co"}, 1, 0)));
    ASSERT_TRUE(mode);
    EXPECT_EQ(shown.last(), std::make_pair(qsizetype(0), QString("Bob & Co")));
    EXPECT_EQ(kestrune::without_bidi_controls(mode->step_label()->text()), "1 / 4 — Alice won");
    // Qt takes a single & in a button's text as the mark of a shortcut key, so the name's & has to
    // be doubled to be seen.
    EXPECT_EQ(kestrune::without_bidi_controls(mode->pov_button()->text()), "POV: Bob && Co");
    // The bar keeps to its strip at the bottom.
    EXPECT_TRUE(QRect(0, 720 - 84, 1280, 84).contains(mode->bar()->geometry()));

    struct Step {
        const char* button;
        qsizetype step;
    };
    // The steps run from 0 to 3, and both ends hold: back from 0 stays at 0, and forward from 3
    // stays at 3.
    for (const Step& s : {Step{"replay_prev", 0}, Step{"replay_next", 1}, Step{"replay_last", 3},
                          Step{"replay_next", 3}, Step{"replay_first", 0}}) {
        QTest::mouseClick(bar(s.button), Qt::LeftButton);
        EXPECT_EQ(shown.last().first, s.step) << s.button;
    }
    // The buttons stay where they are whatever the point of view's name and the step's text.
    auto where = [&] { return bar("replay_last")->mapTo(board, QPoint(0, 0)); };
    const QPoint last_at = where();
    QTest::mouseClick(bar("replay_pov"), Qt::LeftButton);
    EXPECT_EQ(shown.last(), std::make_pair(qsizetype(0), QString("Alice")));
    EXPECT_EQ(kestrune::without_bidi_controls(mode->pov_button()->text()), "POV: Alice");
    EXPECT_EQ(where(), last_at);
    QTest::mouseClick(bar("replay_last"), Qt::LeftButton);
    EXPECT_EQ(where(), last_at);
    // Back to step 0, from which the keys go to 1, 3, 2 and 0.
    QTest::mouseClick(bar("replay_first"), Qt::LeftButton);

    for (auto [key, step] : {std::pair{Qt::Key_Right, 1}, std::pair{Qt::Key_End, 3}, std::pair{Qt::Key_Left, 2},
                             std::pair{Qt::Key_Home, 0}}) {
        QTest::keyClick(board, key);
        EXPECT_EQ(mode->viewer().index(), step);
        EXPECT_EQ(shown.last().first, step);
    }
    EXPECT_EQ(kestrune::without_bidi_controls(mode->step_label()->text()), "1 / 4 — Alice won");

    // What lies under the pointer over the table is the shield, and it keeps the press.
    QWidget* under = board->childAt(QPoint(300, 200));
    ASSERT_EQ(under, mode->shield());
    QTest::mouseClick(under, Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_EQ(board->presses, 0);

    QTest::mouseClick(bar("replay_exit"), Qt::LeftButton);
    EXPECT_EQ(screens.current_name(), "Replays");
}

TEST_F(ReplayModeTest, AnUnreadableFileLeadsBackToTheList) {
    QFile f(dir.path() + "/broken.krp");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The magic is right, but the next four bytes, "garb", are taken as the header's length, far
    // more than the file holds.
    f.write("KRP3garbage");
    f.close();
    test::MessageCapture log;
    open_game(f.fileName());
    EXPECT_FALSE(mode);
    EXPECT_TRUE(log.contains_warning("Replay unreadable: " + f.fileName()));
    // The change is only asked for inside enter() and is made by the tick, so the board is still
    // current here.
    EXPECT_EQ(screens.current_name(), "Game");
    loop.tick(0);
    EXPECT_EQ(screens.current_name(), "Replays");
}
