// Screenshots for bug reports: what a window shows, as PNG bytes.
#pragma once

#include "shell/bug_report.h"

#include <QByteArray>

class QWidget;

namespace kestrune {

// The PNG of what `window` shows now, or an empty array when no image can be taken.
QByteArray capture_window_png(QWidget* window);

// The window whose picture goes into a report: the visible main window of the program, else
// the first visible top-level window; null when none shows.
QWidget* bug_report_window();

// A capture of the program's window as it is when the capture is called (none shows: empty).
ScreenCapture main_window_capture();

} // namespace kestrune
