// The PC-tool window's login offscreen: what each access code opens, that other text and cancel open nothing, that
// the box masks what is typed and that the typed text reaches no log; an access-code setting that is missing or
// malformed opens nothing and is told once.
#include "gui/connect_rig.h"
#include "mainwindow/accesscodes.h"
#include "mainwindow/piview.h"

#include <QAction>
#include <QMenuBar>
#include <QTabWidget>

namespace {

const QString LoginPrompt = QStringLiteral("Login\nEnter password");

// The delivered codes with few iterations: a sanitized build derives the sample's entries in seconds each.
void useQuickEntries(ConnectRig &rig)
{
    rig.set("PCToolAccess", "FactoryCode",
            AccessCodes::MakeEntry(QStringLiteral("lantern"), AccessCodes::MinIterations));
    rig.set("PCToolAccess", "ServiceCode",
            AccessCodes::MakeEntry(QStringLiteral("harbour"), AccessCodes::MinIterations));
    rig.set("PCToolAccess", "MainWindowCode",
            AccessCodes::MakeEntry(QStringLiteral("blackbirds"), AccessCodes::MinIterations));
}

} // namespace

class TestPIViewLogin : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<ConnectRig> m_rig;

    // Korvel with the KMR600 profile, the PC-tool window shown in place of the main window.
    bool start()
    {
        m_rig = std::make_unique<ConnectRig>();
        m_rig->set("Port", "PortScan", QStringLiteral("false"));
        useQuickEntries(*m_rig);
        if (!m_rig->start() || !PIViewForm)
            return false;
        m_rig->script->answerOpenFile(m_rig->profile(QStringLiteral("kmr600_english.pls")));
        FormMain->OpenProfileDialog();
        FormMain->PCTool1Click();
        return FormMain->ProfileLoaded && PIViewForm->isVisible();
    }

    bool tabShown(QWidget *page) const
    {
        const int index = PIViewForm->PagesTab->indexOf(page);
        return PIViewForm->PagesTab->isTabVisible(index) && PIViewForm->PagesTab->isTabEnabled(index);
    }

    // One login to its end: the keys are derived on a worker.
    static bool login()
    {
        PIViewForm->LoginClick();
        return QTest::qWaitFor([] { return !PIViewForm->LoginRunning(); }, 30000);
    }

    // Every log the typed text could reach.
    QString logs() const
    {
        QString text = m_rig->eventLog();
        if (FormMain && FormMain->ModbusPanel)
            text += FormMain->ModbusPanel->DebugMemo().join(QLatin1Char('\n'));
        return text;
    }

