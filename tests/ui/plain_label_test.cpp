#include "ui/plain_label.h"

#include "platform/text.h"
#include "support/text_positions.h"

#include <QImage>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

using namespace kestrune;
using kestrune::test::x_of_each;

namespace {

QImage shown(const QString& text, bool wrap) {
    QWidget host;
    QLabel* label = plain_label(&host);
    label->setWordWrap(wrap);
    label->setText(text);
    label->resize(400, 60);
    host.resize(400, 60);
    host.show();
    return label->grab().toImage();
}

} // namespace

TEST(PlainLabel, DrawsOutsideTextWithoutItsDirectionControls) {
    // An override would show "alice" as "ecila ...", an embedding or isolate would reorder
    // what follows it; each is shown as if it were not there.
    const QString clean = QStringLiteral("alice wins, 3 to 1");
    for (const char16_t c : {u'\u202A', u'\u202B', u'\u202C', u'\u202D', u'\u202E', u'\u2066', u'\u2067', u'\u2068',
                             u'\u2069'}) {
        SCOPED_TRACE(int(c));
        const QString hostile = QStringLiteral("ali") + QChar(c) + QStringLiteral("ce wins, 3 to 1");
        for (const bool wrap : {true, false})
            EXPECT_EQ(shown(hostile, wrap), shown(clean, wrap));
    }
    // Markup is still text.
    EXPECT_NE(shown(QStringLiteral("<b>x</b>"), true), shown(QStringLiteral("x"), true));
}


TEST(LineLabel, AnIsolatedNameInAnyScriptLeavesTheFiguresOfTheLineInTheirPlace) {
    // A right-to-left name, or a name ending in a mark of that direction, would otherwise pull
    // the figures after it into its own run ("● Riv0◈ 20♥").
    for (const QString& name : {QString::fromUtf8("דני"), QString::fromUtf8("سارة"),
                                QStringLiteral("Rival") + QChar(0x200F), QStringLiteral("Rival") + QChar(0x061C),
                                QChar(0x202E) + QStringLiteral("Rival")}) {
        SCOPED_TRACE(name.toStdString());
        const QString line = QStringLiteral("● ") + isolated(name) + QStringLiteral(" ♥20 ◈0 AP0");
        const std::vector<qreal> xs = x_of_each(line);
        const qsizetype heart = line.indexOf(QChar(0x2665));
        const qsizetype two = line.indexOf(QLatin1Char('2'));
        const qsizetype zero = line.indexOf(QLatin1Char('0'));
        EXPECT_LT(xs[0], xs[2]);       // the mark before the name
        EXPECT_LT(xs[2], xs[heart]);   // the name before the figures
        EXPECT_LT(xs[heart], xs[two]); // and the figures in their own order
        EXPECT_LT(xs[two], xs[zero]);
    }
}

TEST(LineLabel, IsAlignedLeftWhateverScriptItHolds) {
    QWidget host;
    QLabel* label = line_label(&host);
    label->resize(400, 40);
    host.resize(400, 40);
    host.show();
    label->setText(isolated(QString::fromUtf8("דני")) + QStringLiteral(" 12"));
    const QImage image = label->grab().toImage();
    // Something is drawn near the left edge and nothing near the right one.
    auto inked = [&](int x0, int x1) {
        const QRgb ground = image.pixel(image.width() / 2, 0);
        for (int y = 0; y < image.height(); ++y)
            for (int x = x0; x < x1; ++x)
                if (image.pixel(x, y) != ground)
                    return true;
        return false;
    };
    EXPECT_TRUE(inked(0, 40));
    EXPECT_FALSE(inked(image.width() - 100, image.width()));
}
