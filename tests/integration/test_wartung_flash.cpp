// The maintenance tool's flash blocks and operating hours on the real link against the simulated maintenance demo
// unit: what goes over the wire, what the windows show, and what a failure leaves behind.
#include "integration/wartungrig.h"
#include "link/modbuspanel.h"
#include "platform/modbuscontrol.h"
#include "platform/stringgrid.h"
#include "support/modbuspanel_testaccess.h"
#include "tools/betriebsstunden.h"
#include "tools/flashblocks.h"
#include "tools/servicebericht.h"
#include "tools/wartungtool.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Twenty-three digits. The F12 test and idNumberWrite expect it in the ID edit when the tool reads
// the simulated unit's flash.
const QString DemoId = QStringLiteral("60002412431000421213021");

// Gives the brief form of the three transactions that come before each flash access to an area.
// Only the area number in the middle entry changes, so unlock(6) and unlock(4) differ in that one
// place.
QString unlock(int area)
{
    return QStringLiteral("w438=4660,w180=%1,w179=1").arg(area);
}

// Gives the UTF-16 code unit of each character as one flash word, which is how the tests expect a
// typed ID to sit in area 6. For example, "60" becomes {54, 48}.
QVector<quint16> codes(const QString &text)
{
    QVector<quint16> out;
    for (const QChar c : text)
        out << c.unicode();
    return out;
}

// The rows 1..27 of a grid's value column.
QStringList column(const platform::StringGrid &grid)
{
    QStringList values;
    // Starts at row 1, not 0, so the result lines up index for index with HoursRegisters and with
    // the first 27 words of area 4.
    for (int row = 1; row <= FlashBlocks::HoursCount; ++row)
        values << grid.cell(1, row);
    return values;
}

} // namespace

// Runs each test against a rig built fresh for it. The windows are reached through the globals
// Wartungtool, ServiceberichtForm and BetriebsStundenForm. The rig holds both the simulated unit
// (sim) and the message script, whose pending() count shows whether every expected message was
// shown.
class TestWartungFlash : public QObject
{
    Q_OBJECT

    std::unique_ptr<WartungRig> m_rig;

    // A rig that cannot start leaves nothing to test, so qFatal aborts the whole run instead of
    // failing only one test.
    WartungRig &startRig()
    {
        m_rig = std::make_unique<WartungRig>();
        QString error;
        if (!m_rig->start(&error))
            qFatal("%s", qPrintable(error));
        return *m_rig;
    }

private slots:
    // Qt Test calls this after every test function. Dropping the rig makes the next test start
    // from a fresh simulator, flash contents and form.
    void cleanup() { m_rig.reset(); }

    void f12ShowsTheToolWithItsIdNumber()
    {
        WartungRig &rig = startRig();
        QVERIFY(rig.form->WartungTool1->isVisible());
        // Taken before the key press, so transactionsFrom(first) holds only the traffic that F12
        // caused.
        const int first = rig.sim.nextTransactionNumber();
        rig.form->activateWindow();
        QTest::keyClick(rig.form, Qt::Key_F12);
        QTRY_VERIFY(Wartungtool->isVisible());
        QCOMPARE(rig.form->TheTab->currentWidget(), rig.form->TabGraph);
        QCOMPARE(Wartungtool->size(), QSize(950, 690));
        // Expects exactly one unlock of area 6 and one read of 23 registers from 20000, one
        // register per ID character.
        QCOMPARE(briefs(rig.transactionsFrom(first)).join(','), unlock(6) + QStringLiteral(",r20000x23"));
        QCOMPARE(Wartungtool->IDNrEdit->text(), DemoId);
        QCOMPARE(Wartungtool->TypeLbl->text(), QStringLiteral("QZV 3H-L"));
        QCOMPARE(Wartungtool->ProduktionswocheLbl->text(), QStringLiteral("KW12/2024"));
        QCOMPARE(Wartungtool->SoftwareLbl->text(), QStringLiteral("Version 1.30"));
        // The poll mode is 1 while the tool is shown. Closing the tool sets it back to 0, as
        // checked below.
        QCOMPARE(rig.form->ModbusPanel->PollMode(), quint8(1));
        QVERIFY(!rig.form->ModbusPanel->ModbusControl()->Enabled()); // closed again after the read
        Wartungtool->close();
        QCOMPARE(rig.form->ModbusPanel->PollMode(), quint8(0));
        QVERIFY(rig.failures().isEmpty());
    }