private slots:
    void initTestCase() { platform::setTimeScale(0.01); }
    void cleanup()
    {
        if (m_rig)
            QVERIFY2(m_rig->script->failures().isEmpty(), qPrintable(m_rig->script->failures().join('\n')));
        m_rig.reset();
    }

    void accessCodes_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("factory");
        QTest::addColumn<bool>("mainWindow");
        QTest::newRow("first code: the Factory page") << false << "lantern" << true << false;
        // The Service tab is shown from the start: the second code changes nothing on screen.
        QTest::newRow("second code: the Service page") << false << "harbour" << false << false;
        QTest::newRow("third code: the main window") << false << "blackbirds" << false << true;
        QTest::newRow("case counts") << false << "Lantern" << false << false;
        QTest::newRow("exact text, no trim") << false << "lantern " << false << false;
        QTest::newRow("a code's beginning") << false << "black" << false << false;
        QTest::newRow("empty") << false << "" << false << false;
        QTest::newRow("cancel") << true << "lantern" << false << false;
    }

    void accessCodes()
    {
        QFETCH(bool, cancel);
        QFETCH(QString, typed);
        QFETCH(bool, factory);
        QFETCH(bool, mainWindow);
        QVERIFY(start());
        QVERIFY(!tabShown(PIViewForm->FactoryPage));
        QVERIFY(tabShown(PIViewForm->ServicePage));
        // Hidden as a build hiding the main window's panels for the PC tool would leave them.
        FormMain->GraphControlsPanel->hide();
        FormMain->TheTab->hide();
        if (cancel)
            m_rig->script->cancelInput(LoginPrompt);
        else
            m_rig->script->answerInput(typed, LoginPrompt);
        const int shownBefore = int(m_rig->script->shown().size());

        PIViewForm->Login->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!PIViewForm->LoginRunning(), 30000);

        QCOMPARE(m_rig->script->pending(), 0);
        QCOMPARE(m_rig->script->shown().size(), shownBefore + 1); // the box, and no message after it
        QVERIFY(m_rig->script->shown().last().secret);
        QCOMPARE(tabShown(PIViewForm->FactoryPage), factory);
        QVERIFY(tabShown(PIViewForm->ServicePage));
        QCOMPARE(PIViewForm->PCToolOnly, !mainWindow);
        QCOMPARE(FormMain->PCToolLeft, mainWindow);
        QCOMPARE(FormMain->GraphControlsPanel->isVisibleTo(FormMain), mainWindow);
        QCOMPARE(FormMain->TheTab->isVisibleTo(FormMain), mainWindow);
        QCOMPARE(PIViewForm->isVisible(), !mainWindow);
        QCOMPARE(FormMain->isVisible(), mainWindow);
        QVERIFY(FormMain->ModbusPanel); // the program goes on
        if (!typed.isEmpty())
            QVERIFY(!logs().contains(typed));
    }

    // While a login's keys are derived the menu waits: a second login asks for nothing.
    void aLoginUnderWayTakesNoOther()
    {
        QVERIFY(start());
        m_rig->set("PCToolAccess", "FactoryCode", AccessCodes::MakeEntry(QStringLiteral("lantern"), 200000));
        m_rig->script->answerInput(QStringLiteral("lantern"), LoginPrompt);
        PIViewForm->LoginClick();
        QVERIFY(PIViewForm->LoginRunning());
        QVERIFY(!PIViewForm->MainMenu->isEnabled());
        PIViewForm->Login->trigger(); // no box: an unexpected one would fail the script
        QTRY_VERIFY_WITH_TIMEOUT(!PIViewForm->LoginRunning(), 60000);
        QVERIFY(PIViewForm->MainMenu->isEnabled());
        QVERIFY(tabShown(PIViewForm->FactoryPage));
    }

    void badSettingOpensNothingAndIsToldOnce()
    {
        m_rig = std::make_unique<ConnectRig>();
        useQuickEntries(*m_rig);
        m_rig->set("PCToolAccess", "FactoryCode", QStringLiteral("lantern"));
        m_rig->set("Port", "PortScan", QStringLiteral("false"));
        QVERIFY(m_rig->start());
        m_rig->script->answerInput(QStringLiteral("lantern"), LoginPrompt)
            .answerInput(QStringLiteral("harbour"), LoginPrompt);
        login();
        login();
        QVERIFY(!tabShown(PIViewForm->FactoryPage));
        const QString log = m_rig->eventLog();
        QCOMPARE(log.count(QStringLiteral("[PCToolAccess] FactoryCode")), 1);
        QVERIFY(!log.contains(QStringLiteral("ServiceCode")));
        // The setting's text is no hash: it is named, never shown.
        QVERIFY(!log.contains(QStringLiteral("lantern")));
    }

    // An entry of the old form (one salted SHA-256, here the former sample's "lantern") no longer opens anything:
    // the box names the script that renews it, the event log the key; the entries of the new form still open.
    void oldEntryIsRefusedAndNamesTheScript()
    {
        m_rig = std::make_unique<ConnectRig>();
        useQuickEntries(*m_rig);
        m_rig->set("PCToolAccess", "FactoryCode",
                   QStringLiteral("7e73b3dd63c24043e8263ee9d97ffcc2:"
                                  "d5049878cec4086d5e7f49a13bfe6774d8d0426e29e39710bb343e0732ccd33c"));
        m_rig->set("Port", "PortScan", QStringLiteral("false"));
        QVERIFY(m_rig->start());
        m_rig->script->answerInput(QStringLiteral("lantern"), LoginPrompt)
            .expectMessage(QStringLiteral("scripts/pctool-access-code"))
            .answerInput(QStringLiteral("harbour"), LoginPrompt);
        login();
        QVERIFY(!tabShown(PIViewForm->FactoryPage));
        login();
        QCOMPARE(m_rig->script->pending(), 0);
        QVERIFY(tabShown(PIViewForm->ServicePage));
        const QString log = m_rig->eventLog();
        QCOMPARE(log.count(QStringLiteral("[PCToolAccess] FactoryCode")), 1);
        QVERIFY(log.contains(QStringLiteral("scripts/pctool-access-code")));
        QVERIFY(!log.contains(QStringLiteral("lantern")));
    }
};

QTEST_MAIN(TestPIViewLogin)
#include "test_piview_login.moc"
