// Every glyph the screens draw beyond plain text has a font on this machine (the set-up script
// installs them), so no player sees an empty box in their place.
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

TEST(Glyphs, EachSymbolTheScreensDrawHasAFont) {
    const char32_t glyphs[] = {
        U'☰', U'✕', U'●', U'○', U'＋', U'←', U'🔒', U'⚠', U'★', U'⚙', U'▸', U'◂', U'⏮', U'◀', U'▶', U'⏭',
        U'\u201c', U'\u201d', U'\u2018', U'\u2019', // curly quotes
        U'\u2013', U'\u2014', U'\u2026',           // dashes and the ellipsis
        U'氣', U'✓',
    };
    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    for (char32_t g : glyphs) {
        bool found = false;
        for (const QString& family : families) {
            if (QFontMetrics(QFont(family)).inFontUcs4(g)) {
                found = true;
                break;
            }
        }
        EXPECT_TRUE(found) << "no font holds U+" << std::hex << unsigned(g);
    }
}
