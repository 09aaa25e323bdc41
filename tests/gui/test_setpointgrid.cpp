// The setpoint tree and grid of the main window: tree groups, listed rows, value texts from datalog lines and
// the preparation of the value entry.
#include "link/apptools.h"
#include "link/mdevice.h"
#include "link/modbuspanel.h"
#include "mainwindow/formmain.h"
#include "mainwindow/forms.h"
#include "mainwindow/inputdialog.h"
#include "mainwindow/splashscreen.h"
#include "mainwindow/startup.h"
#include "platform/inifile.h"
#include "platform/stringgrid.h"
#include "platform/timer.h"
#include "support/testsupport.h"

#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <memory>

namespace {

// A listed row: cell 0 the row number, then the descriptor fields.
QString listedRow(const QString &min, const QString &decimals, const QString &offset, const QString &position,
                  const QString &type, const QString &bits = QString())
{
    // Nineteen empty fields, so the joined row always has 18 separators; fields not set stay
    // empty, the maximum in field 4 is fixed at 100, field 7 at 0 and the group in field 15 at
    // "Group".
    QStringList f(19);
    f[0] = QStringLiteral("0");
    f[1] = QStringLiteral("Value");
    f[3] = min;
    f[4] = QStringLiteral("100");
    f[5] = decimals;
    f[6] = offset;
    f[7] = QStringLiteral("0");
    f[8] = position;
    f[9] = type;
    f[10] = bits;
    f[15] = QStringLiteral("Group");
    return f.join(QLatin1Char(';'));
}

// The sample's payload, registers 0..39 then inputs 0..15, with the given holding registers changed.
QString payload(const QMap<int, int> &holding)
{
    // Each of the 56 fields holds its own index unless holding gives another value, and each ends
    // in a semicolon: payload({{1, 215}}) gives "0;215;2;3;...;55;". Keys above 55 have no effect.
    QString text;
    for (int r = 0; r < 56; ++r)
        text += QString::number(holding.value(r, r)) + QLatin1Char(';');
    return text;
}

// Finds a group node under the device roots; an empty device accepts every root. Matches are
// counted across all searched roots and the text compare is case-sensitive; with fewer matches
// than occurrence + 1 the result is nullptr.
QTreeWidgetItem *groupNode(const QString &device, const QString &group, int occurrence = 0)
{
    QTreeWidget *tree = FormMain->SetpointTreeView;
    for (int d = 0; d < tree->topLevelItemCount(); ++d) {
        QTreeWidgetItem *root = tree->topLevelItem(d);
        if (!device.isEmpty() && root->text(0) != device)
            continue;
        for (int g = 0; g < root->childCount(); ++g) {
            // The post-decrement compares before counting down: with occurrence 1 the first match
            // sees 1 and fails, the second sees 0 and is returned.
            if (root->child(g)->text(0) == group && occurrence-- == 0)
                return root->child(g);
        }
    }
    return nullptr;
}

// The node is made current and then the click handler is called directly; a null node clears the
// current item before the handler runs.
void clickGroup(QTreeWidgetItem *node)
{
    FormMain->SetpointTreeView->setCurrentItem(node);
    FormMain->SetpointTreeViewClick();
}

// Field 1 of every listed row is its name, so the names come out in the order of ListedRows.
QStringList listedNames()
{
    QStringList names;
    for (const QString &row : std::as_const(FormMain->ListedRows))
        names << row.section(QLatin1Char(';'), 1, 1);
    return names;
}

} // namespace

class TestSetpointGrid : public QObject
{
    Q_OBJECT
private:
    // Owns the sample copy of the running test; start replaces it and cleanup deletes it with its
    // contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Path of the sample copy, ending in a separator so that relative paths such as cfg/... are
    // appended directly.
    QString m_root;

