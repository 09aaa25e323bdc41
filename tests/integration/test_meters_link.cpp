// The power meters against the simulated meters on pseudo-terminals: the Metrahit's requests, replies, faults and
// port; the Hameg's set-up, start, readings and stop; and both in the main window's logging.
#include "gui/connect_rig.h"
#include "link/busaction.h"
#include "link/datalogobserver.h"
#include "mainwindow/hamegwattform.h"
#include "mainwindow/metrahitwattmeter.h"
#include "metersim.h"
#include "platform/devicelock.h"
#include "platform/led.h"
#include "platform/serialcomm.h"
#include "platform/timer.h"
#include "simcontroller.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <memory>

using sim::MeterSim;

namespace {

constexpr int WaitMs = 15000;
// The Metrahit's reply is taken 50 ms after its last character: scaled, that window must outlast a
// pseudo-terminal's answer on a busy machine. At 0.5 it is 25 ms and a request goes out every half second.
constexpr double MeterTimeScale = 0.5;

int count(const QStringList &texts, const QString &text)
{
    return int(texts.count(text));
}

} // namespace

class TestMetersLink : public QObject
{
    Q_OBJECT

    std::unique_ptr<MeterSim> m_meter;
    std::unique_ptr<sim::SimController> m_controller;

    // The meter on COM2 of the rig, switched on and selected.
    MeterSim *startMeter(ConnectRig &rig, MeterSim::Kind kind)
    {
        m_meter = std::make_unique<MeterSim>(kind);
        QString error;
        if (!m_meter->start(&error)) {
            qWarning("%s", qPrintable(error));
            return nullptr;
        }
        const bool metrahit = kind == MeterSim::Kind::Metrahit;
        if (!rig.set("SerialPorts", "COM2", m_meter->portPath()) ||
            !rig.set("CommInitHameg", "Enabled", QStringLiteral("true")) ||
            !rig.set("CommInitHameg", "MetraHit", metrahit ? QStringLiteral("true") : QStringLiteral("false")) ||
            !rig.set("CommInitHameg", "Name", metrahit ? QStringLiteral("Metrahit") : QStringLiteral("Hameg")))
            return nullptr;
        return m_meter.get();
    }

    // The controller on COM1; the start finds it and loads its profile.
    TFormMain *startWindow(ConnectRig &rig)
    {
        m_controller = std::make_unique<sim::SimController>();
        QString error;
        if (!m_controller->start(&error) || !m_controller->loadProfile(rig.profile(), &error)) {
            qWarning("%s", qPrintable(error));
            return nullptr;
        }
        rig.set("SerialPorts", "COM1", m_controller->portPath());
        // The start-up window's waits go by quickly; the meter's times count from the hook on.
        platform::setTimeScale(0.02);
        const auto meterTime = qScopeGuard([] { platform::setTimeScale(MeterTimeScale); });
        TFormMain *form = rig.start(true);
        // The profile load ends with the meter's hook.
        const auto hooked = [] { return MetrahitWattmeter->OnCycleDone || HamegWattform->OnCycleDone; };
        if (!form || !QTest::qWaitFor(hooked, WaitMs))
            return nullptr;
        return form;
    }

    // COM2 through a link of our own, so a meter started later can take the place of one that went away.
    bool linkMeter(ConnectRig &rig, const QString &link)
    {
        QFile::remove(link);
        return QFile::link(m_meter->portPath(), link) && rig.set("SerialPorts", "COM2", link);
    }

    // The window with the Metrahit on (777 W, 333 and 111 in the line's meter block); lines collects every datalog
    // line.
    TFormMain *startMetrahitWindow(ConnectRig &rig, QStringList &lines)
    {
        MeterSim *meter = startMeter(rig, MeterSim::Kind::Metrahit);
        if (!meter)
            return nullptr;
        meter->setReadings({1.11, 0, 0, 0, 777, 0.333});
        TFormMain *form = startWindow(rig);
        if (form)
            form->DatalogObserver->Subscribe(QStringLiteral("test"),
                                             [&lines](TDatalogObserver *, const QString &line) { lines << line; });
        return form;
    }

private slots:
    void init() { platform::setTimeScale(MeterTimeScale); }
    void cleanup()
    {
        m_meter.reset();
        m_controller.reset();
    }

    void metrahitAsksReadsAndStops()
    {
        ConnectRig rig;
        MeterSim *meter = startMeter(rig, MeterSim::Kind::Metrahit);
        QVERIFY(meter);
        TMetrahitWattmeter metrahit;
        metrahit.SettingsFile = rig.systemFile();
        int cycles = 0;
        metrahit.OnCycleDone = [&cycles](QObject *) { ++cycles; };

        metrahit.Start(); // initialises itself first
        QVERIFY(metrahit.CommPortParameters.Initialised);
        QTRY_COMPARE_WITH_TIMEOUT(metrahit.MeterText, QStringLiteral("250;500;125;"), WaitMs);
        QVERIFY(meter->eventTexts().contains(QStringLiteral("VAL:PWR?")));
        QVERIFY(metrahit.StatusLed->isActive());
        QCOMPARE(metrahit.StatusLabel->text(), QStringLiteral("Metrahit: Start RX OK COM 2"));

        meter->setReadings({-1.25, 0, 0, 0, -250, -0.5});
        QTRY_COMPARE_WITH_TIMEOUT(metrahit.MeterText, QStringLiteral("-250;-500;-125;"), WaitMs);
        QVERIFY(cycles >= 2);

        metrahit.Stop();
        QVERIFY(!metrahit.Port->isOpen());
        QVERIFY(!metrahit.StatusLed->isActive());
        QCOMPARE(metrahit.StatusLabel->text(), QStringLiteral("Metrahit: Stop RX OK"));
        QTRY_VERIFY_WITH_TIMEOUT(!meter->portOpen(), WaitMs);
        const int requests = count(meter->eventTexts(), QStringLiteral("VAL:PWR?"));
        QTest::qWait(800); // more than a request period
        QCOMPARE(count(meter->eventTexts(), QStringLiteral("VAL:PWR?")), requests);
    }

