#pragma once
// The station with the simulated safety tester behind the test spec file's tester port (COM3): a unit entered and
// prepared, the tests run tick by tick once the line has settled, and the blocks and commands of a passing test.

#include "gui/station_rig.h"
#include "platform/serialcomm.h"
#include "platform/timer.h"
#include "safetytestersim.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <functional>

using Sim = sim::SafetyTesterSim;
Q_DECLARE_METATYPE(sim::SafetyTesterSim::Model)

#define VERIFY_SCRIPT(rig) QVERIFY2((rig).script->failures().isEmpty(), qPrintable((rig).script->failures().join('\n')))

const QStringList EcPassBlock{"",
                              "",
                              "Prüfer:    Ann",
                              "Gerät:    QZV 3 -L",
                              "Seriennummer:    KV242Q311234",
                              "Datum:    5.3.2024 08:07:09",
                              "",
                              "Schutzleiterprüfung (EC)",
                              "Prüfzeit:0005 s",
                              "Prüfstrom:10 A      Iist  =  10.10 A",
                              "Spannung max:12 V      Uist  =  0.45 V",
                              "Widerstand:    Rist  =  45.00 mOhm    Rmax  =  100 mOhm",
                              "Schutzleiterprüfung bestanden"};
const QStringList HvPassBlock{"",
                              "",
                              "Prüfer:    Ann",
                              "Gerät:    QZV 3 -L",
                              "Seriennummer:    KV242Q311234",
                              "Datum:    5.3.2024 08:07:09",
                              "",
                              "Hochspannungsprüfung (HV)",
                              "Prüfzeit: 0003 s",
                              "Prüfspannung: 1500 V",
                              "Spannung min: 1400 V    Uist  =  1502.00 V    Umax  =  1600 V",
                              "Strom:        Uist  =  5.00 mA   Imax  =  0010 mA",
                              "Hochspannungsprüfung bestanden"};

inline QStringList repeated(const QString &command, int times)
{
    QStringList list;
    for (int i = 0; i < times; ++i)
        list << command;
    return list;
}

// The commands of a passing test with the default status scripts (three status answers after the measurement).
inline QStringList passCommands(Sim::Model model, bool hv)
{
    const bool px = model == Sim::Model::PX2400;
    QStringList c{"*IDN?", "*CLS", "*CLS", "*CLS"};
    if (hv && px) {
        c << "*CEQ"
          << "CONF:H5:DEF"
          << "CONF:H5:UTYP:DC "
          << "CONF:H5:TIME 0003"
          << "CONF:H5:UNOM 1500"
          << "CONF:H5:IMAX 0010"
          << "CONF:H5:TIME?"
          << "CONF:H5:UNOM?"
          << "CONF:H5:UTYP?"
          << "CONF:H5:IMAX?"
          << "*STA?"
          << "MEAS:H5" << repeated("*STA?", 3) << "READ:H5:VOLT?"
          << "READ:H5:CURR?";
    } else if (hv) {
        c << "*CEQ"
          << "CONF:HA:DEF"
          << "CONF:HA:TIME 0003"
          << "CONF:HA:VOLT 1500"
          << "CONF:HA:IMAX 0010"
          << "CONF:HA:TIME?"
          << "CONF:HA:VOLT?"
          << "CONF:HA:UTYP?"
          << "CONF:HA:IMAX?"
          << "*STA?"
          << "MEAS:HA" << repeated("*STA?", 3) << "READ:HA:VOLT?"
          << "READ:HA:CURR?";
    } else {
        const QString current = px ? "CONF:PW:IMIN" : "CONF:PW:CURR";
        c << "CONF:PW:TIME 0005" << current + " 10"
          << "CONF:PW:MODE:MAN"
          << "CONF:PW:TIME?" << current + "?"
          << "CONF:PW:MODE?"
          << "*STA?"
          << "MEAS:PW" << repeated("*STA?", 3) << "READ:PW:RES?"
          << "READ:PW:CURR?"
          << "READ:PW:VOLT?";
    }
    return c << "*CLS"
             << "*RST";
}

// Rows of each model with each test; the PX2400's HV test left out where it behaves otherwise.
inline void addModelRows(bool withPx2400Hv)
{
    QTest::addColumn<Sim::Model>("model");
    QTest::addColumn<bool>("hv");
    for (Sim::Model model : {Sim::Model::PX2400, Sim::Model::VT6610}) {
        for (bool hv : {false, true}) {
            if (hv && model == Sim::Model::PX2400 && !withPx2400Hv)
                continue;
            QTest::newRow(qPrintable(Sim::modelName(model) + (hv ? " HV" : " EC"))) << model << hv;
        }
    }
}

class TesterRig : public StationRig
{
public:
    explicit TesterRig(Sim::Model model) : tester(model) {}
    ~TesterRig()
    {
        FreeWindows(); // the station lets go of the port before the tester goes
        tester.stop();
    }

