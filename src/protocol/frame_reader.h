// Cuts frames (a 4-byte big-endian length L, then L bytes: a type byte and the payload) out
// of a byte stream. Received bytes are appended at the back, whole frames are cut from the
// front by moving a read offset, and the consumed bytes are dropped once per poll by
// compact(): the work is linear in the bytes received, whatever the number of frames.
//
// A length above MAX_FRAME_LENGTH is a protocol error: the reader drops its buffer, stays
// failed and takes no more bytes, so a hostile length can never make it buffer without end.
#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <cstdlib>

class QIODevice;

namespace kestrune {

class FrameReader {
public:
    static constexpr qsizetype HEADER_SIZE = 4;
    // The longest L accepted: well above the largest replay.
    static constexpr quint32 MAX_FRAME_LENGTH = 64u * 1024u * 1024u;
    // A buffer larger than this, made for a large frame, is kept while large frames keep
    // coming (new memory costs more than copying into it) and given back after
    // RELEASE_AFTER_IDLE_POLLS compactions without one, so that one large frame does not
    // pin its memory for the rest of the connection.
    static constexpr qsizetype RETAINED_CAPACITY = 1024 * 1024;
    static constexpr int RELEASE_AFTER_IDLE_POLLS = 256;

    enum class Result {
        Frame,      // a whole frame was cut
        Empty,      // a length of 0 was cut (its four bytes are consumed): no frame
        Incomplete, // the front frame is not all there yet; nothing was consumed
        TooLong,    // the front length is above MAX_FRAME_LENGTH; the reader has failed
    };

    struct Frame {
        quint8 type = 0;
        // Points into the reader's buffer: valid until the next call of append, read_from,
        // compact or clear.
        QByteArrayView payload;
    };

    FrameReader() = default;
    ~FrameReader() { std::free(data_); }
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    // Appends received bytes. Ignored once the reader has failed.
    void append(QByteArrayView bytes);
    // Reads up to `max` of the bytes that `device` has available straight into the buffer;
    // returns how many were read (0 once failed).
    qsizetype read_from(QIODevice& device, qsizetype max);

    // Cuts the frame at the front.
    Result next(Frame& out) {
        if (failed_)
            return Result::TooLong;
        const qsizetype avail = size_ - pos_;
        if (avail < HEADER_SIZE)
            return Result::Incomplete;
        const auto* p = reinterpret_cast<const unsigned char*>(data_ + pos_);
        const quint32 len = read_length(p);
        if (len > MAX_FRAME_LENGTH) {
            fail();
            return Result::TooLong;
        }
        if (len == 0) {
            pos_ += HEADER_SIZE;
            return Result::Empty;
        }
        if (avail - HEADER_SIZE < static_cast<qsizetype>(len))
            return Result::Incomplete;
        out.type = p[HEADER_SIZE];
        out.payload = QByteArrayView(data_ + pos_ + HEADER_SIZE + 1, static_cast<qsizetype>(len) - 1);
        pos_ += HEADER_SIZE + static_cast<qsizetype>(len);
        return Result::Frame;
    }

    // Drops the consumed bytes; called once per poll, after the frames have been handled.
    void compact();
    // Drops everything, failure included.
    void clear();

    // Bytes buffered and not yet cut.
    qsizetype available() const { return size_ - pos_; }
    // Whether the front frame's four length bytes are there, and its length L.
    bool has_length() const { return available() >= HEADER_SIZE; }
    quint32 front_length() const {
        return has_length() ? read_length(reinterpret_cast<const unsigned char*>(data_ + pos_)) : 0;
    }
    // How many more bytes the front frame needs to be whole (0 when it is; the four length
    // bytes when not even they are there; 0 once failed).
    qsizetype missing() const;
    bool failed() const { return failed_; }
    // The bytes the buffer holds room for.
    qsizetype capacity() const { return capacity_; }

    static quint32 read_length(const unsigned char* p) {
        return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    }

private:
    // Makes room for `n` more bytes at the back.
    void reserve_back(qsizetype n);
    // Moves the unread bytes to the front of a new buffer of `cap` bytes.
    void move_live_to(qsizetype cap);
    void fail();

    char* data_ = nullptr;
    qsizetype capacity_ = 0;
    qsizetype size_ = 0; // bytes in the buffer
    qsizetype pos_ = 0;  // read offset: bytes before it are consumed
    int idle_polls_ = 0;
    bool failed_ = false;
};

} // namespace kestrune
