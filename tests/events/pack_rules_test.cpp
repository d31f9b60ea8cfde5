/*
 * Checks the rules behind the booster opening screen without a window: set choice, count limits,
 * section headers and the state of one open request. The request is driven through short sequences
 * of press, failure, reply and disconnection, and its button state, status text and section count
 * are compared at the end of each.
 */
#include "events/pack_rules.h"

#include <gtest/gtest.h>

using namespace kestrune;

// An index outside the list, such as 3 or the -1 a combo box gives for no selection, falls back to
// the first set.
TEST(PackRules, SetsCountsAndHeaders) {
    const struct {
        int index;
        const char* code;
    } sets[] = {{0, "IAR"}, {1, "WTR"}, {2, "SEA"}, {3, "IAR"}, {-1, "IAR"}};
    for (const auto& s : sets)
        EXPECT_EQ(packs::selected_set(s.index), s.code) << s.index;
    EXPECT_EQ(packs::SET_LABELS[1], "Welcome to Rathe (WTR)");

    // The last input, 2 to the power of 40, has only zeros in its low 32 bits. Narrowed to an int
    // before the limits were applied, it would become 0 and give 1 instead of 24.
    const struct {
        qint64 in;
        int out;
    } counts[] = {{0, 1}, {1, 1}, {24, 24}, {25, 24}, {-5, 1}, {qint64(1) << 40, 24}};
    for (const auto& c : counts)
        EXPECT_EQ(packs::bounded_count(c.in), c.out) << c.in;

    // The card count appears only once the booster is open, so a closed one gives no hint of it.
    EXPECT_EQ(packs::section_header(2, 15, false), "Booster 2");
    EXPECT_EQ(packs::section_header(2, 15, true), "Booster 2 — 15 cards");
    EXPECT_EQ(packs::section_header(1, 0, true), "Booster 1 — 0 cards");
}

TEST(PackRules, OpenFromPressToReply) {
    enum Step { PRESS_OFFLINE, PRESS, SEND_FAILED, REPLY_0, REPLY_3, REPLY_99, LOST };
    const struct {
        const char* name;
        std::vector<Step> steps;
        bool open_enabled;
        const char* status;
        qsizetype sections; // of the last reply
    } cases[] = {
        {"offline press", {PRESS_OFFLINE}, true, "Not connected.", -1},
        {"waiting", {PRESS}, false, "Opening…", -1},
        {"nothing written", {PRESS, SEND_FAILED}, true, "Not connected.", -1},
        {"empty reply", {PRESS, REPLY_0}, true, "No boosters returned (limited mode unavailable on the server?).", 0},
        {"reply", {PRESS, REPLY_3}, true, "Click each booster to open it.", 3},
        {"too many", {PRESS, REPLY_99}, true, "Click each booster to open it.", 24},
        // A lost connection while waiting would leave Open disabled for ever.
        {"lost while waiting", {PRESS, LOST}, true, "Not connected.", -1},
        {"lost after the reply", {PRESS, REPLY_3, LOST}, true, "Click each booster to open it.", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh request, so no state carries over between sequences.
        OpenRequest r;
        // -1 marks that no reply came, which keeps "waiting" apart from an empty reply with 0
        // sections.
        qsizetype sections = -1;
        for (Step s : c.steps) {
            switch (s) {
            case PRESS_OFFLINE:
                EXPECT_EQ(r.press(false), OpenRequest::Press::NOT_CONNECTED);
                break;
            case PRESS:
                EXPECT_EQ(r.press(true), OpenRequest::Press::SEND);
                break;
            case SEND_FAILED:
                r.send_failed();
                break;
            case REPLY_0:
                sections = r.reply(0);
                break;
            case REPLY_3:
                sections = r.reply(3);
                break;
            case REPLY_99:
                // The reply returns how many sections to build: 99 boosters give 24.
                sections = r.reply(99);
                break;
            case LOST:
                // A disconnection changes the status only while a request is waiting. After a
                // reply of 3 the invitation to click the boosters stays.
                r.disconnected();
                break;
            }
        }
        EXPECT_EQ(r.open_enabled(), c.open_enabled);
        EXPECT_EQ(r.status(), QString::fromUtf8(c.status));
        EXPECT_EQ(sections, c.sections);
    }
}
