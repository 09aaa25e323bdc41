// The commissioning tool's window without a controller: preparing and closing, the datalog hand-over, the page
// order of Next and Back, the finish, the component texts and a file that is missing, short or named unsafely.
#include "gui/commissioning_rig.h"
#include "link/busaction.h"
#include "link/datalogobserver.h"
#include "platform/scope.h"
#include "platform/timer.h"
#include "tools/toolwidgets.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>

namespace {

const QString SampleLine = QStringLiteral("0;01-03-2025;10:00:00;3;2;45;1;");

QString vcl(const QWidget *w)
{
    return platform::VclColor::toText(ToolWidgets::Colour(w));
}

} // namespace

class TestBetriebnametool : public QObject
{
    Q_OBJECT

    struct PageState
    {
        QString page;
        bool back;
        bool backAndSave;
        QString next;
    };

    static PageState state(const TBetriebnametool *tool)
    {
        const QStringList tabs = CommissioningRig::visibleTabs(tool->Steppage);
        return {tabs.size() == 1 ? tabs.first() : tabs.join(QLatin1Char('+')),
                tool->ButBack->isVisibleTo(tool) && tool->ButBack->isEnabled(), tool->butBackAndsave->isVisibleTo(tool),
                tool->ButNext->text()};
    }

    static void compareState(const TBetriebnametool *tool, const PageState &expected)
    {
        const PageState got = state(tool);
        QCOMPARE(got.page, expected.page);
        QCOMPARE(got.back, expected.back);
        QCOMPARE(got.backAndSave, expected.backAndSave);
        QCOMPARE(got.next, expected.next);
    }

    // The start with a line already there (one from before the start's reset is enough): no countdown, page 1.
    static void startWithLine(TBetriebnametool *tool)
    {
        tool->DatalogLines << SampleLine;
        tool->but_startINBTClick();
    }

private slots:
    void initTestCase() { platform::setTimeScale(0.01); }

    void prepareShowAndClose()
    {
        CommissioningRig rig;
        TFormMain *form = rig.startWithProfile();
        QVERIFY(form);
        QCOMPARE(form->IBNTFileName, QStringLiteral("commissioning_qzv.ini"));
        TBetriebnametool *tool = rig.openTool();
        QVERIFY(tool);
        QVERIFY(tool->Run.active());
        QCOMPARE(form->ModbusPanel->PollMode(), quint8(2));
        QCOMPARE(form->TheTab->indexOf(form->TabGraph), -1);
        QCOMPARE(form->TheTab->currentWidget(), form->TabSetpoint);
        QCOMPARE(tool->windowTitle(), QStringLiteral("Inbetriebnahme QZV"));
        QCOMPARE(CommissioningRig::visibleTabs(tool->Steppage), QStringList{QStringLiteral("Auswahl")});
        QVERIFY(!tool->ButPanel->isVisibleTo(tool));
        QVERIFY(!tool->ButPanel->isEnabled());
        QCOMPARE(tool->ButNext->text(), QStringLiteral("Weiter"));
        QCOMPARE(tool->LastOperatingMode, 9999);
        QVERIFY(!tool->infomemo->toPlainText().contains(QLatin1String("no registers")));

        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        ToolWidgets::SetColour(tool->but_einregulerung_an, ToolWidgets::Green());
        tool->close();
        QVERIFY(!tool->isVisible());
        QVERIFY(!tool->Run.active());
        QCOMPARE(form->ModbusPanel->PollMode(), quint8(0));
        QVERIFY(!form->Logging);
        QCOMPARE(form->TheTab->indexOf(form->TabGraph), 1);
        QCOMPARE(form->TheTab->tabText(1), QStringLiteral("Graph"));
        QCOMPARE(vcl(tool->but_einregulerung_an), QStringLiteral("clGray"));
        QCOMPARE(vcl(tool->but_einregulerung_aus), QStringLiteral("clGray"));
    }

