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
