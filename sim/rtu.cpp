/*
 * Modbus RTU framing for the slave side: crc16 computes the checksum, withCrc and crcMatches add
 * and check it in wire order, requestLength says how many bytes a request needs, and exceptionPdu
 * builds the error reply.
 */
#include "rtu.h"

namespace sim::rtu {

quint16 crc16(const char *data, int size)
{
    // Modbus CRC-16: start at 0xFFFF, fold in each byte, then shift out eight bits, low bit first,
    // xoring 0xA001 whenever a 1 falls out.
    quint16 crc = 0xFFFF;
    for (int i = 0; i < size; ++i) {
        crc ^= quint8(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

QByteArray withCrc(const QByteArray &frame)
{
    const quint16 crc = crc16(frame);
    QByteArray out = frame;
    out.append(char(crc & 0xFF));
    out.append(char(crc >> 8));
    return out;
}

bool crcMatches(const QByteArray &frame)
{
    const int n = int(frame.size());
    // At least one byte must come before the two CRC bytes.
    if (n < 3)
        return false;
    const quint16 crc = crc16(frame.constData(), n - 2);
    return byteAt(frame, n - 2) == (crc & 0xFF) && byteAt(frame, n - 1) == (crc >> 8);
}

int requestLength(const QByteArray &buffer)
{
    if (buffer.size() < 2)
        return 0;
    switch (byteAt(buffer, 1)) {
    case 1: // coils, discrete inputs, registers, single writes: address, fc, two words, CRC
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
        return 8;
    case 7: // no data
    case 11:
    case 12:
    case 17:
        return 4;
    case 15: // address, count, byte count, data
    case 16:
        if (buffer.size() < 7)
            return 0;
        // The byte count is at index 6, after address, fc, start and quantity: 7 header bytes, the
        // data and 2 CRC bytes, so 4 data bytes make 13.
        return 9 + byteAt(buffer, 6);
    case 22:
        return 10;
    case 23:
        if (buffer.size() < 11)
            return 0;
        // The byte count is at index 10, after the read and write ranges: 11 + data + 2.
        return 13 + byteAt(buffer, 10);
    case 24:
        return 6;
    default:
        return -1;
    }
}

QByteArray exceptionPdu(quint8 fc, quint8 code)
{
    QByteArray pdu;
    pdu.append(char(fc | 0x80));
    pdu.append(char(code));
    return pdu;
}

} // namespace sim::rtu
