// The updater's full-screen overlay: a dimming layer over the whole window that swallows
// pointer input, with a title, a status line, a progress bar, Retry and Continue. It shows
// what the updater's view says and answers through the updater; Screens places it on its
// layer.
#pragma once

#include "shell/updater.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kestrune {

class UpdateOverlay : public QWidget {
    Q_OBJECT
public:
    // Draw layer of this overlay, above every screen.
    static constexpr int LAYER = 128;

    // Follows `updater`, which must outlive the overlay. Hidden until the view is shown.
    explicit UpdateOverlay(Updater& updater, QWidget* parent = nullptr);

    // Shows `view`: visibility, status, progress and which buttons are offered.
    void apply(const UpdateView& view);

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QLabel* title_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* retry_ = nullptr;
    QPushButton* dismiss_ = nullptr;
};

} // namespace kestrune
