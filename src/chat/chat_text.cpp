/*
 * Bounds texts from outside with outside_text(), then swaps control characters one for one, so the
 * second step cannot lengthen the result. The warning passes its name through shown_name() itself,
 * so callers hand it over raw.
 */
#include "chat/chat_text.h"
#include "platform/text.h"

namespace kestrune::social {

namespace {

QString replace_controls(QString text, bool keep_breaks) {
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        // Besides the ASCII and C1 controls, U+2028 and U+2029 count, since they break a line too.
        // '\r' is replaced even where breaks are kept.
        const bool control = u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0x2028 || u == 0x2029;
        if (control && !(keep_breaks && (u == '\n' || u == '\t')))
            c = QChar(0xFFFD);
    }
    return text;
}

} // namespace

QString shown_name(const QString& name) {
    // Cut first: replacing costs time in the length of the text.
    return replace_controls(outside_text(name, MAX_CHAT_NAME_CHARS), false);
}

QString shown_name(const std::string& name) {
    return replace_controls(outside_text(name, MAX_CHAT_NAME_CHARS), false);
}

QString shown_message(const QString& text) { return replace_controls(outside_text(text, MAX_CHAT_MESSAGE_CHARS), true); }

QString identity_changed_warning(const QString& name, const QString& safety_number) {
    return QStringLiteral("⚠ The identity key of %1 is not the one first seen on this account: it may be a new "
                          "device, or someone in between. New safety number:\n%2")
        .arg(isolated(shown_name(name)), safety_number);
}

} // namespace kestrune::social
