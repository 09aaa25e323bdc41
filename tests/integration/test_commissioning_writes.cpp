// The commissioning tool's register writes against the simulated commissioning unit: the combo boxes of every list
// kind, the fixed-value buttons, balancing on, the clock, the passwords, and the air-balancing page's live
// refresh.
#include "integration/qzv_rig.h"
#include "link/modbuspanel.h"
#include "mainwindow/formmain.h"
#include "mainwindow/inputdialog.h"
#include "platform/scope.h"
#include "tools/testform.h"
#include "tools/toolwidgets.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

namespace {

constexpr int WaitMs = 20000;

using Writes = QVector<QPair<int, int>>;

QString vcl(const QWidget *w)
{
    return platform::VclColor::toText(ToolWidgets::Colour(w));
}

} // namespace

class TestCommissioningWrites : public QObject
{
    Q_OBJECT

    // The unit found, the tool opened and started: page 1, logging on.
    static bool started(QzvRig &rig, QString &why) { return rig.begin(why) && rig.start(why); }

private slots:
    void initTestCase() { platform::setTimeScale(0.01); }

    void comboKinds()
    {
        struct Case
        {
            const char *what, *box;
            int index, reg, value;
        };
        const Case cases[] = {
            {"1 percent", "cbox_zul2", 55, 11, 55},
            {"2 number", "cbox_Cls", 2, 1, 3},
            {"2 position", "cbox_pos3", 6, 42, 7},
            {"3 percent from 50", "cbox_kompleist_h", 10, 50, 60},
            {"4 degree", "cbox_kuhlsw", 15, 2, 45},
            {"5 heating output, rooms rows", "CBox_H1_K3", 20, 285, 20},
            {"6 heating input, rooms rows", "CBox_H2_E2", 3, 306, 3},
            {"7 month", "cbox_gfilterMonat", 9, 31, 12},
        };
        QzvRig rig;
        QString why;
        QVERIFY2(started(rig, why), qPrintable(why));
        for (const Case &c : cases) {
            auto *combo = rig.tool->findChild<QComboBox *>(QLatin1String(c.box));
            QVERIFY2(combo, c.what);
            const int first = rig.nextTransaction();
            combo->setCurrentIndex(c.index);
            Q_EMIT combo->activated(c.index);
            QVERIFY2(rig.writesFrom(first) == (Writes{{c.reg, c.value}}), c.what);
            QVERIFY2(rig.memo().contains(QStringLiteral(": %1 in Register %2 geschrieben").arg(c.value).arg(c.reg)),
                     c.what);
            QVERIFY2(rig.memo().endsWith(QStringLiteral("Schreibergebnis: %1").arg(c.value)), c.what);
        }
    }

    void refusedComboWritesMakeNoTraffic()
    {
        QzvRig rig;
        QString why;
        QVERIFY2(started(rig, why), qPrintable(why));
        const int first = rig.nextTransaction();
        rig.tool->cbox_zul[0]->setCurrentIndex(-1);
        rig.tool->cbox_zul[0]->setEditText(QStringLiteral("zu viel"));
        QTest::keyClick(rig.tool->cbox_zul[0]->lineEdit(), Qt::Key_Return);
        rig.tool->File.ListPercent[7] = QStringLiteral("7 %=sieben");
        rig.tool->cbox_zul[1]->setCurrentIndex(7);
        Q_EMIT rig.tool->cbox_zul[1]->activated(7);
        QVERIFY(rig.memo().contains(QStringLiteral("LS1 Zuluft: \"zu viel\" ist kein Eintrag der Liste")));
        QVERIFY(rig.memo().contains(
            QStringLiteral("LS2 ZUL: der Listeneintrag \"7 %\" hat keine ganze Zahl zum Schreiben")));
        QVERIFY(rig.moreLines(1)); // a write queued meanwhile would have gone before the line's reads
        QVERIFY(rig.writesFrom(first).isEmpty());
    }

