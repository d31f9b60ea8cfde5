#include "platform/data_dir.h"
#include "platform/frame_loop.h"
#include "shell/runtime_log.h"
#include "shell/updater.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestrune"));
    QApplication::setOrganizationName(QStringLiteral("kestrune"));
    kestrune::install_runtime_log(kestrune::data_dir());

    kestrune::FrameLoop loop;
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kestrune"));
    window.resize(1280, 720);
    // Clears what an earlier update left and checks the manifest at the end of the first frame.
    kestrune::Updater updater(loop, &window);
    window.show();
    loop.start();
    return app.exec();
}
