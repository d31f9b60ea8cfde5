/*
 * Names are checked character by character before any path is built; the joined path is then
 * cleaned and compared with its folder as a second check.
 */
#include "platform/plain_name.h"

#include <QDir>

namespace kestrune {

bool is_plain_file_name(QStringView name) {
    if (name.isEmpty() || name.size() > PLAIN_NAME_MAX || name == u"." || name == u"..")
        return false;
    for (const QChar c : name) {
        const QChar::Category cat = c.category();
        // Line and paragraph separators read as breaks, like the control characters.
        if (c == u'/' || c == u'\\' || c == u':' || cat == QChar::Other_Control || cat == QChar::Separator_Line ||
            cat == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}

QString path_in_folder(const QString& folder, const QString& name) {
    if (!is_plain_file_name(name))
        return {};
    const QString base = QDir::cleanPath(folder);
    const QString path = QDir::cleanPath(base + u'/' + name);
    // The trailing slash matters: without it /data/cards2 would count as inside /data/cards. A
    // root folder already ends in one and gets no second.
    const QString prefix = base.endsWith(u'/') ? base : base + u'/';
    if (!path.startsWith(prefix) || path.size() == prefix.size())
        return {};
    return path;
}

} // namespace kestrune
