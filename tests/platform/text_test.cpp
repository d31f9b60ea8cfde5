#include "platform/text.h"

#include <gtest/gtest.h>

using namespace kestrune;

TEST(FormText, TrimsOnlyCodesUpTo32AndCountsCodePoints) {
    struct Case {
        QString in;
        QString trimmed;
        qsizetype points;
    };
    const Case cases[] = {
        {" \t\r\n\x01" "abc" "\x1f ", "abc", 3},
        {QString::fromUtf8("\u00a0abc\u3000"), QString::fromUtf8("\u00a0abc\u3000"), 5}, // other spaces stay
        {QString::fromUtf8("\x7f x \x7f"), QString::fromUtf8("\x7f x \x7f"), 5},          // DEL is above 32
        {"   ", "", 0},
        {QString::fromUtf8(" 😀é "), QString::fromUtf8("😀é"), 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trim_blanks(c.in), c.trimmed);
        EXPECT_EQ(code_point_count(trim_blanks(c.in)), c.points);
    }
    // A lone surrogate counts as one.
    EXPECT_EQ(code_point_count(QString(QChar(0xd800)) + "a"), 2);
}

TEST(FormText, DropsTheDirectionControlsAndNothingElse) {
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QString::fromUtf8("a\u202Ab\u202Bc\u202Cd\u202De\u202Ef"), "abcdef"},
        {QString::fromUtf8("\u2066x\u2067y\u2068z\u2069"), "xyz"},
        // The marks act as strong letters of their direction: they go too.
        {QString::fromUtf8("a\u200Eb\u200Fc\u061Cd"), "abcd"},
        // Neighbours of the ranges and other text stay.
        {QString::fromUtf8("\u2029\u202F\u2065\u206A\u200D\u061B é😀"), QString::fromUtf8("\u2029\u202F\u2065\u206A\u200D\u061B é😀")},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(without_bidi_controls(c.in), c.out);
}

TEST(FormText, OutsideTextIsCleanedThenCutAndIsolatedForALineOfOurs) {
    const QString rlo = QString(QChar(0x202E));
    EXPECT_EQ(outside_text(rlo + "bob"), "bob");
    EXPECT_EQ(outside_text(QStringLiteral("abcdef"), 3), QStringLiteral("abc…"));
    // Controls do not count towards the bound.
    EXPECT_EQ(outside_text(rlo + rlo + "abc", 3), "abc");
    EXPECT_EQ(outside_text(std::string("\xE2\x80\xAE" "bob")), "bob");
    EXPECT_EQ(outside_text(std::string(1000, 'x'), 4), QStringLiteral("xxxx…"));
    // A character is never split.
    EXPECT_EQ(outside_text(std::string("\xC3\xA9\xC3\xA9\xC3\xA9"), 2), QString::fromUtf8("éé…"));
    EXPECT_EQ(isolated(rlo + "bob"), QChar(0x2068) + QStringLiteral("bob") + QChar(0x2069));
    EXPECT_EQ(isolated(std::string("bob")), QChar(0x2068) + QStringLiteral("bob") + QChar(0x2069));
}
