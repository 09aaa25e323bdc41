// The PC-tool window against the simulated KMR600 unit on a pseudo-terminal: the port scan switches to it, it
// shows the unit's live values, a click on a setpoint writes that register once, and its Save writes the setpoint
// file and lets logging run again.
#include "gui/connect_rig.h"
#include "kmr600model.h"
#include "link/apptools.h"
#include "link/datalogobserver.h"
#include "mainwindow/accesscodes.h"
#include "mainwindow/inputdialog.h"
#include "mainwindow/piview.h"
#include "platform/led.h"
#include "platform/textfile.h"
#include "simcontroller.h"
#include "support/modbuspanel_testaccess.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <memory>

namespace {

constexpr int WaitMs = 15000;
constexpr int RoomTemp = sim::Kmr600Model::RoomTemp;

TSDViewEditor *editorWithId(int id)
{
    for (TSDViewEditor *e : ViewEditorsOf(*PIViewForm)) {
        if (e->ValueID() == id && e->ValueType() == TValueType::Setpoint)
            return e;
    }
    return nullptr;
}

} // namespace

class TestPIViewLive : public QObject
{
    Q_OBJECT
private:
    sim::SimController m_controller;
    std::unique_ptr<ConnectRig> m_rig;

    bool waitLines(int count)
    {
        return QTest::qWaitFor([&] { return FormMain->HeldDatalog.LineCount() >= count; }, WaitMs);
    }

private slots:
    void initTestCase()
    {
        platform::setTimeScale(0.01);
        QString error;
        QVERIFY2(m_controller.start(&error), qPrintable(error));
        sim::Kmr600Model::seed(m_controller, 1);
    }

    void init()
    {
        m_rig = std::make_unique<ConnectRig>();
        QVERIFY(m_rig->set("SerialPorts", "COM1", m_controller.portPath()));
        QVERIFY(m_rig->set("Ostvang", "PCTool", QStringLiteral("true")));
        QVERIFY(m_rig->start());
        // The scan finds the unit, its identification names the KMR600 profile, and the PC tool takes over.
        FormMain->ConnectDevice();
        QVERIFY2(m_rig->script->failures().isEmpty(), qPrintable(m_rig->script->failures().join('\n')));
        QCOMPARE(FormMain->ProfilePath, m_rig->profile(QStringLiteral("kmr600_english.pls")));
        QCOMPARE(FormMain->HardwareVariant, 2);
        QVERIFY(PIViewForm->isVisible());
        QVERIFY(!FormMain->isVisible());
        QVERIFY(FormMain->Logging);
        QVERIFY(waitLines(2));
    }

    void cleanup()
    {
        if (FormMain && FormMain->ModbusPanel) {
            FormMain->StopLog(FormMain->TrafficButton);
            QVERIFY(QTest::qWaitFor([] { return TModbusPanelTestAccess::StopRequested(*FormMain->ModbusPanel) == 0; },
                                    WaitMs));
        }
        m_controller.clearFaults();
        QVERIFY2(m_rig->script->failures().isEmpty(), qPrintable(m_rig->script->failures().join('\n')));
        m_rig.reset();
    }

    void showsLiveValues()
    {
        TSDViewEditor *t1 = PIViewForm->findChild<TSDViewEditor *>(QStringLiteral("T1Editor"));
        m_controller.setInput(1, sim::Kmr600Model::T1, 83);
        m_controller.setHolding(1, sim::Kmr600Model::UserMode, 3);
        const int seen = FormMain->HeldDatalog.LineCount();
        QVERIFY(waitLines(seen + 2));
        QCOMPARE(t1->ValueText(), QStringLiteral("8.3"));
        QCOMPARE(PIViewForm->SDViewEditor26->ValueText(), QStringLiteral("1")); // the variant-2 id 127
        QCOMPARE(PIViewForm->MainOptions->currentWidget(), PIViewForm->HeaterE);
        // The LED changes with every line.
        int toggles = 0;
        const QObject guard; // the count goes when this test goes
        connect(PIViewForm->ComLed, &platform::Led::activeChanged, &guard, [&] { ++toggles; });
        const int before = FormMain->HeldDatalog.LineCount();
        QVERIFY(waitLines(before + 3));
        QCOMPARE(toggles, FormMain->HeldDatalog.LineCount() - before);
        m_controller.setHolding(1, sim::Kmr600Model::UserMode, 1);
    }

    void clickWritesTheRegisterOnce()
    {
        m_controller.setHolding(1, RoomTemp, 215);
        QVERIFY(waitLines(FormMain->HeldDatalog.LineCount() + 2));
        TSDViewEditor *room = editorWithId(RoomTemp);
        QCOMPARE(room->ValueText(), QStringLiteral("21.5"));

        FormMain->ShowValueEntry = [] {
            InputDialog->FormShow();
            InputDialog->EValue->setText(QStringLiteral("22.5"));
            InputDialog->SendValue();
        };
        const int first = m_controller.nextTransactionNumber();
        QTest::mouseClick(room->ValueTextLabel, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_controller.holding(1, RoomTemp), quint16(225), WaitMs);
        QVERIFY(waitLines(FormMain->HeldDatalog.LineCount() + 2));
        int writes = 0;
        for (const sim::Transaction &t : m_controller.transactions()) {
            if (t.number >= first && t.function == 6) {
                ++writes;
                QCOMPARE(t.start, RoomTemp);
                QCOMPARE(t.written.value(0), quint16(225));
            }
        }
        QCOMPARE(writes, 1);
        QCOMPARE(room->ValueText(), QStringLiteral("22.5"));
        m_controller.setHolding(1, RoomTemp, 210);
    }

