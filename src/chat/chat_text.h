// Texts from other players and the server, made fit to show: cut to a bound, and with
// control characters (line breaks, escapes) replaced, so that a name cannot take more than its
// line or forge another line of a log.
#pragma once

#include "platform/text.h" // cut_text, cut_utf8

#include <QString>

#include <string>

namespace kestrune::social {

// The longest user name shown; longer names are cut and end in "…".
inline constexpr qsizetype MAX_CHAT_NAME_CHARS = 64;
// The longest message text shown.
inline constexpr qsizetype MAX_CHAT_MESSAGE_CHARS = 4000;

// A name from outside: made ready as outside_text() makes it (direction controls dropped,
// bounded to MAX_CHAT_NAME_CHARS), control characters replaced by U+FFFD.
QString shown_name(const QString& name);
QString shown_name(const std::string& name);
// A message text from outside: outside_text() bounded to MAX_CHAT_MESSAGE_CHARS, line breaks
// and tabs kept, other control characters replaced.
QString shown_message(const QString& text);
// The warning shown for a player whose identity key is not the one this account first met.
QString identity_changed_warning(const QString& name, const QString& safety_number);

} // namespace kestrune::social
