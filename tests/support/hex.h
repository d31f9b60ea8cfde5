#pragma once

#include <QByteArray>
#include <QString>

// "08 02 10 AC 02" -> bytes, so that tables read like the wire.
inline QByteArray hex(const char* spaced) {
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

inline std::string to_hex(const QByteArray& b) {
    return b.toHex(' ').toUpper().toStdString();
}
