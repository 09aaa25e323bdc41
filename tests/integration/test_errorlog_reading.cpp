// Reading the device error log against the simulated demo unit on a pseudo-terminal: the page with its decoded
// entries, the saved file, the normal poll list given back, and the readings that cannot complete.
#include "gui/connect_rig.h"
#include "link/apptools.h"
#include "link/busaction.h"
#include "link/datalogobserver.h"
#include "mainwindow/progressdialog.h"
#include "platform/modbuscontrol.h"
#include "simcontroller.h"
#include "unit600model.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

using platform::Button;
using sim::Fault;
using sim::SimController;

namespace {

// Upper bound for each wait in this file.
constexpr int WaitMs = 15000;
// A fixed clock for the window, so the memo's first line, the file's first line and the file name
// are known beforehand.
const QDateTime Clock(QDate(2025, 3, 14), QTime(9, 41, 7));

// Returns the first tab named TabErrorlog, or null while no reading has produced one. The tests
// poll it to wait for a reading to end.
QWidget *errorLogPage(const TFormMain *form)
{
    for (int i = 0; i < form->TheTab->count(); ++i) {
        if (form->TheTab->widget(i)->objectName() == QLatin1String("TabErrorlog"))
            return form->TheTab->widget(i);
    }
    return nullptr;
}

// Counting pages shows that a second reading replaces the page rather than adding another.
int errorLogPages(const TFormMain *form)
{
    int pages = 0;
    for (int i = 0; i < form->TheTab->count(); ++i)
        pages += form->TheTab->widget(i)->objectName() == QLatin1String("TabErrorlog");
    return pages;
}

QStringList memoLines(const QWidget *page)
{
    const auto *memo = page->findChild<QPlainTextEdit *>(QStringLiteral("MemoErrorlog"));
    // Splitting on '\n' gives one item per memo line. An empty list means the page has no memo.
    return memo ? memo->toPlainText().split(QLatin1Char('\n')) : QStringList();
}

// The main window on the sample profile against the demo unit (three seeded error-log entries).
class ErrorLogRig : public ConnectRig
{
public:
    // The rig keeps only a reference. Each test declares the controller before the rig, so the
    // controller is destroyed after it.
    explicit ErrorLogRig(SimController &controller) : sim(controller) {}

    TFormMain *open(bool debugLog = false)
    {
        // Written into the profile before the window starts, so the loaded profile turns on
        // ErrorLogDebug.
        if (debugLog)
            platform::IniFile(profile()).writeString(QStringLiteral("ErrorlogQestions"), QStringLiteral("DebugLog"),
                                                     QStringLiteral("true"));
        QString error;
        if (!sim.start(&error) || !sim.loadProfile(profile(), &error)) {
            qWarning("%s", qPrintable(error));
            return nullptr;
        }
        // Seeds node 1 with the demo unit's entries after the profile load, which maps the
        // registers the seed writes to.
        sim::Unit600Model::seed(sim, 1);
        TFormMain *form = startOn(sim.portPath(), profile());
        if (!form)
            return nullptr;
        // Every timestamp the reading writes comes from Clock, never from the real time.
        form->LogClock = [] { return Clock; };
        // Taken right after start, before any reading, as the list every test expects back
        // afterwards.
        normalPollList = form->ModbusPanel->PollList();
        return form;
    }

    // The reading, with No to the clear question.
    void read(TFormMain *form)
    {
        // Queued before the trigger because the clear question appears while trigger() runs. The
        // text must match MessageClearGraphData.
        script->answerQuestion(Button::No, form->MessagesText.MessageClearGraphData);
        form->Errorlog1->trigger();
    }

    bool portClosed(TFormMain *form)
    {
        // Returns false if the link still has its port open after WaitMs.
        return QTest::qWaitFor([&] { return !form->ModbusPanel->ModbusControl()->Enabled(); }, WaitMs);
    }

    SimController &sim;
    QStringList normalPollList;
};

} // namespace

