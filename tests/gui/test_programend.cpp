// The program ends when its main window closes, not when its last window does: a tool window closed last leaves
// it running, and the main window's close takes a shown tool window with it and ends the message loop.
#include "gui/connect_rig.h"
#include "tools/betriebnametool.h"

#include <QTimer>

class TestProgramEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { platform::setTimeScale(0.01); }

    void onlyTheMainWindowEndsTheProgram()
    {
        ConnectRig rig;
        rig.set("Port", "PortScan", QStringLiteral("false"));
        rig.script->answerOpenFile(QString()); // the start's profile dialog, cancelled

        int step = 0, ticksAlone = 0;
        bool ranOnAlone = false, toolClosedWithMain = false;
        QTimer driver;
        connect(&driver, &QTimer::timeout, this, [&] {
            if (!FormMain || !Betriebnametool)
                return;
            switch (step) {
            case 0: // the main window hidden, a tool window the only one shown
                if (!FormMain->isVisible())
                    return;
                FormMain->hide();
                Betriebnametool->show();
                step = 1;
                break;
            case 1: // the last shown window closes
                Betriebnametool->close();
                step = 2;
                break;
            case 2: // the loop runs on
                if (++ticksAlone < 10)
                    return;
                ranOnAlone = true;
                FormMain->show();
                Betriebnametool->show();
                step = 3;
                break;
            case 3:
                FormMain->close();
                toolClosedWithMain = !Betriebnametool->isVisible();
                step = 4;
                break;
            default:
                break;
            }
        });
        driver.start(5);
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(20000);

        QCOMPARE(RunKorvel(), 0);
        QCOMPARE(step, 4);
        QVERIFY(ranOnAlone);
        QVERIFY(toolClosedWithMain);
        QVERIFY(!FormMain);
    }
};

QTEST_MAIN(TestProgramEnd)
#include "test_programend.moc"
