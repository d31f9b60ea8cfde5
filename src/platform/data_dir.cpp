#include "platform/data_dir.h"

#include "platform/private_files.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kestrune {
namespace {

QString& override_path() {
    static QString path;
    return path;
}

} // namespace

QString data_dir() {
    QString dir = override_path();
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty())
        return {};
    // Its parents as the system makes them; the folder itself owner-only from its creation
    // (and tightened if an earlier version left it wider), whatever the umask.
    QDir().mkpath(QFileInfo(dir).absolutePath());
    make_private_dir(dir);
    return dir;
}

void set_data_dir_for_tests(const QString& path) { override_path() = path; }

} // namespace kestrune
