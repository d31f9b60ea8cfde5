#include "ui/plain_label.h"

#include <QImage>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

using namespace kestrune;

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
