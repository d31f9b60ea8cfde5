// What a player would see of a screen, a panel or a dialog laid out at one size: nothing
// overlaps, nothing is cut, nothing leaves the window, nothing lies under the social button.
#pragma once

#include "platform/frame_loop.h"
#include "platform/text.h"
#include "ui/social_corner.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QList>
#include <QRect>
#include <QScrollBar>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace kestrune::test {

// A control drawn as one piece though made of inner widgets (a spin box's field, a combo
// box's button): it counts as one, its parts are its own business.
inline bool is_composite(const QWidget* w) {
    return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w);
}

// The widgets that draw something of their own: visible, in the root's window, and with no
// visible child widget (a container holds its children, which is not overlapping).
inline QList<QWidget*> drawn_widgets(QWidget* root) {
    QList<QWidget*> out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (w->window() != root->window() || !w->isVisibleTo(root))
            continue;
        bool inside_composite = false;
        for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
            inside_composite = inside_composite || is_composite(p);
        if (inside_composite)
            continue;
        const auto kids = w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        if (is_composite(w) || std::none_of(kids.begin(), kids.end(), [&](QWidget* k) { return k->isVisibleTo(root); }))
            out << w;
    }
    return out;
}

inline QString name_of(const QWidget* w) {
    const QString text = w->property("text").toString();
    return QStringLiteral("%1 '%2' (%3)").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text);
}

// What a check asks beyond the common rules.
struct LayoutRules {
    // The area of the root that nothing may touch (the social button's corner of a screen);
    // empty for none.
    QRect keep_clear;
    // The fewest drawn widgets that make the check meaningful.
    int least_drawn = 4;
    // Grounds that lie beneath every control (a view's viewport): they are not controls.
    QList<const QWidget*> grounds = {};
    // A row of cards that scrolls sideways by design: allowed to.
    bool sideways_rows = false;
    // When set, no text is elided except outside names: texts from outside (players' names,
    // card names) may be cut with "…" to their room, every other text shows whole.
    bool whole_texts = false;
    QStringList outside_names = {};
    // Our own texts that end in "…" as they stand ("Downloading…").
    QStringList own_ellipses = {};
    // When set, every card of the window (the widgets it names) lies whole in sight: inside
    // the root, and not clipped or scrolled away by a scroll area.
    std::function<bool(const QWidget*)> is_card = {};
};

// Whether every "…" in `text` ends a cut outside name (the start of one of `names`) or one of
// `own` texts.
inline bool ellipses_are_names(const QString& text, const QStringList& names, const QStringList& own) {
    QString rest = text;
    for (const QString& o : own)
        rest.replace(o, QString());
    qsizetype at = rest.indexOf(QChar(0x2026));
    while (at >= 0) {
        bool named = false;
        for (const QString& n : names)
            for (qsizetype k = std::min(n.size() - 1, at); k >= 1 && !named; --k)
                named = rest.mid(at - k, k) == n.left(k);
        if (!named)
            return false;
        at = rest.indexOf(QChar(0x2026), at + 1);
    }
    return true;
}

// The rules of a whole screen of `size`: the social corner stays clear.
inline LayoutRules screen_rules(QSize size) { return LayoutRules{social_corner(size), 4}; }

// The part of `w`, in `root`'s coordinates, that the player can see: scrolled content is
// clipped by every scroll area's viewport it lies in. Empty when it is scrolled out of sight.
inline QRect seen_rect(QWidget* w, QWidget* root, bool* scrolled = nullptr) {
    QRect r(w->mapTo(root, QPoint(0, 0)), w->size());
    if (scrolled)
        *scrolled = false;
    for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(p->parentWidget());
        if (area && area->viewport() == p) {
            r &= QRect(p->mapTo(root, QPoint(0, 0)), p->size());
            if (scrolled)
                *scrolled = true;
        }
    }
    return r;
}

inline bool is_viewport(const QWidget* w) {
    auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
    return area && area->viewport() == w;
}

// Whether `a` and `b` are layers of one piece: both inside a widget without a layout, which
// places its children over each other by hand (a card tile's stacked copies and its badge).
inline bool layers_of_one_piece(const QWidget* a, const QWidget* b, const QWidget* root) {
    for (const QWidget* p = a->parentWidget(); p && p != root; p = p->parentWidget())
        if (!p->layout() && !qobject_cast<const QAbstractScrollArea*>(p) && !is_viewport(p) && p->isAncestorOf(b))
            return true;
    return false;
}

