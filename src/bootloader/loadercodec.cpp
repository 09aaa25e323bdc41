/*
 * Encodes and decodes the ASCII hex records exchanged with the target: a mark character (':'
 * command, '*' data, '!' response), bytes as uppercase hex pairs, a checksum byte and CR LF. The
 * checksum makes all bytes after the mark sum to 0 modulo 256. parseResponse checks a '!' line's
 * length, digits and checksum before splitting it into its fields, and the tables turn status bits
 * into log texts.
 */
#include "loadercodec.h"

namespace bootloader {

namespace {

// Guards parseResponse so that HexToInt, which checks nothing, only ever sees hex digits.
bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

struct StatusBit
{
    quint16 mask;
    const char *text;
};

// Log order: transparent mode first, then from the top bit down.
const StatusBit kStatusBits[] = {
    {0x0400, "  Transparent Mode set"},
    {0x8000, "  pending Reset vector"},
    {0x4000, "  in loader mode"},
    {0x2000, "  user code space invalid"},
    {0x1000, "  LDR command while not in LDR_Mode"},
    {0x0800, "  record frame length error"},
    {0x0200, "  record framing error"},
    {0x0100, "  unsupported record type"},
    {0x0080, "  ID and configuration record skipped"},
    {0x0040, "  record checksum error"},
    {0x0020, "  error - attempt to overwrite loader"},
    {0x0010, "  finished programing current record"},
    {0x0008, "  finished programing file"},
    {0x0004, "  EEPROM updated"},
    {0x0002, "  Error - missing Type 4 record"},
};

// Only the record errors that concern a programming run; the missing Type 4 text here has no
// "Error - " prefix.
const StatusBit kProgrammingErrors[] = {
    {0x0800, "  record frame length error"},
    {0x0200, "  record framing error"},
    {0x0040, "  record checksum error"},
    {0x0002, "  missing Type 4 record"},
};

// Keeps table order, one text per set bit; bits not in the table are ignored. Status 0x4008 gives
// "in loader mode", then "finished programing file".
template <std::size_t N> QStringList textsOfSetBits(const StatusBit (&table)[N], quint16 status)
{
    QStringList texts;
    for (const StatusBit &bit : table) {
        if (status & bit.mask)
            texts << QString::fromLatin1(bit.text);
    }
    return texts;
}

} // namespace

QString ByteToHex(quint8 value)
{
    static const char digits[] = "0123456789ABCDEF";
    // 0x3C gives "3C": the high nibble picks '3', the low one 'C'.
    return QString(QLatin1Char(digits[value >> 4])) + QLatin1Char(digits[value & 0x0F]);
}

int HexToInt(const QString &text)
{
    int result = 0;
    for (const QChar c : text) {
        const int code = c.toUpper().unicode();
        // After upper-casing, digits below 'A' subtract 48 and letters subtract 55, so "1f" gives
        // 1*16 + 15 = 31.
        result = result * 16 + (code < 'A' ? code - 48 : code - 55);
    }
    return result;
}

RecordBuilder::RecordBuilder(char mark)
{
    TxBuffer.append(mark);
}

void RecordBuilder::AddHexByte(quint8 value)
{
    TxBuffer.append(ByteToHex(value).toLatin1());
    TxSum += value;
}

void RecordBuilder::AddChecksum()
{
    // The checksum is the two's complement of the running sum. Bytes 00 05 01 03 sum to 9, so F7
    // is appended, and 9 + 0xF7 = 0x100, which is 0 modulo 256.
    TxBuffer.append(ByteToHex(quint8((0u - TxSum) & 0xFF)).toLatin1());
}

QByteArray RecordBuilder::finish()
{
    TxBuffer.append("\r\n");
    return TxBuffer;
}

quint16 nextSequence(quint16 seq)
{
    const quint16 next = quint16(seq + 1);
    // 0xFFFE is followed by 0, so 0xFFFF is never produced.
    return next == 0xFFFF ? 0 : next;
}

QByteArray encodeCommand(quint16 seq, quint8 command)
{
    RecordBuilder b(':');
    b.AddHexByte(quint8(seq >> 8));
    b.AddHexByte(quint8(seq & 0xFF));
    b.AddHexByte(1);
    b.AddHexByte(command);
    b.AddChecksum();
    return b.finish();
}

QByteArray encodeData(quint16 seq, const QByteArray &block)
{
    RecordBuilder b('*');
    b.AddHexByte(quint8(seq >> 8));
    b.AddHexByte(quint8(seq & 0xFF));
    // Every data record carries exactly DataBlockSize bytes: a short block is padded with zeros
    // and bytes beyond that size are not sent.
    for (int i = 0; i < DataBlockSize; ++i)
        b.AddHexByte(i < block.size() ? quint8(block.at(i)) : 0);
    b.AddChecksum();
    return b.finish();
}

// Builds a record in the layout that parseResponse reads back.
QByteArray encodeResponse(quint16 id, quint16 seq, quint8 code, quint16 status)
{
    RecordBuilder b('!');
    b.AddHexByte(quint8(id >> 8));
    b.AddHexByte(quint8(id & 0xFF));
    b.AddHexByte(quint8(seq >> 8));
    b.AddHexByte(quint8(seq & 0xFF));
    b.AddHexByte(code);
    b.AddHexByte(quint8(status >> 8));
    b.AddHexByte(quint8(status & 0xFF));
    b.AddChecksum();
    return b.finish();
}

Response parseResponse(const QString &line)
{
    Response r;
    QString text = line;
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    r.text = text;
    // A line without '!' keeps only its text and the default verdict.
    if (!text.startsWith(QLatin1Char('!')))
        return r;
    if (text.size() < MinResponseLength) {
        r.verdict = Response::Verdict::TooShort;
        return r;
    }
    for (int i = 1; i < MinResponseLength; ++i) {
        if (!isHexDigit(text.at(i))) {
            r.verdict = Response::Verdict::NotHex;
            return r;
        }
    }
    int sum = 0;
    // Sums the byte pairs from the id through the checksum; characters past MinResponseLength are
    // not checked.
    for (int i = 1; i < MinResponseLength; i += 2)
        sum += HexToInt(text.mid(i, 2));
    if ((sum & 0xFF) != 0) {
        r.verdict = Response::Verdict::BadChecksum;
        return r;
    }
    // The fields sit at fixed offsets: id at 1–4, sequence at 5–8, code at 9–10, status at 11–14.
    r.idText = text.mid(1, 4);
    r.seqText = text.mid(5, 4);
    r.statusText = text.mid(11, 4);
    r.sequence = quint16(HexToInt(r.seqText));
    r.code = HexToInt(text.mid(9, 2));
    r.status = quint16(HexToInt(r.statusText));
    r.verdict = Response::Verdict::Ok;
    return r;
}

QString responseCodeText(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("Device in Transparent Mode");
    case 2:
        return QStringLiteral("Device program space invalidated");
    case 3:
        return QStringLiteral("Device in Loader Mode");
    case 6:
        return QStringLiteral("Device Erased");
    case 7:
        return QStringLiteral("PGM Memory Only Erased");
    case 8:
        return QStringLiteral("EEPROM Erased");
    case 9:
        return QStringLiteral("Device Reset");
    // Codes not listed yield an empty string.
    default:
        return QString();
    }
}

QStringList statusBitTexts(quint16 status)
{
    return textsOfSetBits(kStatusBits, status);
}

QStringList programmingErrorTexts(quint16 status)
{
    return textsOfSetBits(kProgrammingErrors, status);
}

} // namespace bootloader
