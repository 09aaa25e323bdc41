#pragma once
// The three records the maintenance tool keeps in the controller's protected flash (ID number, service report,
// operating-hours snapshot) and the live operating-hour counters: where they lie, and how their texts are coded.
// No link and no widget here: the windows move the texts, these rules read and write them.

#include <QString>
#include <QStringList>

namespace FlashBlocks {

// ID number: 23 characters, one character code per register.
constexpr int IdRegister = 20000;
constexpr int IdLength = 23;
constexpr int IdArea = 6;
// Service report: the fields' character codes, at most ReportMaxValues registers.
constexpr int ReportRegister = 20030;
constexpr int ReportMaxValues = 2000;
constexpr int ReportArea = 6;
constexpr int ReportFieldCount = 11;
// Operating hours: the live counters and the snapshot of the last maintenance.
constexpr int LiveHoursRegister = 470;
constexpr int LiveHoursCount = 37;
constexpr int SnapshotRegister = 20000;
constexpr int HoursCount = 27;
constexpr int SnapshotArea = 4;

// The counter register of each hours-grid row 1..27 (index 0 = row 1).
extern const int HoursRegisters[HoursCount];
// Column 0 of the hours grids, rows 0..27: "Beschreibung", then the counters' names.
QStringList HoursRowNames();

// A text as the decimal codes of its 16-bit character units joined by ";" (none after the last); "" for "".
QString TextToCodes(const QString &Text);
// The opposite: one trailing ";" dropped, every ";"-separated integer the character with its low 16 bits (a code
// read back as a negative register value is a character above U+7FFF); an item that is no integer is left out.
QString CodesToText(const QString &Codes);
// The text up to its first NUL: what the window's controls show of a decoded field (an empty field is stored as
// the single code 0).
QString UpToNul(const QString &Text);

// The ID number of a read reply: every value a digit code (48..57), else the empty text.
QString IdFromReply(const QString &Reply);
// 23 characters that are all digits: what the read accepts, so what a write may store.
bool IsDigitId(const QString &Id);

// The decoded labels of an ID number.
struct TIdLabels
{
    QString Serie, Produktionswoche, Type, FortlaufendeNr, Leistungsteil, Software, FuSoftware;
};
// False (labels untouched) unless Id holds exactly 23 characters.
bool DecodeId(const QString &Id, TIdLabels &Labels);

// The eleven fields of a report, each as character codes, joined by ";1;", with ";1" after the last. The
// characters 0 and 1 are left out of the fields: 0 marks an empty field and 1 separates them.
QString EncodeReport(const QStringList &Fields);
// Registers the encoded text fills: its ";" plus one.
int ValueCount(const QString &Encoded);
// The eleven fields' character codes of a read reply (the parts before its last ";1;"); a reply without ";1;"
// (erased flash, failed read) gives eleven empty fields.
QStringList ReportFieldCodes(const QString &Reply);

// The reply's items split at every ";", the text after the last ";" one more (empty) item.
QStringList SplitStrict(const QString &Reply);
// A counter or snapshot value as shown and stored: read unsigned, so a counter past 32767 hours keeps its value;
// 65535 (erased flash) and an item that is no integer give "0".
QString HoursValue(const QString &Item);

} // namespace FlashBlocks
