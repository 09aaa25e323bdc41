/*
 * Turns the text the two bench meters send into numbers and the datalog text, and works out the
 * port number and device the meters open from their CommAdapter setting. ParseMetrahitNumber reads
 * one comma field of a reply. ReadHamegReply walks a whole reply by calling takeHamegValue, which
 * eats its string from the front. Both FormatMeterText overloads scale and clamp through
 * datalogColumnValue.
 */
#include "meterreadings.h"

#include "forms.h"
#include "link/apptools.h"
#include "platform/serialports.h"
#include "splashscreen.h"

#include <QLocale>
#include <climits>
#include <cmath>

namespace {

// The value is clamped before the cast because converting a double outside int's range to int is
// undefined behaviour. For example, 3e9 gives INT_MAX and -7.9 gives -7.
int datalogColumnValue(double value)
{
    if (std::isnan(value))
        return 0;
    const double truncated = std::trunc(value);
    if (truncated >= double(INT_MAX))
        return INT_MAX;
    if (truncated <= double(INT_MIN))
        return INT_MIN;
    return int(truncated);
}

bool allDigits(const QString &text)
{
    // Empty text is not digits, so an exponent sign with nothing after it is rejected.
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// One Hameg value from the front of s: the number before the first "E", then its two-character exponent. s loses
// everything up to and including that "E".
bool takeHamegValue(QString &s, double &value)
{
    const qsizetype e = s.indexOf(QLatin1Char('E'));
    if (e < 0)
        return false;
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool read = false;
    double number = c.toDouble(s.left(e).trimmed(), &read);
    s.remove(0, e + 1);
    // Only the two characters after the "E" are compared, and they stay in s, so the caller's gaps
    // count from them. For example, "1.5E+3" gives 1500.
    const QStringView exponent = QStringView(s).left(2);
    if (exponent == QLatin1String("+3"))
        number *= 1000;
    else if (exponent == QLatin1String("-3"))
        number /= 1000;
    else if (exponent != QLatin1String("+0"))
        return false;
    // On any failure value is left untouched, so the caller keeps its previous reading.
    if (!read || !std::isfinite(number))
        return false;
    value = number;
    return true;
}

} // namespace

double ParseMetrahitNumber(const QString &Text, bool *mantissaRead)
{
    // For example, "1.25E+02" gives digits "02" and exponent 2, so 125; "-3.5E-01" gives -0.35.
    const qsizetype e = Text.indexOf(QLatin1Char('E'));
    int exponent = 0;
    if (e >= 0 && e + 1 < Text.size()) {
        const QChar sign = Text.at(e + 1);
        if (sign == QLatin1Char('+') || sign == QLatin1Char('-')) {
            // mid takes at most two characters, and trimmed lets "E+5 " read as 5.
            const QString digits = Text.mid(e + 2, 2).trimmed();
            if (!allDigits(digits))
                throw AppTools::ConvertError(
                    QStringLiteral("\"%1\" is no valid exponent of the reading \"%2\"").arg(digits, Text));
            exponent = digits.toInt();
            if (sign == QLatin1Char('-'))
                exponent = -exponent;
        }
    }
    double mantissa = 0;
    // ParseReal returning 0 means success. When there is an "E", only the text before it is the
    // mantissa.
    const bool read = AppTools::ParseReal(e < 0 ? Text.trimmed() : Text.left(e).trimmed(), mantissa) == 0;
    if (mantissaRead)
        *mantissaRead = read;
    if (!read)
        return 0;
    // A negative exponent divides by a positive power of ten, so a small exponent rounds only
    // once. For example, 2 with "E-01" is 2 / 10 = 0.2.
    return exponent < 0 ? mantissa / std::pow(10.0, -exponent) : mantissa * std::pow(10.0, exponent);
}

bool ReadHamegReply(const QString &Reply, double &Reading1, double &Reading2, double &Reading3, bool *read)
{
    if (read)
        read[0] = read[1] = read[2] = false;
    QString s = Reply;
    const qsizetype u = s.indexOf(QLatin1String("U="));
    if (u < 0)
        return false;
    s.remove(u, 2);
    double *const readings[3] = {&Reading1, &Reading2, &Reading3};
    // takeHamegValue leaves the two exponent characters in s, so 5 is those 2 plus 3 separator
    // characters and 8 is 2 plus 6. Nothing follows the third value.
    const int gaps[3] = {5, 8, 0}; // the exponent and what separates the values
    for (int i = 0; i < 3; ++i) {
        const bool taken = takeHamegValue(s, *readings[i]);
        if (read)
            read[i] = taken;
        // The gap is removed even after a failed value, so one bad value does not shift where the
        // next one is read.
        s.remove(0, gaps[i]);
    }
    return true;
}

QString FormatMeterText(double Reading1, double Reading2, double Reading3)
{
    // For example, readings 1.2345, 0.0123 and 0.5 give "1;12;50;", since 0.0123 * 1000 truncates
    // to 12 and 0.5 * 100 is 50.
    return QStringLiteral("%1;%2;%3;")
        .arg(datalogColumnValue(Reading1))
        .arg(datalogColumnValue(Reading2 * 1000))
        .arg(datalogColumnValue(Reading3 * 100));
}

QString FormatMeterText(double Reading1, double Reading2, double Reading3, const bool Has[3])
{
    const int values[3] = {datalogColumnValue(Reading1), datalogColumnValue(Reading2 * 1000),
                           datalogColumnValue(Reading3 * 100)};
    QString text;
    for (int i = 0; i < 3; ++i)
        text += (Has[i] ? QString::number(values[i]) : QString()) + QLatin1Char(';');
    return text;
}

QString MeterSettingsFile(const QString &settingsFile)
{
    if (!settingsFile.isEmpty())
        return settingsFile;
    // Without a Splashscreen the result is empty.
    return Splashscreen ? Splashscreen->CurrentInifilesPath.SystemFile : QString();
}

bool MeterPortNumber(const QString &CommAdapter, int &number)
{
    // Leading blanks are trimmed first, so " /dev/ttyUSB0" still counts as a device path.
    if (CommAdapter.trimmed().startsWith(QLatin1Char('/'))) {
        number = 0;
        return true;
    }
    int value = 0;
    // A nonzero ParseInt result is a failure, and number keeps whatever it held.
    if (AppTools::ParseInt(AppTools::DigitsOnly(CommAdapter), value) != 0)
        return false;
    number = value;
    return true;
}

QString MeterDevice(const QString &CommAdapter, const QString &systemFile)
{
    const QString name = platform::AdapterPortName(CommAdapter);
    // An adapter that yields no port name is never passed on to ResolveSerialPort.
    return name.isEmpty() ? QString() : platform::ResolveSerialPort(name, systemFile);
}
