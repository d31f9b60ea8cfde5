#include "board/clock_column.h"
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
constexpr int FONT_PX = 24;
constexpr int SPACING = 4;
} // namespace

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
    running_seat_ = gs->over || gs->clock_running_seat < 0 ? -1 : gs->clock_running_seat;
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
            auto* l = new QLabel(this);
            l->setTextFormat(Qt::PlainText);
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            set_font_px(l, FONT_PX);
            auto* outline = new QGraphicsDropShadowEffect(l);
            outline->setOffset(0);
            outline->setBlurRadius(6);
            outline->setColor(Qt::black);
            l->setGraphicsEffect(outline);
            l->setProperty("seat", seat);
            col_->addWidget(l);
            labels_.emplace_back(seat, l);
        }
        if (parentWidget())
            place(parentWidget()->size(), y());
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

void ClockColumn::stop() {
    running_seat_ = -1;
    refresh();
}

void ClockColumn::refresh() {
    const qint64 me = rules::my_seat(state_.get());
    for (const auto& [seat, label] : labels_) {
        const double ms = ms_.value(seat, 0.0);
        const QString time = info_lines::fmt_clock(ms);
        const QString mark = seat == me ? QStringLiteral("★") : QStringLiteral("●");
        // The name gives way to the time when the column is narrow (cut once per name).
        const QString full = info_lines::seat_name(state_.get(), seat, by_name_);
        QString name = label->property("name_full").toString() == full ? label->property("name_cut").toString() : QString();
        if (name.isEmpty()) {
            const QFontMetrics fm(label->font());
            const int room =
                std::max(0, WIDTH - 16 - fm.horizontalAdvance(QStringLiteral("%1   %2").arg(mark, time)));
            name = fm.elidedText(full, Qt::ElideRight, room);
            label->setProperty("name_full", full);
            label->setProperty("name_cut", name);
        }
        const QString text = QStringLiteral("%1 %2  %3").arg(mark, name, time);
        if (label->text() != text)
            label->setText(text);
        const QColor c = info_lines::clock_color(ms, seat == running_seat_);
        const QString style = QStringLiteral("color: %1;").arg(c.name());
        if (label->styleSheet() != style)
            label->setStyleSheet(style);
    }
}

void ClockColumn::place(QSize board, int top) {
    const int n = std::max<int>(1, int(labels_.size()));
    QFont f = font();
    f.setPixelSize(FONT_PX);
    const int line = QFontMetrics(f).height() + 8;
    const int w = std::min(WIDTH, std::max(1, board.width() - 24));
    setGeometry(board.width() - 12 - w, top, w, n * line + (n - 1) * SPACING);
}

} // namespace kestrune
