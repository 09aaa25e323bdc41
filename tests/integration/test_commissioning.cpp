// The commissioning tool against the simulated commissioning unit over a pseudo-terminal: the start, named writes
// and their outcome, the first commissioning, the setpoint-file buttons and the finish.
#include "integration/qzv_rig.h"
#include "link/apptools.h"
#include "link/modbuspanel.h"
#include "mainwindow/closedialog.h"
#include "mainwindow/loadsetpoints.h"
#include "platform/inifile.h"
#include "platform/textfile.h"

#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

namespace {

// Real milliseconds for each condition wait below; the time scale set in initTestCase shortens
// only the program's own waits, not these.
constexpr int WaitMs = 20000;

// A macro rather than a helper function because QVERIFY2 returns from the function it sits in, so
// only inside the test slot does a failed begin end the test; the inner block keeps why local so
// START_RUN can declare its own.
#define BEGIN_RIG(rig)                                                                                                 \
    QzvRig rig;                                                                                                        \
    {                                                                                                                  \
        QString why;                                                                                                   \
        QVERIFY2(rig.begin(why), qPrintable(why));                                                                     \
    }

// Logging on, its first line, and the start: page 1.
#define START_RUN(rig)                                                                                                 \
    {                                                                                                                  \
        QString why;                                                                                                   \
        QVERIFY2(rig.start(why), qPrintable(why));                                                                     \
    }

// Room names are compared padded, as the tool keeps them.
QString padded(const QString &name)
{
    // Pads with spaces to 20 characters and never cuts a longer name, e.g. "Küche" (5) gets 15
    // trailing spaces.
    return name.leftJustified(20);
}

} // namespace

