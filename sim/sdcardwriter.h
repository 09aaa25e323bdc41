#pragma once
// SD-card datalog files (*.DAL) as a controller writes them to its memory card: 360 record lines of 16 register
// values, each value as its high and low byte in three digits ("001255" is 511), then the header line (the time of
// the newest record, a device code) and the signature line. The sample folder's card and the tests' cards are all
// made here.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

namespace sim {

struct SdCardDatalog
{
    static constexpr int Records = 360;
    static constexpr int Fields = 16;
    // The header's fields: year, month, day, hour and minute of the newest record, three the reader skips, the
    // device code (112: the card's clock is not to be trusted), two more it skips.
    QStringList Header;
    QVector<QVector<quint16>> RecordValues; // oldest first, 16 values each
    QString Signature = QStringLiteral("TQ770_SD_datalog_by_Brennholt_A/S");
};

QStringList sdCardHeader(const QDateTime &newest, const QString &deviceCode);
// A record's line: each value as "hhhlll;".
QString sdCardRecordLine(const QVector<quint16> &values);
// The record lines, the header line and the signature line.
QStringList sdCardLines(const SdCardDatalog &card);
// Lines ended by CR LF, in the Windows code page (all of it ASCII).
QByteArray sdCardBytes(const QStringList &lines);

// 360 records whose value f of record k is first + 1000 * f + k, for tests that read values back.
SdCardDatalog countingSdCard(const QDateTime &newest, const QString &deviceCode = QStringLiteral("600"));
// The demo unit's last six hours on 15-01-2025 up to 14:05: temperatures around a frosty morning (the outdoor
// temperature below zero at first), fans, heat pump with defrosts, humidity, CO2, status bits.
SdCardDatalog unit600DemoSdCard();

} // namespace sim
