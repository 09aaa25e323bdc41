#pragma once
// The safety tester's protocol without a window: what the protective-conductor ("EC") and high-voltage ("HV")
// tests send to each tester model, how a read-back or status answer reads, and the result blocks with their
// pass/fail decisions. The two models share the command style but not the command names, the answer forms or the
// voltage kind: the PX2400 answers numbers (compared as numbers, "DC"), the VT6610 fixed-width texts (compared as
// texts, "AC").

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace TesterLink {

inline const QString PX2400 = QStringLiteral("PX2400");
inline const QString VT6610 = QStringLiteral("VT6610");
// One of the two models, exactly as written.
bool IsKnownModel(const QString &model);

// A command and the pause the tester needs after it before it takes the next one.
struct Command
{
    QString Text;
    int PauseMs = 0;
    bool operator==(const Command &other) const { return Text == other.Text && PauseMs == other.PauseMs; }
};

inline const QString IdentQuery = QStringLiteral("*IDN?");
inline const QString StatusQuery = QStringLiteral("*STA?");

// The configuration and its read-back queries. A model other than the two gets the common commands only.
QList<Command> HvConfigCommands(const QString &model, const QString &HvTime, const QString &HvVoltage,
                                const QString &HvImax);
QList<Command> EcConfigCommands(const QString &model, const QString &EcTime, const QString &EcCurrent,
                                const QString &EcMode);
QString HvMeasureCommand(const QString &model);
QString EcMeasureCommand();
// The measured-value queries, then the tester's clear and reset.
QStringList HvReadCommands(const QString &model);
QStringList EcReadCommands();

// The answer's line (counted from 0): the text before its line feed; a CR before the line feed is part of the
// line end. Empty when the answer has fewer lines.
QString ReplyLine(const QString &reply, int index);

// The number of lines the answer holds, each ended by its line feed.
int LineCount(const QString &reply);
// An answer belongs to its queries only when it holds one whole line for each of them. Empty when it does;
// otherwise, for the trace, what came instead: "<what> incomplete: 2 of 3 lines" (text after the last line feed
// is no line), or "<what> with lines not asked for: 4 lines, 3 asked" (there it counts as one).
QString LinesFault(const QString &what, const QString &reply, int queries);
// The readings a test's read commands ask for, one line each: HV voltage and current, EC resistance, current and
// voltage.
int ReadingCount(bool hv);
// The read-back queries of a configuration: HV time, voltage, type and Imax; EC time, current and mode.
int ReadBackCount(bool hv);
// A reading no instrument gives for a measurement: a negative number, nan, or an infinity (written out or too large
// to hold). Other texts that are no plain number are left to the decision, which fails them.
bool IsImpossibleReading(const QString &text);
// Empty when the readings' answer can be judged: one line per reading query and none impossible. Otherwise the
// reason, for the trace.
QString ReadingsFault(const QString &reply, bool hv);

// The identification: its first six characters, compared with the model exactly (letter case included).
QString IdentOf(const QString &reply);

// A read-back of the configuration cut into its fields, the PX2400's numbers, and whether it matches the settings.
struct ReadBack
{
    QString Field[4];
    double Time = 0;  // PX2400: the time read back; 0 when it is no number
    double Level = 0; // PX2400: the voltage (HV) or current (EC) read back
    double Imax = 0;  // PX2400 HV: Imax read back
    bool Match = false;
};
// PX2400: one line per query (time, voltage, type, Imax), compared as numbers, the type "DC". VT6610: the fixed
// columns 1-4, 6-9, 11-12, 14-17 of the answer compared as exact texts, the type "AC". A setting that is no number
// never matches a PX2400 read-back, and no answer matches with more or fewer lines than queries.
ReadBack HvReadBack(const QString &model, const QString &reply, const QString &HvTime, const QString &HvVoltage,
                    const QString &HvImax);
// PX2400: lines of time, current and mode; VT6610: columns 1-4, 6-7, 9-11. The mode must equal EcMode.
ReadBack EcReadBack(const QString &model, const QString &reply, const QString &EcTime, const QString &EcCurrent,
                    const QString &EcMode);

// The status answer after the configuration says the tester is ready. HV: VT6610 starts with "0", the PX2400's
// digits read 32. EC: VT6610 starts with "0", the PX2400's starts with "32".
bool HvReadyOk(const QString &model, const QString &reply);
bool EcReadyOk(const QString &model, const QString &reply);

// The status of a running measurement: the number the leading digits of the first line make (blanks before them
// skipped), 0 when it starts with no digit.
int StatusOf(const QString &reply);
enum class StatusKind
{
    Wait,     // any other status up to 128
    PressKey, // the test's key status: 16 (EC) or 32 (HV)
    TestOk,   // 128
    Error     // above 128
};
StatusKind ClassifyStatus(int status, bool hv);

// A measured value: a plain number with "." as decimal mark, blanks around it allowed. Returns 0 and sets value,
// or the 1-based position of the first character that does not fit (value 0): "12mA" gives 3.
int ReadValue(const QString &text, double &value);

// The person, device and serial lines of a block, and the station's clock at the time of writing.
struct BlockHead
{
    QString Person;
    QString Device;
    QString Serial;
    QDateTime When;
};
// d.m.yyyy hh:mm:ss: day and month without leading zeros.
QString BlockDate(const QDateTime &when);

// A result block and its decision. Measured holds the numbers the decision compared (0 for a reading that is no
// number), ValError the code of the first reading that is no number (0 when all are).
struct Result
{
    QStringList Lines;
    double Measured[4] = {0, 0, 0, 0};
    int ValError = 0;
    bool Passed = false;
};

// HV: labels are the [HVReportLinesText] values by position. Passed when Umin < U < Umax, I < Imax, every value is
// a number and the status poll ended with "test OK"; a value equal to a limit fails. Measured: U, I, Imax.
struct HvSet
{
    QString Time, Voltage, Imax;
    int Umin = 0, Umax = 0;
};
Result HvResult(const QStringList &labels, const BlockHead &head, const HvSet &set, const QString &voltage,
                const QString &current, bool testOk);

// EC: labels are the [ECReportLinesText] values. Passed when I > Iset, U < Umax, R < Rmax, every value is a
// number and the poll ended with "test OK". Measured: R, I, U, Iset.
struct EcSet
{
    QString Time, Current;
    int Rmax = 0, Umax = 0;
};
Result EcResult(const QStringList &labels, const BlockHead &head, const EcSet &set, const QString &resistance,
                const QString &current, const QString &voltage, bool testOk);

} // namespace TesterLink
