// A device's setpoints saved to a setpoint file by the main window and written back into the simulated controller
// by the command line's production write, through the confirmed write and the running poll cycle; a row counts as
// written, in the window and on the command line alike, only when the unit then holds its value.
#include "gui/connect_rig.h"
#include "link/apptools.h"
#include "link/busaction.h"
#include "mainwindow/loadsetpoints.h"
#include "platform/modbuscontrol.h"
#include "platform/textfile.h"
#include "simcontroller.h"
#include "tools/testform.h"

#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

namespace {

// The bound, in milliseconds, for every qWaitFor below that waits on the poll cycle or the event
// log, so a stalled simulator fails the test instead of hanging it.
constexpr int WaitMs = 15000;

// Returns the file's lines by value so callers can chain mid(), filter() and value() on the
// result; a file that cannot be read shows up in the callers' size and content comparisons.
QStringList readLines(const QString &path)
{
    QStringList lines;
    platform::readTextLines(path, lines);
    return lines;
}

// What the unit does with the write of the first row of the file.
enum class Unit
{
    // The write goes through and the register then holds the file's value; no fault is set for
    // this case.
    Stores,
    KeepsOldValue, // acknowledges, does not store
    Refuses,       // exception 2
    Silent
};

} // namespace

// Needed so that addColumn<Unit> and QFETCH(Unit, ...) in the data-driven test can carry the enum.
Q_DECLARE_METATYPE(Unit)

