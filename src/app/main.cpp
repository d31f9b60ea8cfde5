#include "platform/frame_loop.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestrune"));
    QApplication::setOrganizationName(QStringLiteral("kestrune"));

    kestrune::FrameLoop loop;
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kestrune"));
    window.resize(1280, 720);
    window.show();
    loop.start();
    return app.exec();
}
