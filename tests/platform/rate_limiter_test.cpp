// The rate limiter of repeated warnings, on the frame loop's fake clock.
#include "platform/frame_loop.h"
#include "platform/rate_limiter.h"

#include <QString>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace kestrune;

namespace {

// The limiter's clock reads the loop through this, so the loop is declared first and outlives the
// limiter, and a Limited must stay where it was built.
struct Limited {
    FrameLoop loop;
    RateLimiter<QString> limiter{[this] { return loop.now_ms(); }};
    // Returns -1 when the line is held back, else the count of those held back before it.
    qint64 line(const QString& key) {
        qint64 dropped = 0;
        return limiter.allow(key, dropped) ? dropped : -1;
    }
};

} // namespace

TEST(RateLimiter, OneLinePerKeyPerSecondWithTheCountOfThoseHeldBack) {
    Limited l;
    const QString a = QStringLiteral("a"), b = QStringLiteral("b");
    EXPECT_EQ(l.line(a), 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(l.line(a), -1);
    EXPECT_EQ(l.line(b), 0) << "keys are limited apart";
    l.loop.tick(999);
    // At 999 ms the line is still held back. It is the sixth, after the five in the loop.
    EXPECT_EQ(l.line(a), -1);
    l.loop.tick(1);
    EXPECT_EQ(l.line(a), 6) << "a second after the last line, with the six held back";
    EXPECT_EQ(l.line(a), -1);
    l.loop.tick(1000);
    // The last line of b was at 0 ms and nothing was held back since, so its count is 0; a had one
    // held back at 1000 ms.
    EXPECT_EQ(l.line(b), 0);
    EXPECT_EQ(l.line(a), 1);
}

TEST(RateLimiter, TheTailOfABurstIsReportedOnceAndQuietKeysAreForgotten) {
    Limited l;
    const QString a = QStringLiteral("a"), b = QStringLiteral("b");
    std::vector<std::pair<QString, qint64>> reports;
    auto report = [&](const QString& key, qint64 dropped) { reports.emplace_back(key, dropped); };
    // The first line passes and the next two are held back, which gives the count of 2 reported
    // below.
    l.line(a);
    l.line(a);
    l.line(a);
    l.line(b);
    l.limiter.report_overdue(report);
    EXPECT_TRUE(reports.empty()) << "nothing before the second is over";
    l.loop.tick(1000);
    l.limiter.report_overdue(report);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::make_pair(a, qint64(2)));
    EXPECT_EQ(l.limiter.tracked(), 1) << "b had nothing held back and is forgotten";
    // The report counts as a's line of this second.
    EXPECT_EQ(l.line(a), -1);
    l.loop.tick(1000);
    reports.clear();
    l.limiter.report_overdue(report);
    // The one held back is the line tried just after the first report.
    EXPECT_EQ(reports, (std::vector<std::pair<QString, qint64>>{{a, 1}}));
    l.loop.tick(1000);
    l.limiter.report_overdue(report);
    // Nothing of a was held back since its second report, so this call drops it, and its next line
    // passes with a count of 0.
    EXPECT_EQ(l.limiter.tracked(), 0);
    EXPECT_EQ(l.line(a), 0);
}
