/*
 * Builds a five-byte head on the stack, then either joins it with the payload in one array or
 * hands both to a device as separate writes. Both paths refuse an oversized payload first, so the
 * length computed in frame_head() always fits its 32 bits.
 */
#include "protocol/frame_writer.h"

#include <QIODevice>

namespace kestrune {
namespace {

// The length field and the type byte.
void frame_head(char (&head)[5], quint8 type, qsizetype payload_size) {
    // The type byte counts too: a payload of 300 bytes gives 301, written as 00 00 01 2D.
    const quint32 len = static_cast<quint32>(payload_size) + 1;
    head[0] = char(len >> 24);
    head[1] = char(len >> 16);
    head[2] = char(len >> 8);
    head[3] = char(len);
    head[4] = char(type);
}

} // namespace

QByteArray encode_frame(quint8 type, QByteArrayView payload) {
    if (payload.size() > MAX_FRAME_PAYLOAD)
        return {};
    char head[5];
    frame_head(head, type, payload.size());
    QByteArray out;
    out.reserve(5 + payload.size());
    out.append(head, 5);
    out.append(payload);
    return out;
}

bool write_frame(QIODevice& out, quint8 type, QByteArrayView payload) {
    if (payload.size() > MAX_FRAME_PAYLOAD)
        return false;
    char head[5];
    frame_head(head, type, payload.size());
    bool ok = out.write(head, 5) == 5;
    if (!payload.isEmpty())
        ok = out.write(payload.data(), payload.size()) == payload.size() && ok;
    return ok;
}

} // namespace kestrune
