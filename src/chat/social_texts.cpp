/*
 * Stateless helpers turn counts, error codes and a scale into what the overlay shows; the badge
 * takes two of them, badge_count to sum and badge_text to shorten the sum.
 */
#include "chat/social_texts.h"

#include "platform/text.h"

#include <cmath>
#include <limits>

namespace kestrune::social {
namespace {

qint64 saturating_add(qint64 a, qint64 b) {
    // Counts are never negative here; a negative figure from outside counts as none.
    a = std::max<qint64>(a, 0);
    b = std::max<qint64>(b, 0);
    // With b at least 0 the subtraction cannot overflow; a at the maximum and b = 1 stays at the
    // maximum.
    return a > std::numeric_limits<qint64>::max() - b ? std::numeric_limits<qint64>::max() : a + b;
}

} // namespace

qint64 badge_count(qint64 unread_notifications, const std::map<qint64, qint64>& unseen,
                   const std::map<qint64, qint64>& group_unseen) {
    // Added to 0 so that a negative figure is clamped here as well.
    qint64 total = saturating_add(0, unread_notifications);
    for (const auto& [id, n] : unseen)
        total = saturating_add(total, n);
    for (const auto& [id, n] : group_unseen)
        total = saturating_add(total, n);
    return total;
}

QString badge_text(qint64 count) {
    if (count <= 0)
        return {};
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

QString bug_fail_msg(const QString& code) {
    if (code == QLatin1String("RATE_LIMITED"))
        return QStringLiteral("Too many reports sent recently — please wait a bit before sending another.");
    if (code == QLatin1String("TOO_LARGE"))
        return QStringLiteral("The report is too large to send.");
    if (code == QLatin1String("NOT_CONNECTED"))
        return QStringLiteral("Not connected to the server.");
    if (code == QLatin1String("BUNDLE_FAILED"))
        return QStringLiteral("Could not prepare the report.");
    // An unlisted code is shown itself, as outside text cut to a bounded length.
    return QStringLiteral("Failed to send the report (%1).").arg(outside_text(code, MAX_NAME_CHARS));
}

int preview_percent(double scale) {
    // lround has no usable result for NaN or infinity, so these give 0.
    if (!std::isfinite(scale))
        return 0;
    return int(std::lround(scale * 100.0));
}

} // namespace kestrune::social
