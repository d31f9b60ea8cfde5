/*
 * Keeps the set choice, the booster count and the size of a reply within bounds, and tracks a
 * request from press to end. A press with an open session starts the wait that disables Open;
 * send_failed, reply and disconnected each end that wait and leave a status text that says why.
 */
#include "events/pack_rules.h"

#include <algorithm>

namespace kestrune {

namespace packs {

QString selected_set(int index) {
    return index >= 0 && index < SET_CODES.size() ? SET_CODES[index] : SET_CODES.front();
}

int bounded_count(qint64 count) { return int(std::clamp<qint64>(count, MIN_COUNT, MAX_COUNT)); }

QString section_header(qsizetype number, qsizetype cards, bool revealed) {
    return revealed ? QStringLiteral("Booster %1 — %2 cards").arg(number).arg(cards)
                    : QStringLiteral("Booster %1").arg(number);
}

} // namespace packs

OpenRequest::Press OpenRequest::press(bool session_open) {
    if (!session_open) {
        status_ = QLatin1String(packs::NOT_CONNECTED);
        return Press::NOT_CONNECTED;
    }
    waiting_ = true;
    status_ = QString::fromUtf8(packs::OPENING);
    return Press::SEND;
}

void OpenRequest::send_failed() {
    waiting_ = false;
    status_ = QLatin1String(packs::NOT_CONNECTED);
}

// A reply of 30 boosters gives 24 sections; zero or less gives none.
qsizetype OpenRequest::reply(qsizetype count) {
    waiting_ = false;
    if (count <= 0) {
        status_ = QLatin1String(packs::NONE_RETURNED);
        return 0;
    }
    status_ = QLatin1String(packs::CLICK_EACH);
    return std::min(count, packs::MAX_PACKS);
}

// A loss while nothing is awaited leaves the status alone, so the text of an earlier reply stays.
void OpenRequest::disconnected() {
    if (!waiting_)
        return;
    waiting_ = false;
    status_ = QLatin1String(packs::NOT_CONNECTED);
}

} // namespace kestrune
