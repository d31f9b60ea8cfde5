/*
 * Picks the window for a report and renders it through Qt into a PNG held in memory.
 */
#include "ui/screenshot.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QWidget>

namespace kestrune {

QByteArray capture_window_png(QWidget* window) {
    if (!window)
        return {};
    const QImage image = window->grab().toImage();
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return png;
}

QWidget* bug_report_window() {
    QWidget* fallback = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        // A visible main window wins at once, even over a plain window met earlier in the list.
        if (qobject_cast<QMainWindow*>(w))
            return w;
        // Dialogs, popups and tool windows have other window types, so they are passed over.
        if (!fallback && w->windowType() == Qt::Window)
            fallback = w;
    }
    return fallback;
}

ScreenCapture main_window_capture() {
    // The window is looked up when the picture is taken, not now: it may change meanwhile.
    return [] { return capture_window_png(bug_report_window()); };
}

} // namespace kestrune
