// A small store of configuration files: named sections of keys with typed values (flags,
// whole numbers, reals and texts), in a text form such as
//
//   [options]
//   autopass=true
//   preview_scale=0.65
//
// Files are written whole and atomically, owner-only from their creation; a file that cannot
// be parsed loads as nothing.
#pragma once

#include <QString>
#include <QVariant>

#include <map>
#include <utility>
#include <vector>

namespace kestrune {

class ConfigStore {
public:
    // Parses the file; false (and an empty store) when it is missing or malformed.
    bool load(const QString& path);
    bool parse(const QByteArray& text);
    // Replaces the whole file with this store's content.
    bool save(const QString& path) const;
    QByteArray to_text() const;

    bool has(const QString& section, const QString& key) const;
    QVariant value(const QString& section, const QString& key, const QVariant& fallback = {}) const;
    void set_value(const QString& section, const QString& key, const QVariant& value);

private:
    // Sections and keys keep the order in which they were first set.
    std::vector<std::pair<QString, std::vector<std::pair<QString, QVariant>>>> sections_;
};

} // namespace kestrune
