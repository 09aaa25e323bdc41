#pragma once
// The commissioning file and the rules of the commissioning tool that need no window: value lists, register names
// and page rows read from the file, the register lookup, the room-name registers, control numbers and the rounding
// of shown values to list positions.

#include "link/apptools.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace Commissioning {

// No register: what the lookup gives for a missing name, row or register, and what a list entry that is not a
// whole number stands for.
constexpr int NoRegister = 9999;
constexpr int NoValue = 9999;

// The tool's own texts, the [Misch] keys of the file; a missing key is an empty text.
struct TMischTexts
{
    QString Headline;
    QString M615AusAktiv, M615Aus, M615An, M615AnAktiv;
    QString ProgressDialogWartenLn1, ProgressDialogWartenLn2, ProgressDialogWartenLn3, ProgressDialogWartenLn4;
    QString ButNextTxt, ButNextTxtLn2;
    QString RoomSensorName, RoomDatapoint;
    QString HEActive, HEPassive, ButKeylockActive, ButKeylockInActive;
    QString RoomSetpoint, HeatRelaseAktiv, HeatRelaseInAktiv, RoomCommOk, RoomCommNOk;
    QString FileSetpointerrortext;
};

// One list per section, each "key=value" line in file order (a list section is addressed by position whatever its
// keys are called). The three row sections hold descriptor rows with "1;" put in front, so that their field numbers
// are those of a descriptor row; [ListSensornames] holds its key names only.
struct TCommissioningFile
{
    QStringList ListPercent, MAdrNumber, einregulerung, raumkonfiguration, ListNumber, ListDegree, ListMonth,
        RaumButNames, ListHeizmodul, ListHeizmodulLabels, RaumName, RaumStrukturNum, sensorkonfiguration,
        SensorStrukturNum, ListSensornames, ApplicationFormComponents, SetpointFilepath;
    TMischTexts Misch;
    // Every line of [Misch], also the tool's messages beyond the 23 texts above (key = the message's name).
    QStringList MischLines;

    // Reads every section anew; a missing file or section reads as empty. True when [MAdrNumber] has a line.
    bool Load(const QString &path);
    void Clear();
};

// The section's rows with their keys taken off (the rows the value conversion and the value entry take).
QStringList RowTexts(const QStringList &lines);
// Field 7 (the register) of the row with that key among rows, trimmed, as a whole number; NoRegister for a missing
// row or a field that is not one. Keys compare without case.
int RegisterAddress(const QStringList &rows, const QString &rowKey);
// The value of a register name in [MAdrNumber] (the key of its row), trimmed; empty when the name is missing.
QString RegisterRowKey(const QStringList &madrNumber, const QString &registerName);
// The value that a line of a section of the file gives a key, trimmed; empty when the key is missing.
QString KeyValue(const QStringList &lines, const QString &key);

// Trimmed names of a value list, in file order.
QStringList ListNames(const QStringList &lines);
// The whole number after "=" of the entry at position i; NoValue when it is not one. False when there is no entry.
bool ListValue(const QStringList &lines, int i, int &value);
// The text after "=" of the entry at position i; false when there is none.
bool ListText(const QStringList &lines, int i, QString &text);

// Why a row's value cannot be read from a datalog line (the conversion would show 0 for it).
enum class TRowFault
{
    None,
    NoField,    // the row's datalog field is not a whole number
    PastLine,   // the line has no such field
    NotANumber, // the field holds no number
    BadRow      // the row's offset or decimals are not numbers
};
constexpr int RowDatalogField = 8; // of a row with "1;" in front
TRowFault RowFieldFault(const QString &row, AppTools::RecordFields &fields, const QString &line);

// ---- room names: 21 names of 20 characters, two characters a register, the first in the high byte

constexpr int RoomNameCount = 21;
constexpr int RoomNameRegisters = 10;
constexpr int RoomNameFirstRegister = 620;
constexpr int RoomNameFirstField = 817; // datalog field of register 620 in the commissioning unit's profile
constexpr int RoomNameCharacters = 2 * RoomNameRegisters;

// The names the datalog line holds, in register order, as far as the line has all ten fields of a name.
QStringList DecodeRoomNames(const QString &line);
// The 20 characters of ten register values (their low 16 bits; a code below 32 gives a blank).
QString DecodeRoomName(const QVector<int> &values);
// The ten register values of a name: characters past the 20th are not written, a missing second character is 0.
QVector<int> EncodeRoomName(const QString &name);
// The characters of name that a register byte cannot hold (no Windows-1252 code, or a control code), each once.
QString UnstorableCharacters(const QString &name);

// ---- control names

// The whole number formed by all digits of a name, in order; false when it has none.
bool NameNumber(const QString &name, int &number);
// The name up to and including its first "_"; empty when it has none.
QString NamePrefix(const QString &name);

// ---- shown values

// A shown value (plain decimal text, "." or "," as mark) times 10^shift plus add, rounded to the nearest whole
// number with halves going to the even neighbour. Done on the decimal digits, so 4.45 times 10 is exactly 44.5.
// False when the text is no such number.
bool RoundHalfEven(const QString &text, int shift, int add, int &result);

// ---- file names

// A plain file name: no folder part, no "..", not empty.
bool IsPlainFileName(const QString &name);
// A relative path that stays inside its folder: not absolute, no ".." part, not empty.
bool StaysInsideFolder(const QString &relative);

} // namespace Commissioning
