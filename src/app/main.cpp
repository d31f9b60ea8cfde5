#include "platform/data_dir.h"
#include "platform/frame_loop.h"
#include "ui/screens.h"
#include "app/application.h"
#include "shell/runtime_log.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QIcon>
#include <QMainWindow>

#include <cstdio>

namespace {

// With KESTRUNE_STARTUP_MARK set, the program prints one line when each screen is first
// drawn ("drawn <screen> <ms since main> <resident KiB>"), for the start-up benchmark.
class DrawnMarker : public QObject {
public:
    explicit DrawnMarker(const QElapsedTimer& since) : since_(since) {}
    void watch(QWidget* screen, const QString& name) {
        if (!screen)
            return;
        screen->installEventFilter(this);
        screen->setProperty("kestrune_screen_name", name);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            const QString name = watched->property("kestrune_screen_name").toString();
            // Printed once this paint, and the flush of the window that it belongs to, are done.
            QMetaObject::invokeMethod(
                this,
                [this, name] {
                    std::printf("drawn %s %lld %lld\n", qPrintable(name), static_cast<long long>(since_.elapsed()),
                                resident_kib());
                    std::fflush(stdout);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    static long long resident_kib() {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        return -1;
    }

    const QElapsedTimer& since_;
};

} // namespace

int main(int argc, char* argv[]) {
    QElapsedTimer since_start;
    since_start.start();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestrune"));
    QApplication::setOrganizationName(QStringLiteral("kestrune"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/kestrune.png")));
    kestrune::install_runtime_log(kestrune::data_dir());

    // The English texts of every translation key, compiled into the program.
    if (!kestrune::Application::install_translation())
        qWarning("The translation table could not be loaded");

    kestrune::FrameLoop loop;
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kestrune"));
    window.resize(1280, 720);
    auto* host = new QWidget(&window);
    // Below this size the entry screens would overlap or cut their texts.
    host->setMinimumSize(kestrune::Application::MIN_WIDTH, kestrune::Application::MIN_HEIGHT);
    window.setCentralWidget(host);

    kestrune::Application client(loop, host, {});
    DrawnMarker marker(since_start);
    if (qEnvironmentVariableIsSet("KESTRUNE_STARTUP_MARK"))
        QObject::connect(&client.screens(), &kestrune::Screens::screen_changed, &marker,
                         [&](const QString& name) { marker.watch(client.screens().current(), name); });
    // The log file and the console are written out once per frame, not once per line.
    QObject::connect(&loop, &kestrune::FrameLoop::frame, [] {
        kestrune::flush_runtime_log();
        std::fflush(stdout);
    });
    client.start();
    window.show();
    loop.start();
    const int code = app.exec();
    // Lines logged later, while the program's objects go, are written when the log file
    // closes at the very end.
    kestrune::flush_runtime_log();
    return code;
}