    // A pick the unit refuses goes back to what it holds; a pick it takes stays, and the box follows the unit
    // when it changes there.
    void boxesFollowTheUnit()
    {
        QzvRig rig;
        QString why;
        QVERIFY2(started(rig, why), qPrintable(why));
        TBetriebnametool *tool = rig.tool;
        QComboBox *box = tool->cbox_zul[1]; // C02, register 11, the unit holds 45
        QVERIFY(QTest::qWaitFor([&] { return box->currentIndex() == 45; }, WaitMs));
        rig.controller.failRequests(1, 6, 11, 1000, sim::Fault::exception(sim::ServerDeviceFailure));
        box->setCurrentIndex(26);
        Q_EMIT box->activated(26);
        rig.controller.clearFaults();
        QCOMPARE(rig.controller.holding(1, 11), quint16(45));
        QCOMPARE(box->currentIndex(), 45);
        // The box as the page names it, and why.
        QVERIFY(rig.memo().contains(
            QStringLiteral("LS2 ZUL: 26 nicht in Register 11 geschrieben: das Gerät hat es abgelehnt (Ausnahme 4)")));
        QVERIFY(!rig.memo().contains(QLatin1String("Schreibergebnis")));

        box->setCurrentIndex(50);
        Q_EMIT box->activated(50);
        QCOMPARE(rig.controller.holding(1, 11), quint16(50));
        QVERIFY(rig.memo().endsWith(QStringLiteral("Schreibergebnis: 50")));
        QVERIFY(rig.moreLines(3));
        QCOMPARE(box->currentIndex(), 50);

        // The fan stage changes in the unit (as the balancing's start does): its box shows it.
        rig.controller.setHolding(1, 1, 3);
        QVERIFY(QTest::qWaitFor([&] { return tool->lab_luftstufe->text() == QLatin1String("3"); }, WaitMs));
        QVERIFY(QTest::qWaitFor([&] { return tool->cbox_Cls->currentIndex() == 2; }, WaitMs));
    }

    // Balancing on stops at its first write the unit refuses; nothing after it is sent.
    void aSequenceStopsAtItsFirstFailedWrite()
    {
        QzvRig rig;
        QString why;
        QVERIFY2(started(rig, why), qPrintable(why));
        rig.controller.failRequests(1, 6, 22, 3, sim::Fault::exception(sim::ServerDeviceFailure)); // T06
        rig.rig.script->expectMessage(QStringLiteral("\"Starten\" abgebrochen: \"Energieregler Position\" wurde nicht "
                                                     "geschrieben (das Gerät hat es abgelehnt (Ausnahme 4))"));
        const int first = rig.nextTransaction();
        rig.tool->but_einregulerung_an->click();
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QCOMPARE(rig.rig.script->pending(), 0);
        QCOMPARE(rig.writesFrom(first), (Writes{{0, 9}, {20, 3}}));
        QVERIFY(rig.moreLines(1));
        QCOMPARE(rig.writesFrom(first), (Writes{{0, 9}, {20, 3}}));
        QCOMPARE(vcl(rig.tool->but_einregulerung_an), QStringLiteral("clGray"));
    }

