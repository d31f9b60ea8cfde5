// Reads a ZIP archive held in memory with libzip, as any standard reader would: the entry
// names in their stored order and each entry's uncompressed bytes.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace kestrune::test {

struct ZipEntry {
    QString name;
    QByteArray data;
};

// The entries, or nothing when the bytes are not a readable archive.
std::optional<std::vector<ZipEntry>> read_zip(const QByteArray& archive);

} // namespace kestrune::test