    // While the tool is active its list takes every line and the broadcast and the graph get none.
    void datalogGoesToTheToolWhileActive()
    {
        CommissioningRig rig;
        TFormMain *form = rig.startWithProfile();
        QVERIFY(form);
        int broadcast = 0;
        form->DatalogObserver->Subscribe(QStringLiteral("probe"),
                                         [&](TDatalogObserver *, const QString &) { ++broadcast; });
        form->UpdateTimerCallBackEvents.ModbusData = QStringLiteral("3;2;45;1;");
        form->BuildDatalogLine();
        QCOMPARE(broadcast, 1);
        const int samples = form->GetLogCount();

        TBetriebnametool *tool = rig.openTool();
        QVERIFY(tool);
        QVERIFY(tool->DatalogLines.isEmpty());
        form->BuildDatalogLine();
        form->BuildDatalogLine();
        QCOMPARE(tool->DatalogLines.size(), 2);
        QVERIFY(tool->DatalogLines.last().startsWith(QLatin1String("2;")));
        QVERIFY(tool->DatalogLines.last().endsWith(QLatin1String(";3;2;45;1;")));
        QCOMPARE(broadcast, 1);
        QCOMPARE(form->GetLogCount(), samples);
        QCOMPARE(form->HeldDatalog.LineCount(), 3);

        tool->close();
        form->BuildDatalogLine();
        QCOMPARE(broadcast, 2);
        QCOMPARE(form->GetLogCount(), samples + 1);
        QCOMPARE(tool->DatalogLines.size(), 2);
    }

    void nextAndBackWalkThePages()
    {
        CommissioningRig rig;
        QVERIFY(rig.startWithProfile());
        TBetriebnametool *tool = rig.openTool();
        QVERIFY(tool);
        startWithLine(tool);
        QVERIFY(tool->ButPanel->isVisibleTo(tool) && tool->ButPanel->isEnabled());
        QVERIFY(tool->UpdateValues->Enabled());
        const QString next = QStringLiteral("Weiter"), finish = QStringLiteral("Fertigstellen");
        compareState(tool, {"Einregulerung", false, false, next});
        tool->ButBackClick();
        compareState(tool, {"Einregulerung", false, false, next}); // page 0 is never reached again
        const PageState forward[] = {{"Raumkonfiguration", true, false, next},
                                     {"Heizmodulkonfiguration", true, false, next},
                                     {"Sensorkonfiguration", true, true, finish}};
        for (const PageState &s : forward) {
            tool->ButNextClick();
            compareState(tool, s);
        }
        const PageState backward[] = {{"Heizmodulkonfiguration", true, false, next},
                                      {"Raumkonfiguration", true, false, next},
                                      {"Einregulerung", false, false, next},
                                      {"Einregulerung", false, false, next}};
        for (const PageState &s : backward) {
            tool->ButBackClick();
            compareState(tool, s);
        }
        QVERIFY(tool->isVisible());
    }

