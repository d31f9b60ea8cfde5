/*
 * Checks the helpers that shorten text, escape button labels and scale fonts, then that a laid-out
 * screen leaves the social button's corner free. Expected values are exact except for the title's
 * height, which depends on the font in use.
 */
#include "ui/social_corner.h"
#include "ui/widget_text.h"

#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kestrune;

TEST(WidgetText, EveryCutKeepsTheBoundAndEndsInAnEllipsis) {
    // Six UTF-16 units, the emoji being units 3 and 4: a bound of 3 would split it, so the cut
    // falls back to 2.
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
    // The ellipsis comes on top of the bound: 64 + 1.
    EXPECT_EQ(cut_text(QString(100000, u'x'), 64).size(), 65);
}

TEST(WidgetText, AButtonGivenAButtonTextHasNoMnemonicAndShowsEveryAmpersand) {
    // Without it, "&" marks the next letter as the button's Alt shortcut and is not drawn.
    QPushButton marked(QStringLiteral("R&D"));
    EXPECT_FALSE(marked.shortcut().isEmpty());
    QPushButton shown(button_text(QStringLiteral("R&D")));
    EXPECT_TRUE(shown.shortcut().isEmpty());
    QPushButton twice(button_text(QStringLiteral("R&&D")));
    EXPECT_TRUE(twice.shortcut().isEmpty());
}

TEST(WidgetText, TitlesAreBoldAndLargerThanTheTextBesideThem) {
    QLabel text(QStringLiteral("Kestrune"));
    QLabel title(QStringLiteral("Kestrune"));
    set_title_font(&title, 1.8);
    EXPECT_TRUE(QFontInfo(title.font()).bold());
    EXPECT_FALSE(QFontInfo(text.font()).bold());
    // The bound of 1.5 leaves slack under the factor of 1.8 for rounding in the font's metrics.
    EXPECT_GT(title.sizeHint().height(), text.sizeHint().height() * 3 / 2);
    // A font set in pixels scales too, and a size never falls to nothing.
    set_font_px(&text, 10);
    set_title_font(&text, 2.0);
    EXPECT_EQ(QFontInfo(text.font()).pixelSize(), 20);
    set_font_px(&text, 0);
    EXPECT_EQ(text.font().pixelSize(), 1);
}

TEST(SocialCorner, NothingAScreenLaysOutLiesUnderTheSocialButton) {
    for (const QSize size : {QSize(800, 600), QSize(1280, 720), QSize(1920, 1080)}) {
        QWidget screen;
        auto* root = new QVBoxLayout(&screen);
        keep_clear_of_social_corner(root);
        auto* wide = new QLabel(QStringLiteral("A title as wide as the screen"), &screen);
        // Expanding makes the label take the full width on offer, so it would reach the corner if
        // the layout allowed it.
        wide->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        root->addWidget(wide);
        root->addStretch(1);
        screen.resize(size);
        screen.show();
        // Lays out now, so that the geometry read below is current.
        root->activate();
        EXPECT_FALSE(wide->geometry().intersects(social_corner(size))) << size.width();
        // A corner outside the screen would pass the check above without proving anything.
        EXPECT_TRUE(screen.rect().contains(social_corner(size)));
    }
}
