// The overlay's rules without a window: the badge, the upload's failure texts, the preview
// percentage, the bound on outside text, and the identity look-ups of the chat.
#include "chat/social_texts.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kestrune::social;

// Both texts are pure functions of their inputs, so tables cover them: the badge adds the unread
// figure to the values of both maps, ignoring the ids. 2 + 3 + 4 + 90 gives 99 and is shown as it
// is; one more gives 100 and turns into 99+.
TEST(SocialBadge, CountAndText) {
    struct Case {
        qint64 unread;
        std::map<qint64, qint64> unseen;
        std::map<qint64, qint64> group_unseen;
        const char* text;
    };
    // Adding this to itself overflows a signed 64-bit sum, so the row using it needs a total that
    // stops short of wrapping.
    const qint64 big = std::numeric_limits<qint64>::max();
    const Case cases[] = {
        {0, {}, {}, ""},
        {1, {}, {}, "1"},
        {99, {}, {}, "99"},
        {100, {}, {}, "99+"},
        {4000000000, {}, {}, "99+"},
        {2, {{5, 3}, {6, 4}}, {{1, 90}}, "99"},
        {2, {{5, 3}, {6, 4}}, {{1, 91}}, "99+"},
        {0, {{5, 0}}, {{1, 0}}, ""},
        {-3, {{5, 1}}, {}, "1"}, // a negative figure counts as none
        {big, {{1, big}}, {{2, big}}, "99+"},
    };
    for (const Case& c : cases) {
        const qint64 n = badge_count(c.unread, c.unseen, c.group_unseen);
        // A wrapped sum would come out negative here, before its text is looked at.
        EXPECT_GE(n, 0);
        EXPECT_EQ(badge_text(n), QString::fromUtf8(c.text)) << n;
    }
}

// Codes without a sentence of their own are quoted in the general one. The last row holds markup
// and a %1, and both must come through unchanged.
TEST(SocialBugReport, FailureTexts) {
    const std::pair<const char*, const char*> cases[] = {
        {"RATE_LIMITED", "Too many reports sent recently — please wait a bit before sending another."},
        {"TOO_LARGE", "The report is too large to send."},
        {"NOT_CONNECTED", "Not connected to the server."},
        {"BUNDLE_FAILED", "Could not prepare the report."},
        {"ERROR", "Failed to send the report (ERROR)."},
        {"ACK_TIMEOUT", "Failed to send the report (ACK_TIMEOUT)."},
        {"UPLOAD_RUNNING", "Failed to send the report (UPLOAD_RUNNING)."},
        {"<b>%1</b>", "Failed to send the report (<b>%1</b>)."},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(bug_fail_msg(QString::fromUtf8(code)), QString::fromUtf8(text)) << code;
}

// 0.645 and 0.125 land on 64.5 and 12.5, where rounding halves to even would give 64 and 12
// instead of 65 and 13.
TEST(SocialOptions, PreviewPercentRoundsHalvesAway) {
    const std::pair<double, int> cases[] = {{0.65, 65}, {0.2, 20}, {0.9, 90}, {0.655, 66}, {0.645, 65}, {0.125, 13}};
    for (const auto& [scale, percent] : cases)
        EXPECT_EQ(preview_percent(scale), percent) << scale;
}