    // The unit stops answering: the tool's own window says so, and says when it answers again.
    // Small, the window still shows the red line whole: wrapped, never cut.
    void aSilentUnitIsShownOnTheTool_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("as opened") << QSize();
        QTest::newRow("800 x 500") << QSize(800 - 16, 500 - 44);
    }
    void aSilentUnitIsShownOnTheTool()
    {
        QFETCH(QSize, size);
        QzvRig rig;
        QString why;
        QVERIFY2(started(rig, why), qPrintable(why));
        if (size.isValid())
            rig.tool->resize(size);
        QApplication::processEvents();
        QVERIFY(!rig.tool->LabUnitState->isVisibleTo(rig.tool));
        // Where the page and the buttons are: the red line must not move them under the cursor.
        const auto places = [&] {
            return QVector<int>{rig.tool->Einregulerung->mapTo(rig.tool, QPoint()).y(),
                                rig.tool->ButNext->mapTo(rig.tool, QPoint()).y(),
                                rig.tool->cbox_zul[0]->mapTo(rig.tool, QPoint()).y()};
        };
        const QVector<int> before = places();
        rig.controller.setFault(1, sim::Fault::silence());
        QVERIFY(QTest::qWaitFor([&] { return rig.tool->LabUnitState->isVisibleTo(rig.tool); }, QzvRig::LineWaitMs));
        QApplication::processEvents();
        QCOMPARE(places(), before);
        QVERIFY(rig.tool->LabUnitState->width() > 100);
        QVERIFY(rig.tool->LabUnitState->text().contains(QStringLiteral("antwortet nicht")));
        if (qEnvironmentVariableIsSet("SHOT"))
            rig.tool->grab().save(QStringLiteral("/tmp/commui_%1.png").arg(rig.tool->width()));
        const QLabel *line = rig.tool->LabUnitState;
        const QRect shown(line->mapTo(rig.tool, QPoint()), line->size());
        QVERIFY2(rig.tool->rect().contains(shown), qPrintable(QStringLiteral("%1 %2 %3 x %4 in %5 x %6")
                                                                  .arg(shown.x())
                                                                  .arg(shown.y())
                                                                  .arg(shown.width())
                                                                  .arg(shown.height())
                                                                  .arg(rig.tool->width())
                                                                  .arg(rig.tool->height())));
        const QRect viewport(rig.tool->PageScroll->viewport()->mapTo(rig.tool, QPoint()),
                             rig.tool->PageScroll->viewport()->size());
        // Inside the page's scroll area it is seen only where the area shows it.
        QVERIFY(!rig.tool->PageScroll->viewport()->isAncestorOf(line) || viewport.contains(shown));
        const QRect need = line->fontMetrics().boundingRect(QRect(0, 0, line->contentsRect().width(), 10000),
                                                            Qt::TextWordWrap, line->text());
        QVERIFY2(need.width() <= line->contentsRect().width() && need.height() <= line->contentsRect().height(),
                 qPrintable(QStringLiteral("needs %1 x %2, has %3 x %4")
                                .arg(need.width())
                                .arg(need.height())
                                .arg(line->contentsRect().width())
                                .arg(line->contentsRect().height())));
        QVERIFY(rig.memo().contains(QStringLiteral("Das Gerät antwortet nicht.")));
        rig.controller.setFault(1, sim::Fault());
        QVERIFY(QTest::qWaitFor([&] { return !rig.tool->LabUnitState->isVisibleTo(rig.tool); }, QzvRig::LineWaitMs));
        QVERIFY(rig.memo().contains(QStringLiteral("Das Gerät antwortet wieder.")));
    }

    void buttonsWriteTheirValues()
    {
        QzvRig rig;
        QString why;
        QVERIFY2(started(rig, why), qPrintable(why));
        TBetriebnametool *tool = rig.tool;
        int first = rig.nextTransaction();
        for (QPushButton *b : tool->POS)
            b->click();
        tool->ButM615an->click();
        tool->ButM615aus->click();
        tool->but_invertiertBetrieb->click();
        tool->butNormalBetrieb->click();
        tool->But_gf_reset->click();
        QCOMPARE(rig.writesFrom(first),
                 (Writes{{22, 5}, {22, 1}, {22, 2}, {22, 3}, {22, 4}, {3, 1}, {3, 0}, {44, 1}, {44, 0}, {402, 0}}));

        first = rig.nextTransaction();
        tool->but_einregulerung_an->click();
        QCOMPARE(rig.writesFrom(first), (Writes{{0, 9}, {20, 3}, {22, 2}, {1, 3}, {21, 1}, {24, 1}, {330, 0}}));
        QCOMPARE(vcl(tool->but_einregulerung_an), QStringLiteral("clGreen"));
        QCOMPARE(vcl(tool->but_einregulerung_aus), QStringLiteral("clGray"));
        first = rig.nextTransaction();
        tool->but_einregulerung_aus->click();
        // A02 stays as the balancing set it.
        QCOMPARE(rig.writesFrom(first),
                 (Writes{{0, 0}, {20, 0}, {22, 0}, {23, 0}, {21, 0}, {24, 0}, {30, 1}, {330, 1}}));
        QCOMPARE(rig.controller.holding(1, 1), quint16(3));
        QCOMPARE(vcl(tool->but_einregulerung_an), QStringLiteral("clGray"));
        QCOMPARE(vcl(tool->but_einregulerung_aus), QStringLiteral("clGreen"));
    }

    // A setpoint-grid entry that comes while a tool write waits for its answer is refused, not put in its place.
    void aWriteFromTheMainWindowWaitsItsTurn()
    {
        QzvRig rig;
        QString why;
        QVERIFY2(started(rig, why), qPrintable(why));
        TModbusPanel *link = rig.form->ModbusPanel;
        bool tried = false;
        ValueEntry::TWriteOutcome outcome = ValueEntry::TWriteOutcome::Written;
        QTimer probe;
        connect(&probe, &QTimer::timeout, rig.tool, [&] {
            if (tried || !link->WriteUnderWay())
                return;
            tried = true;
            outcome = ValueEntry::QueueWrite(*link, 60, 999);
        });
        probe.start(0);
        const int first = rig.nextTransaction();
        rig.tool->POS[3]->click();
        probe.stop();
        QVERIFY(tried);
        QCOMPARE(outcome, ValueEntry::TWriteOutcome::Busy);
        QCOMPARE(rig.writesFrom(first), (Writes{{22, 3}}));
        QVERIFY(rig.memo().contains(QStringLiteral("POS3: 3 in Register 22 geschrieben")));
        QCOMPARE(rig.controller.holding(1, 60), quint16(120));
    }

    // Buttons of the tool that come while its write waits for the unit do not nest in it: another button writes
    // once that write is over, the same button again (any position) and a repeat of the other are done once.
    void aButtonDuringAWriteComesAfterIt()
    {
        QzvRig rig;
        QString why;
        QVERIFY2(started(rig, why), qPrintable(why));
        TBetriebnametool *tool = rig.tool;
        TModbusPanel *link = rig.form->ModbusPanel;
        bool pressed = false;
        bool nested = false;
        int first = 0;
        QTimer probe;
        connect(&probe, &QTimer::timeout, tool, [&] {
            if (pressed || !link->WriteUnderWay())
                return;
            pressed = true;
            // The buttons are locked meanwhile: only a caller past the window reaches the handlers.
            tool->ButM615anClick();
            tool->POS2Click();
            tool->ButM615anClick();
            nested = rig.writesFrom(first).contains(qMakePair(3, 1));
        });
        probe.start(0);
        first = rig.nextTransaction();
        tool->POS3Click();
        probe.stop();
        QVERIFY(pressed);
        QVERIFY(!nested);
        QCOMPARE(rig.writesFrom(first), (Writes{{22, 3}, {3, 1}}));
        QCOMPARE(rig.controller.holding(1, 3), quint16(1));
        QVERIFY(!tool->Run.actionRunning());
        QVERIFY(tool->ActionArea->isEnabled());
    }

    void clockWritesHourFirst_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QVector<QPair<int, int>>>("writes");
        QTest::newRow("Tuesday") << QDateTime(QDate(2024, 3, 5), QTime(9, 7, 42))
                                 << Writes{{452, 9}, {451, 7}, {453, 2}, {454, 5}, {455, 3}, {456, 24}};
        QTest::newRow("Sunday before 2000") << QDateTime(QDate(1999, 12, 26), QTime(23, 59))
                                            << Writes{{452, 23}, {451, 59}, {453, 7}, {454, 26}, {455, 12}, {456, 0}};
    }
    void clockWritesHourFirst()
    {
        QFETCH(QDateTime, now);
        QFETCH(Writes, writes);
        QzvRig rig;
        QString why;
        QVERIFY2(started(rig, why), qPrintable(why));
        rig.tool->Clock = [now] { return now; };
        const int first = rig.nextTransaction();
        rig.tool->But_uhr->click();
        QCOMPARE(rig.writesFrom(first), writes);
        QCOMPARE(int(rig.memo().count(QStringLiteral("Datum/Uhrzeit setzen: "))), 6);
        QVERIFY(!rig.memo().contains(QStringLiteral("nicht in Register")));
    }

    void passwordsAreWrittenAndNeverLogged()
    {
        QzvRig rig;
        QString why;
        QVERIFY2(started(rig, why), qPrintable(why));
        TBetriebnametool *tool = rig.tool;
        int first = rig.nextTransaction();
        tool->Edit_password->setText(QStringLiteral("0777"));
        tool->But_password->click();
        tool->Edit_password_HBDE->setText(QStringLiteral("12"));
        tool->Butpassword_HBDE->click();
        QCOMPARE(rig.writesFrom(first), (Writes{{32, 777}, {33, 12}}));
        QVERIFY(rig.memo().contains(QStringLiteral("Passwort setzen: **** in Register 32 geschrieben")));
        QVERIFY(rig.memo().contains(QStringLiteral("ZBP Passwort setzen: **** in Register 33 geschrieben")));
        QVERIFY(!rig.memo().contains(QLatin1String("777")));
        // The write's own steps go to the link's debug log, masked as well, and not to the station's run log.
        const QStringList steps = rig.form->ModbusPanel->DebugMemo().filter(QLatin1String("Value= "));
        QVERIFY(steps.contains(QLatin1String("Data Value= **** Adr= 32")));
        QVERIFY(steps.filter(QLatin1String("777")).isEmpty());
        QVERIFY(!TestForm->Memo1->toPlainText().contains(QLatin1String("Adr= 32")));
        // The debug log masks the write's answer; the polled registers themselves are the datalog's business.
        QStringList answer;
        // The answer is stored a moment after the write is confirmed.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QStringList debug = rig.form->ModbusPanel->DebugMemo();
                const qsizetype write = debug.lastIndexOf(QRegularExpression(QStringLiteral("Write device: .*")));
                const qsizetype end = write < 0 ? -1 : debug.indexOf(QStringLiteral("End Payload"), write);
                answer = end > write ? debug.mid(write, end - write) : QStringList();
                return !answer.isEmpty();
            },
            WaitMs));
        QVERIFY(answer.contains(QStringLiteral("****")));
        QVERIFY(answer.filter(QStringLiteral("12;")).isEmpty());

        // Only 1 to 4 digits are written: the edit's own "----", nothing, or letters give a message.
        first = rig.nextTransaction();
        for (const char *text : {"----", "", "12a", " 1 2"}) {
            tool->Edit_password->setText(QLatin1String(text));
            rig.rig.script->expectMessage(QStringLiteral("Ein Passwort hat 1 bis 4 Ziffern"));
            tool->But_password->click();
        }
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QCOMPARE(rig.rig.script->pending(), 0);
        QVERIFY(rig.moreLines(1)); // a write queued meanwhile would have gone before the line's reads
        QVERIFY(rig.writesFrom(first).isEmpty());
    }

    void theRefreshShowsTheUnitAndWritesNothing()
    {
        QzvRig rig;
        QString why;
        QVERIFY2(started(rig, why), qPrintable(why));
        TBetriebnametool *tool = rig.tool;
        const int first = rig.nextTransaction();
        QVERIFY(QTest::qWaitFor([&] { return tool->lab_kuhlsw->text() == QLatin1String("4.5"); }, WaitMs));
        const int ticks = tool->PageValues.size();
        QVERIFY(rig.moreLines(2)); // several more ticks
        QCOMPARE(ticks, 37);
        QCOMPARE(tool->lab_zul[3]->text(), QStringLiteral("80"));
        QCOMPARE(tool->cbox_zul[3]->currentIndex(), 80);
        QCOMPARE(tool->cbox_Cls->currentIndex(), 1);
        QCOMPARE(tool->cbox_kuhlsw->currentIndex(), 15);
        QCOMPARE(tool->cbox_pos[1]->currentIndex(), 3);
        QCOMPARE(tool->cbox_kompleist_h->currentIndex(), 30);
        QCOMPARE(tool->cbox_gfilterMonat->currentIndex(), 3);
        QCOMPARE(tool->Lab_password->text(), QStringLiteral("1234"));
        QCOMPARE(tool->Labpassword_HBDE->text(), QStringLiteral("0420"));
        QCOMPARE(tool->lab_uhr_zeit->text(), QStringLiteral("5.3.2024   09:07"));
        QCOMPARE(tool->lab_gf->text(), QStringLiteral("-70 Tage")); // 6 months, 3000 hours
        QCOMPARE(vcl(tool->ButM615an), QStringLiteral("clGreen"));
        QVERIFY(rig.writesFrom(first).isEmpty());
        QVERIFY(!tool->infomemo->toPlainText().contains(QLatin1String("Register")));
    }

    // A wheel notch over a box the technician neither opened nor focused scrolls the page and writes nothing;
    // neither does a change the program makes. Only his own focus lets the wheel pick.
    void onlyADeliberatePickWrites()
    {
        QzvRig rig;
        QString why;
        QVERIFY2(started(rig, why), qPrintable(why));
        TBetriebnametool *tool = rig.tool;
        QComboBox *box = tool->cbox_abl[0]; // C05, register 14
        QVERIFY(QTest::qWaitFor([&] { return box->currentIndex() >= 0; }, WaitMs));
        const int held = box->currentIndex();
        const auto notch = [](QWidget *target) {
            const QPointF at = QPointF(target->rect().center());
            QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &wheel);
        };
        const int first = rig.nextTransaction();
        notch(box);
        notch(box->lineEdit());
        box->setCurrentIndex(held + 1); // as a refresh sets it
        box->setCurrentIndex(held);
        QVERIFY(rig.moreLines(2));
        QVERIFY(rig.writesFrom(first).isEmpty());
        QCOMPARE(box->currentIndex(), held);

        // The heating page's boxes, scrolled over.
        tool->ButNextClick();
        tool->ButNextClick();
        QCOMPARE(tool->Steppage->currentWidget(), tool->Heizmodulkonfiguration);
        QVERIFY(QTest::qWaitFor([&] { return tool->GroupBox_H1->isVisibleTo(tool); }, WaitMs));
        notch(tool->CBox_H1_K[3]);
        QVERIFY(rig.moreLines(2));
        QVERIFY(rig.writesFrom(first).isEmpty());

        // Focused by the technician (Tab), the wheel picks the next entry, and that writes.
        tool->ButBackClick();
        tool->ButBackClick();
        QTRY_VERIFY(box->isVisible());
        box->setFocus(Qt::TabFocusReason);
        QVERIFY(box->hasFocus());
        notch(box);
        QTRY_VERIFY(!rig.writesFrom(first).isEmpty());
        QCOMPARE(rig.writesFrom(first).first().first, 14);
    }

    // The unit acknowledges a pick but keeps its value: the lines after the write show it, and the memo says so.
    void aPickTheUnitDoesNotKeepIsTold()
    {
        QzvRig rig;
        QString why;
        QVERIFY2(started(rig, why), qPrintable(why));
        QComboBox *box = rig.tool->cbox_zul[1]; // C02, register 11, the unit holds 45
        QVERIFY(QTest::qWaitFor([&] { return box->currentIndex() == 45; }, WaitMs));
        rig.controller.failRequests(1, 6, 11, 1, sim::Fault::unstored());
        box->setCurrentIndex(44);
        Q_EMIT box->activated(44);
        QCOMPARE(rig.controller.holding(1, 11), quint16(45));
        QVERIFY(QTest::qWaitFor([&] { return box->currentIndex() == 45; }, WaitMs));
        QVERIFY(rig.memo().contains(QStringLiteral("LS2 ZUL: das Gerät hält 45 %, nicht 44 %")));
        QVERIFY(rig.form->MemoEventLog->toPlainText().contains(QStringLiteral("das Gerät hält 45 %, nicht 44 %")));
    }
};

QTEST_MAIN(TestCommissioningWrites)
#include "test_commissioning_writes.moc"
