// What the station reads from the safety tester is the answer to its own queries, and only a measurement: a line sent
// unasked, a reading no tester measures and an earlier answer still held by the port never make a decision.

#include "tester_rig.h"
#include "tools/testerlink.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The blocks of a unit that fails on its true readings: EC 50 mOhm, 5.0 A (below the set 10 A), 0.5 V; HV 1502 V
// and 15 mA (above Imax 10).
QStringList failBlock(bool hv)
{
    QStringList block = hv ? HvPassBlock : EcPassBlock;
    if (hv) {
        block[11] = QStringLiteral("Strom:        Uist  =  15 mA   Imax  =  0010 mA");
        block.last() = QStringLiteral("Hochspannungsprüfung NICHT bestanden");
    } else {
        block[9] = QStringLiteral("Prüfstrom:10 A      Iist  =  5.0 A");
        block[10] = QStringLiteral("Spannung max:12 V      Uist  =  0.5 V");
        block[11] = QStringLiteral("Widerstand:    Rist  =  50 mOhm    Rmax  =  100 mOhm");
        block.last() = QStringLiteral("Schutzleiterprüfung NICHT bestanden");
    }
    return block;
}

Sim::Readings failReadings(bool hv)
{
    Sim::Readings readings;
    if (hv) {
        readings.hvCurrent = QStringLiteral("15");
    } else {
        readings.ecResistance = QStringLiteral("50");
        readings.ecCurrent = QStringLiteral("5.0");
        readings.ecVoltage = QStringLiteral("0.5");
    }
    return readings;
}

// A descriptor on the tester's port beside the station's: it keeps the port's input while the station has it
// closed, and tells how much input the port holds that nobody has read. It never reads.
class PortHolder
{
public:
    explicit PortHolder(const QString &path)
        : m_fd(::open(path.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
    {}
    ~PortHolder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }
    // Waits, without letting the station read, until the port holds at least count bytes.
    bool waitPending(int count) const
    {
        QElapsedTimer clock;
        clock.start();
        int pending = 0;
        while (::ioctl(m_fd, FIONREAD, &pending) == 0 && pending < count) {
            if (clock.elapsed() > 10000)
                return false;
            QThread::usleep(200);
        }
        return pending >= count;
    }

private:
    int m_fd = -1;
};

} // namespace

class TestTesterAnswers : public QObject
{
    Q_OBJECT

private slots:
    // One line the tester sends unasked after one of its answers, a value that would turn the decision round if it
    // were read in place of a reading. For each query of the run, both models, both tests, a passing and a failing
    // unit: the test ends with the decision the true readings give, or with "COM Fehler!" and none.
    void unaskedLineNeverDecides_data()
    {
        QTest::addColumn<Sim::Model>("model");
        QTest::addColumn<bool>("hv");
        QTest::addColumn<bool>("pass");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("nth");
        for (Sim::Model model : {Sim::Model::PX2400, Sim::Model::VT6610}) {
            for (bool hv : {false, true}) {
                for (bool pass : {true, false}) {
                    QHash<QString, int> seen;
                    for (const QString &command : passCommands(model, hv)) {
                        if (!command.endsWith(QLatin1Char('?')))
                            continue;
                        const int nth = ++seen[command];
                        QTest::newRow(qPrintable(
                            QStringLiteral("%1 %2 %3, after %4 #%5")
                                .arg(Sim::modelName(model), hv ? "HV" : "EC", pass ? "passing" : "failing", command)
                                .arg(nth)))
                            << model << hv << pass << command << nth;
                    }
                }
            }
        }
    }
    void unaskedLineNeverDecides()
    {
        QFETCH(Sim::Model, model);
        QFETCH(bool, hv);
        QFETCH(bool, pass);
        QFETCH(QString, query);
        QFETCH(int, nth);
        TesterRig rig(model);
        Sim::Faults faults;
        faults.strayAfter = query;
        faults.strayAt = nth;
        // EC 50 / 20 / 5.0 / 0.5 reads 20 A; 45.00 / 5 / 10.10 / 0.45 reads 5 A. HV 1502 / 5 / 15 reads 5 mA;
        // 1502.00 / 15 / 5.00 reads 15 mA.
        faults.strayLine = hv ? (pass ? QStringLiteral("15") : QStringLiteral("5"))
                              : (pass ? QStringLiteral("5") : QStringLiteral("20"));
        rig.tester.setFaults(faults);
        rig.tester.setReadings(pass ? Sim::Readings{} : failReadings(hv));
        QVERIFY(rig.open(Sim::modelName(model)));
        QVERIFY(rig.run(hv));
        QVERIFY(rig.tester.commands().count(query) >= nth); // the line went out
        rig.expectTrueDecisionOrError(hv, pass, pass ? (hv ? HvPassBlock : EcPassBlock) : failBlock(hv));
    }

