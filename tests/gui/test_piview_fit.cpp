// The PC-tool window on a screen smaller than its picture and pages: the window stays within the screen and what
// does not fit is reached by scrolling, nothing of it squeezed or cut.
#include "gui/connect_rig.h"
#include "mainwindow/piview.h"

#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

class TestPIViewFit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { platform::setTimeScale(0.01); }

    void windowFitsTheScreen()
    {
        ConnectRig rig;
        rig.set("Port", "PortScan", QStringLiteral("false"));
        QVERIFY(rig.start() && PIViewForm);
        rig.script->answerOpenFile(rig.profile(QStringLiteral("kmr600_english.pls")));
        FormMain->OpenProfileDialog();
        FormMain->PCTool1Click();
        QVERIFY(PIViewForm->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(PIViewForm, testsupport::WindowWaitMs));

        const QRect screen = PIViewForm->screen()->availableGeometry();
        // The offscreen screen is narrower than the picture: the case of a 1366-pixel laptop, and worse.
        QVERIFY(screen.width() < PIViewForm->PiView->width() + 16);
        QVERIFY2(PIViewForm->frameGeometry().width() <= screen.width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(PIViewForm->frameGeometry().width()).arg(screen.width())));
        QVERIFY(PIViewForm->frameGeometry().height() <= screen.height());

        auto *scroll = PIViewForm->findChild<QScrollArea *>(QStringLiteral("PIViewScroll"));
        QVERIFY(scroll);
        QVERIFY(scroll->widget()->isAncestorOf(PIViewForm->PiView));
        QVERIFY(scroll->widget()->isAncestorOf(PIViewForm->PagesTab));
        // Whole, and reached by the scroll bars.
        QCOMPARE(PIViewForm->PiView->size(), QSize(1350, 400));
        QVERIFY(scroll->widget()->width() >= scroll->widget()->minimumSizeHint().width());
        QVERIFY(scroll->widget()->height() >= scroll->widget()->minimumSizeHint().height());
        QCOMPARE(scroll->horizontalScrollBar()->maximum(), scroll->widget()->width() - scroll->viewport()->width());
        QVERIFY(scroll->horizontalScrollBar()->maximum() > 0);
        QVERIFY(PIViewForm->PagesTab->currentWidget()->width() >=
                PIViewForm->PagesTab->currentWidget()->minimumSizeHint().width());
    }
};

QTEST_MAIN(TestPIViewFit)
#include "test_piview_fit.moc"
