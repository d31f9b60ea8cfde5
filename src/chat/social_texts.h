// The overlay's rules that need no widget: the badge, the upload's failure texts, the
// preview size as a percentage, and the bounds put on text from outside (which outside_text()
// of platform/text.h applies).
#pragma once

#include <QString>

#include <map>

namespace kestrune::social {

// The most characters of a name from outside that a widget shows.
inline constexpr qsizetype MAX_NAME_CHARS = 64;
// The most characters of a notification's body or a server's message that a widget shows.
inline constexpr qsizetype MAX_BODY_CHARS = 1000;
// The most rows of one list (friends, notifications) made into widgets.
inline constexpr qsizetype MAX_ROWS = 300;

// The badge's count: the server's unread notifications plus every unseen chat and group
// message, saturating instead of overflowing.
qint64 badge_count(qint64 unread_notifications, const std::map<qint64, qint64>& unseen,
                   const std::map<qint64, qint64>& group_unseen);
// The badge's text: empty for 0 (the badge is hidden), the count up to 99, "99+" from 100.
QString badge_text(qint64 count);

// The text shown for a bug report that could not be sent.
QString bug_fail_msg(const QString& code);

// The card preview's height as a whole percentage, halves away from zero (0.65 -> 65).
int preview_percent(double scale);

} // namespace kestrune::social