    // With both captions alike only the last page finishes; the finish writes, saves and closes.
    // A file without the captions keeps the design's; the finish stops at its first write that fails.
    void emptyCaptionsKeepTheDesignAndFinishOnlyOnTheLastPage()
    {
        CommissioningRig rig;
        TFormMain *form = rig.startWithProfile();
        QVERIFY(form);
        TBetriebnametool *tool = rig.openTool();
        QVERIFY(tool);
        tool->File.Misch.ButNextTxt.clear();
        tool->File.Misch.ButNextTxtLn2.clear();
        startWithLine(tool);
        QVERIFY(tool->isVisible());
        compareState(tool, {"Einregulerung", false, false, "Weiter"});
        for (int page = 2; page <= 4; ++page) {
            tool->ButNextClick();
            QVERIFY(tool->isVisible());
        }
        compareState(tool, {"Sensorkonfiguration", true, true, "Fertigstellen"});
        tool->ButBackClick();
        compareState(tool, {"Heizmodulkonfiguration", true, false, "Weiter"});
        tool->ButNextClick();

        // No controller here: without logging the first write of the balancing-off gives up at once, and the
        // finish stops there, saying so; nothing after it is sent, and the tool stays open.
        form->StopLog(form->TrafficButton);
        rig.script->expectMessage(
            QStringLiteral("\"Beenden\" hat das Gerät nicht zurückgesetzt: \"Betriebsart\" 0 in Register 0: die "
                           "Datenaufzeichnung läuft nicht; danach wurde nichts mehr gesendet (Register 20, 22, 23, 21, "
                           "24, 30, 330). Es kann in Betriebsart 9 bleiben."));
        tool->ButNextClick();
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QCOMPARE(rig.script->pending(), 0);
        QVERIFY(tool->isVisible());
        QVERIFY(tool->Run.active());
        compareState(tool, {"Sensorkonfiguration", true, true, "Fertigstellen"});
        const QString memo = tool->infomemo->toPlainText();
        QCOMPARE(int(memo.count(QLatin1String("nicht in Register"))), 1);
        QVERIFY(memo.contains(QStringLiteral("Beenden, Betriebsart: 0 nicht in Register 0 geschrieben: die "
                                             "Datenaufzeichnung läuft nicht")));
    }

    void componentTextsByKind()
    {
        CommissioningRig rig;
        QVERIFY(rig.startWithProfile());
        TBetriebnametool *tool = rig.openTool();
        QVERIFY(tool);
        auto *label = new QLabel(tool->Auswahl);
        label->setObjectName(QStringLiteral("probeLabel"));
        auto *panel = new TCaptionPanel(QStringLiteral("old"), tool->Auswahl);
        panel->setObjectName(QStringLiteral("probePanel"));
        auto *edit = new QPlainTextEdit(QStringLiteral("kept"), tool->Auswahl);
        edit->setObjectName(QStringLiteral("probeEdit"));
        tool->ApplyComponentTexts({QStringLiteral("Einregulerung=Seite 2"), QStringLiteral("probeLabel=Etikett"),
                                   QStringLiteral("probePanel= Tafel "), QStringLiteral("but_startINBT=Los"),
                                   QStringLiteral("group_einregulerung=Gruppe"), QStringLiteral("probeEdit=weg"),
                                   QStringLiteral("NoSuchControl=nichts")});
        QCOMPARE(tool->Steppage->tabText(1), QStringLiteral("Seite 2"));
        QCOMPARE(label->text(), QStringLiteral("Etikett"));
        QCOMPARE(panel->Caption(), QStringLiteral("Tafel"));
        QCOMPARE(tool->but_startINBT->text(), QStringLiteral("Los"));
        QCOMPARE(tool->group_einregulerung->title(), QStringLiteral("Gruppe"));
        QCOMPARE(edit->toPlainText(), QStringLiteral("kept"));
        // The sample file's own entries were applied when the tool was prepared.
        QCOMPARE(rig.script->failures(), QStringList());
    }

