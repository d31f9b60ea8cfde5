// A settings.cfg from disk, whatever it holds: loading keeps every value within its bounds,
// and what is saved from it loads back to the same values.
#include "fuzz_process.h"
#include "platform/frame_loop.h"
#include "shell/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace kestrune;

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

void check_bounds(const Settings& s) {
    check(std::isfinite(s.preview_scale()) && s.preview_scale() >= Settings::PREVIEW_SCALE_MIN &&
          s.preview_scale() <= Settings::PREVIEW_SCALE_MAX);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir* dir = [] {
        qInstallMessageHandler(fuzz::quiet);
        return new QTemporaryDir;
    }();
    const QString path = QDir(dir->path()).filePath(QString::fromLatin1(Settings::FILE_NAME));
    {
        QFile f(path);
        check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    bool autopass = false;
    double scale = 0;
    {
        Settings loaded(dir->path());
        check_bounds(loaded);
        autopass = loaded.autopass();
        scale = loaded.preview_scale();
        // Setting a value writes the whole file again, in our own form.
        loaded.set_autopass(autopass);
    }
    Settings again(dir->path());
    check_bounds(again);
    check(again.autopass() == autopass && again.preview_scale() == scale);
    return 0;
}
