#include "ui/social_corner.h"
#include "ui/widget_text.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kestrune;

TEST(WidgetText, EveryCutKeepsTheBoundAndEndsInAnEllipsis) {
    const QString emoji = QStringLiteral("ab\U0001F600cd");
    struct Case {
        QString text;
        qsizetype max;
        QString shown;
    };
    const Case cases[] = {
        {QStringLiteral("abc"), 3, QStringLiteral("abc")},
        {QStringLiteral("abcd"), 3, QStringLiteral("abc…")},
        {QString(), 0, QString()},
        {QStringLiteral("a"), 0, QStringLiteral("…")},
        {QStringLiteral("a"), -5, QStringLiteral("…")},
        {emoji, 3, QStringLiteral("ab…")}, // never half of a surrogate pair
        {emoji, 4, QStringLiteral("ab\U0001F600…")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cut_text(c.text, c.max), c.shown) << c.text.toStdString() << " " << c.max;
    EXPECT_EQ(cut_text(QString(100000, u'x'), 64).size(), 65);
}

TEST(WidgetText, ButtonTextsShowEveryAmpersand) {
    EXPECT_EQ(button_text(QStringLiteral("R&D && more")), QStringLiteral("R&&D &&&& more"));
    EXPECT_EQ(button_text(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(WidgetText, FontSizesAreInPixelsAndNeverZero) {
    QLabel label;
    set_font_px(&label, 22);
    EXPECT_EQ(label.font().pixelSize(), 22);
    set_font_px(&label, 0);
    EXPECT_EQ(label.font().pixelSize(), 1);
}

TEST(SocialCorner, TheCornerIsTheButtonsAndScreensStartBelowIt) {
    EXPECT_EQ(social_corner(QSize(1280, 720)), QRect(1280 - 84, 0, 84, 84));
    EXPECT_EQ(social_corner(QSize(50, 40)), QRect(10, 0, 40, 40)); // never larger than the screen
    QWidget screen;
    auto* root = new QVBoxLayout(&screen);
    keep_clear_of_social_corner(root);
    EXPECT_GT(root->contentsMargins().top(), SOCIAL_CORNER_SIDE);
}