    void missingShortOrUnsafeFile_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content"); // written to cfg/<fileName> when not empty
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "none.ini" << QByteArray() << QString();
        QTest::newRow("no register names")
            << "short.ini" << QByteArray("[Misch]\r\nHeadline=Kurz\r\n[ListNumber]\r\n1=1\r\n") << QString();
        QTest::newRow("a path") << "../cfg/commissioning_qzv.ini" << QByteArray() << "not a file name in the cfg";
        QTest::newRow("empty") << "" << QByteArray() << "not a file name in the cfg";
    }
    void missingShortOrUnsafeFile()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        CommissioningRig rig;
        TFormMain *form = rig.startWithProfile();
        QVERIFY(form);
        if (!content.isEmpty())
            QVERIFY(testsupport::writeFile(rig.root + QStringLiteral("cfg/") + fileName, content));
        form->IBNTFileName = fileName;
        if (!message.isEmpty())
            rig.script->expectMessage(message);
        TBetriebnametool *tool = rig.openTool();
        QVERIFY(tool);
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QCOMPARE(rig.script->pending(), 0);
        QVERIFY(tool->Run.active());
        QVERIFY(tool->infomemo->toPlainText().contains(QLatin1String("names no registers")));
        QVERIFY(tool->File.einregulerung.isEmpty());
        QCOMPARE(tool->windowTitle(),
                 content.isEmpty() ? QStringLiteral("Inbetriebname tool") : QStringLiteral("Kurz"));
    }

    // One action at a time: F10 and a second start during the start's wait are passed over.
    void actionsDoNotOverlap()
    {
        CommissioningRig rig;
        TFormMain *form = rig.startWithProfile();
        QVERIFY(form);
        TBetriebnametool *tool = rig.openTool();
        QVERIFY(tool);
        bool running = false;
        QTimer::singleShot(10, tool, [&] {
            running = tool->Run.actionRunning();
            tool->infomemo->appendPlainText(QStringLiteral("marker"));
            form->Inbreibnametool1Click(); // would clear the memo
            tool->but_startINBTClick();
        });
        rig.script->expectMessage(QStringLiteral("Innerhalb von 30 Sekunden kam keine Datenzeile vom Gerät"));
        tool->but_startINBTClick();
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QCOMPARE(rig.script->pending(), 0);
        QVERIFY(running);
        QVERIFY(!tool->Run.actionRunning());
        QVERIFY(tool->infomemo->toPlainText().contains(QLatin1String("marker")));
        QCOMPARE(CommissioningRig::visibleTabs(tool->Steppage), QStringList{QStringLiteral("Auswahl")});
        QVERIFY(!tool->UpdateValues->Enabled());
    }

    // F10 on the open tool brings it to front as it is: its page and its memo (the record of the writes) stay.
    void f10KeepsTheOpenTool()
    {
        CommissioningRig rig;
        TFormMain *form = rig.startWithProfile();
        QVERIFY(form);
        TBetriebnametool *tool = rig.openTool();
        QVERIFY(tool);
        startWithLine(tool);
        tool->ButNextClick();
        tool->infomemo->appendPlainText(QStringLiteral("marker"));
        form->Inbreibnametool1Click();
        QVERIFY(tool->isVisible());
        QVERIFY(tool->Run.active());
        compareState(tool, {"Raumkonfiguration", true, false, "Weiter"});
        QVERIFY(tool->infomemo->toPlainText().contains(QLatin1String("marker")));
        QVERIFY(tool->ButPanel->isVisibleTo(tool));
        // Once closed, F10 prepares a new visit.
        tool->close();
        form->Inbreibnametool1Click();
        compareState(tool, {"Auswahl", false, false, "Weiter"});
        QVERIFY(tool->infomemo->toPlainText().isEmpty());
    }

    // A value not there yet ends a tick silently; any other failure is told in the event log, once.
    void refreshFailuresReachTheEventLogOnce()
    {
        CommissioningRig rig;
        TFormMain *form = rig.startWithProfile();
        QVERIFY(form);
        TBetriebnametool *tool = rig.openTool();
        QVERIFY(tool);
        startWithLine(tool);
        tool->UpdateValues->setEnabled(false);
        tool->DatalogLines.clear(); // no data yet
        const auto told = [&] { return int(form->MemoEventLog->toPlainText().count(QLatin1String("Commissioning"))); };
        tool->UpdateValuesTimer();
        QCOMPARE(told(), 0);
        tool->OnRefresh = [] { throw std::runtime_error("probe fault"); };
        for (int tick = 0; tick < 3; ++tick)
            tool->UpdateValuesTimer();
        QCOMPARE(told(), 1);
        QVERIFY(form->MemoEventLog->toPlainText().contains(QLatin1String("probe fault")));
    }

    // The tool's own messages speak the language of its file; without the key, English.
    void messagesComeFromTheFile()
    {
        CommissioningRig rig;
        QVERIFY(rig.startWithProfile());
        TBetriebnametool *tool = rig.openTool();
        QVERIFY(tool);
        tool->Edit_password->clear();
        rig.script->expectMessage(QStringLiteral("Ein Passwort hat 1 bis 4 Ziffern: nichts geschrieben."));
        tool->But_passwordClick();
        tool->File.MischLines = QStringList{QStringLiteral("MsgPassword=Nur Ziffern, bitte.")};
        rig.script->expectMessage(QStringLiteral("Nur Ziffern, bitte."));
        tool->But_passwordClick();
        tool->File.MischLines.clear();
        rig.script->expectMessage(QStringLiteral("A password is 1 to 4 digits: nothing is written."));
        tool->But_passwordClick();
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QCOMPARE(rig.script->pending(), 0);
    }

    // Every page fits a 1280 x 720 screen's work area (less a frame and a task bar), and the fonts follow the
    // window's size within 8 to 48 points.
    void windowFitsSmallScreensAndScalesItsFonts()
    {
        CommissioningRig rig;
        QVERIFY(rig.startWithProfile());
        TBetriebnametool *tool = rig.openTool();
        QVERIFY(tool);
        const QSize minimum = tool->minimumSizeHint();
        QVERIFY2(minimum.width() <= 1264 && minimum.height() <= 636,
                 qPrintable(QStringLiteral("%1 x %2").arg(minimum.width()).arg(minimum.height())));
        QVERIFY(tool->width() <= TBetriebnametool::DesignWidth && tool->height() <= TBetriebnametool::DesignHeight);

        tool->resize(TBetriebnametool::DesignWidth, TBetriebnametool::DesignHeight);
        const double design = tool->Label1->font().pointSizeF();
        // Larger, smaller (down to 8 points), back to the design, and far larger (up to 48 points).
        for (const double scale : {2.0, 0.5, 1.0, 20.0}) {
            tool->resize(int(TBetriebnametool::DesignWidth * scale), int(TBetriebnametool::DesignHeight * scale));
            const double points = std::clamp(design * scale, 8.0, 48.0);
            QVERIFY2(qAbs(tool->Label1->font().pointSizeF() - points) < 0.1, qPrintable(QString::number(scale)));
            QVERIFY2(qAbs(tool->ButNext->font().pointSizeF() - points) < 0.1, qPrintable(QString::number(scale)));
        }
    }

    // A double-click on "Weiter" is two clicks: the second comes before the technician saw the new page and moves
    // nothing. From page 3 it would have skipped the sensor page and started the finish.
    void aDoubleClickMovesOnePage_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("two clicks") << 0;
        QTest::newRow("double-click") << 1;
        QTest::newRow("space twice") << 2;
    }
    void aDoubleClickMovesOnePage()
    {
        QFETCH(int, way);
        CommissioningRig rig;
        QVERIFY(rig.startWithProfile());
        TBetriebnametool *tool = rig.openTool();
        QVERIFY(tool);
        startWithLine(tool);
        const auto twice = [&] {
            QPushButton *next = tool->ButNext;
            const QPoint centre = next->rect().center();
            if (way == 0) {
                QTest::mouseClick(next, Qt::LeftButton, {}, centre);
                QTest::mouseClick(next, Qt::LeftButton, {}, centre);
            } else if (way == 1) {
                // As the window system delivers one: press, release, double-click (in place of the second
                // press), release.
                QTest::mouseClick(next, Qt::LeftButton, {}, centre);
                QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(centre), QPointF(next->mapToGlobal(centre)),
                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(next, &dbl);
                QTest::mouseRelease(next, Qt::LeftButton, {}, centre);
            } else {
                next->setFocus(Qt::TabFocusReason);
                QTest::keyClick(next, Qt::Key_Space);
                QTest::keyClick(next, Qt::Key_Space);
            }
        };
        QTRY_VERIFY(!tool->PageSettling());
        twice();
        QCOMPARE(tool->Steppage->currentWidget(), tool->Raumkonfiguration);
        QTRY_VERIFY(!tool->PageSettling());
        tool->ButNextClick();
        QCOMPARE(tool->Steppage->currentWidget(), tool->Heizmodulkonfiguration);
        QTRY_VERIFY(!tool->PageSettling());
        twice();
        // The last page is shown and nothing of the finish ran (it would write, ask and save).
        QCOMPARE(tool->Steppage->currentWidget(), tool->Sensorkonfiguration);
        QVERIFY(tool->isVisible());
        QVERIFY(!tool->infomemo->toPlainText().contains(QStringLiteral("Register")));
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
    }

    // The tab bar's own ways to another tab (Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgUp/PgDn, arrows, the wheel) reach no
    // hidden page, from any page; "Weiter" then goes on from the page shown.
    void tabKeysAndWheelKeepThePage_data()
    {
        QTest::addColumn<int>("page"); // "Weiter" clicks after the start
        QTest::addColumn<int>("key");  // 0: the wheel over the tab bar; arrows go to the tab bar, the rest to the page
        QTest::addColumn<int>("modifiers");
        const int ctrl = int(Qt::ControlModifier);
        for (int page = 0; page < 4; ++page) {
            const QByteArray at = " on page " + QByteArray::number(page + 1);
            QTest::newRow("Ctrl+Tab" + at) << page << int(Qt::Key_Tab) << ctrl;
            QTest::newRow("Ctrl+Shift+Tab" + at) << page << int(Qt::Key_Backtab) << (ctrl | int(Qt::ShiftModifier));
            QTest::newRow("Ctrl+PgDn" + at) << page << int(Qt::Key_PageDown) << ctrl;
            QTest::newRow("Ctrl+PgUp" + at) << page << int(Qt::Key_PageUp) << ctrl;
            QTest::newRow("wheel" + at) << page << 0 << 0;
            QTest::newRow("Right on the tab bar" + at) << page << int(Qt::Key_Right) << 0;
            QTest::newRow("Left on the tab bar" + at) << page << int(Qt::Key_Left) << 0;
        }
    }
    void tabKeysAndWheelKeepThePage()
    {
        QFETCH(int, page);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        CommissioningRig rig;
        QVERIFY(rig.startWithProfile());
        TBetriebnametool *tool = rig.openTool();
        QVERIFY(tool);
        startWithLine(tool);
        for (int i = 0; i < page; ++i)
            tool->ButNextClick();
        const PageState before = state(tool);
        QWidget *shown = tool->Steppage->currentWidget();
        for (int i = 0; i < 3; ++i) {
            if (key == 0) {
                QTabBar *bar = tool->Steppage->tabBar();
                const QPointF at(bar->rect().center());
                for (const int delta : {-120, 120}) {
                    QWheelEvent wheel(at, bar->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, Qt::NoModifier,
                                      Qt::NoScrollPhase, false);
                    QApplication::sendEvent(bar, &wheel);
                }
            } else {
                QWidget *target = key == Qt::Key_Left || key == Qt::Key_Right ? tool->Steppage->tabBar()
                                                                              : tool->Steppage->currentWidget();
                QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            }
            QCOMPARE(tool->Steppage->currentWidget(), shown);
        }
        compareState(tool, before);
        QTRY_VERIFY(!tool->PageSettling());
        if (page < 3) {
            tool->ButNextClick();
            QCOMPARE(tool->Steppage->currentIndex(), page + 2);
            QVERIFY(!tool->infomemo->toPlainText().contains(QStringLiteral("Register")));
        }
    }

    // "Speichern und Zurück" whose save did not happen says so, and stays on its page; so does a unit that sent no
    // values (in the tool's own words, not the main window's hint to start logging).
    void backAndSaveThatDidNotSaveStays()
    {
        CommissioningRig rig;
        TFormMain *form = rig.startWithProfile();
        QVERIFY(form);
        TBetriebnametool *tool = rig.openTool();
        QVERIFY(tool);
        startWithLine(tool);
        for (int page = 2; page <= 4; ++page)
            tool->ButNextClick();
        QCOMPARE(tool->Steppage->currentWidget(), tool->Sensorkonfiguration);
        tool->DatalogLines.clear(); // no line: no balancing-off writes before the save
        rig.script->expectMessage(QStringLiteral("Das Gerät antwortet nicht: es hat keinen vollständigen Satz Werte"));
        tool->butBackAndsaveClick();
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QCOMPARE(rig.script->pending(), 0);
        QCOMPARE(tool->Steppage->currentWidget(), tool->Sensorkonfiguration);
        QVERIFY(tool->butBackAndsave->isVisibleTo(tool));
        QVERIFY(tool->infomemo->toPlainText().contains(QStringLiteral("Das Gerät antwortet nicht")));
        QVERIFY(form->MemoEventLog->toPlainText().contains(QStringLiteral("Das Gerät antwortet nicht")));
    }

    // The memo shows its newest line, also after the technician looked further up.
    void theMemoKeepsItsNewestLineInView()
    {
        CommissioningRig rig;
        QVERIFY(rig.startWithProfile());
        TBetriebnametool *tool = rig.openTool();
        QVERIFY(tool);
        const auto write = [tool] {
            tool->NamedWrite(QStringLiteral("X99_MADR"), tool->File.einregulerung, QStringLiteral("einregulerung"), 1);
        };
        for (int i = 0; i < 40; ++i)
            write();
        QScrollBar *bar = tool->infomemo->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(0);
        write();
        QCOMPARE(bar->value(), bar->maximum());
    }

    // Too small for its controls, the window scrolls rather than squeezing them out of sight.
    void aSmallWindowScrolls_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1366 x 768") << QSize(1366 - 16, 768 - 44 - 40);
        QTest::newRow("1280 x 720") << QSize(1280 - 16, 720 - 44 - 40);
        QTest::newRow("800 x 500") << QSize(800 - 16, 500 - 44);
    }
    void aSmallWindowScrolls()
    {
        QFETCH(QSize, size);
        CommissioningRig rig;
        QVERIFY(rig.startWithProfile());
        TBetriebnametool *tool = rig.openTool();
        QVERIFY(tool);
        startWithLine(tool);
        tool->resize(size);
        QApplication::processEvents();
        for (QWidget *page : {tool->Einregulerung, tool->Heizmodulkonfiguration}) {
            tool->Steppage->setCurrentWidget(page);
            QApplication::processEvents();
            for (QWidget *control : page->findChildren<QWidget *>()) {
                if (!control->isVisibleTo(page) ||
                    (!qobject_cast<QComboBox *>(control) && !qobject_cast<QPushButton *>(control)))
                    continue;
                const QSize need = control->minimumSizeHint();
                QVERIFY2(control->height() >= need.height() && control->width() >= need.width() / 2,
                         qPrintable(control->objectName() +
                                    QStringLiteral(" %1 x %2").arg(control->width()).arg(control->height())));
            }
        }
    }

    void closingTheMainWindowClosesTheTool()
    {
        CommissioningRig rig;
        TFormMain *form = rig.startWithProfile();
        QVERIFY(form);
        TBetriebnametool *tool = rig.openTool();
        QVERIFY(tool);
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        form->close();
        QVERIFY(!tool->isVisible());
        QVERIFY(!tool->Run.active());
        // The tool closed before the main window's shut-down saved the event log, so its stop is in it.
        QVERIFY(!form->Logging);
    }
};

QTEST_MAIN(TestBetriebnametool)
#include "test_betriebnametool.moc"
