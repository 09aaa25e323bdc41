/*
 * Converts between text and semicolon-separated decimal character codes, and interprets what such
 * code lists carry. It pulls a digit ID out of a coded reply and splits that ID into labels. It
 * packs a fixed number of report fields into one code list with ";1;" between fields and unpacks
 * them again. It also formats hours counters. The functions share no state.
 */
#include "flashblocks.h"

#include "link/apptools.h"

namespace FlashBlocks {

const int HoursRegisters[HoursCount] = {476, 477, 478, 479, 473, 474, 470, 487, 488, 489, 490, 491, 492, 493,
                                        494, 495, 496, 497, 498, 499, 500, 501, 502, 503, 504, 505, 506};

QStringList HoursRowNames()
{
    QStringList names = {QStringLiteral("Beschreibung"), QStringLiteral("Luftstufe 1"), QStringLiteral("Luftstufe 2"),
                         QStringLiteral("Luftstufe 3"),  QStringLiteral("Luftstufe 4"), QStringLiteral("WP-Kühlen"),
                         QStringLiteral("WP-Heizen"),    QStringLiteral("Vorwärme")};
    for (int n = 1; n <= 20; ++n)
        names << QStringLiteral("PTC Element %1").arg(n);
    return names;
}

// Each UTF-16 unit becomes its decimal code, so "Ab" gives "65;98" and empty text gives an empty
// string.
QString TextToCodes(const QString &Text)
{
    QStringList codes;
    codes.reserve(Text.size());
    for (const QChar c : Text)
        codes << QString::number(c.unicode());
    return codes.join(QLatin1Char(';'));
}

// One trailing ';' is dropped so it yields no empty item. Items ReadWhole rejects are skipped
// silently. Codes are masked to 16 bits, so 65601 gives 'A'.
QString CodesToText(const QString &Codes)
{
    QString codes = Codes;
    if (codes.endsWith(QLatin1Char(';')))
        codes.chop(1);
    QString text;
    if (codes.isEmpty())
        return text;
    for (const QString &item : codes.split(QLatin1Char(';'))) {
        int code = 0;
        if (AppTools::ReadWhole(item, code))
            text += QChar(char16_t(code & 0xFFFF));
    }
    return text;
}

QString UpToNul(const QString &Text)
{
    const qsizetype nul = Text.indexOf(QChar(0));
    return nul < 0 ? Text : Text.left(nul);
}

// Any item that is not a code from '0' to '9' (48 to 57) empties the whole result. "49;50;" gives
// "12", and an empty reply gives an empty ID.
QString IdFromReply(const QString &Reply)
{
    QStringList items = Reply.split(QLatin1Char(';'));
    if (!items.isEmpty() && items.last().isEmpty())
        items.removeLast();
    QString id;
    for (const QString &item : std::as_const(items)) {
        int code = 0;
        if (!AppTools::ReadWhole(item, code) || code < '0' || code > '9')
            return QString();
        id += QChar(char16_t(code));
    }
    return id;
}

bool IsDigitId(const QString &Id)
{
    if (Id.size() != IdLength)
        return false;
    for (const QChar c : Id) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Positions count from 1. Characters 5–6 "24" and 7–8 "12" give "KW12/2024". The 9th character
// picks the type, and a non-ASCII-digit counts as 1. A digit outside 1–6 clears the type, but the
// side suffix is still appended.
bool DecodeId(const QString &Id, TIdLabels &Labels)
{
    if (Id.size() != IdLength)
        return false;
    // Positions counted from 1, as the ID number's layout gives them.
    const auto at = [&Id](int position, int count = 1) { return Id.mid(position - 1, count); };
    Labels.Serie = at(1, 4);
    Labels.Produktionswoche = QStringLiteral("KW") + at(7, 2) + QStringLiteral("/20") + at(5, 2);
    const QChar typeDigit = Id.at(8);
    const int type = typeDigit.isDigit() && typeDigit.unicode() < 128 ? typeDigit.unicode() - '0' : 1;
    const QString size = at(10);
    switch (type) {
    case 1:
        Labels.Type = QStringLiteral("P ") + size;
        break;
    case 2:
        Labels.Type = QStringLiteral("QZV ") + size;
        break;
    case 3:
        Labels.Type = QStringLiteral("P ") + size + QLatin1Char('H');
        break;
    case 4:
        Labels.Type = QStringLiteral("QZV ") + size + QLatin1Char('H');
        break;
    case 5:
        Labels.Type = QStringLiteral("P ") + size + QLatin1Char('V');
        break;
    case 6:
        Labels.Type = QStringLiteral("QZV ") + size + QLatin1Char('V');
        break;
    default:
        Labels.Type.clear();
        break;
    }
    // Side '1' or a non-digit gives "-L"; any other digit gives "-R".
    const QChar side = Id.at(10);
    const bool sideDigit = side.isDigit() && side.unicode() < 128;
    Labels.Type += (side == QLatin1Char('1') || !sideDigit) ? QStringLiteral("-L") : QStringLiteral("-R");
    Labels.FortlaufendeNr = at(12, 5);
    Labels.Leistungsteil = QStringLiteral("Version ") + at(17) + QLatin1Char('.') + at(18);
    Labels.Software = QStringLiteral("Version ") + at(19) + QLatin1Char('.') + at(20, 2);
    Labels.FuSoftware = QStringLiteral("Version ") + at(22) + QLatin1Char('.') + at(23);
    return true;
}

// Exactly ReportFieldCount fields are coded, and missing ones become empty. Codes 0 and 1 are
// removed so no field can produce the ";1" separator itself.
QString EncodeReport(const QStringList &Fields)
{
    QStringList coded;
    for (int i = 0; i < ReportFieldCount; ++i) {
        QString field = Fields.value(i);
        field.remove(QChar(0));
        field.remove(QChar(1));
        coded << TextToCodes(field);
    }
    return coded.join(QStringLiteral(";1;")) + QStringLiteral(";1");
}

// This counts separators plus one, so "65;1" gives 2 and an empty string gives 1.
int ValueCount(const QString &Encoded)
{
    return int(Encoded.count(QLatin1Char(';'))) + 1;
}

QStringList ReportFieldCodes(const QString &Reply)
{
    QStringList parts = Reply.split(QStringLiteral(";1;"));
    parts.removeLast(); // what follows the last separator: the end of the block, no field
    // Truncating and padding with empty fields always returns ReportFieldCount entries, even for a
    // short or empty reply.
    parts = parts.mid(0, ReportFieldCount);
    while (parts.size() < ReportFieldCount)
        parts << QString();
    return parts;
}

QStringList SplitStrict(const QString &Reply)
{
    return Reply.split(QLatin1Char(';'));
}

// An unreadable item and 0xFFFF after masking (for example -1) both show as "0".
QString HoursValue(const QString &Item)
{
    int value = 0;
    if (!AppTools::ReadWhole(Item, value))
        return QStringLiteral("0");
    value &= 0xFFFF;
    return value == 0xFFFF ? QStringLiteral("0") : QString::number(value);
}

} // namespace FlashBlocks
