/*
 * Turns one server update into a complete DraftView and keeps the small state that lives between
 * updates. DraftView::of tests finished, then review, then falls through to the pick, leaving
 * unset fields at their defaults. DraftStep::reset takes its locks from that view, and picked and
 * continued close them only when the send succeeded. Countdown runs separately on elapsed
 * milliseconds and unlocks or sends nothing.
 */
#include "events/draft_rules.h"

#include <algorithm>

namespace kestrune {

namespace {

std::vector<std::shared_ptr<com::CardInfo>> bounded(std::vector<std::shared_ptr<com::CardInfo>> cards,
                                                    qsizetype most) {
    // Cuts from the end only, so the remaining cards keep their positions, which serve as pick
    // indexes.
    if (qsizetype(cards.size()) > most)
        cards.resize(size_t(most));
    return cards;
}

} // namespace

DraftView DraftView::of(const com::DraftUpdate& u) {
    DraftView v;
    v.picks_line = QStringLiteral("Your picks: %1").arg(u.picked_count);
    if (u.finished) {
        v.mode = Mode::FINISHED;
        v.header = QStringLiteral("Draft complete!");
        v.status = QStringLiteral("Building your card-pool — hero selection is next…");
        // The defaults do the rest: no cards, no countdown, no Continue, and picking locked.
        return v;
    }
    v.seconds = std::max<qint64>(0, u.seconds);
    if (u.review) {
        v.mode = Mode::REVIEW;
        v.header = QStringLiteral("Review your picks — Booster %1/%2 coming up").arg(u.booster).arg(u.total_boosters);
        v.continue_shown = true;
        v.continue_enabled = !u.waiting;
        v.status = u.waiting ? QString::fromUtf8(draft::WAITING_REVIEW)
                             : QStringLiteral("Review your drafted cards, then Continue");
        v.cards = bounded(u.picked(), draft::MAX_PICKED_CARDS);
        return v;
    }
    v.mode = Mode::PICK;
    v.header = QStringLiteral("Draft — Booster %1/%2 · Pick %3").arg(u.booster).arg(u.total_boosters).arg(u.pick_number);
    v.locked = u.waiting;
    v.status = u.waiting ? QString::fromUtf8(draft::WAITING_PICK) : QStringLiteral("Pick a card");
    v.cards = bounded(u.pack(), draft::MAX_PACK_CARDS);
    v.tiles_enabled = !u.waiting;
    return v;
}

void Countdown::start(qint64 seconds) {
    // Seconds come from outside: a day is far beyond any step and keeps the sum small.
    remaining_ms_ = std::clamp<qint64>(seconds, 0, 24 * 3600) * 1000;
}

bool Countdown::step(qint64 ms) {
    if (remaining_ms_ <= 0)
        return false;
    // A negative frame time counts as 0. The frame that reaches 0 still returns true, so the
    // caller can draw the final "0s".
    remaining_ms_ = std::max<qint64>(0, remaining_ms_ - std::max<qint64>(0, ms));
    return true;
}

// Rounds up: 1500 ms gives 2499 / 1000 = "2s", and 1 ms still shows "1s".
QString Countdown::text() const { return QStringLiteral("%1s").arg((remaining_ms_ + 999) / 1000); }

void DraftStep::reset(const DraftView& view) {
    locked_ = view.locked;
    // An update that says waiting locks picking but leaves the pointer on, so previews still work.
    pointer_off_ = false;
    continue_enabled_ = view.continue_shown && view.continue_enabled;
}

QString DraftStep::picked(bool sent) {
    if (!sent)
        return QLatin1String(draft::NOT_CONNECTED);
    locked_ = true;
    pointer_off_ = true;
    return QString::fromUtf8(draft::WAITING_PICK);
}

QString DraftStep::continued(bool sent) {
    if (!sent)
        return QLatin1String(draft::NOT_CONNECTED);
    continue_enabled_ = false;
    return QString::fromUtf8(draft::WAITING_REVIEW);
}

} // namespace kestrune