// Checks `root` as it is now laid out: every drawn widget within `root`, at least its minimum
// size, its text whole, no two overlapping, none in `rules.keep_clear`, and no scroll area that
// scrolls sideways. Scrolled content is judged by the part the player sees.
inline void check_widget(QWidget* root, const LayoutRules& rules = {}) {
    (void)root->grab(); // drawn as on screen
    const QRect area = root->rect();
    QList<QWidget*> drawn = drawn_widgets(root);
    drawn.removeIf([&](QWidget* w) { return rules.grounds.contains(w); });
    ASSERT_GE(drawn.size(), rules.least_drawn);
    QList<QWidget*> seen;
    QList<QRect> rects;
    for (QWidget* w : drawn) {
        bool scrolled = false;
        const QRect r = seen_rect(w, root, &scrolled);
        if (r.isEmpty())
            continue; // scrolled out of sight
        seen << w;
        rects << r;
        if (!scrolled) {
            EXPECT_TRUE(area.contains(r)) << name_of(w).toStdString() << " leaves the window at " << r.x() << ","
                                          << r.y() << " " << r.width() << "x" << r.height();
        }
        EXPECT_FALSE(rules.keep_clear.intersects(r)) << name_of(w).toStdString() << " lies under the social button";
        // A width or height fixed on purpose (a small square button) is the widget's own
        // choice; its text must still fit.
        const QSize least = w->minimumSizeHint();
        if (w->minimumWidth() == w->maximumWidth()) {
            if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                const int text_w = button->fontMetrics().horizontalAdvance(button->text());
                EXPECT_LE(text_w, button->width()) << name_of(w).toStdString() << " is cut";
            }
        } else {
            EXPECT_GE(w->width(), least.width()) << name_of(w).toStdString();
        }
        if (w->minimumHeight() != w->maximumHeight()) {
            EXPECT_GE(w->height(), least.height()) << name_of(w).toStdString();
        }
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // A wrapped text needs its height for the width it got; an unwrapped one its hint.
            const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
            EXPECT_GE(label->height(), needed) << name_of(w).toStdString() << " is cut";
            if (!label->wordWrap()) {
                EXPECT_GE(label->width(), label->sizeHint().width()) << name_of(w).toStdString() << " is cut";
            }
        }
    }
    for (QWidget* w : drawn) {
        const QString text = without_bidi_controls(w->property("text").toString());
        if (rules.whole_texts && !text.isEmpty()) {
            EXPECT_TRUE(ellipses_are_names(text, rules.outside_names, rules.own_ellipses))
                << name_of(w).toStdString() << " is elided";
        }
    }
    if (rules.is_card) {
        int cards = 0;
        for (QWidget* w : root->findChildren<QWidget*>()) {
            if (!rules.is_card(w) || !w->isVisibleTo(root))
                continue;
            ++cards;
            const QRect whole(w->mapTo(root, QPoint(0, 0)), w->size());
            EXPECT_EQ(seen_rect(w, root), whole) << name_of(w).toStdString() << " is not whole in sight";
            EXPECT_TRUE(area.contains(whole)) << name_of(w).toStdString() << " leaves the window";
        }
        EXPECT_GT(cards, 0) << "no card to see";
        for (QAbstractScrollArea* scroll : root->findChildren<QAbstractScrollArea*>())
            if (scroll->isVisibleTo(root)) {
                EXPECT_FALSE(scroll->verticalScrollBar()->isVisibleTo(root) &&
                             scroll->verticalScrollBar()->maximum() > 0)
                    << name_of(scroll).toStdString() << " needs scrolling to show its cards";
            }
    }
    for (QAbstractScrollArea* scroll : root->findChildren<QAbstractScrollArea*>()) {
        if (!rules.sideways_rows && scroll->window() == root->window() && scroll->isVisibleTo(root)) {
            EXPECT_FALSE(scroll->horizontalScrollBar()->isVisibleTo(root))
                << name_of(scroll).toStdString() << " scrolls sideways";
        }
    }
    for (qsizetype i = 0; i < seen.size(); ++i)
        for (qsizetype j = i + 1; j < seen.size(); ++j)
            EXPECT_TRUE(layers_of_one_piece(seen[i], seen[j], root) || !rects[i].intersects(rects[j]))
                << name_of(seen[i]).toStdString() << " overlaps " << name_of(seen[j]).toStdString();
}

// Lets the layout requests of `root`'s window run out: one goes up one widget per pass.
inline void settle_layout(FrameLoop& loop, int passes = 6) {
    for (int pass = 0; pass < passes; ++pass)
        loop.tick(0);
}

// Lays `root` out at `size` inside the host, draws it, and checks what the player would see.
// `rules` defaults to a screen's (the social corner kept clear).
inline void check_layout(QWidget* host, QWidget* root, QSize size, FrameLoop& loop,
                         std::optional<LayoutRules> rules = std::nullopt) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    host->resize(size);
    settle_layout(loop);
    ASSERT_EQ(root->size(), size);
    check_widget(root, rules.value_or(screen_rules(size)));
}

// The window sizes every screen is checked at: the smallest window, a small laptop, full HD.
inline const QList<QSize>& layout_sizes() {
    static const QList<QSize> sizes{QSize(800, 600), QSize(1280, 720), QSize(1920, 1080)};
    return sizes;
}

// `root` filling `host` at each of the layout sizes.
inline void check_layout_sizes(QWidget* host, QWidget* root, FrameLoop& loop) {
    for (QSize size : layout_sizes())
        check_layout(host, root, size, loop);
}

} // namespace kestrune::test
