// Every character beyond ASCII that the screens' own texts hold (the symbols, the arrows, the
// dashes and quotes) has a font on this machine (the set-up script installs them), so no
// player sees an empty box in its place. The list is gathered from the string literals of
// the sources, so a symbol added to a screen is checked without being listed here.
#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QSet>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The code points beyond ASCII inside the double-quoted literals of `source` (comments and
// character literals left out).
void gather_literal_characters(const QString& source, QSet<char32_t>& out) {
    enum class In { CODE, STRING, CHAR, LINE_COMMENT, BLOCK_COMMENT } in = In::CODE;
    const QList<uint> points = source.toUcs4();
    for (qsizetype i = 0; i < points.size(); ++i) {
        const uint c = points[i];
        const uint next = i + 1 < points.size() ? points[i + 1] : 0;
        switch (in) {
        case In::CODE:
            if (c == '/' && next == '/')
                in = In::LINE_COMMENT;
            else if (c == '/' && next == '*')
                in = In::BLOCK_COMMENT;
            else if (c == '"')
                in = In::STRING;
            else if (c == '\'')
                in = In::CHAR;
            break;
        case In::STRING:
        case In::CHAR:
            if (c == '\\')
                ++i;
            else if ((in == In::STRING && c == '"') || (in == In::CHAR && c == '\'') || c == '\n')
                in = In::CODE;
            else if (in == In::STRING && c > 0x7F)
                out.insert(char32_t(c));
            break;
        case In::LINE_COMMENT:
            if (c == '\n')
                in = In::CODE;
            break;
        case In::BLOCK_COMMENT:
            if (c == '*' && next == '/') {
                in = In::CODE;
                ++i;
            }
            break;
        }
    }
}

} // namespace

TEST(Glyphs, EachCharacterTheScreensTextsHoldHasAFont) {
    QSet<char32_t> glyphs;
    QDirIterator it(QStringLiteral(KESTRUNE_TEST_DATA "/../../src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        gather_literal_characters(QString::fromUtf8(f.readAll()), glyphs);
        ++files;
    }
    ASSERT_GT(files, 100);
    // The symbols the board, the social panel and the replays draw are among them.
    for (char32_t known : {U'⇅', U'⏱', U'♥', U'◈', U'⚔', U'☠', U'≤', U'≥', U'→', U'−', U'✔', U'•', U'·', U'🔒', U'氣'})
        EXPECT_TRUE(glyphs.contains(known)) << "U+" << std::hex << unsigned(known);

    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    QList<char32_t> sorted(glyphs.begin(), glyphs.end());
    std::sort(sorted.begin(), sorted.end());
    for (char32_t g : sorted) {
        // Marks that shape the text around them draw nothing of their own.
        if (QChar::category(g) == QChar::Other_Format || QChar::category(g) == QChar::Mark_NonSpacing)
            continue;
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
