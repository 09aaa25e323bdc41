// The maintenance windows' own rules, offscreen and without a link: the live display from a datalog line, the
// report window's satisfaction marks and consumptions, the hours window's grids.
#include "mainwindow/startup.h"
#include "platform/stringgrid.h"
#include "platform/timer.h"
#include "support/recordingpdf.h"
#include "support/testsupport.h"
#include "tools/betriebsstunden.h"
#include "tools/servicebericht.h"
#include "tools/wartungpopup.h"
#include "tools/wartungsteps.h"
#include "tools/wartungtool.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

// A datalog line of 641 fields: number, date, time, then the values; every value 0 unless given.
QString datalogLine(const QMap<int, QString> &values)
{
    // Every field starts as "0", so a value that is not given reads as zero; indexes from the map
    // overwrite fields in place, and keys of 641 or more fall outside the list.
    QStringList fields(641, QStringLiteral("0"));
    fields[0] = QStringLiteral("5");
    fields[1] = QStringLiteral("01-02-2025");
    fields[2] = QStringLiteral("10:11:12");
    for (auto it = values.begin(); it != values.end(); ++it)
        fields[it.key()] = it.value();
    // The trailing separator after the last field matches how a datalog line is built in the
    // format these windows read.
    return fields.join(QLatin1Char(';')) + QLatin1Char(';');
}

// A status lamp is a label whose window background colour shows its state, so lamp tests compare
// that palette role and not the text.
QColor lamp(const QLabel *label)
{
    return label->palette().color(QPalette::Window);
}

} // namespace

