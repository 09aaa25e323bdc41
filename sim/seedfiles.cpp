/*
 * Reads the simulator's two kinds of seed file from disk. readLines decodes a whole file into
 * lines without CR. readProfileSeed passes those lines through parseIni into sections, keeps the
 * device sections and the ErrorlogQestions section, and feeds each request value to addRequest.
 * addRequest records the node and appends a register range, or returns a reason that becomes a
 * warning. readRegisterFile parses node;fc;reg;value lines on its own and stops at the first bad
 * one; toInt is the shared base-10 parser.
 */
#include "seedfiles.h"

#include <QFile>
#include <QStringDecoder>

namespace sim {

namespace {

struct IniLine
{
    QString key;
    // The key is trimmed, but the value is kept as written after the first '='; toInt trims it
    // when it is parsed.
    QString value;
};

struct IniSection
{
    QString name;
    // Lines stay in file order; a section name seen twice yields two separate sections.
    QVector<IniLine> lines;
};

bool readLines(const QString &path, QStringList &lines, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    QByteArray bytes = file.readAll();
    QString text;
    // A UTF-8 byte-order mark selects UTF-8 and is stripped; any other file is read as
    // Windows-1252.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else {
        QStringDecoder decoder("windows-1252");
        // If the Windows-1252 codec is not available, Latin-1 is used instead, which differs only
        // in the 0x80..0x9F range.
        text = decoder.isValid() ? QString(decoder(bytes)) : QString::fromLatin1(bytes);
    }
    // A file ending in a newline yields an empty last line; both callers skip blank lines.
    lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return true;
}

QVector<IniSection> parseIni(const QStringList &lines)
{
    QVector<IniSection> sections;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // A '[' line without a later ']' is not a section header and falls through to the
            // key=value test below.
            const int end = int(line.indexOf(QLatin1Char(']')));
            if (end > 0) {
                sections.append(IniSection{line.mid(1, end - 1), {}});
                continue;
            }
        }
        // The split is on the first '=' of the untrimmed line. Lines without '=', lines starting
        // with '=', and lines before any section are dropped.
        const int eq = int(raw.indexOf(QLatin1Char('=')));
        if (eq <= 0 || sections.isEmpty())
            continue;
        sections.last().lines.append(IniLine{raw.left(eq).trimmed(), raw.mid(eq + 1)});
    }
    return sections;
}

bool toInt(const QString &text, int &out)
{
    bool ok = false;
    // out is overwritten even when parsing fails, with 0 as QString::toInt returns.
    out = text.trimmed().toInt(&ok);
    return ok;
}

// The node of a request: a number, or a marked address "<mark>NU<number>".
bool requestNode(const QString &field, int &node)
{
    // A plain 0 passes here, but addRequest rejects it; the marked form must give 1..247, so
    // "ANU12" yields 12.
    if (toInt(field, node))
        return node >= 0 && node <= 247;
    const int nu = int(field.indexOf(QLatin1String("NU")));
    return nu >= 0 && toInt(field.mid(nu + 2), node) && node >= 1 && node <= 247;
}

// Adds one request record; returns a reason when it cannot be used.
QString addRequest(const QString &record, ProfileSeed &seed, RegisterRange *range)
{
    const QStringList fields = record.split(QLatin1Char(';'));
    if (fields.size() < 4)
        return QStringLiteral("fewer than four fields");
    int node = 0;
    int fc = 0;
    int first = 0;
    int count = 0;
    if (!requestNode(fields.at(0), node) || node == 0)
        return QStringLiteral("node address \"%1\" is not usable").arg(fields.at(0));
    if (!toInt(fields.at(1), fc))
        return QStringLiteral("function code \"%1\" is not a number").arg(fields.at(1));
    // The node is recorded before the function is checked, so function 17 and unsimulated
    // functions still add their node.
    if (!seed.nodes.contains(node))
        seed.nodes.append(node);
    // Function 17 adds only the node; range is left as the caller set it.
    if (fc == 17)
        return QString();
    if (fc != 3 && fc != 4 && fc != 6 && fc != 16)
        return QStringLiteral("function code %1 is not simulated").arg(fc);
    if (!toInt(fields.at(2), first) || first < 0 || first > 0xFFFF)
        return QStringLiteral("register offset \"%1\" is not usable").arg(fields.at(2));
    // A missing, non-numeric or zero count becomes 1.
    if (!toInt(fields.at(3), count) || count < 1)
        count = 1;
    // The range is clipped to end at 65535: first 65530 with count 10 becomes count 6.
    count = qMin(count, 0x10000 - first);
    const RegisterRange r{node, fc == 4 ? RegisterKind::Input : RegisterKind::Holding, first, count};
    seed.ranges.append(r);
    if (range)
        *range = r;
    return QString();
}

} // namespace

