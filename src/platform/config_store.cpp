/*
 * Keeps settings as typed values in named sections and converts them to and from an INI-like text.
 * Loading reads the file and hands it to the parser, which fills the store line by line through
 * the same setter that callers use; saving turns the store back into text and passes it to the
 * private file writer. Sections and keys stay in the order in which they were first set. Comments
 * in a file are dropped on reading, so a load followed by a save loses them.
 */
#include "platform/config_store.h"

#include "platform/private_files.h"

#include <QFile>
#include <QLocale>

#include <cmath>

namespace kestrune {

namespace {

// Files larger than this are not settings files: refuse rather than read them whole.
constexpr qint64 kMaxFileSize = 1 << 20;

QVariant parse_value(const QString& raw, bool* ok) {
    const QString v = raw.trimmed();
    *ok = true;
    if (v == QLatin1String("true"))
        return true;
    if (v == QLatin1String("false"))
        return false;
    if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"')) {
        QString out;
        for (qsizetype i = 1; i + 1 < v.size(); ++i) {
            QChar c = v[i];
            // A backslash right before the closing quote has nothing to escape and stays as it is.
            // In "a\nb" the pair at positions 2 and 3 becomes one line break.
            if (c == u'\\' && i + 2 < v.size()) {
                const QChar n = v[++i];
                c = n == u'n' ? QChar(u'\n') : n;
            }
            out.append(c);
        }
        return out;
    }
    bool is_int = false;
    // Integers are tried before reals, so 5 becomes an integer and 5.0 a double. Whole numbers
    // beyond 64 bits fail here and are read as doubles.
    const qlonglong i = v.toLongLong(&is_int);
    if (is_int)
        return i;
    bool is_real = false;
    const double d = v.toDouble(&is_real);
    if (is_real)
        return d;
    if (v == QLatin1String("inf"))
        return std::numeric_limits<double>::infinity();
    if (v == QLatin1String("-inf"))
        return -std::numeric_limits<double>::infinity();
    if (v == QLatin1String("nan"))
        return std::numeric_limits<double>::quiet_NaN();
    *ok = false;
    return {};
}

QString format_value(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (std::isnan(d))
            return QStringLiteral("nan");
        if (std::isinf(d))
            return d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
        // The shortest digits that read back as the same double: 0.1 stays 0.1, 3.0 gives 3 and
        // needs the suffix below, 1e+20 does not.
        QString s = QString::number(d, 'g', QLocale::FloatingPointShortest);
        // Keep reals recognisable as reals when read back.
        if (!s.contains(u'.') && !s.contains(u'e'))
            s += QStringLiteral(".0");
        return s;
    }
    default: {
        QString s = v.toString();
        // Backslashes go first, or those added for quotes and line breaks would be doubled. Line
        // breaks must be escaped because the parser splits the text at them.
        s.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\"")).replace(u'\n', QStringLiteral("\\n"));
        return u'"' + s + u'"';
    }
    }
}

} // namespace

// The old content is gone even when the file can't be opened or is too large.
bool ConfigStore::load(const QString& path) {
    sections_.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFileSize)
        return false;
    return parse(f.readAll());
}

// All or nothing: one bad line empties the store and fails the whole text.
bool ConfigStore::parse(const QByteArray& text) {
    sections_.clear();
    QString section;
    // A separate flag, since [] is accepted as a section with an empty name.
    bool in_section = false;
    for (const QByteArray& raw_line : text.split('\n')) {
        const QString line = QString::fromUtf8(raw_line).trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']')) {
                sections_.clear();
                return false;
            }
            section = line.mid(1, line.size() - 2).trimmed();
            in_section = true;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Rejects a line before the first section, without an equals sign or with nothing before
        // it. The first equals sign splits, so a value may contain more.
        if (!in_section || eq <= 0) {
            sections_.clear();
            return false;
        }
        bool ok = false;
        const QVariant v = parse_value(line.mid(eq + 1), &ok);
        if (!ok) {
            sections_.clear();
            return false;
        }
        set_value(section, line.left(eq).trimmed(), v);
    }
    return true;
}

QByteArray ConfigStore::to_text() const {
    QString out;
    for (const auto& [name, keys] : sections_) {
        if (!out.isEmpty())
            out += u'\n';
        out += u'[' + name + QStringLiteral("]\n\n");
        for (const auto& [key, value] : keys)
            out += key + u'=' + format_value(value) + u'\n';
    }
    return out.toUtf8();
}

bool ConfigStore::save(const QString& path) const { return write_private_file(path, to_text()); }

bool ConfigStore::has(const QString& section, const QString& key) const {
    for (const auto& [name, keys] : sections_)
        if (name == section)
            for (const auto& kv : keys)
                if (kv.first == key)
                    return true;
    return false;
}

QVariant ConfigStore::value(const QString& section, const QString& key, const QVariant& fallback) const {
    for (const auto& [name, keys] : sections_)
        if (name == section)
            for (const auto& kv : keys)
                if (kv.first == key)
                    return kv.second;
    return fallback;
}

// Replaces a value in place, so a repeated key keeps its position and the last value wins, and
// repeated section headers merge into one section.
void ConfigStore::set_value(const QString& section, const QString& key, const QVariant& value) {
    for (auto& [name, keys] : sections_) {
        if (name != section)
            continue;
        for (auto& kv : keys)
            if (kv.first == key) {
                kv.second = value;
                return;
            }
        keys.emplace_back(key, value);
        return;
    }
    sections_.push_back({section, {{key, value}}});
}

} // namespace kestrune
