// Text helpers shared by the forms and the services: the blank trimming of typed and stored
// text, lengths in code points, and translation by key.
#pragma once

#include <QString>

#include <string>
#include <QStringView>

namespace kestrune {

// `text` without the characters of code 32 or less at either end (spaces, tabs, line breaks
// and the other control characters). Unlike QString::trimmed, other Unicode spaces stay.
QString trim_blanks(const QString& text);
QStringView trim_blanks(QStringView text);

// The number of Unicode code points of `text` (a pair of UTF-16 surrogates counts once).
qsizetype code_point_count(const QString& text);

// Whether `c` is one of the characters that change the direction of the text around it: the
// embeddings and overrides (U+202A to U+202E), the isolates (U+2066 to U+2069) and the marks
// (U+200E, U+200F, U+061C), which act as a strong letter of their direction.
constexpr bool is_bidi_control(char16_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

// `text` without those characters, so that a name from outside cannot reverse or reorder
// what is shown around it. The whole text, uncopied, when it holds none.
QString without_bidi_controls(const QString& text);

// The most characters of a name from outside (a player's, a deck's) that a screen shows.
inline constexpr qsizetype MAX_SHOWN_NAME_CHARS = 64;

// `text` cut to `max` UTF-16 units (never inside a surrogate pair), with "…" when cut.
QString cut_text(const QString& text, qsizetype max);
// A UTF-8 text from outside, cut as cut_text cuts: only its start is decoded, so a huge text
// is never converted whole.
QString cut_utf8(const std::string& utf8, qsizetype max);

// The one way outside text (from the server or another player) is made ready to show: its
// direction controls dropped and then cut to `max` UTF-16 units with "…" when cut.
QString outside_text(const QString& text, qsizetype max = MAX_SHOWN_NAME_CHARS);
QString outside_text(const std::string& utf8, qsizetype max = MAX_SHOWN_NAME_CHARS);

// Outside text for a place inside a line of ours: outside_text() between U+2068 (first strong
// isolate) and U+2069 (pop directional isolate), so that a name in a right-to-left script keeps
// its own direction without moving the figures and words around it. Show such a line with a
// fixed left-to-right direction (ui/plain_label.h: line_label).
QString isolated(const QString& text, qsizetype max = MAX_SHOWN_NAME_CHARS);
QString isolated(const std::string& utf8, qsizetype max = MAX_SHOWN_NAME_CHARS);

// The translated text of a key, such as a failure code.
QString tr_key(const char* key);
QString tr_key(const QString& key);
// A translated text with one placeholder. A translation that lost its placeholder still
// shows the value, after the text.
QString tr_key(const char* key, const QString& value);

} // namespace kestrune