    void idNumberWrite()
    {
        WartungRig &rig = startRig();
        Wartungtool->show();
        QCOMPARE(Wartungtool->IDNrEdit->text(), DemoId);

        const QString id = QStringLiteral("70012511251234523410230");
        // The type label follows the typed ID at once, with no transaction.
        Wartungtool->IDNrEdit->setText(id);
        QCOMPARE(Wartungtool->TypeLbl->text(), QStringLiteral("QZV 5-L"));
        int first = rig.sim.nextTransactionNumber();
        Wartungtool->WriteIdNumber();
        // The 23 characters go out as two frames, 7 then 16. Then comes the commit (w179=2), and a
        // fresh unlock and read-back of the 23 registers.
        QCOMPARE(briefs(rig.transactionsFrom(first)).join(','),
                 unlock(6) + QStringLiteral(",m20000x7,m20007x16,w179=2,") + unlock(6) + QStringLiteral(",r20000x23"));
        QCOMPARE(rig.sim.flashArea(1, 6).mid(0, 23), codes(id));
        QVERIFY(!rig.form->ModbusPanel->ModbusControl()->Enabled());

        // 23 characters that are not all digits: told, nothing written; other lengths: nothing at all.
        rig.rig.script->expectMessage(QStringLiteral("ID-Nummer muss 23 Ziffern haben"));
        Wartungtool->IDNrEdit->setText(QStringLiteral("7001251125123452341023X"));
        first = rig.sim.nextTransactionNumber();
        Wartungtool->WriteIdNumber();
        Wartungtool->IDNrEdit->setText(id.left(22));
        Wartungtool->WriteIdNumber();
        // nextTransactionNumber is one past the count. So first - 1 is the count before both bad
        // attempts, and neither of them made any traffic.
        QCOMPARE(rig.sim.transactionCount(), first - 1);
        QCOMPARE(rig.sim.flashArea(1, 6).mid(0, 23), codes(id));

        // A failed commit is told; the labels of a failed read do not stay.
        rig.rig.script->expectMessage(
            QStringLiteral("ID-Nummer 60002412431000421213021 nicht im Gerät gespeichert: das Gerät hat abgelehnt "
                           "(Ausnahme 4)"));
        // The unlock takes transactions +0 to +2, the 7-register frame +3, the 16-register frame
        // +4, and the commit +5. So only the commit gets exception 4.
        rig.sim.failTransaction(rig.sim.nextTransactionNumber() + 5, sim::Fault::exception(4));
        Wartungtool->IDNrEdit->setText(DemoId);
        Wartungtool->WriteIdNumber();
        // Flash still holds id from the earlier write, not the DemoId that was rejected.
        QCOMPARE(rig.sim.flashArea(1, 6).mid(0, 23), codes(id));
        QVERIFY(!Wartungtool->IdNumberRead);
        // Acknowledged and not kept is not stored either: the report will not decode the typed number.
        rig.rig.script->expectMessage(QStringLiteral(
            "ID-Nummer 60002412431000421213021 nicht im Gerät gespeichert: das Gerät hält in Register "));
        // Function 16 (write multiple registers) at IdRegister + 7 is the second frame. The unit
        // acknowledges it, but the read-back then shows what it really holds.
        rig.sim.failRequests(1, 16, FlashBlocks::IdRegister + 7, 1, sim::Fault::unstored());
        Wartungtool->WriteIdNumber();
        QVERIFY(!Wartungtool->IdNumberRead);
        // Only the first frame of DemoId reached flash, so the 23 words match neither ID.
        QVERIFY(rig.sim.flashArea(1, 6).mid(0, 23) != codes(DemoId));
        Wartungtool->IDNrEdit->setText(id);
        Wartungtool->WriteIdNumber();
        // Success is judged by the read-back. Here the unit's 23 words equal the typed id.
        QVERIFY(Wartungtool->IdNumberRead);
        // A failed read is told, and the report will mark the block as not read.
        rig.sim.setFault(1, sim::Fault::silence());
        rig.rig.script->expectMessage(
            QStringLiteral("ID-Nummer konnte nicht gelesen werden: das Gerät antwortet nicht (Ergebnis 256)"));
        // Silence on node 1 makes the read fail. The ID edit and type label are emptied instead of
        // keeping the earlier values.
        Wartungtool->ReadIdNumber();
        QVERIFY(Wartungtool->IDNrEdit->text().isEmpty());
        QVERIFY(Wartungtool->TypeLbl->text().isEmpty());
        QVERIFY(!Wartungtool->IdNumberRead);
        // START reads it again, once the unit answers.
        rig.sim.setFault(1, sim::Fault());
        const int again = rig.sim.nextTransactionNumber();
        Wartungtool->StartBtn->click();
        // Only the start of START's traffic is checked, since the run goes on after the ID read.
        QVERIFY(briefs(rig.transactionsFrom(again)).join(',').startsWith(unlock(6) + QStringLiteral(",r20000x23")));
        QCOMPARE(Wartungtool->IDNrEdit->text(), id);
        QVERIFY(Wartungtool->IdNumberRead);
        Wartungtool->StopBtn->click();
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        // Zero pending means every message expected above was actually shown.
        QCOMPARE(rig.rig.script->pending(), 0);
    }