    // The tester on COM3, the test spec file naming testDevice, the station with it loaded, a unit entered and
    // prepared.
    TTestForm *open(const QString &testDevice, const QHash<QString, QString> &specLines = {})
    {
        if (!tester.start())
            return nullptr;
        set("SerialPorts", "COM3", tester.portPath());
        platform::IniFile spec(specPath());
        spec.writeString(QStringLiteral("ExternalTestDevices"), QStringLiteral("TestDevice"), testDevice);
        for (auto it = specLines.cbegin(); it != specLines.cend(); ++it) {
            const QString section = it.key().startsWith('E') ? "ECReportLinesText" : "HVReportLinesText";
            spec.writeString(section, it.key(), it.value());
        }
        TTestForm *f = StationRig::open();
        if (!f)
            return nullptr;
        f->Clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(8, 7, 9)); };
        QObject::connect(f->VaComm1, &platform::SerialComm::rxChar, f, [this](int count) { m_received += count; });
        enter(QStringLiteral("KV242Q311234"), QStringLiteral("QZV 3 -L"));
        f->PrepareNewTest();
        m_memoLines = reportMemo().size();
        return f;
    }

    // Presses the test's button, then ticks the test's timer until the test is idle again. The test gives the ticks
    // itself, each once the line has settled: everything the station wrote has reached the tester and been answered,
    // and the station has taken every answer byte after its quiet time. A busy machine then cannot make a tick read
    // half an answer; the receive timer and the PX2400's pauses still run on the time scale.
    // beforeTick, when given, is called with the state each tick is about to run.
    bool run(bool hv, int maxTicks = 200, const std::function<void(int)> &beforeTick = {})
    {
        TTestForm *f = TestForm;
        (hv ? f->Button_HV_TEST : f->Button_EC_TEST)->click();
        platform::Timer *timer = hv ? f->Timer_HV_test : f->Timer_EC_test;
        startInterval = timer->Interval();
        timer->setInterval(24 * 3600 * 1000); // no tick of its own
        const int &state = hv ? f->HvState : f->EcState;
        for (int ticks = 0; state != 0 || timer->Enabled(); ++ticks) {
            if (ticks > maxTicks || !waitSettled())
                return false;
            if (beforeTick)
                beforeTick(state);
            emit timer->OnTimer();
        }
        return true;
    }
    // Presses the test's button and lets the test's own timer tick until the test is idle again.
    bool runOnItsOwn(bool hv)
    {
        TTestForm *f = TestForm;
        (hv ? f->Button_HV_TEST : f->Button_EC_TEST)->click();
        platform::Timer *timer = hv ? f->Timer_HV_test : f->Timer_EC_test;
        const int &state = hv ? f->HvState : f->EcState;
        return QTest::qWaitFor([&] { return state == 0 && !timer->Enabled(); }, 120000);
    }
    bool waitSettled() const
    {
        QElapsedTimer clock;
        clock.start();
        while (!settled()) {
            if (clock.elapsed() > 10000)
                return false;
            QCoreApplication::processEvents();
            QThread::usleep(200);
        }
        return true;
    }
    bool settled() const
    {
        platform::SerialComm *port = TestForm->VaComm1;
        return port->waitWritten(0) && tester.bytesHandled() == port->writtenCount() &&
               tester.bytesAnswered() == m_received && !TestForm->Timer_RX->Enabled();
    }

    // What the test appended to the report memo.
    QStringList block() const { return reportMemo().mid(m_memoLines); }
    QStringList trace(bool hv) const
    {
        return (hv ? TestForm->Memo_HV : TestForm->Memo_EC)->toPlainText().split(QLatin1Char('\n'));
    }
    // The test ended, port closed, the three buttons back.
    bool idleAfterwards() const
    {
        const TTestForm *f = TestForm;
        return !f->VaComm1->isOpen() && f->Button_EC_TEST->isEnabled() && f->Button_HV_TEST->isEnabled() &&
               f->Button_TEST->isEnabled() && f->VrProgressBar_EC_test->value() == 0 &&
               f->VrProgressBar_HV_test->value() == 0;
    }
    // Ends with the decision the true readings give, with their block, or without a decision ("COM Fehler!" told
    // once, no block); never another.
    void expectTrueDecisionOrError(bool hv, bool truePass, const QStringList &trueBlock)
    {
        const TTestForm *f = TestForm;
        const TSafetyOutcome outcome = f->SafetyOutcome(hv ? TTestForm::TSafetyTest::Hv : TTestForm::TSafetyTest::Ec);
        const QString trace = this->trace(hv).join('\n');
        if (outcome == TSafetyOutcome::Undecided) {
            QCOMPARE(script->shownTexts(), QStringList{QStringLiteral("COM Fehler!")});
            QVERIFY2(block().isEmpty(), qPrintable(block().join('\n')));
            expectFailed(hv);
            return;
        }
        QVERIFY2(script->shownTexts().isEmpty(), qPrintable(script->shownTexts().join('\n')));
        QVERIFY2(outcome == (truePass ? TSafetyOutcome::Passed : TSafetyOutcome::Failed), qPrintable(trace));
        QCOMPARE(block(), trueBlock);
    }
    void expectFailed(bool hv) const
    {
        const TTestForm *f = TestForm;
        QCOMPARE(hv ? f->UnitTestVar.HvPassed : f->UnitTestVar.EcPassed, 0);
        QCOMPARE((hv ? f->Label_HV_test_result : f->Label_EC_test_result)->text(),
                 hv ? QStringLiteral("HV Test nicht bestanden") : QStringLiteral("EC Test nicht bestanden"));
        QCOMPARE((hv ? f->Label_OK_HV : f->Label_OK_EC)->text(), QStringLiteral("Fehler"));
        QVERIFY(idleAfterwards());
    }
    // The test ended on a COM error: failed, no block in the report, never decided.
    void expectComError(bool hv)
    {
        expectFailed(hv);
        QVERIFY(block().isEmpty());
        QCOMPARE(TestForm->SafetyOutcome(hv ? TTestForm::TSafetyTest::Hv : TTestForm::TSafetyTest::Ec),
                 TSafetyOutcome::Undecided);
    }

    Sim tester;
    int startInterval = 0; // the test timer's interval as the button set it

private:
    int m_memoLines = 0;
    qint64 m_received = 0; // answer bytes the station's port took
};