    // The identification is one line: a line more is a COM error, and nothing is configured on a tester that
    // answers so.
    void unaskedLineInTheIdentificationIsAComError_data()
    {
        QTest::addColumn<Sim::Model>("model");
        QTest::addColumn<bool>("hv");
        for (Sim::Model model : {Sim::Model::PX2400, Sim::Model::VT6610}) {
            for (bool hv : {false, true})
                QTest::newRow(qPrintable(Sim::modelName(model) + (hv ? " HV" : " EC"))) << model << hv;
        }
    }
    void unaskedLineInTheIdentificationIsAComError()
    {
        QFETCH(Sim::Model, model);
        QFETCH(bool, hv);
        TesterRig rig(model);
        Sim::Faults faults;
        faults.strayAfter = TesterLink::IdentQuery;
        faults.strayAt = 1;
        faults.strayLine = QStringLiteral("5");
        rig.tester.setFaults(faults);
        QVERIFY(rig.open(Sim::modelName(model)));
        QVERIFY(rig.run(hv));
        QCOMPARE(rig.tester.commands(), QStringList{TesterLink::IdentQuery});
        QCOMPARE(rig.script->shownTexts(), QStringList{QStringLiteral("COM Fehler!")});
        rig.expectComError(hv);
        QVERIFY(rig.trace(hv).contains(QStringLiteral("Identification with lines not asked for: 2 lines, 1 asked")));
    }

    // A reading no tester measures (negative, nan, infinite) is no value to judge: "COM Fehler!", no block.
    void impossibleReadingIsAnError_data()
    {
        QTest::addColumn<Sim::Model>("model");
        QTest::addColumn<bool>("hv");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("value");
        QTest::newRow("EC R negative") << Sim::Model::PX2400 << false << "ecResistance"
                                       << "-5";
        QTest::newRow("EC I inf") << Sim::Model::VT6610 << false << "ecCurrent"
                                  << "inf";
        QTest::newRow("EC U nan") << Sim::Model::PX2400 << false << "ecVoltage"
                                  << "nan";
        QTest::newRow("HV I negative") << Sim::Model::VT6610 << true << "hvCurrent"
                                       << "-0.5";
        QTest::newRow("HV U too large") << Sim::Model::PX2400 << true << "hvVoltage"
                                        << "1e999";
        QTest::newRow("HV I -NaN") << Sim::Model::PX2400 << true << "hvCurrent"
                                   << "-NaN";
    }
    void impossibleReadingIsAnError()
    {
        QFETCH(Sim::Model, model);
        QFETCH(bool, hv);
        QFETCH(QString, reading);
        QFETCH(QString, value);
        TesterRig rig(model);
        Sim::Readings readings;
        QHash<QString, QString *> fields{{"ecResistance", &readings.ecResistance},
                                         {"ecCurrent", &readings.ecCurrent},
                                         {"ecVoltage", &readings.ecVoltage},
                                         {"hvVoltage", &readings.hvVoltage},
                                         {"hvCurrent", &readings.hvCurrent}};
        *fields.value(reading) = value;
        rig.tester.setReadings(readings);
        TTestForm *f = rig.open(Sim::modelName(model));
        QVERIFY(f);
        rig.script->expectMessage(QStringLiteral("COM Fehler!"));
        QVERIFY(rig.run(hv));
        VERIFY_SCRIPT(rig);
        rig.expectComError(hv);
        QVERIFY2(rig.trace(hv).contains(QStringLiteral("Reading is no measurement: \"%1\"").arg(value)),
                 qPrintable(rig.trace(hv).join('\n')));
    }

    // An earlier unit's readings still held by the port, unread, when the station opens it or sends the reading
    // queries: dropped with what came before the command, never judged. This unit's 950 mOhm fails at Rmax 100.
    void staleAnswerInThePortIsNotJudged_data()
    {
        QTest::addColumn<Sim::Model>("model");
        QTest::addColumn<int>("beforeState"); // 0: at the port's opening
        for (Sim::Model model : {Sim::Model::PX2400, Sim::Model::VT6610}) {
            QTest::newRow(qPrintable(Sim::modelName(model) + " at the port's opening")) << model << 0;
            QTest::newRow(qPrintable(Sim::modelName(model) + " before the reading queries")) << model << 10;
        }
    }
    void staleAnswerInThePortIsNotJudged()
    {
        QFETCH(Sim::Model, model);
        QFETCH(int, beforeState);
        TesterRig rig(model);
        Sim::Readings readings;
        readings.ecResistance = QStringLiteral("950.00");
        rig.tester.setReadings(readings);
        TTestForm *f = rig.open(Sim::modelName(model));
        QVERIFY(f);
        PortHolder holder(rig.tester.portPath());
        QVERIFY(holder.isOpen());
        const QByteArray stale("45.00\n10.10\n0.45\n");
        bool sent = false;
        const auto leaveStale = [&] {
            rig.tester.sendUnasked(stale);
            sent = holder.waitPending(int(stale.size()));
        };
        if (beforeState == 0)
            leaveStale();
        QVERIFY(rig.run(false, 200, [&](int state) {
            if (state == beforeState && !sent)
                leaveStale();
        }));
        QVERIFY(sent);
        VERIFY_SCRIPT(rig);
        QCOMPARE(f->SafetyOutcome(TTestForm::TSafetyTest::Ec), TSafetyOutcome::Failed);
        QCOMPARE(rig.block().at(11), QStringLiteral("Widerstand:    Rist  =  950.00 mOhm    Rmax  =  100 mOhm"));
        const QStringList trace = rig.trace(false);
        const int dropped = int(trace.indexOf(QStringLiteral("Dropped, came before the command:")));
        QVERIFY2(dropped > 0, qPrintable(trace.join('\n')));
        QCOMPARE(trace.mid(dropped + 1, 3), QStringList({"45.00", "10.10", "0.45"}));
    }
};

QTEST_MAIN(TestTesterAnswers)
#include "test_testeranswers.moc"