// Each slot builds its own QzvRig, so the controller, the windows and the sample copy are fresh
// per test and faults or writes never carry over.
class TestCommissioning : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before every slot, so all of them share the shortened program waits; the waits
    // here are in real time and stay long for that reason.
    void initTestCase() { platform::setTimeScale(0.01); }

    void startReadsTheNamesAndReachesPage1()
    {
        BEGIN_RIG(rig);
        START_RUN(rig);
        // Takes effect only after START_RUN, whose start reads the names from the unit.
        QCOMPARE(rig.tool->RoomNames.size(), 21);
        QCOMPARE(rig.tool->RoomNames.at(0), padded(QStringLiteral("Zentrale Anzeige")));
        QCOMPARE(rig.tool->RoomNames.at(1), padded(QStringLiteral("Wohnzimmer")));
        QCOMPARE(rig.tool->RoomNames.at(2), padded(QStringLiteral("Küche")));
        QCOMPARE(rig.tool->RoomNames.at(4), padded(QStringLiteral("Schlafzimmer Süd")));
        // The tick converts the page's rows from the newest line.
        QVERIFY(QTest::qWaitFor([&] { return rig.tool->PageValues.size() == 37; }, WaitMs));
        // The page's rows are compared as the texts the tick produced, not as register numbers.
        QCOMPARE(rig.tool->PageValues.at(9), QStringLiteral("2"));
        QCOMPARE(rig.tool->PageValues.at(13), QStringLiteral("4.5"));
        QCOMPARE(rig.tool->PageValues.at(27), QStringLiteral("3000"));
        // Logging on through the tool's start leaves the link in poll mode 2; the finish test
        // expects 0 once the tool has closed.
        QCOMPARE(rig.form->ModbusPanel->PollMode(), quint8(2));
    }

    void namedWritesReportTheirOutcome()
    {
        BEGIN_RIG(rig);
        START_RUN(rig);
        const QStringList &rows = rig.tool->File.einregulerung;

        // NamedWrite looks the name up in the given rows under the given section name and writes
        // the value; register 22 already holds 5 when it returns, so the call waits for the unit's
        // confirmation.
        QVERIFY(rig.tool->NamedWrite(QStringLiteral("T06_MADR"), rows, QStringLiteral("einregulerung"), 5));
        QCOMPARE(rig.controller.holding(1, 22), quint16(5));
        QVERIFY(rig.memo().contains(QStringLiteral("Energieregler Position: 5 in Register 22 geschrieben")));

        // A name the file does not know, or one looked up in the wrong rows, makes no traffic.
        int first = rig.nextTransaction();
        // Both failures end before any request, which the empty write list checked after the two
        // memo lines confirms.
        QVERIFY(!rig.tool->NamedWrite(QStringLiteral("X99_MADR"), rows, QStringLiteral("einregulerung"), 1));
        QVERIFY(!rig.tool->NamedWrite(QStringLiteral("Lxxx_MADR"), rows, QStringLiteral("einregulerung"), 1));
        QVERIFY(
            rig.memo().contains(QStringLiteral("Kein Register für X99_MADR in [einregulerung]: nichts geschrieben")));
        QVERIFY(rig.memo().contains(QStringLiteral("Kein Register für Lxxx_MADR in [einregulerung]")));
        // writesFrom counts only successful function-6 writes, so a refused request would not show
        // here; the check rests on no write reaching the unit at all.
        QVERIFY(rig.writesFrom(first).isEmpty());

        // The controller refuses for a while: the confirmed write gives up, and the memo says so.
        rig.controller.failNext(1, 1000, sim::Fault::exception(sim::ServerDeviceFailure));
        QVERIFY(!rig.tool->NamedWrite(QStringLiteral("T06_MADR"), rows, QStringLiteral("einregulerung"), 4));
        rig.controller.clearFaults();
        QVERIFY(rig.memo().contains(QStringLiteral("Energieregler Position: 4 nicht in Register 22 geschrieben: das "
                                                   "Gerät hat es abgelehnt (Ausnahme 4)")));
        // Still 5 from the first write: none of the refused attempts changed the register.
        QCOMPARE(rig.controller.holding(1, 22), quint16(5));
    }

    // Its countdown is short under the time scale: the test lets the first line come before.
    static bool firstLine(QzvRig &rig)
    {
        // Logging on and the first datalog line, without pressing the start: the tests using this
        // stay on page 0.
        rig.form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        return QTest::qWaitFor([&] { return rig.tool->HasDatalogLine(); }, QzvRig::LineWaitMs);
    }

    // Needs only a datalog line, not the start, because the reset runs the start itself once its
    // writes are done.
    void firstCommissioningClearsTheCountersThenStarts()
    {
        BEGIN_RIG(rig);
        QVERIFY(firstLine(rig));
        const int first = rig.nextTransaction();
        // Runs synchronously: the writes, the start after them and any message boxes have all
        // happened when it returns.
        rig.tool->but_ResetHourCountersClick();
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QVector<QPair<int, int>> expected;
        // The reset writes 0 to each of registers 400 through 432, one function-6 request each, in
        // rising order.
        for (int n = 0; n < 33; ++n)
            expected.append({400 + n, 0});
        QCOMPARE(rig.writesFrom(first), expected);
        QCOMPARE(rig.controller.holding(1, 402), quint16(0));
        QCOMPARE(rig.tool->Steppage->currentWidget(), rig.tool->Einregulerung);
        // The close dialog must not be left showing once the reset and its start are done.
        QVERIFY(!FormClosedialog->isVisible());
    }

    void closingStopsTheFirstCommissioning()
    {
        BEGIN_RIG(rig);
        QVERIFY(firstLine(rig));
        const int first = rig.nextTransaction();
        // Polls every millisecond while the reset runs, so the tool is closed part way through its
        // writes.
        QTimer watch;
        // The timer fires during the click only if the click spins the event loop, as the range
        // checked after it relies on.
        connect(&watch, &QTimer::timeout, rig.tool, [&] {
            // The visibility check stops the tool being closed again on later ticks.
            if (rig.writesFrom(first).size() >= 5 && rig.tool->isVisible())
                rig.tool->close();
        });
        watch.start(1);
        rig.tool->but_ResetHourCountersClick();
        watch.stop();
        const int written = int(rig.writesFrom(first).size());
        // At least 5 shows the close came after writing began; fewer than 33 shows it stopped the
        // remaining writes.
        QVERIFY2(written >= 5 && written < 33, qPrintable(QString::number(written)));
        QVERIFY(!rig.tool->isVisible());
        QVERIFY(!rig.form->Logging);
        // The start after the writes did not run either.
        QVERIFY(!rig.tool->UpdateValues->Enabled());
        QCOMPARE(rig.tool->Steppage->currentWidget(), rig.tool->Auswahl);
        // Lets queued events run; an unchanged count shows no write was left waiting after the
        // close.
        QTest::qWait(50);
        QCOMPARE(rig.writesFrom(first).size(), written);
    }

    // A unit that never answers: the reset must give up with a message, and the start must end on
    // its own no-line time-out instead of waiting for ever.
    void silentControllerEndsTheWait()
    {
        BEGIN_RIG(rig);
        // Silence is set before any click, so neither the reset nor the start gets a reply.
        rig.controller.setFault(1, sim::Fault::silence());
        const int first = rig.nextTransaction();
        // Each expected message is registered before the click that shows it, because the box
        // appears inside that call.
        rig.rig.script->expectMessage(QStringLiteral("die Betriebsstundenzähler werden nicht gelöscht"));
        rig.tool->but_ResetHourCountersClick();
        QVERIFY(rig.writesFrom(first).isEmpty());
        // The time-out named in the text is the program's and shortened by the time scale, so the
        // test still finishes quickly.
        rig.rig.script->expectMessage(QStringLiteral("Innerhalb von 30 Sekunden kam keine Datenzeile vom Gerät"));
        rig.tool->but_startINBTClick();
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QCOMPARE(rig.rig.script->pending(), 0);
        QCOMPARE(rig.tool->Steppage->currentWidget(), rig.tool->Auswahl);
        QVERIFY(!rig.tool->UpdateValues->Enabled());
        QVERIFY(!rig.tool->ButPanel->isVisibleTo(rig.tool));
    }

    void setpointFileButtons()
    {
        BEGIN_RIG(rig);
        QStringList file;
        // Read before the click so each row's value can be checked against the controller
        // afterwards.
        QVERIFY(platform::readTextLines(rig.rig.root + QStringLiteral("setpoint/qzv/S1.csv"), file));
        // The load must report no errors; LoadSetpoints' own ErrorCount and its closed window are
        // checked after it as well.
        rig.rig.script->expectMessage(QStringLiteral("Setpointwrite is done. Number of Errors 0"));
        rig.tool->but_setpointfile1Click();
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QCOMPARE(LoadSetpoints->ErrorCount, 0);
        QCOMPARE(LoadSetpoints->AutoClose, quint8(0));
        QVERIFY(!LoadSetpoints->isVisible());
        // The first four lines are skipped; in each remaining row field 7 gives the register and
        // field 2 the value.
        for (const QString &row : file.mid(4)) {
            // The quint16 cast compares a negative value in its 16-bit form, e.g. -1 as 65535.
            const int reg = AppTools::GetRecordField(row, 7).toInt();
            QCOMPARE(rig.controller.holding(1, reg), quint16(AppTools::GetRecordField(row, 2).toInt()));
        }

        // Removed so button 3 finds its file missing; the message must name that exact path.
        const QString missing = rig.rig.root + QStringLiteral("setpoint/qzv/2er.csv");
        QVERIFY(QFile::remove(missing));
        const int first = rig.nextTransaction();
        rig.rig.script->expectMessage(QStringLiteral("Datensatz nicht gefunden: ") + missing);
        rig.tool->but_setpointfile3Click();
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QCOMPARE(rig.rig.script->pending(), 0);
        // A missing file stops the load before any write.
        QVERIFY(rig.writesFrom(first).isEmpty());
    }

    // File names from the tool's list are checked against the setpoint folder before anything is
    // read.
    void setpointFileNamesStayInTheSetpointFolder()
    {
        BEGIN_RIG(rig);
        // One entry that climbs out of the setpoint folder: button 1 is refused for that, and
        // button 4 finds no entry at its position 3.
        rig.tool->File.SetpointFilepath = {QStringLiteral("File1=../cfg/system_demo.inn")};
        rig.rig.script->expectMessage(QStringLiteral("liegt nicht im Ordner setpoint"));
        rig.tool->but_setpointfile1Click();
        rig.rig.script->expectMessage(QStringLiteral("hat keinen Eintrag an Position 3"));
        rig.tool->but_setpointfile4Click();
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QCOMPARE(rig.rig.script->pending(), 0);
    }

    void finishSwitchesBalancingOffWritesAndSaves()
    {
        BEGIN_RIG(rig);
        START_RUN(rig);
        // Three clicks from page 1 reach page 4; the following click is the finish.
        for (int page = 2; page <= 4; ++page)
            rig.tool->ButNextClick();
        QCOMPARE(rig.tool->Steppage->currentWidget(), rig.tool->Sensorkonfiguration);
        const QString saved = rig.rig.root + QStringLiteral("setpoint/commissioned.csv");
        // Answered before the finish so its save dialog gets this path without showing.
        rig.rig.script->answerSaveFile(saved);
        const int first = rig.nextTransaction();
        rig.tool->ButNextClick();
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        // Pins both the values and their order; the last write puts register 0 to 3, the value the
        // saved file's Operating mode row must carry.
        const QVector<QPair<int, int>> expected{{0, 0},  {20, 0}, {22, 0},  {23, 0}, {21, 0},
                                                {24, 0}, {30, 1}, {330, 1}, {0, 3}};
        QCOMPARE(rig.writesFrom(first), expected);
        QVERIFY(!rig.tool->isVisible());
        QVERIFY(!rig.tool->Run.active());
        QVERIFY(!rig.form->Logging);
        QCOMPARE(rig.form->TheTab->indexOf(rig.form->TabGraph), 1);
        QCOMPARE(rig.form->ModbusPanel->PollMode(), quint8(0));
        QStringList lines;
        QVERIFY(platform::readTextLines(saved, lines));
        QCOMPARE(lines.value(1), QStringLiteral("Device name : Device QZV;"));
        // Matches a row starting "Operating mode;" whose third field is 3, with anything in the
        // second; exactly one such row may exist.
        QVERIFY(lines.filter(QRegularExpression(QStringLiteral("^Operating mode;[^;]*;3;"))).size() == 1);
    }

    // With logging on (the normal state on page 0) the read-out saves the newest cycle's setpoints.
    void readOutSavesWhileLoggingRuns()
    {
        // Page 0 with logging on: the read-out is pressed without the start.
        BEGIN_RIG(rig);
        QVERIFY(firstLine(rig));
        // Waits until the main window holds a cycle's Modbus data, so the read-out has values to
        // save.
        QVERIFY(QTest::qWaitFor([&] { return !rig.form->UpdateTimerCallBackEvents.ModbusData.isEmpty(); },
                                QzvRig::LineWaitMs));
        const QString saved = rig.rig.root + QStringLiteral("setpoint/readout.csv");
        rig.rig.script->answerSaveFile(saved);
        rig.tool->but_savesetpointsClick();
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QCOMPARE(rig.rig.script->pending(), 0);
        QStringList lines;
        QVERIFY(platform::readTextLines(saved, lines));
        QCOMPARE(lines.value(1), QStringLiteral("Device name : Device QZV;"));
        QVERIFY(lines.size() > 4);
    }

    // Cancelling the finish's save dialog keeps the tool open, logging on again, and says so; a second finish saves.
    void aCancelledFinishKeepsTheToolOpen()
    {
        // Needs the start because the finish is reached only from the last page.
        BEGIN_RIG(rig);
        START_RUN(rig);
        for (int page = 2; page <= 4; ++page)
            rig.tool->ButNextClick();
        // An empty file name answers the save dialog as cancelled.
        rig.rig.script->answerSaveFile(QString());
        rig.rig.script->expectMessage(QStringLiteral("Die Sollwerte wurden nicht gespeichert: das Tool bleibt offen."));
        rig.tool->ButNextClick();
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QCOMPARE(rig.rig.script->pending(), 0);
        QVERIFY(rig.tool->isVisible());
        QVERIFY(rig.tool->Run.active());
        QCOMPARE(rig.tool->Steppage->currentWidget(), rig.tool->Sensorkonfiguration);
        QVERIFY(rig.form->Logging);
        QVERIFY(!rig.form->MemoEventLog->toPlainText().contains(QLatin1String("Saved Setpointfile")));

        // The cancelled finish turned logging on again; this waits for fresh data before the
        // second finish, which must then close the tool and write the file.
        QVERIFY(QTest::qWaitFor([&] { return !rig.form->UpdateTimerCallBackEvents.ModbusData.isEmpty(); },
                                QzvRig::LineWaitMs));
        const QString saved = rig.rig.root + QStringLiteral("setpoint/second.csv");
        rig.rig.script->answerSaveFile(saved);
        rig.tool->ButNextClick();
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QVERIFY(!rig.tool->isVisible());
        QVERIFY(QFile::exists(saved));
    }

    // "Speichern und Zurück" with its save dialog cancelled: as in the finish, the tool says it did not save and
    // stays on the last page; the memo and the event log have it too.
    void aCancelledSaveAndBackStays()
    {
        // The same path to page 4 as the finish tests, pressing Speichern und Zurück instead of
        // Weiter.
        BEGIN_RIG(rig);
        START_RUN(rig);
        for (int page = 2; page <= 4; ++page)
            rig.tool->ButNextClick();
        // The unit has sent its values: only the cancelled dialog keeps them from the file.
        QVERIFY(QTest::qWaitFor([&] { return !rig.form->UpdateTimerCallBackEvents.ModbusData.isEmpty(); },
                                QzvRig::LineWaitMs));
        // An empty answer cancels the save dialog, so the tool must stay on page 4 with logging
        // on.
        rig.rig.script->answerSaveFile(QString());
        rig.rig.script->expectMessage(QStringLiteral("Die Einstellungen wurden nicht gespeichert: das Tool bleibt auf "
                                                     "dieser Seite."));
        rig.tool->butBackAndsaveClick();
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QCOMPARE(rig.rig.script->pending(), 0);
        QCOMPARE(rig.tool->Steppage->currentWidget(), rig.tool->Sensorkonfiguration);
        QVERIFY(rig.tool->butBackAndsave->isVisibleTo(rig.tool));
        QVERIFY(rig.form->Logging);
        QVERIFY(rig.memo().contains(QStringLiteral("Nicht gespeichert: es wurde kein Datensatz geschrieben.")));
        QVERIFY(rig.form->MemoEventLog->toPlainText().contains(QStringLiteral("Nicht gespeichert")));
    }

    // "Speichern und Zurück" on a unit that goes silent after it sent its values (during the countdown after the
    // balancing-off writes): nothing is saved, and the tool says why.
    void aSaveAndBackOnASilentUnitSavesNothing()
    {
        BEGIN_RIG(rig);
        START_RUN(rig);
        for (int page = 2; page <= 4; ++page)
            rig.tool->ButNextClick();
        QVERIFY(QTest::qWaitFor([&] { return !rig.form->UpdateTimerCallBackEvents.ModbusData.isEmpty(); },
                                QzvRig::LineWaitMs));
        // Set once, at the first tick that sees the close dialog, so the unit goes silent only
        // during the countdown after the balancing-off writes.
        bool silenced = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, rig.tool, [&] {
            if (silenced || !FormClosedialog->isVisible())
                return;
            silenced = true;
            // From here node 1 answers nothing, so the save after the countdown has no complete
            // set of values.
            rig.controller.setFault(1, sim::Fault::silence());
        });
        watch.start(1);
        // No save dialog is answered: one shown would be a failure.
        rig.rig.script->expectMessage(QStringLiteral("Das Gerät antwortet nicht: es hat keinen vollständigen Satz "
                                                     "Werte geschickt, die Einstellungen wurden nicht gespeichert."));
        rig.tool->butBackAndsaveClick();
        // Proves the dialog did show during the call; without it the silence never came and the
        // checks below would prove nothing.
        QVERIFY(silenced);
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QCOMPARE(rig.rig.script->pending(), 0);
        QCOMPARE(rig.tool->Steppage->currentWidget(), rig.tool->Sensorkonfiguration);
        QVERIFY(rig.memo().contains(QStringLiteral("die Einstellungen wurden nicht gespeichert")));
        QVERIFY(!rig.form->MemoEventLog->toPlainText().contains(QStringLiteral("Saved Setpointfile")));
    }

    // The sample's commissioning file, profile and simulated unit agree: every register name has a row, the row's
    // register is polled at the datalog field the row names, and the unit seeds it.
    void everyRegisterNameResolvesIsPolledAndSeeded()
    {
        // Reads the sample files in place; nothing here writes to them.
        const QString sample = QStringLiteral(KORVEL_SAMPLE_DIR);
        Commissioning::TCommissioningFile file;
        QVERIFY(file.Load(sample + QStringLiteral("/cfg/commissioning_qzv.ini")));
        // The request lines of the device's section, in file order, which is the order their
        // values fill a datalog line.
        const QStringList requests =
            platform::IniFile(sample + QStringLiteral("/profile/qzv_english.pls")).readSectionValues("Device QZV");
        // Holding registers of the function-3 requests, with the datalog field of their first register.
        QVector<QPair<int, int>> polled; // first register, quantity
        // Parallel to polled: the datalog field of each function-3 block's first register.
        QVector<int> firstField;
        // The first request's first register lands in field 3; every later request starts where
        // the one before ended.
        int field = 3;
        for (const QString &line : requests) {
            if (!AppTools::LineKey(line).startsWith(QLatin1Char('R')))
                continue;
            const QString request = AppTools::LineValue(line);
            // Request fields as the profile writes them: 1 is the function, 2 the first register,
            // 3 the quantity.
            const int first = AppTools::GetRecordField(request, 2).toInt();
            const int quantity = AppTools::GetRecordField(request, 3).toInt();
            if (AppTools::GetRecordField(request, 1) == QLatin1String("3")) {
                polled.append({first, quantity});
                firstField.append(field);
            }
            // Advanced for every R request, function 3 or not, since each one's values take fields
            // in the line; e.g. requests of 10, 5 and 2 registers start at fields 3, 13 and 18.
            field += quantity;
        }
        // Field of a polled holding register, or -1 when no function-3 block covers it; e.g. with
        // the block (0, 10) starting at field 3, register 4 maps to field 7.
        const auto fieldOf = [&](int reg) {
            for (int i = 0; i < polled.size(); ++i) {
                if (reg >= polled[i].first && reg < polled[i].first + polled[i].second)
                    return firstField[i] + reg - polled[i].first;
            }
            return -1;
        };
        // The registers the unit model seeds; count() == 1 below means the register gets a value
        // before any poll.
        const std::map<int, quint16> seed = sim::QzvModel::holdingSeed();
        for (const QString &line : file.MAdrNumber) {
            const QString name = AppTools::LineKey(line);
            QVERIFY2(name.endsWith(QLatin1String("_MADR")), qPrintable(name));
            const QString key = AppTools::LineValue(line).trimmed();
            int reg = Commissioning::NoRegister;
            QString row;
            // Searched in this order; the first list that knows the key gives both the register
            // and its row.
            for (const QStringList *rows : {&file.einregulerung, &file.raumkonfiguration, &file.sensorkonfiguration}) {
                reg = Commissioning::RegisterAddress(*rows, key);
                if (reg != Commissioning::NoRegister) {
                    row = Commissioning::KeyValue(*rows, key);
                    break;
                }
            }
            QVERIFY2(reg != Commissioning::NoRegister, qPrintable(name));
            QVERIFY2(fieldOf(reg) >= 0, qPrintable(name));
            // Field 8 of a row is the datalog field the tool reads the value from, and it must
            // match where the profile actually places the register.
            QCOMPARE(AppTools::GetRecordField(row, 8).toInt(), fieldOf(reg));
            QVERIFY2(seed.count(reg) == 1, qPrintable(name));
        }
        // The room-name registers are where the tool reads them.
        QCOMPARE(fieldOf(Commissioning::RoomNameFirstRegister), Commissioning::RoomNameFirstField);
        // A second room-name register, checked 209 fields past the first room-name field in the
        // same line.
        QCOMPARE(fieldOf(829), Commissioning::RoomNameFirstField + 209);
    }
};

// QTEST_MAIN supplies main; the moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestCommissioning)
#include "test_commissioning.moc"