// Each slot builds its own windows on the stack, so no state carries over from one slot to the
// next, apart from the popup pointer and the translations that some slots set and restore.
class TestWartungWindows : public QObject
{
    Q_OBJECT

private slots:
    void liveDisplayFromTheNewestLine()
    {
        // Before any datalog line has arrived, the labels show their neutral defaults and error
        // reset is disabled.
        TWartungtool tool;
        QCOMPARE(tool.T1Lbl->text(), QStringLiteral("0.0°C"));
        QCOMPARE(tool.MeldungLbl->text(), QStringLiteral("(0) Kein Fehler"));
        QVERIFY(!tool.FehlerResetBtn->isEnabled());
        QCOMPARE(tool.HardwareIdLbl->text(), QStringLiteral("TQ815"));
        QCOMPARE(tool.ProgressBar1->maximum(), 33);
        QCOMPARE(tool.ScheiberpositionProgress->maximum(), 4);
        // The colour of a lamp that is off is taken from the fresh window, so later checks need no
        // hard-coded colour for the off state.
        const QColor off = lamp(tool.BypassLbl);

        tool.AddDatalogLine(datalogLine({{3, "1450"},
                                         {4, "1380"},
                                         {8, "1245"},
                                         {44, "2150"},
                                         {52, "4"},
                                         {55, "312"},
                                         {64, "3"},
                                         {67, "2"},
                                         {72, "120"},
                                         {81, "-250"},
                                         {95, "4500"},
                                         {100, "1955"},
                                         {103, "800"},
                                         {108, "100"},
                                         {110, "35"},
                                         {111, "4500"},
                                         {127, "1"},
                                         {640, "107"}}));
        // AddDatalogLine only stores the line; the controls change when UpdateDisplay is called.
        tool.UpdateDisplay();
        // Field 100 is in hundredths of a degree: 1955 shows as 19.6 after rounding to one
        // decimal.
        QCOMPARE(tool.T1Lbl->text(), QStringLiteral("19.6°C"));
        // Field 103 is also in hundredths: 800 shows as 8.0.
        QCOMPARE(tool.T3Lbl->text(), QStringLiteral("8.0°C"));
        QCOMPARE(tool.findChild<QLabel *>(QStringLiteral("T6Lbl"))->text(), QStringLiteral("-2.5°C"));
        QCOMPARE(tool.findChild<QLabel *>(QStringLiteral("ZBPLbl"))->text(), QStringLiteral("21.5°C"));
        QCOMPARE(tool.findChild<QLabel *>(QStringLiteral("P19Lbl"))->text(), QStringLiteral("0.12"));
        QCOMPARE(tool.findChild<QLabel *>(QStringLiteral("P14Lbl"))->text(), QStringLiteral("4.50"));
        QCOMPARE(tool.findChild<QLabel *>(QStringLiteral("DrehzahlKompressorLbl"))->text(), QStringLiteral("4500"));
        QCOMPARE(tool.findChild<QLabel *>(QStringLiteral("DrehzahlZuluftLbl"))->text(), QStringLiteral("1450"));
        QCOMPARE(tool.ScheiberpositionProgress->value(), 3);
        // The version joins fields 8, 55 and 640 with slashes, and the label adds the "HP/NP/ZBP:
        // " prefix.
        QCOMPARE(tool.VersionText, QStringLiteral("1245/312/107"));
        QCOMPARE(tool.AktuelleSoftwareLbl->text(), QStringLiteral("HP/NP/ZBP: 1245/312/107"));
        // A nonzero field 52 (here 4) turns the message red and enables error reset; field 52 set
        // to 0 in the next line brings back "(0) Kein Fehler".
        QCOMPARE(tool.MeldungLbl->text(), QStringLiteral("Fehler, status im ErrorBits"));
        QCOMPARE(tool.MeldungLbl->palette().color(QPalette::WindowText), QColor(Qt::red));
        QVERIFY(tool.FehlerResetBtn->isEnabled());
        QCOMPARE(lamp(tool.BypassLbl), QColor(0, 255, 0));
        QCOMPARE(lamp(tool.WaermepumpeLbl), QColor(0, 255, 0));
        QCOMPARE(lamp(tool.VentilAbtauLbl), off);
        QCOMPARE(tool.KuehlLbl->text(), QStringLiteral("Kühl: 100"));
        QCOMPARE(tool.VorwaermeLbl->text(), QStringLiteral("Vorwärme: 35"));
        QCOMPARE(tool.HeizungLbl->text(), QStringLiteral("Heizung: 0"));

        // A field that is no integer leaves its control as it was; the version shows "-" for it.
        tool.AddDatalogLine(datalogLine({{8, "x"}, {52, "0"}, {67, "1"}, {100, "?"}, {127, ""}, {103, "-125"}}));
        tool.UpdateDisplay();
        // Only the newest line is kept, so the count stays at one after the second line.
        QCOMPARE(tool.DatalogLines.size(), 1);
        QCOMPARE(tool.T1Lbl->text(), QStringLiteral("19.6°C"));
        QCOMPARE(tool.T3Lbl->text(), QStringLiteral("-1.3°C"));
        QCOMPARE(tool.VersionText, QStringLiteral("-/0/0"));
        QCOMPARE(tool.MeldungLbl->text(), QStringLiteral("(0) Kein Fehler"));
        QVERIFY(!tool.FehlerResetBtn->isEnabled());
        QCOMPARE(lamp(tool.BypassLbl), QColor(0, 255, 0));
        // The heat pump lamp follows the new line and goes off, while the bypass lamp stays green.
        QCOMPARE(lamp(tool.WaermepumpeLbl), off);
    }

