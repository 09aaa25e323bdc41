#pragma once
// The loader's wire records: command and data records out, response records in, and the texts of the response
// codes and of the target status bits. Pure functions, no state.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace bootloader {

constexpr int DataBlockSize = 24;
constexpr int CommandCapture = 3;
constexpr int CommandEraseAll = 6;
constexpr int CommandErasePgm = 7;
constexpr int CommandEraseEeprom = 8;
constexpr int CommandReset = 9;
constexpr int ResponseAck = 4;
constexpr int MinResponseLength = 17;

constexpr quint16 StatusLdrCommandNotInLdr = 0x1000;
constexpr quint16 StatusInLoaderMode = 0x4000;
constexpr quint16 StatusProgrammingErrors = 0x0A42;

QString ByteToHex(quint8 value);
// Upper-cases each character; below "A" counts as code - 48, else code - 55. No validation.
int HexToInt(const QString &text);

// Builds one record: the mark, hex bytes with their running sum, the checksum and CR LF.
class RecordBuilder
{
public:
    explicit RecordBuilder(char mark);
    void AddHexByte(quint8 value);
    void AddChecksum();
    QByteArray finish(); // appends CR LF
    QByteArray TxBuffer;
    quint32 TxSum = 0;
};

// The number after seq; FFFF is never used.
quint16 nextSequence(quint16 seq);
QByteArray encodeCommand(quint16 seq, quint8 command);
// block is padded with zero bytes to 24 (longer input is cut).
QByteArray encodeData(quint16 seq, const QByteArray &block);

struct Response
{
    enum class Verdict
    {
        Ok,
        TooShort,
        NotHex,
        BadChecksum,
        NotResponse
    };
    Verdict verdict = Verdict::NotResponse;
    QString text;       // the record without CR LF
    QString idText;     // positions 1-4
    QString seqText;    // positions 5-8
    QString statusText; // positions 11-14
    quint16 sequence = 0;
    int code = 0;
    quint16 status = 0;
};
// Checks one received line (CR LF already stripped or not).
Response parseResponse(const QString &line);
// Encodes a response as the target sends it (used by the simulated target and tests).
QByteArray encodeResponse(quint16 id, quint16 seq, quint8 code, quint16 status);

// The log text of a response code, empty for codes without one (4 included).
QString responseCodeText(int code);
// One text per set status bit, in the order the log lists them.
QStringList statusBitTexts(quint16 status);
// The lines the acknowledge lists for the programming error bits that are set.
QStringList programmingErrorTexts(quint16 status);

} // namespace bootloader