class TestSetpointFileWrite : public QObject
{
    Q_OBJECT

private slots:
    // Runs a full round trip: the setpoints are saved from live poll data, the controller is made
    // to drift, and then the command line's production write is checked to restore every row with
    // one write each.
    void saveThenProductionWriteRestoresTheController()
    {
        sim::SimController controller;
        QString error;
        QVERIFY2(controller.start(&error), qPrintable(error));
        ConnectRig rig;
        const QString profile = rig.profile();
        QVERIFY2(controller.loadProfile(profile, &error), qPrintable(error));
        // Points COM1 at the simulator's pseudo-terminal and turns PortScan off, so ConnectDevice
        // talks to that port.
        QVERIFY(rig.set("SerialPorts", "COM1", controller.portPath()));
        QVERIFY(rig.set("Port", "PortScan", QStringLiteral("false")));
        // Queues the answer to the open-file prompt raised while connecting; an unanswered or
        // unexpected prompt would show up in the script's failures.
        rig.script->answerOpenFile(profile);
        TFormMain *form = rig.start();
        QVERIFY(form);
        form->ConnectDevice();
        QVERIFY(form->ProfileLoaded);
        QVERIFY(LoadSetpoints && TestForm);

        // Register 1 holds 215, which the saved row shows as 21.5 °C because its decimal field is
        // 1. Register 5 gets quint16(-150), which is 65386 as two's complement and is saved back
        // as the signed raw value -150.
        controller.setHolding(1, 1, 215);
        controller.setHolding(1, 5, quint16(-150));
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        // Two datalog lines make sure at least one whole poll cycle holds values before the save
        // reads them.
        QVERIFY(QTest::qWaitFor([&] { return form->HeldDatalog.LineCount() >= 2; }, WaitMs));

        const QString file = rig.root + QStringLiteral("setpoint/unit1.csv");
        rig.script->answerSaveFile(file);
        form->SaveSetpoints(QStringLiteral("Device Unit 1"));
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QVERIFY(!form->Logging);
        QVERIFY(QTest::qWaitFor([&] { return !form->ModbusPanel->ModbusControl()->Enabled(); }, WaitMs));

        // The file starts with four header lines: the created-at line, the device name, the
        // profile and the column titles. mid(4) leaves only the setpoint rows.
        const QStringList saved = readLines(file);
        QCOMPARE(saved.value(1), QStringLiteral("Device name : Device Unit 1;"));
        const QStringList setpoints = saved.mid(4);
        QCOMPARE(setpoints.size(), 22); // every named holding-register row of the sample's setpoint group
        // The fields are the name, the formatted value, raw 215, min 150, max 300, decimal 1,
        // offset 0, ModbusAdr 1, Enhed 1 and five blank user fields.
        QVERIFY(setpoints.contains(QStringLiteral("Room temperature setpoint;          21.5 °C          ;215;150;300;1;"
                                                  "0;1;1; ; ; ; ; ;")));
        QVERIFY(setpoints.filter(QStringLiteral("Heat pump min. outdoor temp.;          -15.0 °C          ;-150;"))
                    .size() == 1);

        // The controller drifts from the file; the production write brings it back.
        controller.setHolding(1, 1, 250);
        // Registers 1, 5 and 9 are moved away from the file's values, so only a real write can
        // bring them back.
        controller.setHolding(1, 5, 40);
        controller.setHolding(1, 9, 77);
        // Field 2 of a row is its raw value, so fanNormal is what the file wants in register 9.
        const quint16 fanNormal = quint16(
            AppTools::GetRecordField(setpoints.filter(QStringLiteral("Supply fan speed normal;")).value(0), 2).toInt());
        // Marks where the production write's transactions begin, so the later loop skips the
        // traffic from logging and saving.
        const int firstTransaction = controller.transactionCount();
        // ProductionWrite takes its file from SystemParameters.SetpointFile, not from a dialog.
        form->SystemParameters.SetpointFile = file;
        // A window that never closed would hold the test for ever.
        QTimer::singleShot(60000, LoadSetpoints, [] { LoadSetpoints->done(QDialog::Rejected); });
        form->ProductionWrite();
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));

        QCOMPARE(controller.holding(1, 1), quint16(215));
        // The 16-bit pattern of -150 is compared, which is the same value that was set at the
        // start.
        QCOMPARE(controller.holding(1, 5), quint16(-150));
        QCOMPARE(controller.holding(1, 9), fanNormal);
        QCOMPARE(LoadSetpoints->ErrorCount, 0);
        QCOMPARE(LoadSetpoints->ProductionMode, quint8(0));
        QCOMPARE(LoadSetpoints->LoadedFile, file);
        QVERIFY(!LoadSetpoints->isVisible());
        QVERIFY(!form->Logging);

        // The result file lies under log/systemlog/ and holds exactly ResultLines, one line per
        // row, in file order.
        const QStringList results = readLines(LoadSetpoints->ResultFile);
        QVERIFY(LoadSetpoints->ResultFile.startsWith(rig.root + QStringLiteral("log/systemlog/")));
        QCOMPARE(results, LoadSetpoints->ResultLines);
        QCOMPARE(results.size(), setpoints.size());
        for (int i = 0; i < results.size(); ++i) {
            const QStringList fields = AppTools::ParseFields(setpoints.at(i));
            // "Name: " and "Value: " are joined with no separator. For example, the room row gives
            // "Name: Room temperature setpointValue:           21.5 °C           WriteResult: ->
            // OK".
            QCOMPARE(results.at(i), QStringLiteral("Name: ") + fields.at(0) + QStringLiteral("Value: ") + fields.at(1) +
                                        QStringLiteral(" WriteResult: -> OK"));
        }
        // One write per row, each to its own register with the file's raw value.
        int writes = 0;
        for (const sim::Transaction &t : controller.transactions()) {
            // Only function 6, the single-register write, counts; reads from the running poll
            // cycle are skipped.
            if (t.number < firstTransaction || t.function != 6)
                continue;
            ++writes;
            // The pattern skips seven fields and requires field 7, ModbusAdr, to equal the written
            // register. For t.start 1 it matches the room row's ";0;1;", and the closing semicolon
            // keeps a register such as 10 from matching.
            const QString row = setpoints
                                    .filter(QRegularExpression(
                                        QStringLiteral("^[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;%1;").arg(t.start)))
                                    .value(0);
            QVERIFY2(!row.isEmpty(), qPrintable(QStringLiteral("write to register %1").arg(t.start)));
            // Compared as qint16, so the 65386 on the wire matches the file's "-150".
            QCOMPARE(qint16(t.written.value(0)), qint16(AppTools::GetRecordField(row, 2).toInt()));
        }
        // The number of writes equals the number of rows.
        QCOMPARE(writes, setpoints.size());
        QVERIFY(rig.eventLog().contains(QStringLiteral("Saved file ") + LoadSetpoints->ResultFile));
    }

    // Rows the datalog line has no value for (a data position past the line, or no whole number) are saved without
    // one and named; the production write of that file then writes nothing to their registers.
    void rowsWithoutAValueAreNeverWrittenBack()
    {
        sim::SimController controller;
        QString error;
        QVERIFY2(controller.start(&error), qPrintable(error));
        ConnectRig rig;
        // Two holding-register entries are spliced in after H020. Far setpoint points at data
        // position 999, past the end of a datalog line, and Half setpoint at 3.5, which is not a
        // whole number.
        QByteArray profile = testsupport::readFile(rig.profile());
        const QByteArray after = "H020=Modbus address;;1;247;0;0;20;23;0;;;;;;Communication;;;221;\r\n";
        // Checks that the anchor line exists; otherwise replace would silently insert nothing.
        QVERIFY(profile.contains(after));
        profile.replace(after, after + "H021=Far setpoint;;0;100;0;0;21;999;0;;;;;;Communication;;;222;\r\n"
                                       "H022=Half setpoint;;0;100;0;0;22;3.5;0;;;;;;Communication;;;223;\r\n");
        QVERIFY(testsupport::writeFile(rig.profile(), profile));
        QVERIFY2(controller.loadProfile(rig.profile(), &error), qPrintable(error));
        TFormMain *form = rig.startOn(controller.portPath(), rig.profile());
        QVERIFY(form);
        QVERIFY(LoadSetpoints && TestForm);
        // These registers do hold values in the unit, but the datalog line cannot supply them to
        // the save.
        controller.setHolding(1, 21, 7);
        controller.setHolding(1, 22, 9);
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QVERIFY(QTest::qWaitFor([&] { return form->HeldDatalog.LineCount() >= 2; }, WaitMs));

        const QString file = rig.root + QStringLiteral("setpoint/partly.csv");
        // Queued before SaveSetpoints because the message is shown during the save.
        rig.script->expectMessage(QStringLiteral("The last poll cycle has no value for 2 setpoint(s) of Device Unit 1; "
                                                 "the file holds none for them: Far setpoint (the datalog line has no "
                                                 "value at data position 999), Half setpoint (data position \"3.5\" "
                                                 "is no whole number)"));
        rig.script->answerSaveFile(file);
        form->SaveSetpoints(QStringLiteral("Device Unit 1"));
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QVERIFY(QTest::qWaitFor([&] { return !form->ModbusPanel->ModbusControl()->Enabled(); }, WaitMs));
        const QStringList setpoints = readLines(file).mid(4);
        // 24 is the 22 rows of the first test plus the two added entries.
        QCOMPARE(setpoints.size(), 24);
        for (const QString &name : {QStringLiteral("Far setpoint;"), QStringLiteral("Half setpoint;")}) {
            const QString row = setpoints.filter(name).value(0);
            // A row without a value keeps a single space as its raw value.
            QCOMPARE(AppTools::GetRecordField(row, 2), QStringLiteral(" "));
        }
        QVERIFY(rig.eventLog().contains(
            QStringLiteral("Setpointfile %1 holds no value for: Far setpoint, Half setpoint").arg(file)));

        // Drifted values that must survive the production write, which proves nothing was written
        // to registers 21 and 22.
        controller.setHolding(1, 21, 250);
        controller.setHolding(1, 22, 251);
        const int firstTransaction = controller.transactionCount();
        form->SystemParameters.SetpointFile = file;
        QTimer::singleShot(60000, LoadSetpoints, [] { LoadSetpoints->done(QDialog::Rejected); });
        form->ProductionWrite();
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QCOMPARE(controller.holding(1, 21), quint16(250));
        QCOMPARE(controller.holding(1, 22), quint16(251));
        QCOMPARE(LoadSetpoints->ErrorCount, 0);
        int writes = 0;
        for (const sim::Transaction &t : controller.transactions()) {
            if (t.number < firstTransaction || t.function != 6)
                continue;
            ++writes;
            QVERIFY2(t.start != 21 && t.start != 22, qPrintable(QStringLiteral("write to %1").arg(t.start)));
        }
        // Only the 22 rows that carry a value are written.
        QCOMPARE(writes, 22);
        // Each of the two valueless rows is reported as Skipped rather than as an error.
        QCOMPARE(LoadSetpoints->ResultLines.filter(QStringLiteral(" WriteResult: -> Skipped")).size(), 2);
    }

    // A unit that has gone silent sent nothing to save: its last values, from before the silence, are not saved.
    void saveFromASilentUnitSavesNothing()
    {
        sim::SimController controller;
        QString error;
        QVERIFY2(controller.start(&error), qPrintable(error));
        ConnectRig rig;
        QVERIFY2(controller.loadProfile(rig.profile(), &error), qPrintable(error));
        TFormMain *form = rig.startOn(controller.portPath(), rig.profile());
        QVERIFY(form);
        controller.setHolding(1, 1, 215);
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QVERIFY(QTest::qWaitFor([&] { return form->HeldDatalog.LineCount() >= 2; }, WaitMs));

        // The unit stops answering; the wait ends once the event log reports the silence.
        controller.setFault(1, sim::Fault::silence());
        QVERIFY(QTest::qWaitFor([&] { return rig.eventLog().contains(QStringLiteral("does not answer")); }, WaitMs));
        // Only the com-port message is queued and no save-file answer, so reaching the save dialog
        // would count as a script failure.
        rig.script->expectMessage(rig.comportMessage(1));
        form->SaveSetpoints(QStringLiteral("Device Unit 1"));
        // No save dialog either: an unexpected prompt is a failure of the script.
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QCOMPARE(rig.script->pending(), 0);
        QVERIFY(!rig.eventLog().contains(QStringLiteral("Saved Setpointfile")));
        // Stops logging and clears the fault, so the simulator is quiet when it is torn down.
        form->StopLog(form->TrafficButton);
        controller.setFault(1, sim::Fault());
    }

    void rowsCountOnlyWhatTheUnitHolds_data()
    {
        // Each of the four unit behaviours is run once through the window and once through the
        // command line, giving eight rows.
        QTest::addColumn<bool>("commandLine"); // the command line's production write, else "Load setpoint from file"
        QTest::addColumn<Unit>("unit");
        QTest::addColumn<QString>("named"); // how the event log names the row not written; empty: written
        for (const bool commandLine : {false, true}) {
            const char *writer = commandLine ? "command line: " : "window: ";
            QTest::addRow("%sstored", writer) << commandLine << Unit::Stores << QString();
            QTest::addRow("%sacknowledged, not stored", writer)
                << commandLine << Unit::KeepsOldValue << QStringLiteral("1 := 215 (the unit holds 250)");
            QTest::addRow("%srefused", writer)
                << commandLine << Unit::Refuses << QStringLiteral("1 := 215 (refused, exception 2)");
            QTest::addRow("%ssilent", writer) << commandLine << Unit::Silent << QStringLiteral("1 := 215 (no answer)");
        }
    }
    void rowsCountOnlyWhatTheUnitHolds()
    {
        QFETCH(bool, commandLine);
        QFETCH(Unit, unit);
        QFETCH(QString, named);
        sim::SimController controller;
        QString error;
        QVERIFY2(controller.start(&error), qPrintable(error));
        ConnectRig rig;
        QVERIFY2(controller.loadProfile(rig.profile(), &error), qPrintable(error));
        TFormMain *form = rig.startOn(controller.portPath(), rig.profile());
        QVERIFY(form);
        QVERIFY(LoadSetpoints && TestForm);
        // Start values that differ from the file's 215 and 77, so a write that took effect is
        // visible.
        controller.setHolding(1, 1, 250);
        controller.setHolding(1, 9, 40);
        // The unlock register acts and is never readable: its echo is its confirmation.
        const QString file = rig.root + QStringLiteral("setpoint/rows.csv");
        QVERIFY(platform::writeTextLines(
            file, {QStringLiteral("Created at : 14-03-2025;"), QStringLiteral("Device name : Device Unit 1;"),
                   QStringLiteral("Profile : unit600_english.pls;"),
                   QStringLiteral("SetpointName;Formatted value;RawValue;Min;Max;Decimal;Offset;ModbusAdr;Enhed;User1;"
                                  "User2;User3;User4;User5;"),
                   QStringLiteral("Room temperature setpoint;  21.5 °C  ;215;150;300;1;0;1;1; ; ; ; ; ;"),
                   QStringLiteral("Unlock;  0  ;0;0;65535;0;0;438;0; ; ; ; ; ;"),
                   QStringLiteral("Supply fan speed normal;  77  ;77;0;100;0;0;9;0; ; ; ; ; ;")}));
        switch (unit) {
        case Unit::Stores:
            break;
        case Unit::KeepsOldValue:
            // Only the row for register 1 is faulted; the checks below on registers 9 and 438
            // still expect OK.
            controller.failRequests(1, 6, 1, 100, sim::Fault::unstored());
            break;
        case Unit::Refuses:
            controller.failRequests(1, 6, 1, 100, sim::Fault::exception(2));
            break;
        case Unit::Silent:
            controller.failRequests(1, 6, 1, 100, sim::Fault::silence());
            break;
        }
        // Only the Stores rows expect the room setpoint to count as written.
        const bool written = named.isEmpty();
        // A window that never closed would hold the test for ever.
        QTimer::singleShot(60000, LoadSetpoints, [] { LoadSetpoints->done(QDialog::Rejected); });
        // The command line needs no prompt. The window path answers the open-file prompt, expects
        // the final error-count message, and uses ShowModalHook to press the write button as soon
        // as the dialog is shown.
        if (commandLine) {
            form->SystemParameters.SetpointFile = file;
            form->ProductionWrite();
        } else {
            rig.script->answerOpenFile(file);
            rig.script->expectMessage(
                QStringLiteral("Setpointwrite is done. Number of Errors %1 ").arg(written ? 0 : 1));
            LoadSetpoints->ShowModalHook = [] { LoadSetpoints->ButWriteSetpointsClick(); };
            form->Loadsetpointfromfile1Click();
        }
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QCOMPARE(rig.script->pending(), 0);

        // The room register ends at 215 only when the value was stored; in every failing case it
        // keeps 250.
        QCOMPARE(controller.holding(1, 1), quint16(written ? 215 : 250));
        // A failed first row does not stop the rows after it from going out.
        QCOMPARE(controller.holding(1, 9), quint16(77)); // the rows after a failed one still go out
        QCOMPARE(LoadSetpoints->ErrorCount, written ? 0 : 1);
        const QStringList results = LoadSetpoints->ResultLines;
        QCOMPARE(results.size(), 3);
        // The first result line reads Bad whenever the unit does not end up holding 215.
        QVERIFY2(results.at(0).endsWith(written ? QLatin1String(" WriteResult: -> OK")
                                                : QLatin1String(" WriteResult: -> Bad")),
                 qPrintable(results.at(0)));
        QVERIFY(results.at(1).endsWith(QLatin1String(" WriteResult: -> OK")));
        QVERIFY(results.at(2).endsWith(QLatin1String(" WriteResult: -> OK")));
        QCOMPARE(readLines(LoadSetpoints->ResultFile), results);
        // The first list entry is coloured green (0, 128, 0) when it is OK and red when it is Bad.
        QCOMPARE(LoadSetpoints->ResultList->item(0)->foreground().color(),
                 written ? QColor(0, 128, 0) : QColor(255, 0, 0));
        // For a refused write, for example, the text is "Setpoint not written: Room temperature
        // setpoint, 1 := 215 (refused, exception 2)".
        const QString told = QStringLiteral("Setpoint not written: Room temperature setpoint, ") + named;
        QCOMPARE(rig.eventLog().contains(told), !written);
        // The unlock row is confirmed by its echo, so it is never reported as not written even
        // though it cannot be read back.
        QVERIFY(!rig.eventLog().contains(QStringLiteral("Setpoint not written: Unlock")));
        QVERIFY(!form->Logging);
    }
};

QTEST_MAIN(TestSetpointFileWrite)
#include "test_setpointfile_write.moc"