bool readProfileSeed(const QString &path, ProfileSeed &seed, QString *error)
{
    QStringList lines;
    if (!readLines(path, lines, error))
        return false;
    // The seed is reset only after the file was read, so a failed read leaves the caller's seed
    // unchanged.
    seed = ProfileSeed();
    const QVector<IniSection> sections = parseIni(lines);
    for (const IniSection &section : sections) {
        // The whole name must match, ignoring case.
        const bool errorLog = section.name.compare(QLatin1String("ErrorlogQestions"), Qt::CaseInsensitive) == 0;
        bool device = false;
        // "Device" is matched case-sensitively anywhere in the name. The section counts only if it
        // has an Enable key, whatever that key's value.
        if (section.name.contains(QLatin1String("Device"))) {
            for (const IniLine &line : section.lines)
                device = device || line.key.compare(QLatin1String("Enable"), Qt::CaseInsensitive) == 0;
        }
        if (!device && !errorLog)
            continue;
        for (const IniLine &line : section.lines) {
            // In device sections only keys starting with upper-case R or W are requests, so the
            // Enable key itself is never parsed.
            if (device && !line.key.startsWith(QLatin1Char('R')) && !line.key.startsWith(QLatin1Char('W')))
                continue;
            if (errorLog && (line.key.compare(QLatin1String("ErrorLogEnable"), Qt::CaseInsensitive) == 0 ||
                             line.key.compare(QLatin1String("DebugLog"), Qt::CaseInsensitive) == 0))
                continue;
            RegisterRange range;
            // With count 0, a request that adds no range (function 17 or a rejected one) cannot
            // become the error log.
            range.count = 0;
            const QString reason = addRequest(line.value, seed, &range);
            if (!reason.isEmpty()) {
                seed.warnings.append(QStringLiteral("[%1] %2: %3").arg(section.name, line.key, reason));
                continue;
            }
            // Only the first Holding range of at least two registers in the error-log section is
            // taken.
            if (errorLog && !seed.hasErrorLog && range.count >= 2 && range.kind == RegisterKind::Holding) {
                seed.hasErrorLog = true;
                seed.errorLog = range;
            }
        }
    }
    // Nodes can be present even when no range was added, for example when every request used
    // function 17.
    if (seed.nodes.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1 holds no usable device request").arg(path);
        return false;
    }
    return true;
}

bool readRegisterFile(const QString &path, QVector<RegisterValue> &values, QString *error)
{
    // Cleared first and filled only at the end, so on any failure values stays empty.
    values.clear();
    QStringList lines;
    if (!readLines(path, lines, error))
        return false;
    QVector<RegisterValue> parsed;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        auto fail = [&](const QString &reason) {
            if (error)
                *error = QStringLiteral("%1:%2: %3").arg(path).arg(i + 1).arg(reason);
            return false;
        };
        QStringList fields = line.split(QLatin1Char(';'));
        // A trailing ';' produces an empty fifth field, which is removed.
        if (fields.size() == 5 && fields.last().trimmed().isEmpty())
            fields.removeLast();
        if (fields.size() != 4)
            return fail(QStringLiteral("expected node;fc;reg;value, got \"%1\"").arg(line));
        int node = 0;
        int fc = 0;
        int reg = 0;
        if (!toInt(fields.at(0), node) || node < 1 || node > 247)
            return fail(QStringLiteral("node \"%1\" is not 1..247").arg(fields.at(0).trimmed()));
        if (!toInt(fields.at(1), fc) || (fc != 3 && fc != 4 && fc != 6 && fc != 16))
            return fail(QStringLiteral("function \"%1\" is not 3, 4, 6 or 16").arg(fields.at(1).trimmed()));
        if (!toInt(fields.at(2), reg) || reg < 0 || reg > 0xFFFF)
            return fail(QStringLiteral("register \"%1\" is not 0..65535").arg(fields.at(2).trimmed()));
        const QString text = fields.at(3).trimmed();
        bool ok = false;
        // "0x" selects hex, otherwise decimal. Negatives are stored as two's complement, so -1
        // becomes 65535 and -32768 becomes 32768.
        const qlonglong v = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toLongLong(&ok, 16)
                                                                                      : text.toLongLong(&ok, 10);
        if (!ok || v < -32768 || v > 65535)
            return fail(QStringLiteral("value \"%1\" is not -32768..65535").arg(text));
        parsed.append(RegisterValue{node, fc == 4 ? RegisterKind::Input : RegisterKind::Holding, reg, quint16(v)});
    }
    // Duplicate node/kind/register lines are all kept, in file order.
    values = parsed;
    return true;
}

} // namespace sim