    // Starts Korvel on a sample copy and loads the profile, after extraLines were added to the setpoint section.
    bool start(const QByteArray &extraLines = QByteArray())
    {
        // A fresh temporary folder for each start, so changes to the profile or system file never
        // carry into the next test.
        m_dir = std::make_unique<QTemporaryDir>();
        m_root = testsupport::useSampleCopy(*m_dir);
        platform::IniFile system(m_root + QStringLiteral("cfg/system_demo.inn"));
        // PortScan is turned off in the copy's system file, and the change is made before
        // StartKorvel runs.
        system.writeString(QStringLiteral("Port"), QStringLiteral("PortScan"), QStringLiteral("false"));
        const QString profile = m_root + QStringLiteral("profile/unit600_english.pls");
        // The extra lines go just before the measurements section header, so they become the last
        // lines of the section above it; callers end each line in \r\n so the header still starts
        // its own line.
        if (!extraLines.isEmpty()) {
            QByteArray bytes = testsupport::readFile(profile);
            const QByteArray anchor = "[Unit 1 Measurements]";
            bytes.insert(bytes.indexOf(anchor), extraLines);
            // A failed write ends the start with false, which the caller's QVERIFY reports.
            if (!testsupport::writeFile(profile, bytes))
                return false;
        }
        // StartKorvel can succeed without a main form, and the steps below need both.
        if (!StartKorvel() || !FormMain)
            return false;
        // The init timer is switched off; the profile is instead set and applied directly by the
        // next two lines.
        FormMain->InitTimer->setEnabled(false);
        Splashscreen->CurrentInifilesPath.ProfileFile = profile;
        FormMain->ApplyProfile();
        // The sample profile must yield exactly one device; any other count makes the start fail.
        return FormMain->ModbusPanel->Devices().Count() == 1;
    }

    // Counts occurrences of the text anywhere in the event log, so one line that holds it twice
    // counts twice.
    int eventLogCount(const QString &part) const { return int(FormMain->MemoEventLog->toPlainText().count(part)); }

private slots:
    // Set once for the whole class: waits measured through the platform time scale run at a
    // hundredth of their nominal length.
    void initTestCase() { platform::setTimeScale(0.01); }

    // Runs after every test function: closes the windows, drops the root variable and deletes the
    // sample copy, so each test starts from nothing.
    void cleanup()
    {
        FreeWindows();
        qunsetenv("KORVEL_ROOT");
        m_dir.reset();
    }

    void convertRowValues_data()
    {
        QTest::addColumn<QString>("min");
        QTest::addColumn<QString>("decimals");
        QTest::addColumn<QString>("offset");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // A negative minimum makes the field signed and the decimals divide it: -30 with one
        // decimal is -3.0.
        QTest::newRow("signed one decimal") << "-50.0"
                                            << "1"
                                            << "0"
                                            << "3"
                                            << "-30"
                                            << "-3.0";
        QTest::newRow("signed keeps -1") << "-1"
                                         << "0"
                                         << "0"
                                         << "3"
                                         << "-1"
                                         << "-1";
        // A minimum of -0.5 does not make the row signed, so -1 is read as the unsigned 16-bit
        // value 65535, while the minimum of -1 above keeps -1.
        QTest::newRow("-0.5 is unsigned") << "-0.5"
                                          << "0"
                                          << "0"
                                          << "3"
                                          << "-1"
                                          << "65535";
        QTest::newRow("unsigned scaled") << "0"
                                         << "1"
                                         << "0"
                                         << "3"
                                         << "-1"
                                         << "6553.5";
        // Unsigned fields keep their low 16 bits: 70000 - 65536 = 4464.
        QTest::newRow("unsigned low 16 bits") << "0"
                                              << "0"
                                              << "0"
                                              << "3"
                                              << "70000"
                                              << "4464";
        // The offset is added before scaling: (10 + 5) / 10 = 1.5; with decimals -2 in the next
        // row, (12 + 1) × 100 = 1300.
        QTest::newRow("offset before decimals") << "0"
                                                << "1"
                                                << "5"
                                                << "3"
                                                << "10"
                                                << "1.5";
        QTest::newRow("negative decimals") << "0"
                                           << "-2"
                                           << "1"
                                           << "3"
                                           << "12"
                                           << "1300";
        // The text keeps as many decimals as the row has: 130 / 100 is 1.30, not 1.3.
        QTest::newRow("two decimals") << "0"
                                      << "2"
                                      << "0"
                                      << "3"
                                      << "130"
                                      << "1.30";
        // A field that is no number reads as 0 and is still formatted, here with one decimal.
        QTest::newRow("not a number is 0") << "-10"
                                           << "1"
                                           << "0"
                                           << "3"
                                           << "abc"
                                           << "0.0";
        // Position 99 lies past the line's last field, so the value is 0 as well.
        QTest::newRow("beyond the line") << "0"
                                         << "1"
                                         << "0"
                                         << "99"
                                         << "7"
                                         << "0.0";
        // Past the line the offset still applies and is not cut to 16 bits: 0 + (-4) = -4, not
        // 65532.
        QTest::newRow("beyond the line with offset") << "0"
                                                     << "0"
                                                     << "-4"
                                                     << "99"
                                                     << "7"
                                                     << "-4";
    }
    void convertRowValues()
    {
        QFETCH(QString, min);
        QFETCH(QString, decimals);
        QFETCH(QString, offset);
        QFETCH(QString, position);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        QVERIFY(start());
        // The second row reads position 4, the "9" after the tested field, so the tested row
        // cannot shift or spoil the next row's value.
        const QStringList rows{listedRow(min, decimals, offset, position, QStringLiteral("1")),
                               listedRow(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                                         QStringLiteral("4"), QStringLiteral("1"))};
        // Three stale entries against two rows: the call replaces the list, which ends with
        // exactly one text per row.
        QStringList values{QStringLiteral("stale"), QStringLiteral("stale"), QStringLiteral("stale")};
        // Fields 0 to 2 are the leading number, date and time; field 3 is the tested field, field
        // 4 the 9, and an empty tail follows the last semicolon.
        FormMain->ConvertRowValues(QStringLiteral("0;01-01-2026;10:00:00;") + field + QStringLiteral(";9;"), values,
                                   rows);
        QCOMPARE(values, (QStringList{expected, QStringLiteral("9")}));
    }

