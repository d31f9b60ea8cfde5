// The replay viewer's model, without widgets: the steps of a replay file that can be shown,
// the point of view, the step shown, and the texts of the transport bar. The board's replay
// mode drives it (the bar's buttons, the arrow keys) and draws the GameState it yields.
//
// A long replay is opened by one scan: the file is read once and only the top-level keys of
// each view are looked at (to drop steps with a view without `you`); a view is decoded when
// it is shown, and the last one decoded is kept.
#pragma once

#include "match/replay_recorder.h"
#include "protocol/com.h"

#include <QString>

#include <memory>
#include <vector>

namespace kestrune {

class ReplayViewer {
public:
    // What one step shows: the step, the seat whose view it is (the point of view, or the
    // step's last seat when it has fewer views), and that view decoded.
    struct Frame {
        qsizetype step = 0;
        qsizetype seat = 0;
        std::shared_ptr<com::GameState> state;
    };

    explicit ReplayViewer(ReplayContents contents);
    static ReplayViewer from_file(const QString& path) { return ReplayViewer(ReplayRecorder::load_file(path)); }

    // No step can be shown: the file is unreadable ("Replay unreadable: " and back to the list).
    bool empty() const { return kept_.empty(); }
    qsizetype step_count() const { return qsizetype(kept_.size()); }
    // The views of the first step shown (at least 1): the point of view cycles through these.
    qsizetype seat_count() const { return seats_; }
    // " — Draw", " — <name> won" or " — seat <n> won", from the header's "winner".
    const QString& result_suffix() const { return result_; }
    // The seat of the header's "winner" when it names one of the views, else -1.
    qsizetype winner_seat() const { return winner_seat_; }

    qsizetype index() const { return idx_; }
    qsizetype pov() const { return pov_; }

    // Shows step i, clamped to the steps. Returns the frame shown.
    const Frame& show(qsizetype i);
    const Frame& first() { return show(0); }
    const Frame& previous() { return show(idx_ - 1); }
    const Frame& next() { return show(idx_ + 1); }
    const Frame& last() { return show(step_count() - 1); }
    // The point of view moves to the next seat; the same step is shown again.
    const Frame& cycle_pov();
    // Left, Right, Home and End move through the replay; true when the key was one of them.
    bool handle_key(int qt_key);

    // The frame shown last (step 0 from the start point of view once constructed).
    const Frame& current() const { return frame_; }
    // "%d / %d%s": the step from 1, the number of steps and the result suffix.
    QString step_label() const;
    // "POV: <name>"; when the step has fewer views than the point of view, the seat shown is
    // named too.
    QString pov_label() const;

    // The decoded view of one step (kept steps, from 0) and seat, clamped; for the board's
    // tests and the benchmark.
    Frame frame_at(qsizetype step, qsizetype seat) const;

private:
    ReplayContents contents_;
    // The file's steps that are shown, by their index in the file.
    std::vector<qsizetype> kept_;
    qsizetype seats_ = 1;
    qsizetype idx_ = 0;
    qsizetype pov_ = 0;
    QString result_;
    qsizetype winner_seat_ = -1;
    Frame frame_;
};

} // namespace kestrune
