// The board's replay mode around a ReplayViewer: the shield that keeps pointer presses off the
// table, the transport bar (⏮ ◀ step ▶ ⏭, the point of view, "Exit replay") and the arrow,
// Home and End keys. It lies over the board's widget and hands each step to show to the board,
// which draws the GameState as it would a snapshot, with no traffic.
#pragma once

#include "match/replay_viewer.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace kestrune {

class FrameLoop;
class Screens;

class ReplayMode : public QObject {
    Q_OBJECT
public:
    using ShowFrame = std::function<void(const ReplayViewer::Frame&)>;
    static constexpr int SHIELD_LAYER = 5;
    static constexpr int BAR_LAYER = 6;

    // Reads `path` and shows its first step on `board` through `show`. When no step can be
    // shown it logs "Replay unreadable: <path>", changes to the replay list at the end of the
    // frame and returns null.
    static std::unique_ptr<ReplayMode> enter(const QString& path, QWidget* board, FrameLoop& loop, Screens& screens,
                                             ShowFrame show);
    ~ReplayMode() override;

    ReplayViewer& viewer() { return viewer_; }
    // Shows step i (clamped) from the current point of view.
    void _show_replay_frame(qsizetype i);

    QWidget* shield() const { return shield_; }
    QWidget* bar() const { return bar_; }
    QLabel* step_label() const { return _replay_label; }
    QPushButton* pov_button() const { return _replay_pov_btn; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ReplayMode(ReplayViewer viewer, QWidget* board, Screens& screens, ShowFrame show);
    void _refresh();
    void _refresh_texts();
    void _place_bar();
    // The step label's and the point-of-view button's texts, the names cut to `room` px of
    // their font (0: whole) and isolated in the line.
    QString step_text(qsizetype index, int room) const;
    QString pov_text(const ReplayViewer::Frame& frame, int room) const;
    // The widest of each over every step and seat, at a name room.
    int step_width(int room) const;
    int pov_width(int room) const;

    ReplayViewer viewer_;
    QPointer<QWidget> board_;
    Screens& screens_;
    ShowFrame show_;
    QPointer<QWidget> shield_;
    QPointer<QWidget> bar_;
    QLabel* _replay_label = nullptr;
    QPushButton* _replay_pov_btn = nullptr;
    QPushButton* exit_ = nullptr;
    QWidget* rows_[2] = {nullptr, nullptr};
    // The players by seat (the first step's views), and the winner's seat, -1 for none.
    std::vector<QString> names_;
    qsizetype winner_ = -1;
    // The room for a name in each text as the bar is laid out now; 0: whole.
    int step_room_ = 0;
    int pov_room_ = 0;
    bool two_rows_ = false;
    // The four transport buttons with their gaps.
    int transport_w_ = 0;
};

} // namespace kestrune