    void reportThroughTheFlash()
    {
        WartungRig &rig = startRig();
        TServiceberichtForm &form = *ServiceberichtForm;
        int first = rig.sim.nextTransactionNumber();
        // The report's flash access is checked through its first read (first four briefs): unlock,
        // then 16 registers from 20030. Word i of area 6 sits at register 20000 + i, as the ID at
        // index 0 and the report at index 30 show.
        Wartungtool->ServiceberichtBtnClick();
        QVERIFY(form.isVisible());
        QCOMPARE(briefs(rig.transactionsFrom(first)).mid(0, 4).join(','), unlock(6) + QStringLiteral(",r20030x16"));
        // The report stored at the last maintenance; its new readings are now the old ones.
        QCOMPARE(form.nameEdit->text(), QStringLiteral("Demo Customer"));
        // The readings stored with the report land in the "Alt" labels. The new-reading edits stay
        // empty for this maintenance.
        QCOMPARE(form.HTAltLbl->text(), QStringLiteral("12345"));
        QVERIFY(form.HTEdit->text().isEmpty());
        QVERIFY(form.HTVerbrauchLbl->text().isEmpty());
        QCOMPARE(form.SatisfactionDigits(), QStringLiteral("23"));
        QCOMPARE(form.BemerkungEdit->toPlainText(), QStringLiteral("Filters changed.\nUnit runs quietly."));
        // Unlike the ID read, opening the report does not close the port again.
        QVERIFY(rig.form->ModbusPanel->ModbusControl()->Enabled()); // the report leaves the port open

        form.nameEdit->setText(QStringLiteral("Jürgen Groß"));
        form.strasseEdit->clear();
        form.plzOrtEdit->setText(QStringLiteral("12345 Öhringen"));
        form.tlfEdit->setText(QStringLiteral("0711/123"));
        form.G4Edit->setText(QStringLiteral("2"));
        form.F7Edit->setText(QStringLiteral("1"));
        form.HTEdit->setText(QStringLiteral("13000"));
        form.NTEdit->setText(QStringLiteral("7000"));
        form.resellerEdit->setText(QStringLiteral("Haus & Co"));
        form.SetSatisfaction(QStringLiteral("50"));
        // A code unit above 0xFF checks that remarks keep full 16-bit characters through flash.
        form.BemerkungEdit->setPlainText(QStringLiteral("Zeile eins\nZeile zwei ") + QChar(0x8123));
        first = rig.sim.nextTransactionNumber();
        form.OKBtn->click();
        QVERIFY(!form.isVisible());
        const QStringList written = briefs(rig.transactionsFrom(first));
        QCOMPARE(written.mid(0, 3).join(','), unlock(6));
        // Stored, then read back under a fresh unlock: only what the unit holds counts.
        const int commit = int(written.lastIndexOf(QStringLiteral("w179=2")));
        // Above 3 because the three unlock entries and at least one write frame come before the
        // commit.
        QVERIFY(commit > 3);
        QCOMPARE(written.mid(commit + 1, 3).join(','), unlock(6));
        // The read-back after the second unlock ends the transfer.
        QVERIFY(written.last().startsWith(QStringLiteral("r20")));
        // The tool, idle, took the report's result for step 0.
        QCOMPARE(Wartungtool->StepResults[0].Bits, 4096);
        // The report's result, taken as step 0, moved the progress bar to 1.
        QCOMPARE(Wartungtool->ProgressBar1->value(), 1);
        QCOMPARE(Wartungtool->AbluftpunkteMemo->toPlainText(), QStringLiteral("( 0 ) StartState"));

        // Into the cleared window again, from the flash.
        form.ClearFields();
        // A value planted in the label must be overwritten by LoadReport, which shows that the
        // label comes from flash.
        form.HTAltLbl->setText(QStringLiteral("1"));
        form.LoadReport();
        QCOMPARE(form.nameEdit->text(), QStringLiteral("Jürgen Groß"));
        QVERIFY(form.strasseEdit->text().isEmpty());
        QCOMPARE(form.plzOrtEdit->text(), QStringLiteral("12345 Öhringen"));
        QCOMPARE(form.tlfEdit->text(), QStringLiteral("0711/123"));
        QCOMPARE(form.G4Edit->text(), QStringLiteral("2"));
        QCOMPARE(form.F7Edit->text(), QStringLiteral("1"));
        // The HT/NT readings typed before OK are now the old readings of the stored report.
        QCOMPARE(form.HTAltLbl->text(), QStringLiteral("13000"));
        QCOMPARE(form.NTAltLbl->text(), QStringLiteral("7000"));
        QCOMPARE(form.resellerEdit->text(), QStringLiteral("Haus & Co"));
        QCOMPARE(form.SatisfactionDigits(), QStringLiteral("50"));
        QCOMPARE(form.BemerkungEdit->toPlainText(), QStringLiteral("Zeile eins\nZeile zwei ") + QChar(0x8123));
        // Stored with the controller's line break.
        const QVector<quint16> block = rig.sim.flashArea(1, 6).mid(30, 200);
        // The edit holds a bare '\n', but flash holds 13 followed by 10.
        QVERIFY(block.indexOf(13) >= 0 && block.at(block.indexOf(13) + 1) == 10);
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
    }