class TestErrorLogReading : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test, so every rig in this file works under the same 0.01 time
    // scale.
    void initTestCase() { platform::setTimeScale(0.01); }

    void readsTheSeededEntries()
    {
        SimController controller;
        ErrorLogRig rig(controller);
        TFormMain *form = rig.open();
        QVERIFY(form);
        QCOMPARE(form->ErrorLogRequests, QStringList{"Q1=1;3;540;40;Unit 1 Errorlog;Device Unit 1;"});
        rig.read(form);
        QVERIFY(form->ErrorLogMode);
        // During the reading the poll list holds only the error-log request, with the "Q1=" key
        // dropped and ";0;" appended. "Q1=1;3;540;40;…;Device Unit 1;" becomes
        // "1;3;540;40;…;Device Unit 1;0;".
        QCOMPARE(form->ModbusPanel->PollList(), QStringList{"1;3;540;40;Unit 1 Errorlog;Device Unit 1;0;"});
        QVERIFY(QTest::qWaitFor([&] { return errorLogPage(form) != nullptr; }, WaitMs));

        QStringList expected{QStringLiteral("14-03-2025 09:41:07"),
                             QStringLiteral("Number1 Time 07:05 Date 03/11 2024 Errornumber 12 ON"),
                             QStringLiteral("Number2 Time 09:30 Date 03/11 2024 Errornumber 12 OFF"),
                             QStringLiteral("Number3 Time 22:45 Date 15/01 2025 Errornumber 05 ON")};
        // The 40 registers give 20 entries. Entries 4 to 20 are unseeded and decode as zero times
        // and dates.
        for (int i = 4; i <= 20; ++i)
            expected << QStringLiteral("Number%1 Time 00:00 Date 00/00 2000 Errornumber 00 OFF").arg(i);
        QWidget *page = errorLogPage(form);
        // The memo ends with the save note, which the file itself does not contain.
        QCOMPARE(memoLines(page), expected + QStringList{QStringLiteral("File saved in userlog directory")});
        QCOMPARE(form->TheTab->currentWidget(), page);
        QCOMPARE(form->TheTab->indexOf(page), form->TheTab->count() - 1);
        QCOMPARE(form->TheTab->tabText(form->TheTab->indexOf(page)), QStringLiteral("ErrorLog"));

        // The name is built from the fixed Clock, so a later reading in the same test produces the
        // same stamp.
        const QString file = rig.root + QStringLiteral("log/userlog/errorlog ") + AppTools::TimeStampDigits(Clock) +
                             QStringLiteral(".csv");
        // The file holds the memo lines without the save note, each ended by CRLF, as Latin-1.
        QCOMPARE(testsupport::readFile(file),
                 (expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());

        // Afterwards the normal poll list, logging off, the port closed.
        QVERIFY(!form->ErrorLogMode);
        QVERIFY(!form->Logging);
        QCOMPARE(form->ModbusPanel->PollList(), rig.normalPollList);
        QVERIFY(rig.portClosed(form));
        QCOMPARE(rig.script->pending(), 0);
        QVERIFY(rig.script->failures().isEmpty());

        // A second reading replaces the page.
        rig.read(form);
        // Waiting for a page other than the first one shows that the second reading has finished
        // building its own.
        QVERIFY(QTest::qWaitFor([&] { return errorLogPage(form) && errorLogPage(form) != page; }, WaitMs));
        QCOMPARE(errorLogPages(form), 1);
        QCOMPARE(form->TheTab->indexOf(errorLogPage(form)), form->TheTab->count() - 1);
        QCOMPARE(form->ModbusPanel->PollList(), rig.normalPollList);
        QVERIFY(rig.script->failures().isEmpty());
        // Read again within the same second (or by another Korvel on the folder), the first file stays and the second
        // takes the next free name.
        QVERIFY(QTest::qWaitFor([&] { return memoLines(errorLogPage(form)).size() == expected.size() + 1; }, WaitMs));
        QCOMPARE(testsupport::readFile(file),
                 (expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
        // Clock is fixed, so the second reading finds the name taken. The first file stays
        // unchanged and the second gets "_2" before ".csv", with the same content.
        QCOMPARE(testsupport::readFile(file.chopped(4) + QStringLiteral("_2.csv")), testsupport::readFile(file));
    }

    void debugLines()
    {
        SimController controller;
        ErrorLogRig rig(controller);
        TFormMain *form = rig.open(true);
        QVERIFY(form);
        QVERIFY(form->ErrorLogDebug);
        rig.read(form);
        QVERIFY(QTest::qWaitFor([&] { return errorLogPage(form) != nullptr; }, WaitMs));
        const QStringList lines = memoLines(errorLogPage(form));
        // With the debug lines on, each entry is preceded by its calculation line. Index 1 belongs
        // to entry 1, index 2 is entry 1, and index 5 belongs to entry 3.
        QCOMPARE(lines.value(1), QStringLiteral("DataValues for calculation -> MoDy -20072 MinErr 10905"));
        QCOMPARE(lines.value(2), QStringLiteral("Number1 Time 07:05 Date 03/11 2024 Errornumber 12 ON"));
        QCOMPARE(lines.value(5), QStringLiteral("DataValues for calculation -> MoDy 6041 MinErr -30581"));
        // One header line, two lines for each of the 20 entries, and the save note: 42.
        QCOMPARE(lines.size(), 1 + 2 * 20 + 1);
    }

    // A request that never answers ends the reading after five counted cycles; the normal list comes back.
    void silencedRequest()
    {
        SimController controller;
        ErrorLogRig rig(controller);
        TFormMain *form = rig.open();
        QVERIFY(form);
        // Set after open, so the identification and start-up are unaffected and only the reading
        // meets the silence.
        controller.setFault(1, Fault::silence());
        rig.script->answerQuestion(Button::No);
        rig.script->expectMessage(QStringLiteral("The device did not answer the error-log request "
                                                 "Q1=1;3;540;40;Unit 1 Errorlog;Device Unit 1;"));
        form->Errorlog1->trigger();
        QVERIFY(QTest::qWaitFor([&] { return !form->ErrorLogMode; }, WaitMs));
        QCOMPARE(form->ModbusPanel->PollList(), rig.normalPollList);
        QVERIFY(!form->Logging);
        // A reading that does not complete leaves no page.
        QVERIFY(errorLogPage(form) == nullptr);
        QVERIFY(rig.portClosed(form));
        QVERIFY(rig.script->failures().isEmpty());
    }

    void linkDisabled()
    {
        SimController controller;
        ErrorLogRig rig(controller);
        // Written before open, so the window loads with the link switched off.
        rig.set("CommInitModbus", "Enabled", QStringLiteral("false"));
        TFormMain *form = rig.open();
        QVERIFY(form);
        rig.script->answerQuestion(Button::No);
        rig.script->expectMessage(
            QStringLiteral("The device error log was not read: the link is switched off ([CommInitModbus] Enabled)."));
        form->Errorlog1->trigger();
        QVERIFY(rig.script->failures().isEmpty());
        QVERIFY(!form->ErrorLogMode);
        QVERIFY(!form->Logging);
        QCOMPARE(form->ModbusPanel->PollList(), rig.normalPollList);

        // Without a loaded profile the command does nothing.
        form->ProfileLoaded = false;
        form->Errorlog1->trigger();
        // The second trigger shows nothing, so the count stays where the first reading left it.
        QCOMPARE(rig.script->shown().size(), 3);
    }

    // The reading shows its window while it runs; its Cancel ends the reading, gives the normal poll list back and
    // shows no page.
    void cancelledReading()
    {
        SimController controller;
        ErrorLogRig rig(controller);
        TFormMain *form = rig.open();
        QVERIFY(form);
        // Each answer is delayed by 150 ms, which keeps the reading running long enough for its
        // dialog to be found.
        controller.setFault(1, Fault::delay(150));
        rig.read(form);
        TProgressDialog *dialog = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Checks every top-level widget for a visible progress dialog. If several match,
                // the last one found is kept.
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    if (auto *d = qobject_cast<TProgressDialog *>(w); d && d->isVisible())
                        dialog = d;
                }
                return dialog != nullptr;
            },
            WaitMs));
        QVERIFY(dialog->isModal());
        // Expected before the click because the message appears while the click is handled.
        rig.script->expectMessage(QStringLiteral("The device error log was not read: cancelled."));
        dialog->CancelButton->click();
        QVERIFY(QTest::qWaitFor([&] { return !form->ErrorLogMode; }, WaitMs));
        QVERIFY(!form->ErrorLogProgress);
        QCOMPARE(form->ModbusPanel->PollList(), rig.normalPollList);
        QVERIFY(!errorLogPage(form));
        QVERIFY(rig.portClosed(form));
        // Cleared so the delay does not reach anything after the test's checks.
        controller.setFault(1, Fault());
        QVERIFY(rig.script->failures().isEmpty());
    }

    // Logging stopped while an error-log answer is on its way: the reading ends, and the answer that comes after
    // never passes for the device's own registers in the datalog.
    void stoppedDuringTheReading()
    {
        SimController controller;
        ErrorLogRig rig(controller);
        TFormMain *form = rig.open();
        QVERIFY(form);
        controller.setFault(1, Fault::delay(150));
        const int before = controller.transactionCount();
        rig.read(form);
        // Waiting for the controller to record a new request means an answer is still pending when
        // logging stops.
        QVERIFY(QTest::qWaitFor([&] { return controller.transactionCount() > before; }, WaitMs));
        rig.script->expectMessage(QStringLiteral("Error log reading stopped."));
        form->TrafficButtonClick();
        QVERIFY(!form->ErrorLogMode);
        QCOMPARE(form->ModbusPanel->PollList(), rig.normalPollList);
        QVERIFY(rig.portClosed(form));
        controller.setFault(1, Fault());

        QStringList lines;
        // Subscribed before StartLog so the first line of the new log is caught.
        form->DatalogObserver->Subscribe(QStringLiteral("test"),
                                         [&lines](TDatalogObserver *, const QString &line) { lines << line; });
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QVERIFY(QTest::qWaitFor([&] { return !lines.isEmpty(); }, WaitMs));
        // Holding registers 0 and 1 of the demo unit, not the error log's first words.
        QCOMPARE(lines.first().section(QLatin1Char(';'), 3, 4), QStringLiteral("2;210"));
        // Stopped so the port is closed again before the final check.
        form->StopLog(form->TrafficButton);
        QVERIFY(rig.portClosed(form));
        QVERIFY(rig.script->failures().isEmpty());
    }
};

QTEST_MAIN(TestErrorLogReading)
#include "test_errorlog_reading.moc"
