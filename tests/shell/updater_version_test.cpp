// Version order: dotted parts compared as numbers, missing parts as 0, and parts too large
// for a number saturating instead of wrapping round.
#include "shell/updater.h"
#include "platform/system_info.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

struct VersionCase {
    const char* a;
    const char* b;
    bool less;
};

TEST(UpdaterVersion, ComparesPartsAsNumbers) {
    const VersionCase cases[] = {
        {"0.6.0", "0.6.1", true},
        {"0.6.0", "0.10.0", true},   // numbers, not text
        {"0.10.0", "0.6.0", false},
        {"0.6.0", "0.6", false},     // a missing part counts 0
        {"0.6", "0.6.0", false},
        {"0.6", "0.6.1", true},
        {"1.0.0", "0.9.9", false},
        {"0.6.0", "0.6.0", false},
        {"", "0", false},
        {"", "0.0.1", true},
        {"1..2", "1.0.2", false},    // an empty piece is a part of value 0
        {"1.2.", "1.2", false},
        {"v1.2", "1.2", false},      // other characters are skipped
        {"1.2-beta3", "1.23", false},
        {"1.2rc", "1.3", true},
        {"0.-1", "0.0", true},       // a minus before the first non-zero digit
        {"0.0-1", "0.0", true},
        {"0.1-2", "0.12", false},    // after it, the minus is skipped
        {"0.6.0", "0.6.0.0.0.1", true},
        // Saturation: the parts stay ordered, never wrap to negative.
        {"1.99999999999999999999999", "2", true},
        {"0.6.0", "0.99999999999999999999999", true},
        {"99999999999999999999", "99999999999999999998", false},
        {"-99999999999999999999", "0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " < " + c.b);
        EXPECT_EQ(Updater::_version_less(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.less);
    }
}

TEST(SystemInfo, NamesThisSystemAsTheManifestDoes) {
#if defined(Q_OS_LINUX) && !defined(Q_OS_ANDROID)
    EXPECT_EQ(os_name(), QStringLiteral("Linux"));
#endif
    for (const char* unix_like : {"Linux", "FreeBSD", "NetBSD", "OpenBSD", "BSD"})
        EXPECT_TRUE(is_unix_like(QString::fromLatin1(unix_like))) << unix_like;
    for (const char* other : {"Windows", "Android", "macOS", "linux", ""})
        EXPECT_FALSE(is_unix_like(QString::fromLatin1(other))) << other;
}

} // namespace
} // namespace kestrune