    // While the unit does not answer, or refuses one of its reads, the window says its values are not live, and
    // why; the first line after it answers again takes the notice away.
    void silentUnitIsShownAsNotLive_data()
    {
        QTest::addColumn<bool>("refuses");
        QTest::addColumn<QString>("notice");
        QTest::newRow("silent") << false << "the unit does not answer";
        QTest::newRow("the third read refused") << true << "the unit refuses a read request of the profile";
    }
    void silentUnitIsShownAsNotLive()
    {
        QFETCH(bool, refuses);
        QFETCH(QString, notice);
        QVERIFY(PIViewForm->NotLiveNotice->isHidden());
        // R3 of the profile: the unit's measurements, function 4 from 0; the two reads before it are answered.
        if (refuses)
            m_controller.failRequests(1, 4, 0, 1000000, sim::Fault::exception(2));
        else
            m_controller.setFault(1, sim::Fault::silence());
        QTRY_VERIFY_WITH_TIMEOUT(!PIViewForm->NotLiveNotice->isHidden(), WaitMs);
        QVERIFY2(PIViewForm->NotLiveNotice->text().contains(notice), qPrintable(PIViewForm->NotLiveNotice->text()));
        if (refuses) // nothing brings them back by itself
            QVERIFY(!PIViewForm->NotLiveNotice->text().contains(QStringLiteral("They come back by themselves")));
        const int seen = FormMain->HeldDatalog.LineCount();
        m_controller.clearFaults();
        QVERIFY(waitLines(seen + 1));
        QTRY_VERIFY_WITH_TIMEOUT(PIViewForm->NotLiveNotice->isHidden(), WaitMs);
        // Lines go on, and the notice stays away while they come.
        QVERIFY(waitLines(FormMain->HeldDatalog.LineCount() + 3));
        QVERIFY(PIViewForm->NotLiveNotice->isHidden());
    }

    // A login derives its keys while the poll cycle goes on: datalog lines keep coming until what the code opens is
    // shown. The entries carry the highest count an entry may have, so that the login lasts over several lines.
    void linesGoOnDuringALogin()
    {
        const std::pair<const char *, const char *> entries[] = {
            {"FactoryCode", "lantern"}, {"ServiceCode", "harbour"}, {"MainWindowCode", "blackbirds"}};
        for (const auto &[key, code] : entries)
            QVERIFY(m_rig->set("PCToolAccess", key,
                               AccessCodes::MakeEntry(QString::fromLatin1(code), AccessCodes::MaxIterations)));
        QVERIFY(waitLines(FormMain->HeldDatalog.LineCount() + 1));
        const QWidget *factory = PIViewForm->FactoryPage;
        QVERIFY(!PIViewForm->PagesTab->isTabVisible(PIViewForm->PagesTab->indexOf(factory)));
        m_rig->script->answerInput(QStringLiteral("lantern"), QStringLiteral("Login\nEnter password"));
        // Lives as long as the window's observer, which has no unsubscribe.
        const auto duringLogin = std::make_shared<int>(0);
        FormMain->DatalogObserver->Subscribe(
            QStringLiteral("login test"), [duringLogin](TDatalogObserver *, const QString &) {
                if (PIViewForm &&
                    !PIViewForm->PagesTab->isTabVisible(PIViewForm->PagesTab->indexOf(PIViewForm->FactoryPage)))
                    ++*duringLogin;
            });
        PIViewForm->Login->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(PIViewForm->PagesTab->isTabVisible(PIViewForm->PagesTab->indexOf(factory)), 60000);
        QVERIFY2(*duringLogin >= 2, qPrintable(QString::number(*duringLogin)));
        QVERIFY(FormMain->Logging);
    }

    void saveWritesTheFileAndLoggingGoesOn()
    {
        const QString file = m_rig->root + QStringLiteral("setpoint/kmr600.csv");
        m_rig->script->answerSaveFile(file);
        PIViewForm->ConfigSaveClick();
        QStringList lines;
        QVERIFY(platform::readTextLines(file, lines));
        QCOMPARE(lines.value(1), QStringLiteral("Device name : Device KMR600;"));
        QVERIFY(lines.filter(QRegularExpression(QStringLiteral("^Room temperature;.*;210;150;300;1;0;39;"))).size() ==
                1);
        QVERIFY(FormMain->Logging);
        const int seen = FormMain->HeldDatalog.LineCount();
        QVERIFY(waitLines(seen + 2));
    }
};

QTEST_MAIN(TestPIViewLive)
#include "test_piview_live.moc"
