#pragma once
// What the bench power meters send, read into numbers, and the meter text that every datalog line carries once a
// meter has delivered a reading. No port and no widget: the two meters and the tests call these directly.

#include <QString>

// One Metrahit field: mantissa, "E", the exponent's sign and its two digits ("1.25E+00", "-3.5E-01"). The mantissa
// keeps its own sign; an exponent without a sign counts as 0 ("2.5E02" is 2.5); a field without "E" is a mantissa
// alone. The mantissa takes "," or "." as decimal mark. Throws AppTools::ConvertError when the characters after
// the exponent's sign are no number. mantissaRead, when given, tells whether the mantissa was a number (the
// value is then 0).
double ParseMetrahitNumber(const QString &Text, bool *mantissaRead = nullptr);

// The three readings of a Hameg reply: after "U=" three numbers, each a mantissa, "E" and one of the exponents
// "+3", "+0" or "-3", with 3 characters after the first exponent and 6 after the second before the next number.
// A value that cannot be read or has another exponent leaves its reading as it was. False, and nothing changed,
// when the reply holds no "U=". A short or cut reply reads only what it holds. read, when given, tells for each of
// the three whether this reply gave it.
bool ReadHamegReply(const QString &Reply, double &Reading1, double &Reading2, double &Reading3, bool *read = nullptr);

// "%d;%d;%d;" of Reading1, Reading2 * 1000 and Reading3 * 100, each truncated toward zero and held to the 32 bits
// of a datalog column (a value beyond them is the nearest end, one that is no number 0).
QString FormatMeterText(double Reading1, double Reading2, double Reading3);
// The same with an empty field for each reading whose Has is false: a value the meter no longer sends is a gap in
// the line, never its last reading.
QString FormatMeterText(double Reading1, double Reading2, double Reading3, const bool Has[3]);

// A valid reply of either meter is shorter than this. What comes beyond it is not gathered: the reply counts as one
// failed reply, so a meter that floods the line costs neither memory nor the window's time.
constexpr int MaxMeterReplyLength = 100;

// ---- the meters' port settings ([CommInitHameg])

// The system file the meters read: settingsFile, or the running program's when it is empty.
QString MeterSettingsFile(const QString &settingsFile);
// The port number the meters' texts show: the "-" and digits of CommAdapter as a whole number. False when they
// form none; a device path has no number of its own (0) and is no failure.
bool MeterPortNumber(const QString &CommAdapter, int &number);
// The device CommAdapter opens: "COM" + its digits through [SerialPorts], or a device path as it is. Empty when
// it names no port.
QString MeterDevice(const QString &CommAdapter, const QString &systemFile);
