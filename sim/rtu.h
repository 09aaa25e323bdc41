#pragma once
// RTU framing on the slave side: CRC, request lengths, reply frames.

#include <QByteArray>
#include <QtGlobal>

namespace sim::rtu {

quint16 crc16(const char *data, int size);
inline quint16 crc16(const QByteArray &bytes)
{
    return crc16(bytes.constData(), int(bytes.size()));
}

// Appends the CRC low byte first, as it goes on the wire.
QByteArray withCrc(const QByteArray &frame);

// True when the last two bytes of frame are the CRC of the bytes before them.
bool crcMatches(const QByteArray &frame);

// Length of the request frame that starts at buffer[0], CRC included: > 0 the length, 0 when more bytes are needed
// to tell, -1 when the function code has no length known from the code alone (the frame ends at a silent gap).
int requestLength(const QByteArray &buffer);

// The exception reply PDU for function code fc.
QByteArray exceptionPdu(quint8 fc, quint8 code);

inline quint8 byteAt(const QByteArray &bytes, int index)
{
    return quint8(bytes.at(index));
}
inline quint16 wordAt(const QByteArray &bytes, int index)
{
    return quint16((quint16(byteAt(bytes, index)) << 8) | byteAt(bytes, index + 1));
}
inline void appendWord(QByteArray &bytes, quint16 value)
{
    bytes.append(char(value >> 8));
    bytes.append(char(value & 0xFF));
}

} // namespace sim::rtu
