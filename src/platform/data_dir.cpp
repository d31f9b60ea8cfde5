#include "platform/data_dir.h"

#include <QDir>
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
    QDir().mkpath(dir);
    return dir;
}

void set_data_dir_for_tests(const QString& path) { override_path() = path; }

} // namespace kestrune