    void okWithoutNewReadingsKeepsTheStoredOnes()
    {
        WartungRig &rig = startRig();
        TServiceberichtForm &form = *ServiceberichtForm;
        Wartungtool->ServiceberichtBtnClick();
        QCOMPARE(form.HTAltLbl->text(), QStringLiteral("12345"));
        const QString nt = form.NTAltLbl->text();
        QVERIFY(form.HTEdit->text().isEmpty() && form.NTEdit->text().isEmpty());
        form.OKBtn->click();
        // Clearing, planting "1" and reloading shows that the empty new readings did not overwrite
        // the stored 12345.
        form.ClearFields();
        form.HTAltLbl->setText(QStringLiteral("1"));
        form.LoadReport();
        QCOMPARE(form.HTAltLbl->text(), QStringLiteral("12345"));
        QCOMPARE(form.NTAltLbl->text(), nt);
        QCOMPARE(form.nameEdit->text(), QStringLiteral("Demo Customer"));
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
    }

    void failedReportStoreNamesWhatAndWhy()
    {
        WartungRig &rig = startRig();
        TServiceberichtForm &form = *ServiceberichtForm;
        // With cleared fields and only a name, the failure message must still list every part of
        // the block.
        form.ClearFields();
        form.nameEdit->setText(QStringLiteral("Kunde"));
        rig.rig.script->expectMessage(
            QStringLiteral("Servicebericht (Kundendaten, Zählerstände, Filterbestellung, Bewertung, Bemerkungen) nicht "
                           "im Gerät gespeichert: das Gerät antwortet nicht (Ergebnis 256)"));
        rig.sim.setFault(1, sim::Fault::silence());
        form.OKBtnClick();
        // The store failed and said so. No window state is checked here, only the message.
        QCOMPARE(rig.rig.script->pending(), 0);
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
    }