    void satisfactionMarks_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("service");
        QTest::addColumn<int>("anlage");
        // The two stored digits are marks counted from zero, and each button group shows its digit
        // plus one, so "25" checks service 3 and plant 6.
        QTest::newRow("2 and 5") << QStringLiteral("25") << 3 << 6;
        QTest::newRow("one character") << QStringLiteral("2") << 1 << 1;
        QTest::newRow("three characters") << QStringLiteral("253") << 1 << 1;
        // Each digit is judged on its own: "x" falls back to the first button, while "4" still
        // checks button 5.
        QTest::newRow("not digits") << QStringLiteral("x4") << 1 << 5;
        // A digit above 5 has no button, so it falls back to 1, while the valid "2" gives 3.
        QTest::newRow("outside 0..5") << QStringLiteral("92") << 1 << 3;
    }
    void satisfactionMarks()
    {
        QFETCH(QString, stored);
        QFETCH(int, service);
        QFETCH(int, anlage);
        TServiceberichtForm form;
        // Setting "44" first makes sure that any mark of 1 in the results was set by the fallback
        // and is not just the form's initial state.
        form.SetSatisfaction(QStringLiteral("44"));
        form.SetSatisfaction(stored);
        QCOMPARE(form.ServiceButtons->checkedButton()->text(), QString::number(service));
        QCOMPARE(form.AnlageButtons->checkedButton()->text(), QString::number(anlage));
        // SatisfactionDigits inverts SetSatisfaction, reporting each checked button minus one.
        QCOMPARE(form.SatisfactionDigits(), QString::number(service - 1) + QString::number(anlage - 1));
    }

    void consumption_data()
    {
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("shown");
        // An old reading of zero, or one that is not a number, means there is nothing to subtract,
        // so the fresh reading itself is shown.
        QTest::newRow("no old reading") << QStringLiteral("0") << QStringLiteral("1234") << QStringLiteral("1234");
        QTest::newRow("old not a number") << QStringLiteral("") << QStringLiteral("77") << QStringLiteral("77");
        // The consumption is the fresh reading minus the old one: 13000 - 12345 = 655.
        QTest::newRow("above old") << QStringLiteral("12345") << QStringLiteral("13000") << QStringLiteral("655");
        QTest::newRow("equal") << QStringLiteral("500") << QStringLiteral("500") << QStringLiteral("0");
        // Below the old reading: no consumption of another visit stands beside it.
        QTest::newRow("below old") << QStringLiteral("12345") << QStringLiteral("100") << QString();
        // A fresh reading that is not a number counts as zero, and 0 - 0 gives "0".
        QTest::newRow("new not a number") << QStringLiteral("0") << QStringLiteral("abc") << QStringLiteral("0");
    }
    void consumption()
    {
        QFETCH(QString, old);
        QFETCH(QString, fresh);
        QFETCH(QString, shown);
        TServiceberichtForm form;
        // Seeding the label with "999" shows that every case rewrites it, including the case that
        // empties it.
        form.HTVerbrauchLbl->setText(QStringLiteral("999"));
        form.HTAltLbl->setText(old);
        // Changing the edit's text is enough to recompute the label, with no further call; the NT
        // pair below follows the same rule.
        form.HTEdit->setText(fresh);
        QCOMPARE(form.HTVerbrauchLbl->text(), shown);
        form.NTAltLbl->setText(old);
        form.NTEdit->setText(fresh);
        QCOMPARE(form.NTVerbrauchLbl->text(), shown);
    }

    void clearFieldsKeepsTheReadings()
    {
        TServiceberichtForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Servicebericht"));
        // The third button of the report form is both hidden and disabled from the start.
        QVERIFY(form.Button3->isHidden() && !form.Button3->isEnabled());
        form.nameEdit->setText(QStringLiteral("x"));
        form.HTAltLbl->setText(QStringLiteral("100"));
        form.HTEdit->setText(QStringLiteral("150"));
        form.SetSatisfaction(QStringLiteral("34"));
        // ClearFields empties what was typed and resets the marks to "00", but the old meter
        // readings stay for the next entry.
        form.ClearFields();
        QVERIFY(form.nameEdit->text().isEmpty() && form.HTEdit->text().isEmpty());
        QCOMPARE(form.HTAltLbl->text(), QStringLiteral("100"));
        QCOMPARE(form.SatisfactionDigits(), QStringLiteral("00"));
    }

    void stepOrder_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QList<int>>("steps");
        // The step order is not numeric: after step 8 it goes back to 4, and 17 comes directly
        // after 9.
        const QList<int> all = {1,  2,  3,  5,  6,  7,  8,  4,  9,  17, 11, 15, 13, 12, 10, 14, 16,
                                18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33};
        QList<int> without = all;
        // With field 290 set to 0, the optional steps 20, 23 and 31 are skipped, which leaves 30
        // of the 33 steps.
        for (int optional : {20, 23, 31})
            without.removeOne(optional);
        QTest::newRow("field 290 = 1") << QStringLiteral("1") << all;
        QTest::newRow("field 290 = 0") << QStringLiteral("0") << without;
    }
    void stepOrder()
    {
        QFETCH(QString, option);
        QFETCH(QList<int>, steps);
        TWartungtool tool;
        tool.AddDatalogLine(datalogLine({{290, option}}));
        QList<int> order;
        // The cap of 40 ends the loop if the order ever cycles without reaching step 33, so a
        // regression fails the comparison instead of hanging.
        while (order.size() < 40 && tool.CurrentStep != 33) {
            tool.EnterNextStep();
            order << tool.CurrentStep;
        }
        QCOMPARE(order, steps);
        QCOMPARE(order.size(), option == QLatin1String("1") ? 33 : 30);
    }

    void unreadableOptionRepeatsTheStep()
    {
        TWartungtool tool;
        // A field 290 that is no integer cannot decide whether optional step 20 follows, so step
        // 19 is entered again.
        tool.AddDatalogLine(datalogLine({{290, "?"}}));
        tool.NextStep = 19;
        tool.EnterNextStep();
        QCOMPARE(tool.CurrentStep, quint8(19));
        QCOMPARE(tool.NextStep, quint8(19));
        // While the step is held, its buttons are shown with mask 48.
        QCOMPARE(tool.ButtonMask, 48);
        tool.AddDatalogLine(datalogLine({{290, "0"}}));
        tool.EnterNextStep();
        // Once field 290 reads 0, the next step after 19 skips 20 and becomes 21.
        QCOMPARE(tool.NextStep, quint8(21));
    }

    void sensorPassesOnADropOfMoreThan5K()
    {
        TWartungtool tool;
        tool.CurrentStep = 9; // watches field 103
        tool.NextStep = 17;
        tool.TickCount = 0;
        tool.AddDatalogLine(datalogLine({{103, "800"}}));
        // The first tick of a sensor step records the watched value as the reference and counts
        // the tick instead of judging.
        tool.StepTick();
        QCOMPARE(tool.Reference, 800);
        QCOMPARE(tool.TickCount, 1);
        tool.AddDatalogLine(datalogLine({{103, "300"}})); // exactly 5.00 K
        // 800 - 300 = 500 hundredths is exactly 5.00 K, and the drop must exceed 5 K, so the step
        // stays at 9.
        tool.StepTick();
        QCOMPARE(tool.CurrentStep, quint8(9));
        tool.AddDatalogLine(datalogLine({{103, "299"}}));
        tool.StepTick();
        // A drop of 501 passes: bit 64 is stored as "OK Auto" and the tool moves on to NextStep,
        // here 17.
        QCOMPARE(tool.StepResults[9].Bits, 64);
        QCOMPARE(tool.ResultText(9), QStringLiteral("OK Auto"));
        QCOMPARE(tool.CurrentStep, quint8(17));
    }

    void heatPumpRunsPassOnTheirThresholds_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("supply");       // field 100
        QTest::addColumn<int>("afterPreheat"); // field 82
        QTest::addColumn<int>("fresh");        // field 103
        QTest::addColumn<bool>("passes");
        // Step 29 checks field 100 against 42 °C in hundredths, and 4201 is just above it.
        QTest::newRow("heating: supply 42.01 °C") << 29 << 4201 << 0 << 0 << true;
        QTest::newRow("heating: supply 20.00 °C is not 42") << 29 << 2000 << 0 << 0 << false;
        // Step 30 compares field 82 with field 103: 1301 - 800 = 501, which exceeds 5.00 K.
        QTest::newRow("pre-heat: 5.01 K above fresh air") << 30 << 0 << 1301 << 800 << true;
        QTest::newRow("pre-heat: 3.00 K above fresh air is not 5") << 30 << 0 << 1100 << 800 << false;
    }
    void heatPumpRunsPassOnTheirThresholds()
    {
        QFETCH(int, step);
        QFETCH(int, supply);
        QFETCH(int, afterPreheat);
        QFETCH(int, fresh);
        QFETCH(bool, passes);
        TWartungtool tool;
        tool.AddDatalogLine(datalogLine({{290, "1"}}));
        tool.NextStep = quint8(step);
        tool.EnterNextStep();
        // Setting the tick to one skips the first tick, on which a run records its start; this
        // tick is then judged against the threshold.
        tool.TickCount = 1; // the run has started
        tool.AddDatalogLine(datalogLine({{290, "1"},
                                         {100, QString::number(supply)},
                                         {82, QString::number(afterPreheat)},
                                         {103, QString::number(fresh)}}));
        tool.StepTick();
        QCOMPARE(tool.StepResults[step].Bits, passes ? 64 : 0);
        // Passing stores bit 64 and advances to the numerically next step; failing stores nothing
        // and stays on the step.
        QCOMPARE(int(tool.CurrentStep), passes ? step + 1 : step);
    }

    void popupLeavesTheStepsValuesInSight_data()
    {
        QTest::addColumn<int>("step");
        for (int step : {9, 10, 13, 17, 18, 19, 21, 22, 23, 24, 25, 26, 27, 29, 30, 31})
            QTest::newRow(qPrintable(WartungSteps::StepName(step))) << step;
    }
    void popupLeavesTheStepsValuesInSight()
    {
        QFETCH(int, step);
        TWartungPopupForm popup;
        // The tool reaches its popup through this global pointer; it is cleared at the end because
        // the popup on the stack is destroyed when the slot returns.
        WartungPopupForm = &popup;
        TWartungtool tool;
        testsupport::ScopedPrompts script;
        // Showing the tool tries to read the unit's ID, and with no link this message is expected.
        script->expectMessage(QStringLiteral("ID-Nummer konnte nicht gelesen werden")); // no unit here
        tool.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tool));
        tool.AddDatalogLine(datalogLine({{290, "1"}}));
        tool.NextStep = quint8(step);
        tool.PrepareStep();
        QVERIFY(popup.isVisible());
        const QList<QWidget *> values = tool.StepValueWidgets(step);
        QVERIFY(!values.isEmpty());
        for (QWidget *w : values) {
            // Each widget's rectangle is taken in global coordinates so that it can be compared
            // with the popup's frame, title bar included.
            const QRect shown(w->mapToGlobal(QPoint(0, 0)), w->size());
            // The failure message names the widget and its parent, which pinpoints the covered
            // value.
            QVERIFY2(!popup.frameGeometry().intersects(shown),
                     qPrintable(w->objectName() + w->parentWidget()->objectName()));
        }
        WartungPopupForm = nullptr;
    }

    void qtTextsInTheChosenLanguage()
    {
        // The report's "... existiert bereits. Ersetzen?" asks with Qt's standard buttons.
        QVERIFY(LoadQtTranslations(QStringLiteral("/somewhere/cfg/deutsch.lng")));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Ja"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&No"), QStringLiteral("&Nein"));
        // The English file has no Qt translation to load and returns false, and the German texts
        // installed before are removed again.
        QVERIFY(!LoadQtTranslations(QStringLiteral("/somewhere/cfg/english.lng")));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Yes"));
    }

    void popupResultBranches_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("tick");
        QTest::addColumn<int>("forced");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("stepAfter");
        QTest::addColumn<int>("tickAfter");
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("stored");  // the bits stored for the step, -1: none
        QTest::addColumn<int>("pending"); // the output reset pending afterwards
        // "By hand" results 128 and 256 store nothing and park the tick at 99, while the mask
        // gains bit 16 (1440 | 16 = 1456).
        QTest::newRow("128 by hand") << 24 << 1 << 1 << 128 << 24 << 99 << 1456 << -1 << 0;
        QTest::newRow("256 by hand") << 24 << 4 << 1 << 256 << 24 << 99 << 1456 << -1 << 0;
        // On step 24, result 16 before tick 5 only restarts the count at 3; from tick 5 on, it
        // stores 16, resets the tick to 0 and leaves an output reset pending.
        QTest::newRow("16 at 24 below 5") << 24 << 2 << 1 << 16 << 24 << 3 << 1440 << -1 << 0;
        QTest::newRow("16 at 24 from 5") << 24 << 5 << 1 << 16 << 24 << 0 << 1440 << 16 << 1;
        QTest::newRow("8192") << 25 << 4 << 1 << 8192 << 25 << 99 << 9776 << -1 << 0;
        QTest::newRow("16 at 25 below 14") << 25 << 2 << 1 << 16 << 25 << 3 << 9760 << -1 << 0;
        QTest::newRow("16 at 25 at 14") << 25 << 14 << 1 << 16 << 25 << 0 << 1568 << 16 << 1;
        // Step 5 has no forced outputs, so a stored 16 moves straight to step 6 with no reset
        // pending.
        QTest::newRow("16 at 5") << 5 << 0 << 0 << 16 << 6 << 0 << 4 << 16 << 0;
        QTest::newRow("1 with outputs forced") << 22 << 7 << 1 << 1 << 22 << 0 << 48 << 1 << 1;
        QTest::newRow("16384") << 29 << 9 << 0 << 16384 << 29 << 0 << 17456 << -1 << 1;
        // Cancelling with 32 drops back to step 0 and stores nothing.
        QTest::newRow("32") << 12 << 3 << 0 << 32 << 0 << 3 << 48 << -1 << 0;
        // Result 2048 counts only at step 32, where it stores and moves on to 33; elsewhere it is
        // ignored.
        QTest::newRow("2048 at 32") << 32 << 5 << 0 << 2048 << 33 << 0 << 0 << 2048 << 0;
        QTest::newRow("2048 elsewhere") << 5 << 0 << 0 << 2048 << 5 << 0 << 1 << -1 << 0;
        QTest::newRow("4096 at 33") << 33 << 0 << 0 << 4096 << 0 << 0 << 0 << 4096 << 0;
        QTest::newRow("4096 idle") << 0 << 0 << 0 << 4096 << 0 << 0 << 0 << 4096 << 0;
    }
    void popupResultBranches()
    {
        QFETCH(int, step);
        QFETCH(int, tick);
        QFETCH(int, forced);
        QFETCH(int, bits);
        QFETCH(int, stepAfter);
        QFETCH(int, tickAfter);
        QFETCH(int, mask);
        QFETCH(int, stored);
        QFETCH(int, pending);
        TWartungtool tool;
        // Step 33's OK ends in the PDF report: here its save dialog is cancelled.
        testsupport::ScopedPrompts script;
        // The recording PDF replaces real output, and the picture hook writes a small white JPEG,
        // so the report needs neither a printer nor a real graph.
        tool.Pdf = std::make_unique<testsupport::RecordingPdfDocument>();
        tool.GraphPicture = [](const QString &file) {
            QImage picture(8, 8, QImage::Format_RGB32);
            picture.fill(Qt::white);
            return picture.save(file, "JPEG");
        };
        // Only this row reaches the report's save dialog; the script answers it with an empty name
        // and expects the cancel message.
        if (step == 33 && bits == 4096) {
            script->answerSaveFile(QString());
            script->expectMessage(QStringLiteral("Save file was cancelled"));
        }
        tool.AddDatalogLine(datalogLine({{290, "1"}}));
        tool.NextStep = quint8(step);
        tool.EnterNextStep();
        tool.TickCount = tick;
        tool.Run.setOutputsForced(forced != 0);
        const int bar = tool.ProgressBar1->value();
        tool.PopupResult(bits);
        QCOMPARE(int(tool.CurrentStep), stepAfter);
        QCOMPARE(tool.TickCount, tickAfter);
        QCOMPARE(tool.ButtonMask, mask);
        QCOMPARE(tool.StepResults[step].Bits, stored < 0 ? 0 : stored);
        // The progress bar moves by one exactly when the result was stored for the step.
        QCOMPARE(tool.ProgressBar1->value(), bar + (stored < 0 ? 0 : 1));
        QCOMPARE(int(tool.Run.resetPending()), pending);
        // Whatever the branch, handling a popup result leaves the step timer stopped.
        QVERIFY(!tool.Timer1->Enabled());
        // The script must have seen no unexpected prompt and must have used every answer it was
        // given.
        QVERIFY2(script->failures().isEmpty(), qPrintable(script->failures().join('\n')));
        QCOMPARE(script->pending(), 0);
    }

    void popupButtons()
    {
        TWartungPopupForm popup;
        QCOMPARE(popup.TitelLbl->text(), QStringLiteral("Filter ?"));
        QCOMPARE(popup.size(), QSize(530, 300));
        // The lambda collects the captions of the buttons that are both visible and enabled,
        // sorted and joined, so button order and hidden extras do not affect the comparison.
        const auto shown = [&popup] {
            QStringList names;
            for (QPushButton *b : popup.findChildren<QPushButton *>()) {
                if (!b->isHidden() && b->isEnabled())
                    names << b->text();
            }
            names.sort();
            return names.join(',');
        };
        popup.SetDescription(QStringLiteral("AUTO\r\nBypass"));
        popup.ShowButtons(1440);
        QCOMPARE(shown(), QStringLiteral("Abbrechen,Fahren auf,Fahren runter"));
        QVERIFY(!popup.testDesciptionLbl->isHidden());
        // CR LF in the description becomes a single newline in the label.
        QCOMPARE(popup.testDesciptionLbl->text(), QStringLiteral("AUTO\nBypass"));
        // With two buttons shown, each is 250 wide and Cancel sits on the right half.
        QCOMPARE(popup.AbbrechenBtn->geometry(), QRect(270, 208, 250, 40));
        popup.ShowButtons(1584);
        QCOMPARE(shown(), QStringLiteral("Abbrechen,OK,Pos 0,Pos 1,Pos 2,Pos 3,Pos 4"));
        popup.ShowButtons(8 | 16 | 32);
        QCOMPARE(shown(), QStringLiteral("Abbrechen,Manuelle,OK"));
        QCOMPARE(popup.OKBtn->width(), 163);
        // With three buttons, each shrinks to 163 and Cancel moves to the middle.
        QCOMPARE(popup.AbbrechenBtn->geometry(), QRect(184, 208, 163, 40));
        // By the time mask 8 | 16 | 32 is shown, the description set earlier is gone, and its
        // label is hidden.
        QVERIFY(popup.testDesciptionLbl->isHidden());
        QVERIFY(popup.Description().isEmpty());
        popup.ShowButtons(17456);
        QCOMPARE(shown(), QStringLiteral("Abbrechen,OK,Test neu starten"));
        popup.ShowButtons(3);
        QCOMPARE(shown(), QStringLiteral("Geprüft,Gewechselt"));
        popup.ShowButtons(0);
        // A mask of zero shows no button at all.
        QCOMPARE(shown(), QString());
    }

    void resultTexts_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("text");
        QTest::newRow("none: the step did not run") << 0 << QStringLiteral("nicht durchgeführt");
        // Both the stored hours (2048) and the stored report (4096) read as "Geprüft".
        QTest::newRow("hours stored") << 2048 << QStringLiteral("Geprüft");
        QTest::newRow("report stored") << 4096 << QStringLiteral("Geprüft");
        QTest::newRow("changed") << 2 << QStringLiteral("Gewechselt");
        QTest::newRow("cleaned") << 4 << QStringLiteral("Geprüft und gereinigt");
        // When several bits are set, the lowest one names the result: 32 | 64 gives 32's
        // "Abbrechen".
        QTest::newRow("lowest of two") << (32 | 64) << QStringLiteral("Abbrechen");
        QTest::newRow("auto") << 64 << QStringLiteral("OK Auto");
        QTest::newRow("manual") << 8 << QStringLiteral("Manuelle");
    }
    void resultTexts()
    {
        QFETCH(int, bits);
        QFETCH(QString, text);
        QCOMPARE(WartungSteps::ResultText(bits), text);
    }

    void hoursWindowRows()
    {
        TBetriebsStundenForm form;
        for (platform::StringGrid *grid : {form.aktuelleStringGrid, form.letzteWartungStringGrid}) {
            // Both grids share one layout: 28 rows and two columns, with a header row on top.
            QCOMPARE(grid->rowCount(), 28);
            QCOMPARE(grid->columnCount(), 2);
            QCOMPARE(grid->columnWidth(0), 196);
            // cell takes the column first and then the row, so cell(1, 0) is the header of the
            // second column.
            QCOMPARE(grid->cell(0, 0), QStringLiteral("Beschreibung"));
            QCOMPARE(grid->cell(1, 0), QStringLiteral("Stunde"));
            QCOMPARE(grid->cell(0, 5), QStringLiteral("WP-Kühlen"));
            QCOMPARE(grid->cell(0, 27), QStringLiteral("PTC Element 20"));
        }
        QCOMPARE(form.stundenSaveButton->text(), QStringLiteral("Speichern"));
    }
};

QTEST_MAIN(TestWartungWindows)
#include "test_wartung_windows.moc"
