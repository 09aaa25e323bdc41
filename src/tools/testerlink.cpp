/*
 * Builds, for each of the two tester models, the command lists the EC and HV tests send, and reads
 * the tester's answers back. A configuration list starts with clear commands and ends with
 * read-back queries; HvReadBack and EcReadBack then cut the answer into fields. For the PX2400
 * they take one line per query through ReplyLine and compare numbers through sameNumber and
 * ReadValue. For the VT6610 they take fixed character columns and compare texts. LinesFault makes
 * an answer count only when it holds exactly one line per query, and HvResult and EcResult build
 * the report block and decide pass or fail with strict comparisons. Nothing here keeps state
 * between calls.
 */
#include "testerlink.h"

#include "link/apptools.h"

#include <QLocale>
#include <climits>
#include <cmath>

namespace TesterLink {

namespace {

// Sent three times at the start of every configuration list, and again by the read lists before
// Reset.
const QString Clear = QStringLiteral("*CLS");
const QString Reset = QStringLiteral("*RST");

// The PX2400 needs these pauses after its configuration's defaults and after each setter.
constexpr int DefaultsPauseMs = 60;
constexpr int SetterPauseMs = 10;

// Commands that need no pause after them: each text gets PauseMs 0.
QList<Command> commands(const QStringList &texts)
{
    QList<Command> list;
    for (const QString &text : texts)
        list.append({text, 0});
    return list;
}

// QStringList::value gives an empty string for an index past the end, so a short label list yields
// empty captions instead of failing.
QString label(const QStringList &labels, int line)
{
    return labels.value(line);
}

// Eight lines: two blank, then person, device, serial and date, each after its label and a
// four-blank gap, a blank line, and label 4 as the heading of the values that follow.
QStringList headLines(const QStringList &labels, const BlockHead &head)
{
    const QString gap = QStringLiteral("    ");
    return {QString(),
            QString(),
            label(labels, 0) + gap + head.Person,
            label(labels, 1) + gap + head.Device,
            label(labels, 2) + gap + head.Serial,
            label(labels, 3) + gap + BlockDate(head.When),
            QString(),
            label(labels, 4)};
}

// A setting and its PX2400 read-back are the same number; a setting that is no number matches nothing.
bool sameNumber(const QString &setting, const QString &readBack, double &readValue)
{
    // readValue is filled from the read-back even when the setting turns out not to be a number.
    // The comparison is exact on doubles, so "1500" against "1500.0" matches, since both read as
    // 1500.
    double set = 0;
    const bool readOk = ReadValue(readBack, readValue) == 0;
    return readOk && ReadValue(setting, set) == 0 && set == readValue;
}

// The measured values in order, each 0 when it is no number; the code of the first that is none.
int readAll(std::initializer_list<QString> texts, double *values)
{
    // Every text is still parsed, so values holds all of them; only the first nonzero code is
    // kept. values needs room for as many entries as there are texts: callers pass 3 or 4 into
    // Result::Measured[4].
    int error = 0;
    int i = 0;
    for (const QString &text : texts) {
        const int code = ReadValue(text, values[i++]);
        if (error == 0)
            error = code;
    }
    return error;
}

} // namespace

bool IsKnownModel(const QString &model)
{
    // An exact, case-sensitive comparison: "px2400" or "PX2400 " is not known.
    return model == PX2400 || model == VT6610;
}

QList<Command> HvConfigCommands(const QString &model, const QString &HvTime, const QString &HvVoltage,
                                const QString &HvImax)
{
    // Only the HV list sends *CEQ after the three clears; the EC list does not.
    QList<Command> list = commands({Clear, Clear, Clear, QStringLiteral("*CEQ")});
    if (model == PX2400) {
        // Only the PX2400 setters carry pauses: 60 ms after the defaults and 10 ms after each of
        // the four setters. The type is fixed in the command, and its read-back must say "DC".
        list += {{QStringLiteral("CONF:H5:DEF"), DefaultsPauseMs},
                 {QStringLiteral("CONF:H5:UTYP:DC "), SetterPauseMs},
                 {QStringLiteral("CONF:H5:TIME ") + HvTime, SetterPauseMs},
                 {QStringLiteral("CONF:H5:UNOM ") + HvVoltage, SetterPauseMs},
                 {QStringLiteral("CONF:H5:IMAX ") + HvImax, SetterPauseMs}};
        // The query order (time, voltage, type, Imax) is the field order HvReadBack expects, four
        // lines in all, as ReadBackCount(true) says.
        list += commands({QStringLiteral("CONF:H5:TIME?"), QStringLiteral("CONF:H5:UNOM?"),
                          QStringLiteral("CONF:H5:UTYP?"), QStringLiteral("CONF:H5:IMAX?")});
    } else if (model == VT6610) {
        // The VT6610 list has no pauses and no type setter, yet it still queries the type, whose
        // read-back must be "AC".
        list += commands({QStringLiteral("CONF:HA:DEF"), QStringLiteral("CONF:HA:TIME ") + HvTime,
                          QStringLiteral("CONF:HA:VOLT ") + HvVoltage, QStringLiteral("CONF:HA:IMAX ") + HvImax,
                          QStringLiteral("CONF:HA:TIME?"), QStringLiteral("CONF:HA:VOLT?"),
                          QStringLiteral("CONF:HA:UTYP?"), QStringLiteral("CONF:HA:IMAX?")});
    }
    return list;
}

QList<Command> EcConfigCommands(const QString &model, const QString &EcTime, const QString &EcCurrent,
                                const QString &EcMode)
{
    QList<Command> list = commands({Clear, Clear, Clear});
    // An unknown model gets the three clears and nothing else, so its read-back queries are
    // missing too.
    if (!IsKnownModel(model))
        return list;
    // The current command's name differs by model, and both the setter and its query use it.
    const QString current = model == PX2400 ? QStringLiteral("CONF:PW:IMIN") : QStringLiteral("CONF:PW:CURR");
    // The mode is appended straight after the colon, not after a blank. Query order (time,
    // current, mode) matches EcReadBack's fields 0 to 2.
    list += commands({QStringLiteral("CONF:PW:TIME ") + EcTime, current + QLatin1Char(' ') + EcCurrent,
                      QStringLiteral("CONF:PW:MODE:") + EcMode, QStringLiteral("CONF:PW:TIME?"),
                      current + QLatin1Char('?'), QStringLiteral("CONF:PW:MODE?")});
    return list;
}

QString HvMeasureCommand(const QString &model)
{
    // Any model other than PX2400, an unknown one included, gets the VT6610 command.
    return model == PX2400 ? QStringLiteral("MEAS:H5") : QStringLiteral("MEAS:HA");
}

QString EcMeasureCommand()
{
    return QStringLiteral("MEAS:PW");
}

QStringList HvReadCommands(const QString &model)
{
    // The same fallback as the measure command: anything but PX2400 reads with the VT6610 prefix.
    const QString prefix = model == PX2400 ? QStringLiteral("READ:H5:") : QStringLiteral("READ:HA:");
    // Two queries, voltage then current, as ReadingCount(true) counts. Clear and Reset are no
    // queries and add no answer lines.
    return {prefix + QStringLiteral("VOLT?"), prefix + QStringLiteral("CURR?"), Clear, Reset};
}

QStringList EcReadCommands()
{
    // Resistance, current, voltage: the order in which EcResult takes the three readings.
    return {QStringLiteral("READ:PW:RES?"), QStringLiteral("READ:PW:CURR?"), QStringLiteral("READ:PW:VOLT?"), Clear,
            Reset};
}

QString ReplyLine(const QString &reply, int index)
{
    // Skips index line feeds, then needs one more to end the wanted line. For "12\r\n34", index 0
    // gives "12" and index 1 gives "" because no line feed follows "34".
    int start = 0;
    for (int i = 0; i < index; ++i) {
        const int lf = int(reply.indexOf(QLatin1Char('\n'), start));
        if (lf < 0)
            return {};
        start = lf + 1;
    }
    const int lf = int(reply.indexOf(QLatin1Char('\n'), start));
    if (lf < 0)
        return {};
    QString line = reply.mid(start, lf - start);
    // Only one CR before the line feed is dropped; a CR elsewhere in the line stays.
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

int LineCount(const QString &reply)
{
    // Text after the last line feed is not counted: "a\nb" counts 1.
    return int(reply.count(QLatin1Char('\n')));
}

QString LinesFault(const QString &what, const QString &reply, int queries)
{
    const int whole = LineCount(reply);
    // An unterminated tail counts as a line when checking for extra lines, but not when checking
    // completeness. With 3 queries, "a\nb\nc" is 3 lines, so not too many, yet only 2 whole, so
    // "incomplete: 2 of 3". "a\nb\nc\nd" is 4 lines, more than asked. An empty answer gives "0 of
    // 3".
    const bool open = !reply.isEmpty() && !reply.endsWith(QLatin1Char('\n'));
    const int lines = whole + (open ? 1 : 0);
    if (lines > queries)
        return QStringLiteral("%1 with lines not asked for: %2 lines, %3 asked").arg(what).arg(lines).arg(queries);
    if (whole < queries)
        return QStringLiteral("%1 incomplete: %2 of %3 lines").arg(what).arg(whole).arg(queries);
    return {};
}

int ReadingCount(bool hv)
{
    return hv ? 2 : 3;
}

int ReadBackCount(bool hv)
{
    return hv ? 4 : 3;
}

bool IsImpossibleReading(const QString &text)
{
    double value = 0;
    // A text that reads as a number is impossible only when negative: "-0.5" is, "0" is not.
    if (ReadValue(text, value) == 0)
        return value < 0;
    // nan and the infinities as a C library writes them, and numbers beyond a double.
    QString word = text.trimmed().toLower();
    // One sign is dropped before the word test, so "+NaN", "-inf" and "Infinity" all count.
    if (word.startsWith(QLatin1Char('+')) || word.startsWith(QLatin1Char('-')))
        word.remove(0, 1);
    if (word == QLatin1String("nan") || word == QLatin1String("inf") || word == QLatin1String("infinity"))
        return true;
    return std::isinf(QLocale::c().toDouble(text.trimmed()));
}

QString ReadingsFault(const QString &reply, bool hv)
{
    // The line count is checked first, so the readings are only judged on an answer of the right
    // shape.
    const QString lines = LinesFault(QStringLiteral("Readings"), reply, ReadingCount(hv));
    if (!lines.isEmpty())
        return lines;
    // Only the first ReadingCount lines are judged, and the first impossible one is reported.
    for (int i = 0; i < ReadingCount(hv); ++i) {
        const QString reading = ReplyLine(reply, i);
        if (IsImpossibleReading(reading))
            return QStringLiteral("Reading is no measurement: \"%1\"").arg(reading);
    }
    return {};
}

QString IdentOf(const QString &reply)
{
    // An answer shorter than six characters comes back whole and so can never equal a
    // six-character model name.
    return reply.left(6);
}

ReadBack HvReadBack(const QString &model, const QString &reply, const QString &HvTime, const QString &HvVoltage,
                    const QString &HvImax)
{
    ReadBack r;
    if (model == PX2400) {
        // One read-back line per field, in query order: time, voltage, type, Imax.
        for (int i = 0; i < 4; ++i)
            r.Field[i] = ReplyLine(reply, i);
        const bool time = sameNumber(HvTime, r.Field[0], r.Time);
        const bool level = sameNumber(HvVoltage, r.Field[1], r.Level);
        const bool imax = sameNumber(HvImax, r.Field[3], r.Imax);
        // The type must be exactly "DC", and the answer must hold exactly four whole lines.
        // LinesFault's text is only tested for being empty, so its label is left empty.
        r.Match = time && level && imax && r.Field[2] == QLatin1String("DC") &&
                  LinesFault({}, reply, ReadBackCount(true)).isEmpty();
        return r;
    }
    // The columns hold their line feeds in between; a CR before each would shift them.
    QString text = reply;
    // The columns are taken from the text without CRs. The line check below uses the reply as
    // received, whose line feeds are the same.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Fields sit at characters 0-3, 5-8, 10-11 and 13-16, with the character in between skipped.
    // Lines of four, four, two and four characters, each ended by a line feed, fill them exactly.
    r.Field[0] = text.mid(0, 4);
    r.Field[1] = text.mid(5, 4);
    r.Field[2] = text.mid(10, 2);
    r.Field[3] = text.mid(13, 4);
    // Compared as texts, so a setting "3" never matches a column "0003": the settings must be
    // written in the tester's own width. A model that is neither of the two lands here and never
    // matches.
    r.Match = model == VT6610 && r.Field[0] == HvTime && r.Field[1] == HvVoltage && r.Field[2] == QLatin1String("AC") &&
              r.Field[3] == HvImax && LinesFault({}, reply, ReadBackCount(true)).isEmpty();
    return r;
}

ReadBack EcReadBack(const QString &model, const QString &reply, const QString &EcTime, const QString &EcCurrent,
                    const QString &EcMode)
{
    ReadBack r;
    if (model == PX2400) {
        for (int i = 0; i < 3; ++i)
            r.Field[i] = ReplyLine(reply, i);
        const bool time = sameNumber(EcTime, r.Field[0], r.Time);
        const bool level = sameNumber(EcCurrent, r.Field[1], r.Level);
        r.Match = time && level && r.Field[2] == EcMode && LinesFault({}, reply, ReadBackCount(false)).isEmpty();
        return r;
    }
    QString text = reply;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // EC columns are characters 0-3, 5-6 and 8-10: lines of four, two and three characters.
    r.Field[0] = text.mid(0, 4);
    r.Field[1] = text.mid(5, 2);
    r.Field[2] = text.mid(8, 3);
    // As for HV, the mode must equal EcMode exactly and the answer must hold three whole lines.
    r.Match = model == VT6610 && r.Field[0] == EcTime && r.Field[1] == EcCurrent && r.Field[2] == EcMode &&
              LinesFault({}, reply, ReadBackCount(false)).isEmpty();
    return r;
}

bool HvReadyOk(const QString &model, const QString &reply)
{
    // HV reads the PX2400 answer as a number through AppTools, while EC only looks at its first
    // two characters, so an EC answer such as "321" passes too.
    if (model == PX2400)
        return AppTools::DigitsToIntDef(reply) == 32;
    // Every model but the PX2400, an unknown one included, is ready when the answer starts with
    // "0".
    return reply.startsWith(QLatin1Char('0'));
}

bool EcReadyOk(const QString &model, const QString &reply)
{
    if (model == PX2400)
        return reply.startsWith(QLatin1String("32"));
    return reply.startsWith(QLatin1Char('0'));
}

int StatusOf(const QString &reply)
{
    // Only the first line is read. A CR after the digits ends the digit loop anyway.
    const int lf = int(reply.indexOf(QLatin1Char('\n')));
    const QString first = lf < 0 ? reply : reply.left(lf);
    int i = 0;
    while (i < first.size() && first.at(i) == QLatin1Char(' '))
        ++i;
    qint64 status = 0;
    // Only ASCII digits count, since QChar::isDigit also accepts digits of other scripts. Clamping
    // each step at INT_MAX in a 64-bit value stops a long digit string from overflowing. "
    // 128\r\n" gives 128; "abc" gives 0.
    for (; i < first.size() && first.at(i).isDigit() && first.at(i).unicode() < 128; ++i)
        status = qMin<qint64>(status * 10 + (first.at(i).unicode() - '0'), INT_MAX);
    return int(status);
}

StatusKind ClassifyStatus(int status, bool hv)
{
    // Checked in this order, so 129 and above is an error and exactly 128 is test OK. The key
    // status depends on the test: 32 in an HV test is PressKey, while 16 there is Wait, as is 0.
    if (status > 128)
        return StatusKind::Error;
    if (status == 128)
        return StatusKind::TestOk;
    if (status == (hv ? 32 : 16))
        return StatusKind::PressKey;
    return StatusKind::Wait;
}

int ReadValue(const QString &text, double &value)
{
    // Blanks after the number are allowed as blanks before it are; the position still counts from the text.
    int end = int(text.size());
    // For "12  " only "12" is parsed. Leading blanks are passed on, so an error position still
    // counts from the text's first character.
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return AppTools::ParsePointReal(text.left(end), value);
}

QString BlockDate(const QDateTime &when)
{
    // The C locale keeps the format independent of the station's language. Day and month have no
    // leading zeros; hours, minutes and seconds have two digits.
    return QLocale::c().toString(when, QStringLiteral("d.M.yyyy hh:mm:ss"));
}

Result HvResult(const QStringList &labels, const BlockHead &head, const HvSet &set, const QString &voltage,
                const QString &current, bool testOk)
{
    Result r;
    r.Lines = headLines(labels, head);
    // After the head: test time, test voltage, the measured U between Umin and Umax, and the
    // measured current against Imax, each after its label and a blank.
    r.Lines << label(labels, 5) + QLatin1Char(' ') + set.Time + QStringLiteral(" s")
            << label(labels, 6) + QLatin1Char(' ') + set.Voltage + QStringLiteral(" V")
            << label(labels, 7) + QLatin1Char(' ') + QString::number(set.Umin) + QStringLiteral(" V") +
                   QStringLiteral("    Uist  =  ") + voltage + QStringLiteral(" V") + QStringLiteral("    Umax  =  ") +
                   QString::number(set.Umax) + QStringLiteral(" V")
            << label(labels, 8) + QLatin1Char(' ') + QStringLiteral("       Uist  =  ") + current +
                   QStringLiteral(" mA") + QStringLiteral("   Imax  =  ") + set.Imax + QStringLiteral(" mA");
    // The Imax setting is parsed like a reading, so a setting that is no number sets ValError and
    // fails the test.
    r.ValError = readAll({voltage, current, set.Imax}, r.Measured);
    const double u = r.Measured[0], i = r.Measured[1], imax = r.Measured[2];
    r.Passed = testOk && r.ValError == 0 && set.Umin < u && u < set.Umax && i < imax;
    // The HV verdict lines are labels 14 (pass) and 15 (fail); EC uses 13 and 14.
    r.Lines << label(labels, r.Passed ? 14 : 15);
    return r;
}

Result EcResult(const QStringList &labels, const BlockHead &head, const EcSet &set, const QString &resistance,
                const QString &current, const QString &voltage, bool testOk)
{
    Result r;
    r.Lines = headLines(labels, head);
    // Unlike HV, the EC labels are followed directly by their values, with no blank in between.
    r.Lines << label(labels, 5) + set.Time + QStringLiteral(" s")
            << label(labels, 6) + set.Current + QStringLiteral(" A      Iist  =  ") + current + QStringLiteral(" A")
            << label(labels, 7) + QString::number(set.Umax) + QStringLiteral(" V") + QStringLiteral("      Uist  =  ") +
                   voltage + QStringLiteral(" V")
            << label(labels, 8) + QStringLiteral("    Rist  =  ") + resistance + QStringLiteral(" mOhm") +
                   QStringLiteral("    Rmax  =  ") + QString::number(set.Rmax) + QStringLiteral(" mOhm");
    // Iset is the current setting's text read as a number; if it is no number, ValError is set and
    // the test fails.
    r.ValError = readAll({resistance, current, voltage, set.Current}, r.Measured);
    const double res = r.Measured[0], i = r.Measured[1], u = r.Measured[2], iset = r.Measured[3];
    // The current must exceed the setting: with an Iset of 10, a reading of "10.0" fails. U and R
    // must stay strictly below their limits.
    r.Passed = testOk && r.ValError == 0 && i > iset && u < set.Umax && res < set.Rmax;
    r.Lines << label(labels, r.Passed ? 13 : 14);
    return r;
}

} // namespace TesterLink