    void blockNotKeptByTheUnitIsNotStored_data()
    {
        // One row stores the report in area 6. The other stores the hours snapshot in area 4.
        QTest::addColumn<bool>("report"); // else the hours snapshot
        QTest::newRow("service report") << true;
        QTest::newRow("hours snapshot") << false;
    }
    void blockNotKeptByTheUnitIsNotStored()
    {
        QFETCH(bool, report);
        WartungRig &rig = startRig();
        // The cast is needed because the two operands of ?: are different window types.
        QWidget *window = report ? static_cast<QWidget *>(ServiceberichtForm) : BetriebsStundenForm;
        const int area = report ? 6 : 4;
        if (report) {
            Wartungtool->ServiceberichtBtnClick();
            ServiceberichtForm->BemerkungEdit->setPlainText(QStringLiteral("Filter gewechselt, Gerät geprüft"));
        } else {
            Wartungtool->BetriebsstundenBtnClick();
        }
        QVERIFY(window->isVisible());
        // The block's last frame is acknowledged and dropped.
        const int count = report
                              ? FlashBlocks::ValueCount(FlashBlocks::EncodeReport(ServiceberichtForm->ReportFields()))
                              : FlashBlocks::HoursCount;
        const int start = report ? FlashBlocks::ReportRegister : FlashBlocks::SnapshotRegister;
        QVERIFY(count > 16);
        // The first frame carries count % 16 values and each later frame 16. The last frame
        // therefore starts at start + count % 16 + 16 * (count / 16 - 1). For the 27 hours that is
        // start + 11, the m20011x16 frame in operatingHours.
        rig.sim.failRequests(1, 16, start + count % 16 + 16 * (count / 16 - 1), 1, sim::Fault::unstored());
        const QVector<quint16> before = rig.sim.flashArea(1, area);
        rig.rig.script->expectMessage(QStringLiteral("nicht im Gerät gespeichert: das Gerät hält in Register "));
        (report ? ServiceberichtForm->OKBtn : BetriebsStundenForm->stundenSaveButton)->click();
        QCOMPARE(rig.rig.script->pending(), 0);
        // Earlier frames reached flash, so the block is partly written. The read-back still
        // reports it as not stored.
        QVERIFY(rig.sim.flashArea(1, area) != before); // the first frames are in
        // Not stored is not done: the window stays for another try, the tool took no result.
        QVERIFY(window->isVisible());
        QCOMPARE(Wartungtool->ProgressBar1->value(), 0);
        // The tool took no result for step 0, unlike a successful report store.
        QCOMPARE(Wartungtool->StepResults[0].Bits, 0);
        // Tried again on a unit that keeps it: stored.
        (report ? ServiceberichtForm->OKBtn : BetriebsStundenForm->stundenSaveButton)->click();
        QVERIFY(!window->isVisible());
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QCOMPARE(rig.rig.script->pending(), 0);
    }

    void failedReportLoadStoresNothingOverTheNotes()
    {
        WartungRig &rig = startRig();
        TServiceberichtForm &form = *ServiceberichtForm;
        rig.sim.setFault(1, sim::Fault::silence());
        rig.rig.script->expectMessage(QStringLiteral("Servicebericht konnte nicht gelesen werden: "));
        Wartungtool->ServiceberichtBtnClick();
        QCOMPARE(rig.rig.script->pending(), 0);
        QVERIFY(form.isVisible());
        // After the failed read, the fields stay empty. They are not filled with defaults that
        // could pass for the unit's report.
        QVERIFY(form.nameEdit->text().isEmpty() && form.BemerkungEdit->toPlainText().isEmpty());
        // The unit answers again; the empty fields are not its notes.
        rig.sim.setFault(1, sim::Fault());
        const QVector<quint16> notes = rig.sim.flashArea(1, 6);
        const int count = rig.sim.transactionCount();
        // OK refuses to store because the report was never read, so empty fields cannot overwrite
        // the unit's notes.
        rig.rig.script->expectMessage(QStringLiteral("Servicebericht nicht gelesen: nichts gespeichert"));
        form.OKBtn->click();
        QCOMPARE(rig.rig.script->pending(), 0);
        // Same transaction count, so the refusal sent nothing at all.
        QCOMPARE(rig.sim.transactionCount(), count);
        QCOMPARE(rig.sim.flashArea(1, 6), notes);
        QCOMPARE(Wartungtool->ProgressBar1->value(), 0);
        // Read again, the window holds the unit's report and stores it.
        form.Button2Click();
        QCOMPARE(form.nameEdit->text(), QStringLiteral("Demo Customer"));
        form.OKBtn->click();
        QVERIFY(!form.isVisible());
        QCOMPARE(Wartungtool->StepResults[0].Bits, 4096);
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QCOMPARE(rig.rig.script->pending(), 0);
    }

