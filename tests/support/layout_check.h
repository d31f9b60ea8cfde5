// What a player would see of a screen laid out at one size: nothing overlaps, nothing is cut,
// nothing leaves the window.
#pragma once

#include "platform/frame_loop.h"

#include <QLabel>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrune::test {

// The widgets that draw something of their own: visible, in the screen's window, and with no
// visible child widget (a container holds its children, which is not overlapping).
inline QList<QWidget*> drawn_widgets(QWidget* root) {
    QList<QWidget*> out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (w->window() != root->window() || !w->isVisibleTo(root))
            continue;
        const auto kids = w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        if (std::none_of(kids.begin(), kids.end(), [&](QWidget* k) { return k->isVisibleTo(root); }))
            out << w;
    }
    return out;
}

inline QString name_of(const QWidget* w) {
    const QString text = w->property("text").toString();
    return QStringLiteral("%1 '%2' (%3)").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text);
}

// Lays `root` out at `size` inside the host, draws it, and checks what the player would see.
inline void check_layout(QWidget* host, QWidget* root, QSize size, FrameLoop& loop) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    host->resize(size);
    // A layout request goes up one widget per pass of the event loop.
    for (int pass = 0; pass < 4; ++pass)
        loop.tick(0);
    ASSERT_EQ(root->size(), size);
    (void)root->grab(); // drawn as on screen
    const QRect area = root->rect();
    const QList<QWidget*> drawn = drawn_widgets(root);
    ASSERT_GE(drawn.size(), 4);
    QList<QRect> rects;
    for (QWidget* w : drawn) {
        const QRect r(w->mapTo(root, QPoint(0, 0)), w->size());
        rects << r;
        EXPECT_TRUE(area.contains(r)) << name_of(w).toStdString() << " leaves the window";
        const QSize least = w->minimumSizeHint();
        EXPECT_GE(w->width(), least.width()) << name_of(w).toStdString();
        EXPECT_GE(w->height(), least.height()) << name_of(w).toStdString();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // A wrapped text needs its height for the width it got; an unwrapped one its hint.
            const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
            EXPECT_GE(label->height(), needed) << name_of(w).toStdString() << " is cut";
            if (!label->wordWrap()) {
                EXPECT_GE(label->width(), label->sizeHint().width()) << name_of(w).toStdString() << " is cut";
            }
        }
    }
    for (qsizetype i = 0; i < drawn.size(); ++i)
        for (qsizetype j = i + 1; j < drawn.size(); ++j)
            EXPECT_FALSE(rects[i].intersects(rects[j]))
                << name_of(drawn[i]).toStdString() << " overlaps " << name_of(drawn[j]).toStdString();
}

} // namespace kestrune::test
