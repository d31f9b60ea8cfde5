// The updater's full-screen overlay: a dimming layer over the whole host that swallows
// pointer input, with a title, a status line, a progress bar, Retry and Continue.
#pragma once

#include <QPointer>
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

    // Covers `host` (a top-level window of its own when there is none) and follows its size.
    explicit UpdateOverlay(QWidget* host);
    ~UpdateOverlay() override;

    // Shows the overlay over its host, on top of the host's other children.
    void present();

    void set_status(const QString& text);
    QString status() const;
    void set_progress(int percent);
    int progress() const;
    void set_retry_visible(bool visible);
    void set_continue_visible(bool visible);

signals:
    void retry_clicked();
    void continue_clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void fit_host();

    QPointer<QWidget> host_;
    QLabel* title_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* retry_ = nullptr;
    QPushButton* dismiss_ = nullptr;
};

} // namespace kestrune