    void tooLongReportIsRefused()
    {
        WartungRig &rig = startRig();
        TServiceberichtForm &form = *ServiceberichtForm;
        form.ClearFields();
        // Nine empty fields (one value each), the marks (two), eleven separators and 1979 remark characters.
        form.BemerkungEdit->setPlainText(QString(1979, QLatin1Char('x')));
        // The existing count adds up to 9 + 2 + 11 + 1979 = 2001 values. The message says this is
        // one over the limit.
        QCOMPARE(FlashBlocks::ValueCount(FlashBlocks::EncodeReport(form.ReportFields())), 2001);
        rig.rig.script->expectMessage(QStringLiteral("Servicebericht zu lang: 1 Zeichen zu viel"));
        const int count = rig.sim.transactionCount();
        form.OKBtnClick();
        // The size is checked before any traffic. Nothing is sent and no step advances.
        QCOMPARE(rig.sim.transactionCount(), count);
        QCOMPARE(Wartungtool->ProgressBar1->value(), 0);
        QVERIFY(rig.failures().isEmpty());
        QCOMPARE(rig.rig.script->pending(), 0);
    }

    void operatingHours()
    {
        WartungRig &rig = startRig();
        int first = rig.sim.nextTransactionNumber();
        Wartungtool->BetriebsstundenBtnClick();
        TBetriebsStundenForm &hours = *BetriebsStundenForm;
        QVERIFY(hours.isVisible());
        // The live counters (37 registers from 470) are read before the unlock. Only the snapshot,
        // 27 registers of area 4, needs it.
        QCOMPARE(briefs(rig.transactionsFrom(first)).join(','),
                 QStringLiteral("r470x37,") + unlock(4) + QStringLiteral(",r20000x27"));
        QStringList current;
        for (int reg : FlashBlocks::HoursRegisters)
            current << QString::number(rig.sim.holding(1, reg));
        QCOMPARE(column(*hours.aktuelleStringGrid), current);
        QCOMPARE(hours.aktuelleStringGrid->cell(1, 2), QStringLiteral("40000")); // past 32767, kept
        // SnapshotText joins the live values with ';' and ends with one as well. It is the text
        // that "Speichern" stores.
        QCOMPARE(hours.SnapshotText, current.join(';') + QLatin1Char(';'));
        QStringList stored;
        // The last maintenance's column shows the first 27 words of area 4 exactly as they are
        // held.
        for (int i = 0; i < 27; ++i)
            stored << QString::number(rig.sim.flashArea(1, 4).at(i));
        QCOMPARE(column(*hours.letzteWartungStringGrid), stored);
        QVERIFY(!rig.form->ModbusPanel->ModbusControl()->Enabled());

        // "Speichern" stores the counters as last loaded; the tool, idle, only hides the window.
        first = rig.sim.nextTransactionNumber();
        hours.stundenSaveButton->click();
        QCOMPARE(briefs(rig.transactionsFrom(first)).join(','),
                 unlock(4) + QStringLiteral(",m20000x11,m20011x16,w179=2,") + unlock(4) + QStringLiteral(",r20000x27"));
        QVector<quint16> snapshot;
        for (const QString &v : current)
            snapshot << quint16(v.toInt());
        QCOMPARE(rig.sim.flashArea(1, 4).mid(0, 27), snapshot);
        QVERIFY(!hours.isVisible());
        // The tool is idle, so the stored snapshot does not move its progress bar.
        QCOMPARE(Wartungtool->ProgressBar1->value(), 0);

        // An erased snapshot shows zeros.
        rig.sim.setFlashArea(1, 4, {});
        Wartungtool->LoadOperatingHours();
        QCOMPARE(column(*hours.letzteWartungStringGrid), QStringList(27, QStringLiteral("0")));

        // A failed commit is told; not stored, the window stays for another try.
        rig.rig.script->expectMessage(
            QStringLiteral("Betriebsstunden dieser Wartung nicht im Gerät gespeichert: das Gerät hat abgelehnt "
                           "(Ausnahme 4)"));
        // The same arithmetic as the ID write applies: unlock +0 to +2, frames +3 and +4, commit
        // +5, and the commit gets exception 4.
        rig.sim.failTransaction(rig.sim.nextTransactionNumber() + 5, sim::Fault::exception(4));
        // The successful save above hid the window, so it is shown again before the failing try.
        hours.show();
        hours.stundenSaveButton->click();
        QVERIFY(hours.isVisible());
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QCOMPARE(rig.rig.script->pending(), 0);
    }