    void formatValueText_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("bits");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        const QString names = QStringLiteral("b15,b14");
        // Type 100 with bit names shows the 16-bit pattern as two bytes, high byte first, split by
        // two spaces; -1 becomes all ones.
        QTest::newRow("bits of 5") << "100" << names << "5"
                                   << "00000000  00000101";
        QTest::newRow("bits of -1") << "100" << names << "-1"
                                    << "11111111  11111111";
        // Without bit names a type-100 row shows no text at all.
        QTest::newRow("bits without names") << "100"
                                            << ""
                                            << "5"
                                            << "";
        // Type 101 takes the low 16 bits and doubles them: 70000 gives 4464 × 2 = 8928, and -1
        // gives 65535 × 2 = 131070.
        QTest::newRow("101 doubles") << "101"
                                     << ""
                                     << "40000"
                                     << "80000";
        QTest::newRow("101 at the top") << "101"
                                        << ""
                                        << "65535"
                                        << "131070";
        QTest::newRow("101 low 16 bits") << "101"
                                         << ""
                                         << "70000"
                                         << "8928";
        QTest::newRow("101 negative") << "101"
                                      << ""
                                      << "-1"
                                      << "131070";
        // Types 102 and 103 show the two bytes as characters: 16961 is 66 × 256 + 65, so low byte
        // first gives "AB" and high byte first "BA".
        QTest::newRow("102 low byte first") << "102"
                                            << ""
                                            << "16961"
                                            << "AB";
        QTest::newRow("103 high byte first") << "103"
                                             << ""
                                             << "16961"
                                             << "BA";
        QTest::newRow("102 sample unit code") << "102"
                                              << ""
                                              << "22091"
                                              << "KV";
        // Types other than 100 to 103 give no text.
        QTest::newRow("other type") << "7"
                                    << ""
                                    << "5"
                                    << "";
        // A value text that is not a whole number is taken as 0, so type 101 shows 0.
        QTest::newRow("not a whole number") << "101"
                                            << ""
                                            << "2.5"
                                            << "0";
    }
    void formatValueText()
    {
        QFETCH(QString, type);
        QFETCH(QString, bits);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QVERIFY(start());
        // A single listed row of the tested type; index 0 of ValueTexts belongs to it.
        FormMain->ListedRows = QStringList{
            listedRow(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("3"), type, bits)};
        FormMain->ValueTexts = QStringList{value};
        QCOMPARE(FormMain->FormatValueText(0), expected);
        // With no value text for the row, a bit row shows nothing rather than the pattern of 0.
        FormMain->ValueTexts.clear();
        if (type == QLatin1String("100"))
            QCOMPARE(FormMain->FormatValueText(0), QString());
    }

    void treeGroups()
    {
        // Extra rows test grouping: lower- and upper-case spellings of an existing group, a group
        // of "0", a group of one space, and a row with group Measurements placed among the
        // setpoint lines.
        QVERIFY(start("H021=Lower fan;;0;10;0;0;21;24;0;;;;;;fans;;;223;\r\n"
                      "H022=Upper fan;;0;10;0;0;22;25;0;;;;;;FANS;;;224;\r\n"
                      "H023=No group;;0;10;0;0;23;26;0;;;;;;0;;;225;\r\n"
                      "H024=Empty group;;0;10;0;0;24;27;0;;;;;; ;;;226;\r\n"
                      "H025=Stray measurement;;0;10;1;0;25;28;0;;;;;;Measurements;;;227;\r\n"));
        QTreeWidget *tree = FormMain->SetpointTreeView;
        // One device in the profile gives one root, named after that device.
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem *root = tree->topLevelItem(0);
        QCOMPARE(root->text(0), FormMain->ModbusPanel->Devices().GetItem(0)->Name);
        // Node texts in tree order; no node appears for the groups "0" and " ", nor a node of
        // their own for "fans" and "FANS".
        QStringList groups;
        for (int g = 0; g < root->childCount(); ++g)
            groups << root->child(g)->text(0);
        // Rows sorted by name: "Fans" (Extract fan ...) comes before "fans" (Lower fan) and "FANS" (Upper fan);
        // the setpoints grid and the measurements grid each show "Measurements".
        QCOMPARE(groups,
                 (QStringList{QStringLiteral("Operation"), QStringLiteral("Temperatures"),
                              QStringLiteral("Air quality"), QStringLiteral("Heat pump"), QStringLiteral("Fans"),
                              QStringLiteral("Service"), QStringLiteral("Communication"),
                              QStringLiteral("Measurements"), QStringLiteral("Measurements")}));

        // A click lists only rows whose group is spelled exactly "Fans": Lower fan, in "fans",
        // stays out although it has no node of its own.
        clickGroup(groupNode(QString(), QStringLiteral("Fans")));
        QCOMPARE(listedNames().size(), 6);
        QVERIFY(!listedNames().contains(QStringLiteral("Lower fan")));
        // The grid has one row more than the list, because grid row r shows listed row r - 1.
        QCOMPARE(FormMain->SetpointGrid->rowCount(), 7);
        QCOMPARE(FormMain->CurrentModbusID, 1);
        QCOMPARE(FormMain->GridReady, 1);
        // A click clears the values; they come back only with the next datalog line.
        QVERIFY(FormMain->ValueTexts.isEmpty());
        // Help ids follow the listed rows, so the first id belongs to the first Fans row.
        QCOMPARE(FormMain->HelpfileDoc.ParaIds.first(), QStringLiteral("214"));

        // Either "Measurements" node lists the rows of both grids.
        for (int occurrence : {0, 1}) {
            // Both nodes with this text give the same 17 rows, the stray row from the setpoint
            // lines first.
            clickGroup(groupNode(QString(), QStringLiteral("Measurements"), occurrence));
            QCOMPARE(listedNames().size(), 17);
            QCOMPARE(listedNames().first(), QStringLiteral("Stray measurement"));
        }
        // The listed row carries the shown minimum and maximum.
        QCOMPARE(FormMain->ListedRows.first().section(QLatin1Char(';'), 3, 4), QStringLiteral("0.0;1.0"));
        // Stray measurement has minimum 0, maximum 10 and one decimal, so its listed row shows 0.0
        // and 1.0; selecting it in grid row 1 sets its help id 227, and a row past the list sets
        // 0.
        FormMain->SetpointGridSelectCell(0, 1);
        QCOMPARE(FormMain->HelpfileDoc.ParaId, 227);
        FormMain->SetpointGridSelectCell(0, 99);
        QCOMPARE(FormMain->HelpfileDoc.ParaId, 0);

        // A device root is no group: clicking it lists nothing new.
        const QStringList before = FormMain->ListedRows;
        // The root is made current without clickGroup, whose lookup returns only group nodes.
        tree->setCurrentItem(root);
        FormMain->SetpointTreeViewClick();
        QCOMPARE(FormMain->ListedRows, before);
    }

    // Every datalog line refreshes the grid's values; an unreadable row shows nothing, is told once, and costs
    // neither the rows after it nor the line's later receivers.
    // The listed-row routine gives every caller (the tree, the PC-tool window) the row's help id, an unreadable
    // row's too, so the ids stay in step with the rows.
    void listedRowCarriesItsHelpId()
    {
        QVERIFY(start());
        // Cleared so the ids counted below come only from the three calls here.
        FormMain->HelpfileDoc.ParaIds.clear();
        QString withId = listedRow(QStringLiteral("-200"), QStringLiteral("1"), QStringLiteral("0"),
                                   QStringLiteral("3"), QStringLiteral("0"));
        // Fields 0 to 17 are kept, then the help id 314 becomes field 18, with an empty field
        // after it.
        withId = withId.section(QLatin1Char(';'), 0, 17) + QStringLiteral(";314;");
        // Minimum -200 and maximum 100 with one decimal are shown as -20.0 and 10.0.
        QCOMPARE(FormMain->FormatSetpointRow(withId).section(QLatin1Char(';'), 3, 4), QStringLiteral("-20.0;10.0"));
        // Only the minimum becomes "abc", since ";-200;" occurs once in the row.
        const QString unreadable = QString(withId).replace(QStringLiteral(";-200;"), QStringLiteral(";abc;"));
        QVERIFY_THROWS_EXCEPTION(AppTools::ConvertError, FormMain->FormatSetpointRow(unreadable));
        // The same row with an empty help id field; its result is not needed.
        FormMain->FormatSetpointRow(withId.section(QLatin1Char(';'), 0, 17) + QLatin1Char(';'));
        // Two ids after three calls: one from the readable row, one from the row that threw, and
        // none for the empty id field.
        QCOMPARE(FormMain->HelpfileDoc.ParaIds, (QStringList{QStringLiteral("314"), QStringLiteral("314")}));
    }

    void valuesFromDatalogLines()
    {
        // Two Temperatures rows whose decimals ("x") or offset ("y") are no number.
        QVERIFY(start("H030=Broken decimals;;0;10;x;0;30;33;1;;;;;;Temperatures;;;230;\r\n"
                      "H031=Broken offset;;0;10;1;y;31;34;1;;;;;;Temperatures;;;231;\r\n"));
        clickGroup(groupNode(QString(), QStringLiteral("Temperatures")));
        // Listed in name order here, so the broken rows come first.
        QCOMPARE(
            listedNames(),
            (QStringList{QStringLiteral("Broken decimals"), QStringLiteral("Broken offset"),
                         QStringLiteral("Bypass opening temperature"), QStringLiteral("Frost protection limit"),
                         QStringLiteral("Room temperature setpoint"), QStringLiteral("Supply air max. temperature"),
                         QStringLiteral("Supply air min. temperature")}));
        // Row 6, Supply air min. temperature, has a negative minimum and is read as signed:
        // register 2 set to -1 below shows as -0.1.
        QCOMPARE(FormMain->ListedRows.at(6).section(QLatin1Char(';'), 3, 4), QStringLiteral("-5.0;25.0"));

        const int lines = FormMain->HeldDatalog.LineCount();
        // Registers 1, 7 and 2 get 215, -50 and -1; with one decimal, 215 shows as 21.5 for Room
        // temperature setpoint and -50 as -5.0 for Frost protection limit.
        FormMain->UpdateTimerCallBackEvents.ModbusData = payload({{1, 215}, {7, -50}, {2, -1}});
        FormMain->BuildDatalogLine();
        // The two broken rows get empty texts, while every row after them still gets its value.
        QCOMPARE(FormMain->ValueTexts,
                 (QStringList{QString(), QString(), QStringLiteral("0.4"), QStringLiteral("-5.0"),
                              QStringLiteral("21.5"), QStringLiteral("0.3"), QStringLiteral("-0.1")}));
        // The second line changes only registers 1 and 7: 230 and -60 show as 23.0 and -6.0.
        FormMain->UpdateTimerCallBackEvents.ModbusData = payload({{1, 230}, {7, -60}});
        FormMain->BuildDatalogLine();
        QCOMPARE(FormMain->ValueTexts.at(4), QStringLiteral("23.0"));
        QCOMPARE(FormMain->ValueTexts.at(3), QStringLiteral("-6.0"));
        // Each built line adds one line to the held datalog.
        QCOMPARE(FormMain->HeldDatalog.LineCount(), lines + 2);
        // Two lines were built, but each broken row is logged only once.
        QCOMPARE(eventLogCount(QStringLiteral("Broken decimals")), 1);
        QCOMPARE(eventLogCount(QStringLiteral("Broken offset")), 1);
        // No message about a datalog receiver is in the log.
        QCOMPARE(eventLogCount(QStringLiteral("Datalog receiver")), 0);

        // A profile load keeps the listed rows; a new click starts again with no values.
        FormMain->ApplyProfile();
        // ApplyProfile keeps the seven listed rows, and the next line, built from the same data,
        // still fills them.
        QCOMPARE(FormMain->ListedRows.size(), 7);
        FormMain->BuildDatalogLine();
        QCOMPARE(FormMain->ValueTexts.at(4), QStringLiteral("23.0"));
        // Clicking Service replaces the rows and clears their values until the next line is built.
        clickGroup(groupNode(QString(), QStringLiteral("Service")));
        QVERIFY(FormMain->ValueTexts.isEmpty());
        FormMain->BuildDatalogLine();
        // Function enable (bits), unit code (two characters), filter interval, write enable.
        QCOMPARE(FormMain->FormatValueText(0), QString());
        // With every register holding its own index, the bit row's value is 16, so only bit 4 is
        // set.
        QCOMPARE(FormMain->FormatValueText(1), QStringLiteral("00000000  00010000"));
        // The value's two bytes show as the characters 17 and 0, not as digits.
        QCOMPARE(FormMain->FormatValueText(2), QString(QChar(17)) + QChar(0));
    }

    // An unreadable row has no range and no scaling, and a row whose data position the line does not have has no
    // value the unit sent: each shows "--", the value entry does not open for it, and a message says why; the row
    // the line lacks is named once in the event log.
    void unreadableRowOpensNoValueEntry()
    {
        // Message boxes in this test are answered by the script, which checks each expected text.
        testsupport::ScopedPrompts script;
        // Three rows: a minimum that is no number, a data position that is no number, and position
        // 500, past the end of the line.
        QVERIFY(start("H030=Broken minimum;;x;10;1;0;30;33;1;;;;;;Temperatures;;;230;\r\n"
                      "H031=Broken position;;0;10;1;0;31;y;1;;;;;;Temperatures;;;231;\r\n"
                      "H032=Broken value position;;0;100;0;0;32;500;1;;;;;;Temperatures;;;232;\r\n"));
        int shown = 0;
        // The dialog is replaced by a counter, so each opening of the value entry is counted but
        // nothing is shown.
        FormMain->ShowValueEntry = [&] { ++shown; };
        clickGroup(groupNode(QString(), QStringLiteral("Temperatures")));
        const QStringList names = listedNames();
        QCOMPARE(names.mid(0, 3), (QStringList{QStringLiteral("Broken minimum"), QStringLiteral("Broken position"),
                                               QStringLiteral("Broken value position")}));
        FormMain->UpdateTimerCallBackEvents.ModbusData = payload({{1, 215}, {32, 77}});
        // The line is built twice so that the message about field 500 can be shown to be logged
        // once.
        FormMain->BuildDatalogLine();
        FormMain->BuildDatalogLine();
        // The broken minimum leaves the value readable; the position that is no number and the one past the line
        // give none.
        for (int row : {2, 3}) {
            QVERIFY(FormMain->ValueTexts.at(row - 1).isEmpty());
            QCOMPARE(FormMain->SetpointCellText(1, row - 1), QStringLiteral("--"));
        }
        // The row at index 5, Room temperature setpoint, still reads register 1 as 21.5: the
        // broken rows do not shift the others.
        QCOMPARE(FormMain->SetpointCellText(1, 5), QStringLiteral("21.5"));
        QCOMPARE(eventLogCount(
                     QStringLiteral("Setpoint row \"Broken value position\": the datalog line has no value in field "
                                    "500; shown as \"--\"")),
                 1);
        // The value entry only opens while logging is on, so any blocking below comes from the
        // rows themselves.
        FormMain->Logging = true;
        for (int row : {1, 2, 3}) {
            const QString message =
                row < 3
                    ? QStringLiteral("The profile row of \"%1\" is unreadable").arg(names.at(row - 1))
                    : QStringLiteral("The datalog line has no value for \"Broken value position\": its value cannot be "
                                     "entered.");
            // The double click and the key press each show the message once, so it is expected
            // twice per row.
            script->expectMessage(message).expectMessage(message);
            FormMain->SetpointGridDblClick(row);
            // The key press acts on the grid's current cell, so the row is made current first.
            FormMain->SetpointGrid->setCurrentCell(row, 0);
            FormMain->SetpointGridKeyPress(QLatin1Char('5'));
        }
        // None of the three rows opened the entry, not even the broken minimum, whose value was
        // readable.
        QCOMPARE(shown, 0);
        QCOMPARE(script->failures(), QStringList());
        QCOMPARE(script->pending(), 0);
        // Row 4, a readable row, opens the entry at once, which shows that the counter is wired.
        FormMain->SetpointGridDblClick(4);
        QCOMPARE(shown, 1);
        FormMain->Logging = false;
    }

    void valueEntry_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("valueText");
        QTest::addColumn<int>("selectAll");
        // Service rows: Filter change interval (plain), Function enable (bits), Unit code, Write enable.
        QTest::newRow("digit on a plain row") << 1 << "7"
                                              << "7" << 0;
        // A digit or a minus on a plain row starts the entry with that key as its text and nothing
        // selected.
        QTest::newRow("minus on a plain row") << 1 << "-"
                                              << "-" << 0;
        // On a bit row a digit does not start the text; the entry gets the row's current value,
        // 16, unselected.
        QTest::newRow("digit on a bit row") << 2 << "7"
                                            << "16" << 0;
        // A letter or Enter opens with the current value, 15, all selected.
        QTest::newRow("letter") << 1 << "a"
                                << "15" << 1;
        QTest::newRow("enter") << 1 << "\r"
                               << "15" << 1;
    }
    void valueEntry()
    {
        QFETCH(int, row);
        QFETCH(QString, key);
        QFETCH(QString, valueText);
        QFETCH(int, selectAll);
        QVERIFY(start());
        int shown = 0;
        FormMain->ShowValueEntry = [&] { ++shown; };
        QVERIFY(InputDialog);
        // Preset texts show that opening the entry empties both fields of the dialog.
        InputDialog->EId->setText(QStringLiteral("9"));
        InputDialog->EValue->setText(QStringLiteral("stale"));
        clickGroup(groupNode(QString(), QStringLiteral("Service")));
        QCOMPARE(listedNames().at(1), QStringLiteral("Function enable"));
        // With no register changed, every register holds its own index, which fixes the value
        // texts that the data rows expect.
        FormMain->UpdateTimerCallBackEvents.ModbusData = payload({});
        FormMain->BuildDatalogLine();
        // Key presses act on the current cell, so the tested row is made current.
        FormMain->SetpointGrid->setCurrentCell(row, 0);

        // Logging off: values are shown, but nothing opens.
        QVERIFY(!FormMain->Logging);
        FormMain->SetpointGridKeyPress(key.at(0));
        FormMain->SetpointGridDblClick(row);
        QCOMPARE(shown, 0);

        FormMain->Logging = true;
        // This time the keys reach the grid as real key events.
        QTest::keyClicks(FormMain->SetpointGrid, key);
        QCOMPARE(shown, 1);
        // The request carries the listed row behind grid row r, ListedRows.at(r - 1), and the
        // dialog receives the same three values.
        QCOMPARE(FormMain->ValueEntryRequest.RecordText, FormMain->ListedRows.at(row - 1));
        QCOMPARE(FormMain->ValueEntryRequest.ValueText, valueText);
        QCOMPARE(FormMain->ValueEntryRequest.SelectAll, selectAll);
        QVERIFY(InputDialog);
        QCOMPARE(InputDialog->RecordText, FormMain->ListedRows.at(row - 1));
        QCOMPARE(InputDialog->ValueText, valueText);
        QCOMPARE(int(InputDialog->SelectAll), selectAll);
        QVERIFY(InputDialog->EId->text().isEmpty() && InputDialog->EValue->text().isEmpty());

        // A double click ignores any key: it takes the row's current value and selects all of it.
        FormMain->SetpointGridDblClick(row);
        QCOMPARE(shown, 2);
        QCOMPARE(FormMain->ValueEntryRequest.ValueText, FormMain->ValueTexts.at(row - 1));
        QCOMPARE(FormMain->ValueEntryRequest.SelectAll, 1);
        // Row 0 and negative rows open nothing.
        FormMain->SetpointGridDblClick(0);
        FormMain->SetpointGridDblClick(-1);
        QCOMPARE(shown, 2);

        // A node address that is no number: the row is prepared, the entry does not open.
        FormMain->CurrentModbusID = -1;
        // Logging is still on here, so the closed entry comes from the address alone.
        FormMain->SetpointGridKeyPress(key.at(0));
        QCOMPARE(shown, 2);
        FormMain->Logging = false;
    }

    // The popup belongs to the selected device root, never to a group or the node under the pointer.
    void devicePopupAndEnter()
    {
        QVERIFY(start());
        QTreeWidget *tree = FormMain->SetpointTreeView;
        QTreeWidgetItem *root = tree->topLevelItem(0);
        tree->setCurrentItem(groupNode(QString(), QStringLiteral("Fans")));
        // A right button press while a group is current shows no popup and names no device.
        FormMain->SetpointTreeViewMouseDown(Qt::RightButton, QPoint(10, 10));
        QVERIFY(!FormMain->Setpointpopup->isVisible());
        QVERIFY(FormMain->PopupDevice.isEmpty());

        // Enter on a group lists it like a click; other keys do nothing.
        FormMain->SetpointTreeViewKeyPress(QLatin1Char('a'));
        // Nothing has been listed since the start, so any rows here would have come from the key.
        QVERIFY(FormMain->ListedRows.isEmpty());
        // Return is sent as a real key event, and it lists the six rows of Fans.
        QTest::keyClick(tree, Qt::Key_Return);
        QCOMPARE(FormMain->ListedRows.size(), 6);

        tree->setCurrentItem(root);
        // The left button on the root shows nothing; only the right button opens the popup.
        FormMain->SetpointTreeViewMouseDown(Qt::LeftButton, QPoint(10, 10));
        QVERIFY(!FormMain->Setpointpopup->isVisible());
        FormMain->SetpointTreeViewMouseDown(Qt::RightButton, QPoint(10, 10));
        // PopupDevice holds the root's text, the device name.
        QCOMPARE(FormMain->PopupDevice, root->text(0));
        QVERIFY(FormMain->Setpointpopup->isVisible());
        // Hidden so that no popup stays open into the next test.
        FormMain->Setpointpopup->hide();
    }

    void copyDeviceRows()
    {
        QVERIFY(start());
        platform::StringGrid grid;
        // Fills the given grid with the device's rows in the listed-row layout, so column 1 holds
        // names and column 15 the group.
        FormMain->CopyDeviceRows(grid);
        QCOMPARE(grid.columnCount(), 20);
        // 22 rows of the first block, then 16 more; row 22 is the first of the second block and
        // row 37 its last.
        QCOMPARE(grid.rowCount(), 22 + 16);
        QCOMPARE(grid.cell(1, 0), QStringLiteral("Boost duration"));
        QCOMPARE(grid.cell(1, 22), QStringLiteral("Alarm code"));
        // cell takes the column first, then the row.
        QCOMPARE(grid.cell(15, 37), QStringLiteral("Measurements"));
    }

    void layout()
    {
        QVERIFY(start());
        FormMain->resize(1200, 800);
        FormMain->show();
        QVERIFY(QTest::qWaitForWindowExposed(FormMain, testsupport::WindowWaitMs));
        FormMain->TheTab->setCurrentWidget(FormMain->TabSetpoint);
        FormMain->LayoutSetpointGrid();
        // The viewport width less 5 is split into seven units by integer division: a width of 1005
        // gives u = 142, so column 0 is 426 wide and column 4 is 142.
        const int u = (FormMain->SetpointGrid->viewport()->width() - 5) / 7;
        QCOMPARE(FormMain->SetpointGrid->columnWidth(0), 3 * u);
        QCOMPARE(FormMain->SetpointGrid->columnWidth(4), u);
        QVERIFY(FormMain->SetpointTreeView->topLevelItem(0)->isExpanded());
    }
};

QTEST_MAIN(TestSetpointGrid)
#include "test_setpointgrid.moc"
