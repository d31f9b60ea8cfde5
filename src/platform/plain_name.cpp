#include "platform/plain_name.h"

namespace kestrune {

bool is_plain_file_name(QStringView name) {
    if (name.isEmpty() || name.size() > PLAIN_NAME_MAX || name == u"." || name == u"..")
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || u == '/' || u == '\\' || u == ':')
            return false;
        // Line and paragraph separators and the other format controls read as breaks.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}

} // namespace kestrune
