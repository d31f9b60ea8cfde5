// Lets one line per key through per interval and counts the ones held back, so that a flood
// of the same warning (a server repeating a bad frame) costs a counter increment per repeat
// instead of a line written to the log.
//
// The clock is the FrameLoop's (tests step its fake clock). Keys are the caller's own small
// set (a kind of warning and a message type code, or a fixed text); entries that have been
// quiet for a whole interval are dropped, so the table holds only the keys of the last one.
#pragma once

#include <QtGlobal>

#include <functional>
#include <unordered_map>
#include <utility>

namespace kestrune {

template <typename Key>
class RateLimiter {
public:
    using Clock = std::function<qint64()>;
    static constexpr qint64 DEFAULT_INTERVAL_MS = 1000;

    explicit RateLimiter(Clock now_ms, qint64 interval_ms = DEFAULT_INTERVAL_MS)
        : now_(std::move(now_ms)), interval_(interval_ms) {}

    // Whether a line for `key` goes out now. When it does, `dropped` is how many lines of
    // that key were held back since the last one that went out (0 for the first).
    bool allow(const Key& key, qint64& dropped) {
        const qint64 now = now_();
        auto [it, fresh] = entries_.try_emplace(key, Entry{now, 0});
        Entry& e = it->second;
        if (fresh || now - e.last_ms >= interval_) {
            dropped = e.dropped;
            e = Entry{now, 0};
            return true;
        }
        ++e.dropped;
        dropped = 0;
        return false;
    }

    // For every key whose last line went out a whole interval ago and that has lines held
    // back since: `report(key, dropped)`, which then counts as that key's line. So the count
    // of a burst's tail is told even when the key is not seen again. Quiet keys are dropped.
    template <typename Report>
    void report_overdue(Report&& report) {
        const qint64 now = now_();
        for (auto it = entries_.begin(); it != entries_.end();) {
            Entry& e = it->second;
            if (now - e.last_ms < interval_) {
                ++it;
            } else if (e.dropped > 0) {
                const qint64 dropped = e.dropped;
                e = Entry{now, 0};
                report(it->first, dropped);
                ++it;
            } else {
                it = entries_.erase(it);
            }
        }
    }

    // Keys with an entry (those seen within the last interval, or with lines held back).
    qsizetype tracked() const { return qsizetype(entries_.size()); }

private:
    struct Entry {
        qint64 last_ms = 0; // when the key's last line went out
        qint64 dropped = 0; // lines held back since
    };
    Clock now_;
    qint64 interval_;
    std::unordered_map<Key, Entry> entries_;
};

} // namespace kestrune