    void metrahitFaults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("read"); // a reading arrives in spite of the fault
        QTest::newRow("reply split by a pause") << "split" << true;
        QTest::newRow("reply a little late") << "delay" << true;
        QTest::newRow("every other request answered") << "everyOther" << true;
        QTest::newRow("silence") << "silence" << false;
        QTest::newRow("five fields") << "five" << false;
        QTest::newRow("too short") << "short" << false;
    }
    void metrahitFaults()
    {
        QFETCH(QString, fault);
        QFETCH(bool, read);
        ConnectRig rig;
        MeterSim *meter = startMeter(rig, MeterSim::Kind::Metrahit);
        QVERIFY(meter);
        MeterSim::Faults faults;
        faults.splitPauseMs = fault == QLatin1String("split") ? 5 : 0;
        faults.delayMs = fault == QLatin1String("delay") ? 5 : 0;
        faults.silence = fault == QLatin1String("silence");
        faults.everyOther = fault == QLatin1String("everyOther");
        faults.fiveFields = fault == QLatin1String("five") ? 1000 : 0;
        faults.tooShort = fault == QLatin1String("short") ? 1000 : 0;
        meter->setFaults(faults);
        TMetrahitWattmeter metrahit;
        metrahit.SettingsFile = rig.systemFile();
        metrahit.Init();
        metrahit.Start();
        if (read) {
            QTRY_COMPARE_WITH_TIMEOUT(metrahit.MeterText, QStringLiteral("250;500;125;"), WaitMs);
            QVERIFY(metrahit.StatusLed->isActive());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(metrahit.FailureCount >= 1, WaitMs);
            QVERIFY(metrahit.MeterText.isEmpty());
            QVERIFY(!metrahit.StatusLed->isActive());
            // A failed reply asks again.
            QVERIFY(metrahit.Port->isOpen());
            QVERIFY(metrahit.RequestTimer->Enabled());
        }
        metrahit.Stop();
    }

    // An exponent that is no number closes the port: the requests that follow fail until the next start.
    void metrahitBadExponentClosesThePortUntilTheNextStart()
    {
        ConnectRig rig;
        MeterSim *meter = startMeter(rig, MeterSim::Kind::Metrahit);
        QVERIFY(meter);
        MeterSim::Faults faults;
        faults.badExponent = 1;
        meter->setFaults(faults);
        TMetrahitWattmeter metrahit;
        metrahit.SettingsFile = rig.systemFile();
        metrahit.Start();
        QTRY_COMPARE_WITH_TIMEOUT(metrahit.FailureCount, 10, WaitMs);
        QVERIFY(!metrahit.Port->isOpen());
        QCOMPARE(metrahit.StatusLabel->text(), QStringLiteral("Comm error Metrahit Port 2"));
        QTRY_VERIFY_WITH_TIMEOUT(!meter->portOpen(), WaitMs);
        const int requests = count(meter->eventTexts(), QStringLiteral("VAL:PWR?"));
        QTest::qWait(800);
        QCOMPARE(count(meter->eventTexts(), QStringLiteral("VAL:PWR?")), requests);
        QVERIFY(metrahit.RequestTimer->Enabled()); // it goes on asking, and says it cannot
        QCOMPARE(metrahit.StatusLabel->text(), QStringLiteral("Comm error Metrahit Port 2"));
        QVERIFY(metrahit.MeterText.isEmpty());

        metrahit.Init();
        metrahit.Start();
        QTRY_COMPARE_WITH_TIMEOUT(metrahit.MeterText, QStringLiteral("250;500;125;"), WaitMs);
        QCOMPARE(metrahit.FailureCount, 0);
        metrahit.Stop();
    }

    // The meter's port goes away under a running meter (its pty closed, as a pulled USB adapter): the port is
    // closed, the label says so, nothing more counts as written, and no new request gets to the port until a meter
    // is behind its name again; then the readings come back by themselves.
    void metrahitPortThatGoesAwayIsToldAndOpenedAgain()
    {
        ConnectRig rig;
        QVERIFY(startMeter(rig, MeterSim::Kind::Metrahit));
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("COM2"));
        QVERIFY(linkMeter(rig, link));
        TMetrahitWattmeter metrahit;
        metrahit.SettingsFile = rig.systemFile();
        metrahit.Start();
        QTRY_COMPARE_WITH_TIMEOUT(metrahit.MeterText, QStringLiteral("250;500;125;"), WaitMs);

        // As a pulled adapter: the device goes, and its name with it (a pty number is soon another test's).
        m_meter->stop();
        QVERIFY(QFile::remove(link));
        QTRY_VERIFY_WITH_TIMEOUT(metrahit.Port->isLost(), WaitMs);
        QVERIFY(!metrahit.Port->isOpen());
        QCOMPARE(metrahit.StatusLabel->text(), QStringLiteral("Comm error Metrahit Port 2"));
        QVERIFY(!metrahit.StatusLed->isActive());
        // Two more request periods: each tries the port once, nothing is written, it keeps asking.
        const qint64 written = metrahit.Port->writtenCount();
        const int opens = metrahit.Port->openCount();
        QVERIFY(QTest::qWaitFor([&] { return metrahit.Port->openCount() >= opens + 2; }, WaitMs));
        QCOMPARE(metrahit.Port->writtenCount(), written);
        QVERIFY(metrahit.RequestTimer->Enabled() || metrahit.ReplyTimer->Enabled());
        QCOMPARE(metrahit.StatusLabel->text(), QStringLiteral("Comm error Metrahit Port 2"));

        m_meter = std::make_unique<MeterSim>(MeterSim::Kind::Metrahit);
        QVERIFY(m_meter->start());
        m_meter->setReadings({3, 0, 0, 0, 40, 0.5});
        QVERIFY(linkMeter(rig, link));
        QTRY_COMPARE_WITH_TIMEOUT(metrahit.MeterText, QStringLiteral("40;500;300;"), WaitMs);
        QVERIFY(metrahit.Port->isOpen() && !metrahit.Port->isLost());
        QVERIFY(metrahit.StatusLed->isActive());
        QCOMPARE(metrahit.StatusLabel->text(), QStringLiteral("Metrahit: Start RX OK COM 2"));
        metrahit.Stop();
    }

    void metrahitPortThatCannotBeOpened()
    {
        ConnectRig rig;
        MeterSim *meter = startMeter(rig, MeterSim::Kind::Metrahit);
        QVERIFY(meter);
        QVERIFY(rig.set("CommInitHameg", "CommAdapter", QStringLiteral("COM3"))); // the rig's missing port
        rig.script->expectMessage(QStringLiteral("PortNotFound error raised, with message : "));
        TMetrahitWattmeter metrahit;
        metrahit.SettingsFile = rig.systemFile();
        metrahit.Start();
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QCOMPARE(rig.script->pending(), 0);
        QVERIFY(!metrahit.Port->isOpen());
        QVERIFY(!metrahit.RequestTimer->Enabled());
        QTest::qWait(600);
        QVERIFY(meter->eventTexts().isEmpty());
    }

    // Another opener holds the meter's device (here under its bare name): the meter's port is refused, the message
    // or the status text names who holds it, and nothing reaches the meter.
    void meterOnAHeldDevice_data()
    {
        QTest::addColumn<bool>("metrahit");
        QTest::newRow("Metrahit") << true;
        QTest::newRow("Hameg") << false;
    }
    void meterOnAHeldDevice()
    {
        QFETCH(bool, metrahit);
        ConnectRig rig;
        MeterSim *meter = startMeter(rig, metrahit ? MeterSim::Kind::Metrahit : MeterSim::Kind::Hameg);
        QVERIFY(meter);
        QVERIFY(meter->portPath().startsWith(QLatin1String("/dev/")));
        platform::DeviceLock other;
        QCOMPARE(other.lock(meter->portPath().mid(5)), platform::DeviceLock::Result::Locked);
        const QString held = QStringLiteral("%1 is in use by test_meters_link (pid %2)")
                                 .arg(meter->portPath())
                                 .arg(QCoreApplication::applicationPid());
        if (metrahit) {
            rig.script->expectMessage(QStringLiteral(" error raised, with message : ") + held);
            TMetrahitWattmeter metrahitMeter;
            metrahitMeter.SettingsFile = rig.systemFile();
            metrahitMeter.Start();
            QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
            QCOMPARE(rig.script->pending(), 0);
            QVERIFY(!metrahitMeter.Port->isOpen());
            QVERIFY(!metrahitMeter.RequestTimer->Enabled());
        } else {
            THamegWattform hameg;
            hameg.SettingsFile = rig.systemFile();
            QVERIFY(hameg.ReadSettings());
            hameg.SendInit(*hameg.VaComm1, *hameg.labhameg, hameg.CommPortParameters, *hameg.HamegCommLED);
            QCOMPARE(hameg.labhameg->text(), QStringLiteral("No commHamegPort 2: ") + held);
            QVERIFY(hameg.ErrorFlag);
            hameg.SendStart(*hameg.VaComm1, *hameg.labhameg, hameg.CommPortParameters, *hameg.Hameg_rx_Timer1);
            QVERIFY2(hameg.labhameg->text().endsWith(QStringLiteral(" Hameg COM 2: ") + held),
                     qPrintable(hameg.labhameg->text()));
            QVERIFY(hameg.ErrorFlag);
            QVERIFY(!hameg.VaComm1->isOpen());
        }
        // The meter saw at most its line opened by the lock's holder, never a request.
        const QStringList texts = meter->eventTexts();
        for (const QString &text : texts)
            QVERIFY2(text == QLatin1String(MeterSim::Opened) || text == QLatin1String(MeterSim::Closed),
                     qPrintable(text));
    }

    // Once the meter has delivered a reading, every datalog line carries it; stopping logging closes its port.
    void loggingCarriesTheMetrahitReading()
    {
        ConnectRig rig;
        QStringList lines;
        TFormMain *form = startMetrahitWindow(rig, lines);
        QVERIFY(form);
        MeterSim *meter = m_meter.get();
        QCOMPARE(MetrahitWattmeter->StatusLabel->parentWidget(), form->StatusBarPanels[2]);

        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        const QString reading = QStringLiteral("777;333;111;");
        const auto withReading = [&] { return int(lines.filter(reading).size()); };
        QVERIFY(QTest::qWaitFor([&] { return withReading() >= 3; }, WaitMs));
        form->StopLog(form->TrafficButton);

        const qsizetype first = lines.indexOf(lines.filter(reading).first());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QCOMPARE(lines.at(i).endsWith(reading), i >= first);
            if (i < first)
                QCOMPARE(lines.at(i).split(QLatin1Char(';')).size(),
                         lines.at(first).split(QLatin1Char(';')).size() - 3);
        }
        QCOMPARE(form->UpdateTimerCallBackEvents.WattmeterData, reading);
        QVERIFY(!MetrahitWattmeter->Port->isOpen());
        QCOMPARE(MetrahitWattmeter->StatusLabel->text(), QStringLiteral("Metrahit: Stop RX OK"));
        QTRY_VERIFY_WITH_TIMEOUT(!meter->portOpen(), WaitMs);

        // The reading before the stop is not carried into the next run: no line of it is the meter block alone.
        lines.clear();
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QVERIFY(form->UpdateTimerCallBackEvents.WattmeterData.isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return withReading() >= 2; }, WaitMs));
        form->StopLog(form->TrafficButton);
        for (const QString &line : std::as_const(lines))
            QVERIFY2(line.split(QLatin1Char(';')).size() > 7, qPrintable(line));
    }

    // A meter reading is no line on its own while the controller is silent: lines begin once it answers again.
    void meterReadingMakesNoLineWithoutTheController()
    {
        ConnectRig rig;
        QStringList lines;
        TFormMain *form = startMetrahitWindow(rig, lines);
        QVERIFY(form);

        m_controller->setFault(1, sim::Fault::silence());
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QVERIFY(QTest::qWaitFor([&] { return !form->UpdateTimerCallBackEvents.WattmeterData.isEmpty(); }, WaitMs));
        const int seen = m_controller->transactionCount();
        QVERIFY(QTest::qWaitFor([&] { return m_controller->transactionCount() >= seen + 3; }, WaitMs));
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(form->HeldDatalog.LineCount(), 0);

        m_controller->setFault(1, sim::Fault());
        QVERIFY(QTest::qWaitFor([&] { return lines.size() >= 2; }, WaitMs));
        form->StopLog(form->TrafficButton);
        for (const QString &line : std::as_const(lines))
            QVERIFY2(line.split(QLatin1Char(';')).size() > 7 && line.endsWith(QStringLiteral("777;333;111;")),
                     qPrintable(line));
    }

    // A meter that is lost while logging runs (its port gone, the Metrahit's tenth failed reply in a row, a Hameg
    // that sends nothing) has its readings leave the lines: they come back with the first new reading.
    void lostMeterLeavesTheLines_data()
    {
        QTest::addColumn<bool>("metrahit");
        QTest::addColumn<QString>("fault");
        QTest::newRow("Metrahit port gone") << true << "gone";
        QTest::newRow("Metrahit ten failed replies") << true << "failures";
        QTest::newRow("Hameg port gone") << false << "gone";
        QTest::newRow("Hameg silent") << false << "silent";
        QTest::newRow("Hameg sends nothing readable") << false << "unreadable";
    }
    void lostMeterLeavesTheLines()
    {
        QFETCH(bool, metrahit);
        QFETCH(QString, fault);
        ConnectRig rig;
        MeterSim *meter = startMeter(rig, metrahit ? MeterSim::Kind::Metrahit : MeterSim::Kind::Hameg);
        QVERIFY(meter);
        meter->setIntervalMs(100);
        meter->setReadings(metrahit ? QVector<double>{1.25, 0, 0, 0, 250, 0.5} : QVector<double>{230, 1.5, 345});
        const QString reading = metrahit ? QStringLiteral("250;500;125;") : QStringLiteral("230;1500;34500;");
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("COM2"));
        QVERIFY(linkMeter(rig, link));
        TFormMain *form = startWindow(rig);
        QVERIFY(form);
        QStringList lines;
        form->DatalogObserver->Subscribe(QStringLiteral("test"),
                                         [&lines](TDatalogObserver *, const QString &line) { lines << line; });
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QVERIFY(QTest::qWaitFor([&] { return lines.filter(reading).size() >= 2; }, WaitMs));

        // Lost, back, and lost again in the same logging: each loss takes the reading off the lines.
        const QString next = metrahit ? QStringLiteral("40;500;300;") : QStringLiteral("100;2000;300;");
        for (const QString &held : {reading, next}) {
            if (fault == QLatin1String("gone")) {
                m_meter->stop();
                QVERIFY(QFile::remove(link));
            } else {
                MeterSim::Faults faults;
                faults.fiveFields = fault == QLatin1String("failures") ? 1000 : 0;
                faults.silence = fault == QLatin1String("silent");
                faults.nothingReadable = fault == QLatin1String("unreadable") ? 1000000 : 0;
                m_meter->setFaults(faults);
            }
            QTRY_VERIFY_WITH_TIMEOUT(form->UpdateTimerCallBackEvents.WattmeterData.isEmpty(), WaitMs);
            const qsizetype lost = lines.size();
            QVERIFY(QTest::qWaitFor([&] { return lines.size() >= lost + 3; }, WaitMs));
            for (qsizetype i = lost; i < lines.size(); ++i)
                QVERIFY2(!lines.at(i).endsWith(held), qPrintable(lines.at(i)));
            // Replies without a readable value are no sign of a working meter.
            if (fault == QLatin1String("unreadable"))
                QVERIFY2(HamegWattform->labhameg->text().startsWith(QLatin1String("Device error")),
                         qPrintable(HamegWattform->labhameg->text()));

            // The next reading the meter sends comes back into the lines.
            if (fault == QLatin1String("gone")) {
                m_meter = std::make_unique<MeterSim>(metrahit ? MeterSim::Kind::Metrahit : MeterSim::Kind::Hameg);
                QVERIFY(m_meter->start());
                m_meter->setIntervalMs(100);
                QVERIFY(linkMeter(rig, link));
            }
            m_meter->setReadings(metrahit ? QVector<double>{3, 0, 0, 0, 40, 0.5} : QVector<double>{100, 2, 3});
            m_meter->setFaults(MeterSim::Faults());
            QVERIFY(QTest::qWaitFor([&] { return !lines.mid(lost).filter(next).isEmpty(); }, WaitMs));
            if (!metrahit)
                QVERIFY2(HamegWattform->labhameg->text().startsWith(QLatin1String("Comm OK")),
                         qPrintable(HamegWattform->labhameg->text()));
        }
        form->StopLog(form->TrafficButton);
    }

    // The loss rule holds per value: a Hameg that goes on sending U while I and P read "----" keeps U on the lines,
    // and I and P become gaps there once they have not been read for the loss interval (not their last readings
    // for ever, as the readable U would otherwise keep them); read again, they come back. The meter is not lost.
    void hamegValueNoLongerSentIsAGap()
    {
        ConnectRig rig;
        MeterSim *meter = startMeter(rig, MeterSim::Kind::Hameg);
        QVERIFY(meter);
        meter->setIntervalMs(100);
        meter->setReadings({230, 1.5, 345});
        TFormMain *form = startWindow(rig);
        QVERIFY(form);
        QStringList lines;
        form->DatalogObserver->Subscribe(QStringLiteral("test"),
                                         [&lines](TDatalogObserver *, const QString &line) { lines << line; });
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QVERIFY(QTest::qWaitFor([&] { return lines.filter(QStringLiteral(";230;1500;34500;")).size() >= 2; }, WaitMs));

        MeterSim::Faults faults;
        faults.onlyFirstValue = 1000000;
        meter->setFaults(faults);
        meter->setReadings({231, 1.5, 345});
        // Twice the loss interval at the most; the lines in between still carry I and P, read shortly before.
        QVERIFY(QTest::qWaitFor([&] { return !lines.filter(QStringLiteral(";231;;;")).isEmpty(); }, 4 * WaitMs));
        const qsizetype gapAt = lines.indexOf(lines.filter(QStringLiteral(";231;;;")).first());
        QVERIFY(QTest::qWaitFor([&] { return lines.size() >= gapAt + 4; }, WaitMs));
        for (qsizetype k = gapAt; k < lines.size(); ++k)
            QVERIFY2(lines.at(k).endsWith(QLatin1String(";231;;;")), qPrintable(lines.at(k)));
        QVERIFY(!rig.eventLog().contains(QStringLiteral("Power meter lost")));
        QVERIFY2(HamegWattform->labhameg->text().startsWith(QLatin1String("Comm OK")),
                 qPrintable(HamegWattform->labhameg->text()));

        meter->setFaults(MeterSim::Faults());
        meter->setReadings({232, 2, 300});
        QVERIFY(QTest::qWaitFor([&] { return !lines.mid(gapAt).filter(QStringLiteral(";232;2000;30000;")).isEmpty(); },
                                WaitMs));
        form->StopLog(form->TrafficButton);
    }

    // A system file edited by hand that puts the meter on the link's device under another name: the logging start
    // leaves the meter off and says why, and the link goes on alone.
    void meterOnTheLinksPortIsNotStarted()
    {
        ConnectRig rig;
        QStringList lines;
        TFormMain *form = startMetrahitWindow(rig, lines);
        QVERIFY(form);
        QTemporaryDir dir;
        const QString byId = dir.filePath(QStringLiteral("usb-serial-port0"));
        QVERIFY(QFile::link(m_controller->portPath(), byId));
        QVERIFY(rig.set("SerialPorts", "COM2", byId));
        const int opens = MetrahitWattmeter->Port->openCount();
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QVERIFY(rig.eventLog().contains(QStringLiteral("Power meter not started")));
        QVERIFY(QTest::qWaitFor([&] { return lines.size() >= 3; }, WaitMs));
        QCOMPARE(MetrahitWattmeter->Port->openCount(), opens);
        QVERIFY(form->UpdateTimerCallBackEvents.WattmeterData.isEmpty());
        form->StopLog(form->TrafficButton);
    }

    // An answer far longer than any reply (a meter that floods the line) is not gathered: it counts as one failed
    // reply, and the reply after it is read.
    void floodIsNotGathered_data()
    {
        QTest::addColumn<bool>("metrahit");
        QTest::addColumn<int>("floodForMs"); // 0: a megabyte as fast as the line takes it
        QTest::newRow("Metrahit") << true << 0;
        QTest::newRow("Metrahit, a flood over several requests") << true << 3000;
        QTest::newRow("Hameg") << false << 0;
    }
    void floodIsNotGathered()
    {
        QFETCH(bool, metrahit);
        QFETCH(int, floodForMs);
        ConnectRig rig;
        MeterSim *meter = startMeter(rig, metrahit ? MeterSim::Kind::Metrahit : MeterSim::Kind::Hameg);
        QVERIFY(meter);
        meter->setIntervalMs(100);
        MeterSim::Faults faults;
        faults.flood = floodForMs > 0 ? 0 : 1;
        faults.floodBytes = 1 << 20;
        faults.floodForMs = floodForMs;
        meter->setFaults(faults);
        std::unique_ptr<TMetrahitWattmeter> metrahitMeter;
        std::unique_ptr<THamegWattform> hameg;
        platform::SerialComm *port = nullptr;
        QStringList texts;
        qsizetype gathered = 0;
        if (metrahit) {
            metrahitMeter = std::make_unique<TMetrahitWattmeter>();
            metrahitMeter->SettingsFile = rig.systemFile();
            metrahitMeter->OnCycleDone = [&](QObject *) { texts << metrahitMeter->MeterText; };
            port = metrahitMeter->Port;
        } else {
            hameg = std::make_unique<THamegWattform>();
            hameg->SettingsFile = rig.systemFile();
            hameg->OnCycleDone = [&](QObject *) { texts << hameg->MeterText; };
            port = hameg->VaComm1;
        }
        // Connected after the meter's own handlers: what the meter leaves gathered, and the failures it counted.
        int failures = 0;
        const auto look = [&] {
            gathered = std::max<qsizetype>(gathered, port->bufferedCount());
            if (metrahitMeter)
                failures = std::max(failures, metrahitMeter->FailureCount);
        };
        QObject::connect(port, &platform::SerialComm::rxChar, port, look);
        // What the flood itself counted, seen when the meter takes the line as quiet again: on a busy machine the
        // good reply after it may come late, a failure of its own.
        int failuresAtFloodEnd = -1;
        if (metrahit) {
            QObject::connect(metrahitMeter->ReplyTimer, &platform::Timer::OnTimer, port, look);
            QObject::connect(metrahitMeter->QuietTimer, &platform::Timer::OnTimer, port, [&] {
                look();
                if (failuresAtFloodEnd < 0 && !metrahitMeter->QuietTimer->Enabled())
                    failuresAtFloodEnd = failures;
            });
            metrahitMeter->Start();
        } else {
            QVERIFY(hameg->ReadSettings());
            hameg->Inittimer->setEnabled(true);
        }
        QTRY_VERIFY_WITH_TIMEOUT(meter->faults().flood == 0 && meter->faults().floodForMs == 0, WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!texts.isEmpty(), WaitMs);
        QCOMPARE(texts.first(), metrahit ? QStringLiteral("250;500;125;") : QStringLiteral("230;1500;34500;"));
        QVERIFY2(gathered < 8192, qPrintable(QString::number(gathered)));
        if (metrahit) {
            QCOMPARE(failuresAtFloodEnd, 1);
            QCOMPARE(metrahitMeter->FailureCount, 0);
            metrahitMeter->Stop();
        } else {
            hameg->Stop();
        }
    }

    // A Metrahit that floods without a pause for longer than ten request intervals: lost after ten intervals while
    // the flood goes on, no request goes out into the flood, and the next one only a whole request interval after
    // the flood's last character; its reply is read again.
    void metrahitFloodWithoutPause()
    {
        ConnectRig rig;
        MeterSim *meter = startMeter(rig, MeterSim::Kind::Metrahit);
        QVERIFY(meter);
        TMetrahitWattmeter metrahit;
        metrahit.SettingsFile = rig.systemFile();
        QStringList texts;
        metrahit.OnCycleDone = [&](QObject *) { texts << metrahit.MeterText; };
        bool floodOn = false, lost = false, lostInFlood = false;
        int intervalsInFlood = 0;
        metrahit.OnReadingLost = [&](QObject *) {
            lost = true;
            lostInFlood = !meter->eventTexts().contains(QLatin1String(MeterSim::FloodEnd));
        };
        // Connected after the meter's own handlers: the flood has begun once its first piece failed a reply.
        QObject::connect(metrahit.Port, &platform::SerialComm::rxChar, metrahit.Port,
                         [&] { floodOn = floodOn || metrahit.FailureCount > 0; });
        QObject::connect(metrahit.RequestTimer, &platform::Timer::OnTimer, metrahit.Port, [&] {
            if (floodOn && !lost)
                ++intervalsInFlood;
        });
        metrahit.Start();
        QTRY_VERIFY_WITH_TIMEOUT(!texts.isEmpty(), WaitMs);

        const int intervalMs = int(1000 * MeterTimeScale);
        MeterSim::Faults faults;
        faults.floodForMs = 14 * intervalMs;
        meter->clearLog();
        meter->setFaults(faults);
        const qsizetype good = texts.size();
        QTRY_VERIFY_WITH_TIMEOUT(meter->eventTexts().contains(QLatin1String(MeterSim::FloodEnd)), 4 * WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(texts.size() > good, WaitMs);
        metrahit.Stop();

        QVERIFY(lost);
        QVERIFY(lostInFlood);
        // The failed reply is the first interval; the loss comes in the ninth after it (the eight before it counted
        // here, the ninth's own tick raising the loss).
        QVERIFY2(intervalsInFlood >= 8, qPrintable(QString::number(intervalsInFlood)));
        // The simulated meter reads nothing while it floods: a request sent into the flood is logged at its end.
        const QList<MeterSim::Event> events = meter->events();
        qint64 floodEnd = -1, nextRequest = -1;
        int requestsBefore = 0;
        for (const MeterSim::Event &e : events) {
            if (e.text == QLatin1String(MeterSim::FloodEnd))
                floodEnd = e.atMs;
            else if (e.text == QLatin1String("VAL:PWR?") && floodEnd < 0)
                ++requestsBefore;
            else if (e.text == QLatin1String("VAL:PWR?") && nextRequest < 0)
                nextRequest = e.atMs;
        }
        QVERIFY(requestsBefore >= 1); // the last of them the one the flood answers
        QVERIFY(floodEnd >= 0 && nextRequest >= 0);
        // A whole interval of quiet after the last character (the log's clock in whole milliseconds).
        QVERIFY2(nextRequest - floodEnd >= intervalMs - 5,
                 qPrintable(QStringLiteral("%1 ms after the flood").arg(nextRequest - floodEnd)));
        QCOMPARE(texts.last(), QStringLiteral("250;500;125;"));
    }

    void hamegSetUpStartReadingsAndStop()
    {
        ConnectRig rig;
        MeterSim *meter = startMeter(rig, MeterSim::Kind::Hameg);
        QVERIFY(meter);
        meter->setIntervalMs(100);
        TFormMain *form = startWindow(rig);
        QVERIFY(form);
        QCOMPARE(HamegWattform->labhameg->parentWidget(), form->StatusBarPanels[2]);

        // The start phase after each tick of the start timer.
        QList<int> phases;
        QObject::connect(HamegWattform->Inittimer, &platform::Timer::OnTimer, form,
                         [&phases] { phases << HamegWattform->InitPhase; });
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QVERIFY(HamegWattform->Inittimer->Enabled());
        QTRY_COMPARE_WITH_TIMEOUT(form->UpdateTimerCallBackEvents.WattmeterData, QStringLiteral("230;1500;34500;"),
                                  WaitMs);
        // After the third tick the start timer is off and reception runs.
        QVERIFY(!HamegWattform->Inittimer->Enabled());
        QCOMPARE(HamegWattform->InitPhase, 0);
        QCOMPARE(HamegWattform->labhameg->text(), QStringLiteral("Comm OK Hameg COM 2"));
        QVERIFY(!HamegWattform->ErrorFlag);
        QCOMPARE(meter->eventTexts().mid(0, 10),
                 QStringList({MeterSim::Opened, "watt", "watt", "auto:u", "auto:u", "auto:i", "auto:i",
                              MeterSim::Closed, MeterSim::Opened, "ma1"}));
        // The set-up and "ma1" on ticks of their own, the set-up's first: the simulated meter's clock cannot show the
        // wait between them on a busy machine, where it may read both at once.
        const qsizetype setUp = phases.indexOf(1);
        QVERIFY2(setUp >= 0 && phases.indexOf(2) > setUp, qPrintable(QString::number(phases.size())));

        meter->setReadings({2500, 0.25, 4});
        QTRY_COMPARE_WITH_TIMEOUT(form->UpdateTimerCallBackEvents.WattmeterData, QStringLiteral("2500;250;400;"),
                                  WaitMs);

        form->StopLog(form->TrafficButton);
        QCOMPARE(HamegWattform->labhameg->text(), QStringLiteral("Hameg: Stop RX OK"));
        QVERIFY(!HamegWattform->VaComm1->isOpen());
        QTRY_VERIFY_WITH_TIMEOUT(!meter->outputOn(), WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(meter->eventTexts().last(), QString(MeterSim::Closed), WaitMs);
        QCOMPARE(meter->eventTexts().filter(QStringLiteral("ma")), QStringList({"ma1", "ma0"}));
    }

    void hamegStopsWhenTheWindowCloses()
    {
        ConnectRig rig;
        MeterSim *meter = startMeter(rig, MeterSim::Kind::Hameg);
        QVERIFY(meter);
        meter->setIntervalMs(100);
        TFormMain *form = startWindow(rig);
        QVERIFY(form);
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QTRY_VERIFY_WITH_TIMEOUT(meter->outputOn(), WaitMs);
        form->close();
        QTRY_VERIFY_WITH_TIMEOUT(!meter->outputOn(), WaitMs);
        QVERIFY(!HamegWattform->VaComm1->isOpen());
    }

    // A stop before the start timer's last tick ends the start: nothing more goes out.
    void hamegStopInsideTheStartPhases_data()
    {
        QTest::addColumn<int>("phasesRun");
        QTest::newRow("at once") << 0;
        QTest::newRow("after the set-up") << 1;
    }
    void hamegStopInsideTheStartPhases()
    {
        QFETCH(int, phasesRun);
        ConnectRig rig;
        MeterSim *meter = startMeter(rig, MeterSim::Kind::Hameg);
        QVERIFY(meter);
        TFormMain *form = startWindow(rig);
        QVERIFY(form);
        HamegWattform->Inittimer->setInterval(600000); // the test runs the phases itself
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        for (int i = 0; i < phasesRun; ++i)
            HamegWattform->InittimerTimer();
        QCOMPARE(HamegWattform->InitPhase, phasesRun);

        form->StopLog(form->TrafficButton);
        QVERIFY(!HamegWattform->Inittimer->Enabled());
        QCOMPARE(HamegWattform->InitPhase, 0);
        HamegWattform->Inittimer->setInterval(200);
        QTest::qWait(400); // longer than the phases still due
        const QStringList events = meter->eventTexts();
        QCOMPARE(events.contains(QStringLiteral("watt")), phasesRun > 0);
        QVERIFY(!events.contains(QStringLiteral("ma1")));
        QVERIFY(!HamegWattform->VaComm1->isOpen());
        QVERIFY(!meter->outputOn());
    }

    // The Hameg's port goes away while it sends: told at once; a stop then cannot send "ma0" and says so instead of
    // "Stop RX OK".
    void hamegStopOnAPortThatWentAway()
    {
        ConnectRig rig;
        MeterSim *meter = startMeter(rig, MeterSim::Kind::Hameg);
        QVERIFY(meter);
        meter->setIntervalMs(100);
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("COM2"));
        QVERIFY(linkMeter(rig, link));
        TFormMain *form = startWindow(rig);
        QVERIFY(form);
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QTRY_COMPARE_WITH_TIMEOUT(form->UpdateTimerCallBackEvents.WattmeterData, QStringLiteral("230;1500;34500;"),
                                  WaitMs);

        m_meter->stop();
        QVERIFY(QFile::remove(link));
        QTRY_VERIFY_WITH_TIMEOUT(!HamegWattform->VaComm1->isOpen(), WaitMs);
        QCOMPARE(HamegWattform->labhameg->text(), QStringLiteral("Comm error Hameg COM 2"));
        QVERIFY(HamegWattform->ErrorFlag);
        form->StopLog(form->TrafficButton);
        QCOMPARE(HamegWattform->labhameg->text(), QStringLiteral("TX error: Port 2"));
        QVERIFY(HamegWattform->ErrorFlag);
        QVERIFY(!HamegWattform->RestartTimer->Enabled());
    }

    // After the port went away the meter is started again once a second; a meter behind the name again gets "ma1"
    // and its readings reach the lines.
    void hamegStartsAgainOnceThePortIsBack()
    {
        ConnectRig rig;
        MeterSim *meter = startMeter(rig, MeterSim::Kind::Hameg);
        QVERIFY(meter);
        meter->setIntervalMs(100);
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("COM2"));
        QVERIFY(linkMeter(rig, link));
        TFormMain *form = startWindow(rig);
        QVERIFY(form);
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QTRY_VERIFY_WITH_TIMEOUT(meter->outputOn(), WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!form->UpdateTimerCallBackEvents.WattmeterData.isEmpty(), WaitMs);

        m_meter->stop();
        QVERIFY(QFile::remove(link));
        QTRY_VERIFY_WITH_TIMEOUT(HamegWattform->RestartTimer->Enabled(), WaitMs);
        m_meter = std::make_unique<MeterSim>(MeterSim::Kind::Hameg);
        QVERIFY(m_meter->start());
        m_meter->setIntervalMs(100);
        m_meter->setReadings({100, 2, 3});
        QVERIFY(linkMeter(rig, link));
        QTRY_COMPARE_WITH_TIMEOUT(form->UpdateTimerCallBackEvents.WattmeterData, QStringLiteral("100;2000;300;"),
                                  WaitMs);
        QCOMPARE(m_meter->eventTexts().filter(QStringLiteral("ma")), QStringList({"ma1"}));
        QVERIFY(!HamegWattform->RestartTimer->Enabled());
        QVERIFY(!HamegWattform->ErrorFlag);
        form->StopLog(form->TrafficButton);
        QCOMPARE(HamegWattform->labhameg->text(), QStringLiteral("Hameg: Stop RX OK"));
    }

    // A set-up that fails shows the NoComm text and sets the error flag; while it is set nothing is read.
    void hamegFailedSetUpTakesNoReply()
    {
        ConnectRig rig;
        MeterSim *meter = startMeter(rig, MeterSim::Kind::Hameg);
        QVERIFY(meter);
        meter->setIntervalMs(50);
        THamegWattform hameg;
        hameg.SettingsFile = rig.systemFile();
        QVERIFY(hameg.ReadSettings());
        THamegWattform::TCommPortParameters missing = hameg.CommPortParameters;
        missing.CommAdapter = QStringLiteral("COM3");
        hameg.SendInit(*hameg.VaComm1, *hameg.labhameg, missing, *hameg.HamegCommLED);
        QCOMPARE(hameg.labhameg->text(), QStringLiteral("No commHamegPort 3"));
        QVERIFY(hameg.ErrorFlag);

        int cycles = 0;
        hameg.OnCycleDone = [&cycles](QObject *) { ++cycles; };
        hameg.VaComm1->setDeviceName(meter->portPath());
        QVERIFY(hameg.VaComm1->open());
        QCOMPARE(hameg.VaComm1->writeText(QStringLiteral("ma1\r")), 4);
        QTRY_VERIFY_WITH_TIMEOUT(meter->sent() >= 3, WaitMs);
        QCOMPARE(hameg.VaComm1->writeText(QStringLiteral("ma0\r")), 4);
        QTRY_VERIFY_WITH_TIMEOUT(!meter->outputOn(), WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!hameg.Hameg_rx_Timer1->Enabled(), WaitMs);
        QCOMPARE(cycles, 0);
        QVERIFY(hameg.MeterText.isEmpty());
        QVERIFY(hameg.VaComm1->bufferedCount() > 0); // what came stays in the port
        hameg.VaComm1->close();
    }
};

QTEST_MAIN(TestMetersLink)
#include "test_meters_link.moc"
