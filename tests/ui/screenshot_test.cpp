/*
 * Checks that the capture is empty while no window shows, and afterwards holds a PNG of the main
 * window.
 */
#include "ui/screenshot.h"

#include <QImage>
#include <QMainWindow>
#include <QWidget>

#include <gtest/gtest.h>

using namespace kestrune;

TEST(Screenshot, IsThePictureOfTheMainWindow) {
    EXPECT_EQ(bug_report_window(), nullptr) << "no window shows yet";
    EXPECT_TRUE(main_window_capture()().isEmpty());

    QWidget other;
    other.resize(20, 20);
    other.show();
    QMainWindow window;
    auto* content = new QWidget(&window);
    // Without this the child would not fill itself with its own palette's blue.
    content->setAutoFillBackground(true);
    QPalette pal = content->palette();
    pal.setColor(QPalette::Window, Qt::blue);
    content->setPalette(pal);
    window.setCentralWidget(content);
    window.resize(64, 48);
    window.show();
    EXPECT_EQ(bug_report_window(), &window) << "the main window, before any other window";

    const QImage shot = QImage::fromData(main_window_capture()(), "PNG");
    ASSERT_FALSE(shot.isNull());
    // The picture is in device pixels: at a ratio of 2, 64 × 48 becomes 128 × 96.
    EXPECT_EQ(shot.size(), window.size() * window.devicePixelRatio());
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(Qt::blue));
}
