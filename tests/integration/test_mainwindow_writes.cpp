// The main window's own writes against the simulated unit while it polls: the value entry and the write lock's
// enable value count only once the unit then holds the value, read back from the poll where a request polls the
// register (1, 39) and through the read slot where none does (120). A write refused, not answered, or acknowledged
// and not kept is told with what the unit holds, and never as written.
#include "gui/connect_rig.h"
#include "link/busaction.h"
#include "link/unitputback.h"
#include "mainwindow/inputdialog.h"
#include "simcontroller.h"

#include <QLineEdit>

namespace {

constexpr int WaitMs = 20000;
constexpr int Unpolled = 120;    // above the profile's polled holding registers 0..39
constexpr int WatchedField = 42; // the datalog field of holding register 39

} // namespace

Q_DECLARE_METATYPE(sim::Fault)

class TestMainWindowWrites : public QObject
{
    Q_OBJECT
private:
    sim::SimController m_controller;
    std::unique_ptr<ConnectRig> m_rig;

    // The sample's unit on its profile, logging; profileEdit changes the profile copy before it is loaded.
    bool startLogging(const std::function<void(platform::IniFile &)> &profileEdit = {})
    {
        m_rig = std::make_unique<ConnectRig>();
        platform::IniFile profile(m_rig->profile());
        if (profileEdit)
            profileEdit(profile);
        QString error;
        if (!m_controller.loadProfile(m_rig->profile(), &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        m_controller.setHolding(1, Unpolled, 0);
        m_controller.setHolding(1, 39, 1); // the write enable, as the sample's unit starts
        TFormMain *form = m_rig->startOn(m_controller.portPath(), m_rig->profile());
        if (!form)
            return false;
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        return QTest::qWaitFor([form] { return form->HeldDatalog.LineCount() >= 2; }, WaitMs);
    }

    int lines() const { return FormMain->HeldDatalog.LineCount(); }

    // The three ways a write of value to reg is not kept by a unit holding held, with what the program tells.
    static void addFaultRows(int reg, int value, int held)
    {
        const QString how = reg == Unpolled ? QStringLiteral("read slot") : QStringLiteral("polled");
        const QString write = QStringLiteral("%1 := %2 ").arg(reg).arg(value);
        QTest::addRow("%s: refused", qPrintable(how))
            << reg << sim::Fault::exception(2) << write + QStringLiteral("(refused, exception 2)");
        QTest::addRow("%s: not answered", qPrintable(how))
            << reg << sim::Fault::silence() << write + QStringLiteral("(no answer)");
        QTest::addRow("%s: acknowledged, not kept", qPrintable(how))
            << reg << sim::Fault::unstored() << write + QStringLiteral("(the unit holds %1)").arg(held);
    }

private slots:
    void initTestCase()
    {
        platform::setTimeScale(0.01);
        QString error;
        QVERIFY2(m_controller.start(&error), qPrintable(error));
    }

    void cleanup()
    {
        const QStringList failures = m_rig ? m_rig->script->failures() : QStringList();
        m_rig.reset();
        m_controller.clearFaults();
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
    }

    void valueEntryCountsWhatTheUnitHolds_data()
    {
        QTest::addColumn<int>("reg");
        QTest::addColumn<sim::Fault>("fault");
        QTest::addColumn<QString>("told");
        addFaultRows(1, 215, 250);
        addFaultRows(Unpolled, 215, 250);
    }
    void valueEntryCountsWhatTheUnitHolds()
    {
        QFETCH(int, reg);
        QFETCH(sim::Fault, fault);
        QFETCH(QString, told);
        QVERIFY(startLogging());
        m_controller.setHolding(1, reg, 250);
        m_controller.failRequests(1, 6, reg, 1, fault);

        const QString text = QStringLiteral("The unit did not take the value: ") + told;
        m_rig->script->expectMessage(text);
        // A listed row: number, name, -, minimum, maximum, decimals, offset, register, data index, type.
        InputDialog->RecordText = QStringLiteral("0;Setpoint;;15.0;30.0;1;0;%1;3;1;;").arg(reg);
        InputDialog->ValueText = QStringLiteral("25.0");
        InputDialog->SelectAll = 1;
        InputDialog->show();
        QLineEdit *edit = InputDialog->EValue;
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("21.5"));
        QTest::keyClick(edit, Qt::Key_Return);

        QCOMPARE(m_rig->script->pending(), 0);
        QVERIFY(!InputDialog->isVisible());
        QCOMPARE(m_controller.holding(1, reg), quint16(250));
        // The value the dialog leaves is the unit's, where it is known.
        QCOMPARE(InputDialog->ValueText,
                 fault.kind == sim::Fault::Unstored ? QStringLiteral("250") : QStringLiteral("25.0"));
        QVERIFY(m_rig->eventLog().contains(text));
        QVERIFY(!m_rig->eventLog().contains(QStringLiteral("Data written")));
    }

    void writeLockCountsWhatTheUnitHolds_data()
    {
        QTest::addColumn<int>("madr");
        QTest::addColumn<sim::Fault>("fault");
        QTest::addColumn<QString>("told");
        addFaultRows(39, 1, 0);
        addFaultRows(Unpolled, 1, 0);
        // The unlock register acts and does not keep its value: its echo counts.
        QTest::newRow("controller code: refused")
            << 438 << sim::Fault::exception(2) << "438 := **** (refused, exception 2)";
    }
    void writeLockCountsWhatTheUnitHolds()
    {
        QFETCH(int, madr);
        QFETCH(sim::Fault, fault);
        QFETCH(QString, told);
        QVERIFY(startLogging([madr](platform::IniFile &profile) {
            const QString lock = QStringLiteral("DisableWritingForbidden");
            profile.writeString(lock, QStringLiteral("Enabled"), QStringLiteral("true"));
            profile.writeString(lock, QStringLiteral("SNUM"), QString::number(WatchedField));
            profile.writeString(lock, QStringLiteral("MADR"), QString::number(madr));
            profile.writeString(lock, QStringLiteral("ThresholdValue"), QStringLiteral("1"));
            profile.writeString(lock, QStringLiteral("EnableValue"), QStringLiteral("1"));
        }));
        // The first enable values meet the fault (the lines write it again before a read-back), later ones are kept.
        m_controller.failRequests(1, 6, madr, 3, fault);
        m_controller.setHolding(1, madr, 0);
        m_controller.setHolding(1, 39, 0); // below the threshold: the lock writes

        const QString text = QStringLiteral("The write lock's enable value is not in the unit: ") + told;
        QVERIFY2(QTest::qWaitFor([&] { return m_rig->eventLog().contains(text); }, WaitMs),
                 qPrintable(m_rig->eventLog()));
        if (UnitPutBack::HoldsWrittenValue(madr))
            QVERIFY(QTest::qWaitFor([&] { return m_controller.holding(1, madr) == 1; }, WaitMs));
        // Told once, and not again once the unit holds it.
        const int seen = lines();
        QVERIFY(QTest::qWaitFor([&] { return lines() >= seen + 4; }, WaitMs));
        QCOMPARE(m_rig->eventLog().count(QStringLiteral("The write lock's enable value is not in the unit")), 1);
    }
};

QTEST_MAIN(TestMainWindowWrites)
#include "test_mainwindow_writes.moc"
