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

// What a screen over a ground of its own asks besides: the grounds that lie beneath every
// control (a view's viewport) are not controls; a corner that no control may enter; widgets in
// a scroll area are seen only where its viewport shows them.
struct LayoutOptions {
    QList<const QWidget*> grounds = {};
    QRect keep_clear = {};
    bool clip_to_scroll_areas = false;
    int min_drawn = 4;
};

// The part of `w` that its ancestors up to `root` let show, in `root`'s coordinates.
inline QRect shown_rect(const QWidget* w, const QWidget* root) {
    QRect r(w->mapTo(root, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (p->objectName() == QLatin1String("qt_scrollarea_viewport"))
            r &= QRect(p->mapTo(root, QPoint(0, 0)), p->size());
    return r;
}

// Lays `root` out at `size` inside the host, draws it, and checks what the player would see.
inline void check_layout(QWidget* host, QWidget* root, QSize size, FrameLoop& loop,
                         const LayoutOptions& options = {}) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    host->resize(size);
    // A layout request goes up one widget per pass of the event loop.
    for (int pass = 0; pass < 4; ++pass)
        loop.tick(0);
    ASSERT_EQ(root->size(), size);
    (void)root->grab(); // drawn as on screen
    const QRect area = root->rect();
    QList<QWidget*> drawn = drawn_widgets(root);
    drawn.removeIf([&](QWidget* w) {
        return options.grounds.contains(w) ||
               (options.clip_to_scroll_areas && shown_rect(w, root).isEmpty());
    });
    ASSERT_GE(drawn.size(), options.min_drawn);
    QList<QRect> rects;
    for (QWidget* w : drawn) {
        const QRect r = options.clip_to_scroll_areas ? shown_rect(w, root) : QRect(w->mapTo(root, QPoint(0, 0)), w->size());
        rects << r;
        if (options.keep_clear.isValid()) {
            EXPECT_FALSE(r.intersects(options.keep_clear)) << name_of(w).toStdString() << " lies in the kept corner";
        }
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
