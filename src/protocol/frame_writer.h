// Writes frames: the length (payload size + 1) as four big-endian bytes, the type code, the
// payload. The one writer of both connections, with the size rule the reader holds too: a
// frame longer than FrameReader::MAX_FRAME_LENGTH is never written, since a peer that reads
// as we do would take it for a protocol error.
#pragma once

#include "protocol/frame_reader.h"

#include <QByteArray>
#include <QByteArrayView>

class QIODevice;

namespace kestrune {

// The largest payload one frame can carry.
inline constexpr qsizetype MAX_FRAME_PAYLOAD = qsizetype(FrameReader::MAX_FRAME_LENGTH) - 1;

// The bytes of one frame; empty when the payload is larger than MAX_FRAME_PAYLOAD.
QByteArray encode_frame(quint8 type, QByteArrayView payload);

// Writes one frame to `out` without copying the payload. False when the payload is too large
// (nothing is written) or the device did not take every byte.
bool write_frame(QIODevice& out, quint8 type, QByteArrayView payload);

} // namespace kestrune
