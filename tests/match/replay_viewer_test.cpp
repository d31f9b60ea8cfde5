/*
 * Builds replay contents in memory and checks how ReplayViewer walks through them: which steps it
 * keeps, how it reads the header, how it moves between steps and how it changes the point of view.
 * The helpers build on each other: seats makes the views of one step, match repeats that for
 * several steps, and contents packs the views into a single buffer. The turn player of a view
 * equals the step it was made for, so the tests use it to tell which step is on show.
 */
#include "match/replay_viewer.h"
#include "support/replays.h"
#include "platform/text.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace kestrune;

namespace {

// A label as a player reads it: the isolates around the names draw nothing.
QString shown(const QString& label) { return kestrune::without_bidi_controls(label); }

// Contents as load_file gives them: views by hand, header keys as given.
ReplayContents contents(const QList<QList<QByteArray>>& steps, const QVariantMap& header) {
    ReplayContents c;
    c.header = header;
    for (const auto& step : steps) {
        ReplayContents::Step s;
        for (const auto& v : step) {
            // The start is read before the bytes are appended. Views of 10 and 7 bytes are noted
            // as 0, 10 and 10, 7; with the two lines swapped, the start would be where the view
            // ends.
            s.push_back({c.data.size(), v.size()});
            c.data += v;
        }
        c.steps.push_back(s);
    }
    return c;
}

QList<QByteArray> seats(int step, const QStringList& names) {
    QList<QByteArray> out;
    for (int i = 0; i < names.size(); ++i)
        out << replay::view(1, step, i, names[i]);
    return out;
}

QList<QList<QByteArray>> match(int steps, const QStringList& names = {"Alice", "Bob"}) {
    QList<QList<QByteArray>> out;
    for (int s = 0; s < steps; ++s)
        out << seats(s, names);
    return out;
}

} // namespace

TEST(ReplayViewer, StepsWithAViewWithoutYouOrNoViewsAreDropped) {
    auto steps = match(4);
    // One bad view is enough to drop step 1, although Alice's view in it is good. Steps 0 and 3
    // remain, so the second one is labelled 2 / 2 while its turn player is still 3.
    steps[1][1] = replay::view(1, 1, 1, "Bob", false);
    steps[2].clear();
    ReplayViewer v(contents(steps, {}));
    ASSERT_EQ(v.step_count(), 2);
    EXPECT_EQ(shown(v.step_label()), "1 / 2 — Draw");
    EXPECT_EQ(v.next().state->turn_player, 3);
    EXPECT_EQ(shown(v.step_label()), "2 / 2 — Draw");
    EXPECT_TRUE(ReplayViewer(contents({{replay::view(1, 0, 0, "A", false)}}, {})).empty());
    EXPECT_TRUE(ReplayViewer::from_file("/nonexistent.krp").empty());
}

TEST(ReplayViewer, StartSeatAndResultFromTheClampedHeader) {
    struct Case {
        QVariantMap header;
        qsizetype pov;
        const char* suffix;
    };
    // With two seats, 5 is clamped to 1 and -4 to 0, and text or a list counts as 0 or as no
    // winner. A winner below 0 is a draw, one without a name is shown by number, and 1e300 stops
    // at the largest int.
    const Case cases[] = {
        {{}, 0, " — Draw"},
        {{{"me_seat", 5}, {"winner", 1}}, 1, " — Bob won"},
        {{{"me_seat", -4}, {"winner", 0}}, 0, " — Alice won"},
        {{{"me_seat", 1}, {"winner", 3}}, 1, " — seat 3 won"},
        {{{"me_seat", "x"}, {"winner", -1}}, 0, " — Draw"},
        {{{"me_seat", 1e300}, {"winner", 1e300}}, 1, " — seat 2147483647 won"},
        {{{"me_seat", 0.5}, {"winner", -1e300}}, 0, " — Draw"},
        {{{"winner", QVariantList{1}}}, 0, " — Draw"},
    };
    for (const Case& c : cases) {
        ReplayViewer v(contents(match(3), c.header));
        EXPECT_EQ(v.pov(), c.pov) << c.suffix;
        EXPECT_EQ(shown(v.result_suffix()), QString::fromUtf8(c.suffix));
        EXPECT_EQ(v.current().seat, c.pov);
    }
}

TEST(ReplayViewer, TransportStaysWithinTheSteps) {
    ReplayViewer v(contents(match(5), {}));
    EXPECT_EQ(v.previous().step, 0);
    EXPECT_EQ(v.last().step, 4);
    EXPECT_EQ(v.next().step, 4);
    EXPECT_EQ(shown(v.step_label()), "5 / 5 — Draw");
    EXPECT_EQ(v.show(-9).step, 0);
    struct Key {
        int key;
        qsizetype step;
    };
    // The keys run on from step 0, where show(-9) left the viewer, so their order matters. Space
    // is reported as not handled and moves nothing.
    for (const Key& k : {Key{Qt::Key_Right, 1}, Key{Qt::Key_Right, 2}, Key{Qt::Key_Left, 1}, Key{Qt::Key_End, 4},
                         Key{Qt::Key_Home, 0}, Key{Qt::Key_Space, 0}}) {
        EXPECT_EQ(v.handle_key(k.key), k.key != Qt::Key_Space);
        EXPECT_EQ(v.index(), k.step);
        EXPECT_EQ(v.current().state->turn_player, k.step);
    }
}

TEST(ReplayViewer, PointOfViewAlternatesBetweenSeats) {
    ReplayViewer v(contents(match(3), {{"me_seat", 0}}));
    v.show(2);
    EXPECT_EQ(shown(v.pov_label()), "POV: Alice");
    EXPECT_EQ(v.cycle_pov().state->you->username, "Bob");
    EXPECT_EQ(v.current().state->turn_player, 2);
    EXPECT_EQ(shown(v.pov_label()), "POV: Bob");
    EXPECT_EQ(v.cycle_pov().seat, 0);
    EXPECT_EQ(shown(v.pov_label()), "POV: Alice");
}

TEST(ReplayViewer, AStepWithFewerViewsShowsItsLastViewAndNamesIt) {
    auto steps = match(3, {"Alice", "Bob", "Cleo"});
    // Seat 2 has no view in step 1, so seat 0 is shown there. The chosen seat itself is kept,
    // which is why step 2 shows seat 2 again.
    steps[1] = seats(1, {"Alice"});
    ReplayViewer v(contents(steps, {{"me_seat", 2}}));
    EXPECT_EQ(v.seat_count(), 3);
    EXPECT_EQ(shown(v.pov_label()), "POV: Cleo");
    const auto& f = v.next();
    EXPECT_EQ(f.seat, 0);
    EXPECT_EQ(f.state->you->username, "Alice");
    EXPECT_EQ(shown(v.pov_label()), "POV: Alice (seat 0 shown)");
    EXPECT_EQ(v.next().seat, 2);
}
