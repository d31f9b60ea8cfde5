/*
 * Picks the steps of a loaded replay that can be shown and moves through them, decoding a view
 * when it is needed. The constructor fills the list of kept steps first, then derives the seats,
 * the point of view and the result from it, and shows step 0 last. After that each move goes
 * through show(), which decodes only when the step or the seat really changes.
 */
#include "match/replay_viewer.h"

#include "platform/text.h"

#include <QVariant>

#include <cmath>
#include <limits>

namespace kestrune {

namespace {

// A header number as a bounded integer: anything else (text, NaN, out of range) gives `fallback`
// or the nearest bound.
qint64 header_int(const QVariantMap& header, const char* key, qint64 fallback) {
    const QVariant v = header.value(QLatin1String(key));
    if (!v.isValid())
        return fallback;
    bool ok = false;
    const double d = v.toDouble(&ok);
    // NaN and infinities are turned away before the clamp, which can't order NaN; 1.9 becomes 1.
    if (!ok || !std::isfinite(d))
        return fallback;
    constexpr double lo = std::numeric_limits<qint32>::min();
    constexpr double hi = std::numeric_limits<qint32>::max();
    return qint64(std::clamp(std::trunc(d), lo, hi));
}

QString you_name(const com::GameState* gs) {
    return gs && gs->you ? QString::fromStdString(gs->you->username) : QString();
}

} // namespace

ReplayViewer::ReplayViewer(ReplayContents contents) : contents_(std::move(contents)) {
    for (qsizetype i = 0; i < qsizetype(contents_.steps.size()); ++i) {
        const qsizetype n = contents_.view_count(i);
        // A step without views is dropped as well; the scan of a step stops at its first view
        // without `you`.
        bool all = n > 0;
        for (qsizetype s = 0; all && s < n; ++s)
            all = game_state_has_you(contents_.view(i, s));
        if (all)
            kept_.push_back(i);
    }
    if (kept_.empty())
        return;
    seats_ = std::max<qsizetype>(1, contents_.view_count(kept_.front()));
    // A header seat past the views falls back to the last one: 7 with two seats gives 1.
    pov_ = std::clamp<qint64>(header_int(contents_.header, "me_seat", 0), 0, seats_ - 1);
    const qint64 winner = header_int(contents_.header, "winner", -1);
    if (winner < 0)
        result_ = QStringLiteral(" — Draw");
    else if (winner < seats_) {
        winner_seat_ = qsizetype(winner);
        result_ = QStringLiteral(" — %1 won").arg(isolated(you_name(frame_at(0, winner).state.get())));
    } else
        result_ = QStringLiteral(" — seat %1 won").arg(winner);
    show(0);
}

ReplayViewer::Frame ReplayViewer::frame_at(qsizetype step, qsizetype seat) const {
    Frame f;
    if (kept_.empty())
        return f;
    f.step = std::clamp<qsizetype>(step, 0, step_count() - 1);
    // Steps are numbered among the kept ones: if the file's steps 0, 2 and 3 are kept, step 1 is
    // the file's step 2.
    const qsizetype file_step = kept_[size_t(f.step)];
    f.seat = std::clamp<qsizetype>(seat, 0, contents_.view_count(file_step) - 1);
    const QByteArrayView bytes = contents_.view(file_step, f.seat);
    f.state = std::make_shared<com::GameState>();
    f.state->ParseFromBytes(bytes.data(), bytes.size());
    return f;
}

const ReplayViewer::Frame& ReplayViewer::show(qsizetype i) {
    if (kept_.empty())
        return frame_;
    const qsizetype step = std::clamp<qsizetype>(i, 0, step_count() - 1);
    // Compares with the seat that would really be shown: point of view 3 in a step of two views
    // means seat 1. `pov_` itself stays 3 for fuller steps.
    if (!frame_.state || step != frame_.step || std::min(pov_, contents_.view_count(kept_[size_t(step)]) - 1) != frame_.seat)
        frame_ = frame_at(step, pov_);
    idx_ = step;
    return frame_;
}

const ReplayViewer::Frame& ReplayViewer::cycle_pov() {
    pov_ = (pov_ + 1) % std::max<qsizetype>(1, seats_);
    return show(idx_);
}

bool ReplayViewer::handle_key(int qt_key) {
    if (kept_.empty())
        return false;
    switch (qt_key) {
    case Qt::Key_Left:
        previous();
        return true;
    case Qt::Key_Right:
        next();
        return true;
    case Qt::Key_Home:
        first();
        return true;
    case Qt::Key_End:
        last();
        return true;
    default:
        return false;
    }
}

QString ReplayViewer::step_label() const {
    // The result goes in last, so a "%1" in a player's name isn't taken for a place to fill.
    return QStringLiteral("%1 / %2%3").arg(idx_ + 1).arg(step_count()).arg(result_);
}

QString ReplayViewer::pov_label() const {
    QString label = QStringLiteral("POV: %1").arg(isolated(you_name(frame_.state.get())));
    if (frame_.state && frame_.seat != pov_)
        label += QStringLiteral(" (seat %1 shown)").arg(frame_.seat);
    return label;
}

} // namespace kestrune
