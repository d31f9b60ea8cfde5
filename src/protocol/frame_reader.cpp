/*
 * Keeps the received bytes in one malloc'd block, where the range from pos_ to size_ is unread.
 * Both ways of adding bytes go through reserve_back(), which slides the unread bytes down or moves
 * them to a larger block. Between polls, compact() slides them too and shrinks a large block that
 * has gone idle. After fail() nothing is stored until clear().
 */
#include "protocol/frame_reader.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <new>

namespace kestrune {

void FrameReader::append(QByteArrayView bytes) {
    if (failed_ || bytes.isEmpty())
        return;
    reserve_back(bytes.size());
    std::memcpy(data_ + size_, bytes.data(), static_cast<size_t>(bytes.size()));
    size_ += bytes.size();
}

qsizetype FrameReader::read_from(QIODevice& device, qsizetype max) {
    if (failed_)
        return 0;
    const qsizetype n = std::min(max, static_cast<qsizetype>(device.bytesAvailable()));
    if (n <= 0)
        return 0;
    reserve_back(n);
    const qint64 got = device.read(data_ + size_, n);
    if (got <= 0)
        return 0;
    // Grows by what the device gave, not by `n`, so a short read leaves no unset bytes in the
    // unread range.
    size_ += got;
    return got;
}

qsizetype FrameReader::missing() const {
    if (failed_)
        return 0;
    const qsizetype avail = available();
    if (avail < HEADER_SIZE)
        return HEADER_SIZE - avail;
    // With L = 20 and 10 bytes buffered, the whole is 24 and 14 are missing.
    const qsizetype whole = HEADER_SIZE + static_cast<qsizetype>(std::min(front_length(), MAX_FRAME_LENGTH));
    return std::max<qsizetype>(0, whole - avail);
}

void FrameReader::reserve_back(qsizetype n) {
    if (capacity_ - size_ >= n)
        return;
    const qsizetype live = size_ - pos_;
    // When the front frame's length is known, make room for all of it at once, so that a
    // large frame arriving in small reads is copied once and not again at every doubling.
    qsizetype want = live + n;
    if (live >= HEADER_SIZE) {
        const quint32 len = front_length();
        if (len <= MAX_FRAME_LENGTH)
            want = std::max(want, HEADER_SIZE + static_cast<qsizetype>(len));
    }
    // Sliding is enough when the block can hold `want`. The two ranges may overlap, hence memmove.
    if (pos_ > 0 && capacity_ >= want) {
        std::memmove(data_, data_ + pos_, static_cast<size_t>(live));
        size_ = live;
        pos_ = 0;
        return;
    }
    // Doubling stops at the largest frame unless more than that is wanted.
    const qsizetype largest = HEADER_SIZE + qsizetype(MAX_FRAME_LENGTH);
    // A full 4096-byte block that needs 5000 bytes becomes 8192; with a front length of 1000000
    // known, `want` is at least 1000004 and wins over the doubling.
    move_live_to(std::max({want, std::min(capacity_ * 2, largest), qsizetype(4096)}));
}

void FrameReader::move_live_to(qsizetype cap) {
    const qsizetype live = size_ - pos_;
    // The old block is freed only after the copy, so a failed allocation throws with the buffer
    // still intact.
    char* fresh = static_cast<char*>(std::malloc(static_cast<size_t>(cap)));
    if (!fresh)
        throw std::bad_alloc();
    if (live > 0)
        std::memcpy(fresh, data_ + pos_, static_cast<size_t>(live));
    std::free(data_);
    data_ = fresh;
    capacity_ = cap;
    size_ = live;
    pos_ = 0;
}

void FrameReader::compact() {
    const qsizetype live = size_ - pos_;
    if (capacity_ > RETAINED_CAPACITY) {
        // Large means above 512 KiB, buffered already or only announced by the front length, so a
        // big frame still arriving in pieces restarts the count.
        const bool large_in_flight = live > RETAINED_CAPACITY / 2 ||
                                     (live >= HEADER_SIZE && front_length() > RETAINED_CAPACITY / 2);
        idle_polls_ = large_in_flight ? 0 : idle_polls_ + 1;
        if (idle_polls_ >= RELEASE_AFTER_IDLE_POLLS) {
            idle_polls_ = 0;
            move_live_to(std::max(live, qsizetype(4096)));
            return;
        }
    }
    if (pos_ == 0)
        return;
    if (live > 0)
        std::memmove(data_, data_ + pos_, static_cast<size_t>(live));
    size_ = live;
    pos_ = 0;
}

void FrameReader::clear() {
    std::free(data_);
    data_ = nullptr;
    capacity_ = size_ = pos_ = 0;
    failed_ = false;
}

void FrameReader::fail() {
    std::free(data_);
    data_ = nullptr;
    capacity_ = size_ = pos_ = 0;
    failed_ = true;
}

} // namespace kestrune
