// A signal that comes while one of the station's boxes is open and nobody is there to answer it: the box closes as
// cancelled, the done sequence goes on and puts the unit back, and the program ends. Its own executable: once a
// signal has come, the program counts as shutting down.
#include "integration/station_sim_rig.h"
#include "mainwindow/formmain.h"
#include "mainwindow/startup.h"
#include "platform/shutdownsignals.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <csignal>

namespace {
// The rig's script for everything but the halted run's message, which opens a real box; the signal comes while it
// is open.
class OneRealBox : public platform::Prompts
{
public:
    explicit OneRealBox(platform::Prompts &script) : m_script(script) {}
    bool opened = false;
    bool answeredByTheTest = false;

    void showMessage(const QString &text) override
    {
        if (opened || !text.contains(QStringLiteral("abgebrochen")))
            return m_script.showMessage(text);
        opened = true;
        QTimer::singleShot(50, [] { ::raise(SIGTERM); });
        // Should the signal leave the box open, the test answers it after a while and fails.
        QTimer nobodyCame;
        nobodyCame.setSingleShot(true);
        QObject::connect(&nobodyCame, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                answeredByTheTest = true;
                box->reject();
            }
        });
        nobodyCame.start(30000);
        platform::QtPrompts().showMessage(text);
    }
    platform::Button messageDlg(const QString &text, platform::MsgType type, platform::Buttons buttons) override
    {
        return m_script.messageDlg(text, type, buttons);
    }
    bool inputQuery(const QString &caption, const QString &prompt, QString &value, bool secret) override
    {
        return m_script.inputQuery(caption, prompt, value, secret);
    }
    bool openFileName(const QString &caption, const QString &dir, const QString &filter, QString &path) override
    {
        return m_script.openFileName(caption, dir, filter, path);
    }
    bool openFileNames(const QString &caption, const QString &dir, const QStringList &filters, int filterIndex,
                       bool multiple, QStringList &paths) override
    {
        return m_script.openFileNames(caption, dir, filters, filterIndex, multiple, paths);
    }
    bool saveFileName(const QString &caption, const QString &dir, const QString &filter, QString &path,
                      bool askBeforeReplace) override
    {
        return m_script.saveFileName(caption, dir, filter, path, askBeforeReplace);
    }
    bool printDialog(QString &printerName) override { return m_script.printDialog(printerName); }

private:
    platform::Prompts &m_script;
};
} // namespace

class TestSignalWithABox : public QObject
{
    Q_OBJECT

private slots:
    void signalWhileTheHaltMessageIsOpen()
    {
        StationSimRig rig;
        rig.enableOnly({17});
        QVERIFY(rig.prepareUnit(QStringLiteral("KV243Q111234"), QDateTime(QDate(2025, 3, 14), QTime(9, 5, 7))));
        FormMain->show();
        platform::InstallShutdownSignals(CloseForShutdownSignal);
        auto *prompts = new OneRealBox(*rig.script);
        std::unique_ptr<platform::Prompts> script =
            platform::installPrompts(std::unique_ptr<platform::Prompts>(prompts));
        StationOperator op;
        TestForm->Button_TESTClick();
        QVERIFY(QTest::qWaitFor([] { return TestForm->CurrentTest == 17; }, 30000));
        TestForm->ButTestHaltClick();
        const bool ended = QTest::qWaitFor([] { return FormMain->Closing(); }, 60000);
        const bool opened = prompts->opened;
        const bool answeredByTheTest = prompts->answeredByTheTest;
        platform::installPrompts(std::move(script));
        QVERIFY(opened);
        QVERIFY2(ended && !answeredByTheTest, "the program waited for an answer to the open box");
        QVERIFY(!FormMain->ModbusPanel);
        QCOMPARE(rig.controller.holding(1, 16), quint16(0));
    }
};

QTEST_MAIN(TestSignalWithABox)
#include "test_signalwithabox.moc"
