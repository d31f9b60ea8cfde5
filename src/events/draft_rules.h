// The rules of the draft screen without its widgets: what one DraftUpdate shows (finished
// before review before the pick), the countdown that only informs, and the lock on picking
// that opens again only with the next update.
#pragma once

#include "protocol/com.h"

#include <QString>

#include <memory>
#include <vector>

namespace kestrune {

namespace draft {

// Cards of one update that make tiles; more are not shown.
inline constexpr qsizetype MAX_PACK_CARDS = 40;
inline constexpr qsizetype MAX_PICKED_CARDS = 160;

inline constexpr char NOT_CONNECTED[] = "Not connected.";
inline constexpr char WAITING_PICK[] = "Waiting for the other players to pick…";
inline constexpr char WAITING_REVIEW[] = "Waiting for the other players…";

} // namespace draft

// Everything one update puts on screen.
struct DraftView {
    enum class Mode { FINISHED, REVIEW, PICK };
    Mode mode = Mode::PICK;
    QString header;
    QString status;
    QString picks_line;
    bool continue_shown = false;
    bool continue_enabled = false;
    // The cards of the tiles, in order; a tile's position in this list is its pick index.
    std::vector<std::shared_ptr<com::CardInfo>> cards;
    bool tiles_enabled = false;
    // Seconds the countdown starts from; 0 starts none.
    qint64 seconds = 0;
    // Picking is locked for this update (waiting, review, finished).
    bool locked = true;

    static DraftView of(const com::DraftUpdate& update);
};

// Counts down on the frame loop's milliseconds, shown in whole seconds rounded up.
class Countdown {
public:
    void start(qint64 seconds);
    void stop() { remaining_ms_ = 0; }
    // One frame of `ms`; false when nothing runs.
    bool step(qint64 ms);
    bool running() const { return remaining_ms_ > 0; }
    qint64 remaining_ms() const { return remaining_ms_; }
    // "%ds" of the remaining time rounded up to whole seconds.
    QString text() const;

private:
    qint64 remaining_ms_ = 0;
};

// The lock of one step: a pick or the end of a review is sent at most once per update, and
// only a send that went out locks it.
class DraftStep {
public:
    void reset(const DraftView& view);
    // Whether a press on a tile may pick now (the left button, the step open).
    bool may_pick(Qt::MouseButton button) const { return !locked_ && button == Qt::LeftButton; }
    // The pick went out (`sent`) or could not be written; the status to show.
    QString picked(bool sent);
    bool locked() const { return locked_; }
    // After a pick the tiles take no pointer at all, previews included.
    bool pointer_off() const { return pointer_off_; }

    bool may_continue() const { return continue_enabled_; }
    QString continued(bool sent);
    bool continue_enabled() const { return continue_enabled_; }

private:
    bool locked_ = true;
    bool pointer_off_ = false;
    bool continue_enabled_ = false;
};

} // namespace kestrune
