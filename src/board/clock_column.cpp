/*
 * Keeps a time per seat, counts the running one down between snapshots and finds the column a
 * place on the board. sync() replaces the times and makes the labels, tick() lowers the running
 * seat's time, and both end in refresh(), which rewrites the labels. place() needs those labels,
 * so it has an effect only after a sync() with a clock. It tries sizes through size_at(), which
 * measures the same label_text() that refresh() draws, and leaves the chosen name room in
 * name_room_ for later refreshes.
 */
#include "board/clock_column.h"
#include "ui/plain_label.h"
#include "ui/social_corner.h"
#include "ui/widget_text.h"

#include "board/board_rules.h"
#include "board/info_lines.h"
#include "board/table_layout.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrune {

namespace rules = board_rules;

namespace {
constexpr int SPACING = 4;
constexpr int MIN_FONT_PX = 12;
constexpr int EDGE = 12;
// A label's height beyond its font's line.
constexpr int LABEL_PAD = 2;
} // namespace

// Starts hidden and lets mouse events through to the board beneath; the first sync() with a clock
// shows it.
ClockColumn::ClockColumn(QWidget* board) : QWidget(board) {
    setObjectName(QStringLiteral("clock_column"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    col_ = new QVBoxLayout(this);
    col_->setContentsMargins(0, 0, 0, 0);
    col_->setSpacing(SPACING);
    hide();
}

void ClockColumn::sync(const std::shared_ptr<com::GameState>& gs, bool by_name) {
    state_ = gs;
    by_name_ = by_name;
    if (!gs || !gs->clock_enabled) {
        hide();
        running_seat_ = -1;
        return;
    }
    show();
    // A finished match counts as nobody running, even if the snapshot still names a running seat.
    running_seat_ = gs->over || gs->clock_running_seat < 0 ? -1 : gs->clock_running_seat;
    // Rebuilt from each snapshot; a labelled seat missing from it shows as 0.0.
    ms_.clear();
    const qint64 me = rules::my_seat(gs.get());
    if (me >= 0)
        ms_.insert(me, double(gs->clock_you_ms));
    const auto opponents = KESTRUNE_LIVE(*gs, opponents);
    for (const auto& o : opponents)
        if (o)
            ms_.insert(o->seat, double(o->clock_ms));
    if (labels_.empty()) {
        // Made once, for the seats of the first clocked snapshot; as many as the table draws.
        std::vector<qint64> seats;
        for (const auto& o : opponents)
            if (o && seats.size() < size_t(table::MAX_SEATS))
                seats.push_back(o->seat);
        if (me >= 0)
            seats.push_back(me);
        for (qint64 seat : seats) {
            // A line of ours with a name in it: fixed left to right, the name isolated.
            QLabel* l = line_label(this);
            l->setAlignment(Qt::AlignCenter);
            set_font_px(l, font_px_);
            auto* outline = new QGraphicsDropShadowEffect(l);
            outline->setOffset(0);
            outline->setBlurRadius(6);
            outline->setColor(Qt::black);
            l->setGraphicsEffect(outline);
            l->setProperty("seat", seat);
            col_->addWidget(l);
            labels_.emplace_back(seat, l);
        }
    }
    refresh();
}

void ClockColumn::tick(double delta) {
    if (running_seat_ < 0 || !state_ || state_->over)
        return;
    auto it = ms_.find(running_seat_);
    if (it != ms_.end())
        *it = std::max(0.0, *it - delta * 1000.0);
    refresh();
}

// Freezes the times where they are. The refresh is for the colour, which depends on whether the
// seat is running.
void ClockColumn::stop() {
    running_seat_ = -1;
    refresh();
}

// The metrics are passed in so that size_at() can measure a font the labels don't have yet. A
// name_room of 0 leaves the name whole.
QString ClockColumn::label_text(qint64 seat, const QFontMetrics& fm, int name_room) const {
    const qint64 me = rules::my_seat(state_.get());
    const QString mark = seat == me ? QStringLiteral("★") : QStringLiteral("●");
    const QString time = info_lines::fmt_clock(ms_.value(seat, 0.0));
    QString name = info_lines::seat_name(state_.get(), seat, by_name_);
    if (name_room > 0) {
        // The isolated name cut to its room (its marks have no width).
        QString bare = without_bidi_controls(name);
        // Measured and cut without its direction marks, so the cut can't drop one of a pair;
        // line_name() then prepares the shortened name for the line.
        if (fm.horizontalAdvance(bare) > name_room)
            name = info_lines::line_name(fm.elidedText(bare, Qt::ElideRight, name_room));
    }
    return QStringLiteral("%1 %2  %3").arg(mark, name, time);
}

void ClockColumn::refresh() {
    for (const auto& [seat, label] : labels_) {
        const QString text = label_text(seat, label->fontMetrics(), name_room_);
        if (label->text() != text)
            label->setText(text);
        const double ms = ms_.value(seat, 0.0);
        QPalette pal = label->palette();
        const QColor c = info_lines::clock_color(ms, seat == running_seat_);
        // The palette is touched only when the colour changes, as this runs each frame while a
        // clock is running.
        if (pal.color(QPalette::WindowText) != c) {
            pal.setColor(QPalette::WindowText, c);
            label->setPalette(pal);
        }
    }
}

void ClockColumn::set_font(int px) {
    if (px == font_px_)
        return;
    font_px_ = px;
    for (const auto& [seat, label] : labels_)
        set_font_px(label, px);
}

// Three labels with a font height of 40 need 3 * 42 + 2 * 4 = 134 px. Without labels the height is
// that of one line.
QSize ClockColumn::size_at(int px, int name_room) const {
    QFont f = font();
    f.setPixelSize(px);
    const QFontMetrics fm(f);
    const int n = std::max<int>(1, int(labels_.size()));
    int widest = 0;
    for (const auto& [seat, label] : labels_)
        widest = std::max(widest, fm.horizontalAdvance(label_text(seat, fm, name_room)) + 16);
    // The fixed WIDTH is a minimum at the full size only; smaller fonts shrink the column to its
    // widest line.
    const int w = std::max(px == FONT_PX ? WIDTH : 0, widest);
    return {w, n * (fm.height() + LABEL_PAD) + (n - 1) * SPACING};
}

void ClockColumn::place(QSize size, int right, const std::vector<QRect>& obstacles) {
    if (isHidden() || labels_.empty())
        return;
    const QRect corner = social_corner(size);
    auto clear = [&](const QRect& r) {
        // Keeps the column out of the board's left third and lower half, and 8 px off the social
        // corner on its left and lower sides.
        if (r.left() < size.width() / 3 || r.right() >= size.width() || r.bottom() >= size.height() / 2 ||
            r.intersects(corner.adjusted(-8, 0, 0, 8)))
            return false;
        return std::none_of(obstacles.begin(), obstacles.end(), [&](const QRect& o) { return o.intersects(r); });
    };
    // Where the column may stand: left of the social corner at the top, or beneath it.
    auto spots = [&](QSize s) {
        // QRect's right and bottom are inclusive, hence the + 1. With the corner's bottom at 59
        // the lower spot starts at 68, just past the 8 px margin that clear() keeps.
        return std::vector<QRect>{QRect(QPoint(right + 1 - s.width(), EDGE), s),
                                  QRect(QPoint(size.width() - 16 - s.width(), corner.bottom() + 1 + 8), s)};
    };
    // Goes from 34 down to 12 in steps of 2, trying both spots at each size, so a larger font in
    // the lower spot beats a smaller one at the top.
    for (int px = FONT_PX; px >= MIN_FONT_PX; px -= 2) {
        const QSize s = size_at(px, 0);
        for (const QRect& r : spots(s)) {
            if (clear(r)) {
                set_font(px);
                name_room_ = 0;
                setGeometry(r);
                refresh();
                return;
            }
        }
    }
    // Nowhere whole: the largest look whose column, right of the cards beneath the top band,
    // holds the names cut to a few letters at least.
    for (int px = FONT_PX; px >= MIN_FONT_PX; px -= 2) {
        QFont f = font();
        f.setPixelSize(px);
        const QFontMetrics fm(f);
        const int h = size_at(px, 0).height();
        const QRect band(QPoint(size.width() / 3, EDGE), QPoint(right, EDGE + h - 1));
        int left = band.left();
        // Each obstacle in the band pushes the left edge past it: one ending at 499 gives 508.
        // Those reaching `right` or beyond are passed over, since they would leave no width.
        for (const QRect& o : obstacles)
            if (o.intersects(band) && o.right() < right)
                left = std::max(left, o.right() + 1 + 8);
        const int width = right + 1 - left;
        // The part of a line that is never cut: mark, gaps, a sample time and the same 16 px that
        // size_at() adds.
        const int fixed = fm.horizontalAdvance(QStringLiteral("● ") + QStringLiteral("  00:00")) + 16;
        const int least = fm.horizontalAdvance(QStringLiteral("MMMM…"));
        // The smallest size is taken even when too narrow, so this loop always ends in a placing.
        if (width - fixed < least && px > MIN_FONT_PX)
            continue;
        set_font(px);
        // Never below `least`, because a room of 0 would tell label_text() to leave names whole.
        name_room_ = std::max(least, width - fixed);
        setGeometry(QRect(QPoint(left, EDGE), QSize(std::max(1, width), h)));
        refresh();
        return;
    }
}

} // namespace kestrune
