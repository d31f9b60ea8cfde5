// Names from outside become paths only as plain file names inside their folder.
#include "platform/plain_name.h"

#include <gtest/gtest.h>

using namespace kestrune;

TEST(PlainName, Table) {
    struct Case {
        QString name;
        bool plain;
    };
    // Two leading dots are harmless in a longer name; only "." and ".." as the whole name are
    // refused. Both kinds of slash, the colon and control characters are refused wherever they
    // stand. The last two rows pin the limit: 255 characters pass, 256 do not.
    const Case cases[] = {
        {QStringLiteral("card.png"), true},
        {QStringLiteral("..hidden.png"), true},
        {QStringLiteral("a b (red).png"), true},
        {QString(), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("../x.png"), false},
        {QStringLiteral("a/b.png"), false},
        {QStringLiteral("a\\b.png"), false},
        {QStringLiteral("C:x.png"), false},
        {QStringLiteral(":/x.png"), false},
        {QStringLiteral("x\n.png"), false},
        {QStringLiteral("x\u0085.png"), false},
        {QString(QChar(0)) + QStringLiteral("x"), false},
        {QStringLiteral("x\x7f.png"), false},
        {QStringLiteral("a\u2028b.png"), false}, // a line separator reads as a break
        {QString(255, QLatin1Char('x')), true},
        {QString(256, QLatin1Char('x')), false}, // longer than a file name may be
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_plain_file_name(c.name), c.plain) << qPrintable(c.name);
        // A refused name gives an empty path, so one flag checks both functions.
        EXPECT_EQ(path_in_folder(QStringLiteral("/base/art"), c.name).isEmpty(), !c.plain) << qPrintable(c.name);
    }
    // The folder's own trailing slash is not doubled.
    EXPECT_EQ(path_in_folder(QStringLiteral("/base/art/"), QStringLiteral("x.png")), "/base/art/x.png");
    // The colon rule holds for the name alone: the folder may be a Qt resource path.
    EXPECT_EQ(path_in_folder(QStringLiteral(":/card_arts"), QStringLiteral("x.png")), ":/card_arts/x.png");
}