    void wrongUnlockValue()
    {
        WartungRig &rig = startRig();
        // With a wrong unlock value, every flash read fails, while reads that need no unlock still
        // work.
        QVERIFY(rig.rig.set("ControllerCodes", "UnlockValue", QStringLiteral("1")));
        rig.rig.script->expectMessage(QStringLiteral("ID-Nummer konnte nicht gelesen werden"));
        Wartungtool->show();
        QVERIFY(Wartungtool->IDNrEdit->text().isEmpty());
        QVERIFY(Wartungtool->SerieLbl->text().isEmpty());

        // The live counters read, the snapshot not: its column is emptied, never left with other values.
        TBetriebsStundenForm &hours = *BetriebsStundenForm;
        // The planted 777 makes it visible that the failed snapshot read empties the column
        // instead of keeping old values.
        hours.letzteWartungStringGrid->setCell(1, 1, QStringLiteral("777"));
        rig.rig.script->expectMessage(QStringLiteral("Betriebsstunden lezter Wartung konnten nicht gelesen werden"));
        Wartungtool->LoadOperatingHours();
        QCOMPARE(column(*hours.letzteWartungStringGrid), QStringList(27, QString()));
        // The live counters need no unlock, so they are still read and shown.
        QCOMPARE(hours.aktuelleStringGrid->cell(1, 2), QStringLiteral("40000"));
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
    }

    void silentNodeStoresNothing()
    {
        WartungRig &rig = startRig();
        TBetriebsStundenForm &hours = *BetriebsStundenForm;
        rig.sim.setFault(1, sim::Fault::silence());
        rig.rig.script->expectMessage(QStringLiteral("Betriebsstunden konnten nicht gelesen werden: _Error 256"));
        const int first = rig.sim.nextTransactionNumber();
        Wartungtool->LoadOperatingHours();
        // The live-counter read is tried three times before failing.
        QCOMPARE(briefs(rig.transactionsFrom(first)).filter(QStringLiteral("r470x37")).size(), 3);
        QCOMPARE(column(*hours.aktuelleStringGrid), QStringList(27, QString()));
        // With no counters read, SnapshotText stays empty. The save below uses it to refuse.
        QVERIFY(hours.SnapshotText.isEmpty());

        // Nothing read, nothing stored: the snapshot of the last maintenance stays.
        rig.sim.setFault(1, sim::Fault());
        const QVector<quint16> before = rig.sim.flashArea(1, 4);
        rig.rig.script->expectMessage(QStringLiteral("Keine Betriebsstunden gelesen: nichts gespeichert"));
        const int count = rig.sim.transactionCount();
        // Calls the handler directly. The refusal sends nothing and leaves area 4 as it was.
        hours.stundenSaveButtonClick();
        QCOMPARE(rig.sim.transactionCount(), count);
        QCOMPARE(rig.sim.flashArea(1, 4), before);
        QVERIFY2(rig.failures().isEmpty(), qPrintable(rig.failures().join('\n')));
        QCOMPARE(rig.rig.script->pending(), 0);
    }

    void transferWhileLoggingRuns()
    {
        WartungRig &rig = startRig();
        QVERIFY(rig.startLogging());
        QVERIFY(rig.form->Logging);
        const int first = rig.sim.nextTransactionNumber();
        Wartungtool->LoadOperatingHours();
        // The transfer stops logging. The traffic button shows its off text, and the poll timer is
        // stopped.
        QVERIFY(!rig.form->Logging);
        QCOMPARE(rig.form->TrafficButton->text(), rig.form->ButtonsText.TrafficButtonOFF);
        QVERIFY(!TModbusPanelTestAccess::PollTimer(*rig.form->ModbusPanel)->Enabled());
        const QStringList log = briefs(rig.transactionsFrom(first));
        // Logging reads may come before the transfer. So the slice from the first counter read to
        // the last snapshot read is checked on its own.
        const int from = int(log.indexOf(QStringLiteral("r470x37")));
        const int to = int(log.lastIndexOf(QStringLiteral("r20000x27")));
        QVERIFY(from >= 0 && to > from);
        QCOMPARE(log.mid(from, to - from + 1).join(','),
                 QStringLiteral("r470x37,") + unlock(4) + QStringLiteral(",r20000x27"));
        // Nothing of the cycle comes after the transfer either: logging stays off.
        QTest::qWait(300);
        // The list ends with the snapshot read, so no transaction came after the transfer.
        QCOMPARE(briefs(rig.transactionsFrom(first)).size(), to + 1);
        QCOMPARE(BetriebsStundenForm->aktuelleStringGrid->cell(1, 2), QStringLiteral("40000"));
        QVERIFY(rig.failures().isEmpty());
    }
};

QTEST_MAIN(TestWartungFlash)
#include "test_wartung_flash.moc"
