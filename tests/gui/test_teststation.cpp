// The production test station in the running program: its window, the test spec a profile names, the serial number's
// decoding with its question and extract, and the start of a unit with its checks for an earlier test.
#include "gui/station_rig.h"
#include "mainwindow/formmain.h"
#include "platform/formresizer.h"
#include "platform/serialcomm.h"
#include "platform/timer.h"

#include <QDir>
#include <QFocusEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>

namespace {

// Fails the current test when the rig's script has recorded any failure, and prints every recorded
// failure on its own line so all of them show at once.
#define VERIFY_SCRIPT(rig) QVERIFY2((rig).script->failures().isEmpty(), qPrintable((rig).script->failures().join('\n')))

// The number used as a valid unit throughout; decoding it yields Device, as
// decodeAsksAndWritesTheExtract checks.
const QString Serial = QStringLiteral("KV242Q311234");
const QString Device = QStringLiteral("QZV 3 -L");
// The three head lines the loaded spec puts into the report memo; profileLoadsTheSpec compares the
// memo with them, and start expects the memo to stay exactly this for a unit that is not a quick
// test.
const QStringList Head{QStringLiteral("Brennholt RM240 Endprüfung"), QStringLiteral("Prüfbericht Produktion"),
                       QStringLiteral("=====================================")};

// Judges a unit prepared by the screen and the form's flag together: user input locked, test-mode
// panel and halt button shown, print button hidden, and UnitPrepared() true. A start that changed
// only some of these counts as not prepared.
bool prepared(const TTestForm *f)
{
    return !f->PanelUserInput->isEnabled() && !f->PanelTestModeEnable->isHidden() && !f->ButTestHalt->isHidden() &&
           f->but_PrintReport->isHidden() && f->UnitPrepared();
}

} // namespace

// Each slot builds its own StationRig. Slots that need the spec loaded call open(); the two that
// check the station before any spec call start() only.
class TestTestStation : public QObject
{
    Q_OBJECT

private slots:
    // Checks the station as created by start(), before any profile is loaded, so SpecLoaded is
    // still false and the defaults of the form show.
    void createdAsDesigned()
    {
        StationRig rig;
        QVERIFY(rig.start());
        TTestForm *f = TestForm;
        QVERIFY(f);
        QCOMPARE(f->windowTitle(), QStringLiteral("TEST"));
        QVERIFY(!f->SpecLoaded);
        // All twelve of these widgets must be hidden at creation; the object name in the failure
        // text names the one that is not.
        for (QWidget *w : std::initializer_list<QWidget *>{f->VrUpDown1, f->TestPanel_ButRetry, f->TestPanel_ButSkip,
                                                           f->KlappePanel, f->Memo_EC, f->Memo_HV, f->Button1,
                                                           f->PanelTestModeEnable, f->TestPopUpPanel, f->ButTestHalt,
                                                           f->but_PrintReport, f->testpanel_labwarning})
            QVERIFY2(w->isHidden(), qPrintable(w->objectName()));
        QVERIFY(!f->KlappeButBYPASS->isEnabled());
        QCOMPARE(f->Button_TEST->text(), QStringLiteral("RM240 Test Beginn"));
        QCOMPARE(f->ButTestHalt->text(), QStringLiteral("Test Ergebnis Löschen"));
        for (QProgressBar *b : {f->VrProgressBar_EC_test, f->VrProgressBar_HV_test, f->VrProgressBar_RM240Test}) {
            QCOMPARE(b->minimum(), 0);
            QCOMPARE(b->maximum(), 60);
        }
        // Each timer paired with the interval it must report. None may be enabled at creation, so
        // nothing ticks before a test is started.
        const std::pair<platform::Timer *, int> timers[] = {
            {f->Timer_CycleLoop, 1000}, {f->Timer_start, 100},  {f->Timer_RX, 100},     {f->Timer_EC_test, 1000},
            {f->Timer_HV_test, 1000},   {f->TimerWarten, 1000}, {f->TimerTestDone, 500}};
        for (const auto &[timer, interval] : timers) {
            QVERIFY2(!timer->Enabled(), qPrintable(timer->objectName()));
            QCOMPARE(timer->Interval(), interval);
        }
        // The serial port object must exist, but it is not open yet.
        QVERIFY(f->VaComm1 && !f->VaComm1->isOpen());
        QVERIFY(f->PanelUserInput->isEnabled());
    }

    // Loading the profile pages must load the spec file the profile names and fill the form from
    // it: title, captions, tester settings, the EC and HV settings memos and the retry data.
    void profileLoadsTheSpec()
    {
        StationRig rig;
        QVERIFY(rig.start());
        // Left-over text in the serial field must be emptied by the load when no unit is prepared;
        // reloadKeepsAPreparedUnit checks the opposite case.
        TestForm->Edit_serienummer->setText(QStringLiteral("left over"));
        FormMain->LoadProfilePages(rig.profilePath());
        TTestForm *f = TestForm;
        VERIFY_SCRIPT(rig);
        QVERIFY(f->SpecLoaded);
        QCOMPARE(f->SpecFile, rig.specPath());
        QCOMPARE(f->windowTitle(), QStringLiteral("Produktionstest RM240"));
        QCOMPARE(f->labTestPerson->text(), QStringLiteral("Prüfer"));
        QCOMPARE(f->butStartTest->text(), QStringLiteral("Start"));
        QCOMPARE(f->but_PrintReport->text(), QStringLiteral("Drucken"));
        QCOMPARE(rig.reportMemo(), Head);
        QCOMPARE(f->Edit_serienummer->text(), QString());
        QCOMPARE(f->TesterPort, QStringLiteral("COM3"));
        QCOMPARE(f->TesterModel, QStringLiteral("VT6610"));
        QCOMPARE(f->EcRmax, 100);
        QCOMPARE(f->HvUmax, 1600);
        // The settings are compared as text, so values such as 0005 must keep their leading zeros
        // as the spec gives them.
        QCOMPARE(f->Memo_EC->toPlainText().split('\n'),
                 QStringList({QStringLiteral("EC_test_time: 0005"), QStringLiteral("EC_test_curr: 10"),
                              QStringLiteral("Rmax_standard: 100"), QStringLiteral("EC_Umax_standard: 12")}));
        QCOMPARE(f->Memo_HV->toPlainText().split('\n'),
                 QStringList({QStringLiteral("HV_test_time: 0003"), QStringLiteral("HV_test_volt: 1500"),
                              QStringLiteral("HV_test_imax: 0010"), QStringLiteral("Umin_standard: 1400"),
                              QStringLiteral("Umax_standard: 1600")}));
        QCOMPARE(f->Label_OK_EC->text(), QStringLiteral("Fehler"));
        QCOMPARE(f->Label_OK_HV->text(), QStringLiteral("Fehler"));
        // The load puts 33 into the Results slot at RetrySlot and sets the retry question that
        // start asks for a unit that failed before.
        QCOMPARE(f->UnitTestVar.Results[TUnitTestVar::RetrySlot], 33);
        QVERIFY(f->UnitTestVar.RetryQuestion.startsWith(QStringLiteral("Für diese Seriennummer")));
    }

    // An incomplete spec file is told once per load, naming what is missing.
    void incompleteSpecIsTold()
    {
        StationRig rig;
        QByteArray spec = testsupport::readFile(rig.specPath());
        // A leading semicolon turns the line into an INI comment, so the key F53 is gone and
        // [FailStrings] has one line too few.
        spec.replace("F53=", "; F53=");
        spec.replace("Neutral=C0C0C0", "Neutral=grey");
        QVERIFY(testsupport::writeFile(rig.specPath(), spec));
        rig.script->expectMessage(QStringLiteral("[FailStrings] has 53 lines, 54 are needed"));
        QVERIFY(rig.open());
        VERIFY_SCRIPT(rig);
        QVERIFY(rig.script->shownTexts().value(0).contains(QStringLiteral("[LabelColour] line 1")));
    }

    // The profile's reload at the start of the controller test must not empty a prepared unit's fields.
    void reloadKeepsAPreparedUnit()
    {
        // A prepared unit must survive the profile reload that the controller test's start
        // performs.
        StationRig rig;
        TTestForm *f = rig.open();
        QVERIFY(f);
        rig.enter(Serial, Device);
        f->butStartTestClick();
        QVERIFY(prepared(f));
        // This appended line must still be the memo's last one after the reload, which shows that
        // the memo was neither cleared nor rebuilt from the head lines.
        f->Memo_EC_HV_test->appendPlainText(QStringLiteral("tester block"));
        FormMain->LoadProfilePages(rig.profilePath());
        QCOMPARE(f->Edit_serienummer->text(), Serial);
        QCOMPARE(rig.reportMemo().last(), QStringLiteral("tester block"));
    }

    // The serial field keeps a fixed place and size, while the other controls scale with the
    // window. Example: a control designed at x 200 in the 1094 wide design moves to qRound(200 *
    // 600 / 1094) = 110 at width 600.
    void serialFieldKeepsItsPlaceWhenResized()
    {
        StationRig rig;
        TTestForm *f = rig.open();
        QVERIFY(f);
        // The design rectangle is read before the resize, so it is the unscaled position the
        // scaling starts from.
        const QRect model = f->FormResizer->DesignRect(f->labmodel);
        f->show();
        f->resize(600, 900);
        // The window is shown, so the resize can arrive through events; QTRY_COMPARE waits for it
        // before anything is measured.
        QTRY_COMPARE(f->width(), 600);
        QCOMPARE(f->Edit_serienummer->x(), 138);
        QCOMPARE(f->Edit_serienummer->width(), 350);
        // The others follow the window.
        QCOMPARE(f->labmodel->x(), qRound(model.x() * 600.0 / 1094));
        QVERIFY(f->Memo_EC_HV_test->height() > 380);
    }

    // ---- decoding

    void decodeAsksAndWritesTheExtract()
    {
        StationRig rig;
        TTestForm *f = rig.open();
        QVERIFY(f);
        // Scripts an Ok answer to the decoding question and the text it must show: the device
        // details and the setpoint file found for this number.
        rig.script->answerQuestion(platform::Button::Ok,
                                   QStringLiteral("Bitte Geräteangaben prüfen:\n\rTyp: QZV-Gerät\r\n"
                                                  "Kompressorgröße:3\r\nKühlung: ja\r\n"
                                                  "Ausführung: links\r\n"
                                                  "Sollwertdatei:unit240_compressor3.csv"));
        // With Ok, decoding returns true, fills the device field, keeps the setpoint file name and
        // writes the extract named by the serial number.
        QVERIFY(f->DecodeSerialNumber(Serial));
        VERIFY_SCRIPT(rig);
        QCOMPARE(f->Edit_gereat->text(), Device);
        QCOMPARE(f->SerialNumDeviceInfo.ProfileFile, QStringLiteral("unit240_compressor3.csv"));
        // The extract is compared byte for byte rather than as decoded text, so the file's
        // encoding and its CR LF line ends are checked as well. It holds the question's lines
        // without the heading line.
        QCOMPARE(
            testsupport::readFile(rig.root + QStringLiteral("log/systemlog/Serialextract_") + Serial +
                                  QStringLiteral(".txt")),
            QByteArray("Typ: QZV-Ger\xe4t\r\nKompressorgr\xf6\xdf"
                       "e:3\r\nK\xfchlung: ja\r\nAusf\xfchrung: links\r\nSollwertdatei:unit240_compressor3.csv\r\n"));

        // With Cancel, decoding returns false and empties the device field that the Ok run above
        // had filled.
        rig.script->answerQuestion(platform::Button::Cancel);
        QVERIFY(!f->DecodeSerialNumber(Serial));
        QCOMPARE(f->Edit_gereat->text(), QString());
        VERIFY_SCRIPT(rig);
    }

    // Blanks typed or scanned around the serial number are no part of it: the decoding, the field, the extract and the
    // unit's result folder take the number alone.
    void blanksAroundTheSerialNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("a leading blank") << QStringLiteral(" ") + Serial;
        QTest::newRow("a trailing blank") << Serial + QStringLiteral(" ");
        QTest::newRow("a tab and blanks") << QStringLiteral("\t ") + Serial + QStringLiteral("  ");
    }
    // Each row pads Serial differently; every result must be the same as for the bare number.
    void blanksAroundTheSerialNumber()
    {
        QFETCH(QString, typed);
        StationRig rig;
        TTestForm *f = rig.open();
        QVERIFY(f);
        rig.script->answerQuestion(platform::Button::Ok,
                                   QStringLiteral("Bitte Geräteangaben prüfen:\n\rTyp: QZV-Gerät\r\n"
                                                  "Kompressorgröße:3\r\nKühlung: ja\r\nAusführung: links\r\n"));
        // The padded text goes into the field first, so decoding reads what the operator would
        // have typed.
        f->Edit_serienummer->setText(typed);
        QVERIFY(f->DecodeSerialNumber(f->Edit_serienummer->text()));
        VERIFY_SCRIPT(rig);
        // Decoding writes the trimmed number back into the field.
        QCOMPARE(f->Edit_serienummer->text(), Serial);
        QCOMPARE(f->Edit_gereat->text(), Device);
        // Exactly one extract is written, and it is named by the trimmed number.
        QCOMPARE(QDir(rig.root + QStringLiteral("log/systemlog")).entryList({QStringLiteral("Serialextract_*")}),
                 QStringList{QStringLiteral("Serialextract_") + Serial + QStringLiteral(".txt")});
        // Started without leaving the field again: the folder is named by the number alone.
        f->Edit_serienummer->setText(typed);
        f->Edit_person->setText(QStringLiteral("Ann"));
        f->butStartTestClick();
        VERIFY_SCRIPT(rig);
        QVERIFY(prepared(f));
        // The result folder is built as root + "Testreports/" + serial + "_" + device, with no
        // blanks from the field.
        QCOMPARE(f->ResultFolder(), rig.root + QStringLiteral("Testreports/") + Serial + QStringLiteral("_") + Device);
    }

    void decodeWithoutAFile_data()
    {
        // Each row gives the number to decode, the one message expected (empty for none), the
        // device field afterwards and whether an extract is written.
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("extract");
        QTest::newRow("too short: no question, no extract") << "KV2"
                                                            << ""
                                                            << "Kein GerätInfo" << false;
        // A number of an unknown type still writes its extract before it is refused, and the
        // device field is emptied.
        QTest::newRow("no setpoint file for the type") << "KV247Q511234"
                                                       << "Falsch Seriennummer"
                                                       << "" << true;
        // Numbers holding "/" or ".." are refused before any file is written, since the number
        // becomes part of file and folder names.
        QTest::newRow("a slash") << "KV24/Q311234"
                                 << "cannot be used: it holds \"/\""
                                 << "" << false;
        QTest::newRow("a parent folder") << "..242Q311234"
                                         << "cannot be used: it holds \"..\""
                                         << "" << false;
    }
    void decodeWithoutAFile()
    {
        QFETCH(QString, serial);
        QFETCH(QString, message);
        QFETCH(QString, device);
        QFETCH(bool, extract);
        StationRig rig;
        TTestForm *f = rig.open();
        QVERIFY(f);
        // The field is pre-filled so each row shows whether decoding overwrote it; every row
        // expects other text than this.
        f->Edit_gereat->setText(QStringLiteral("typed"));
        if (!message.isEmpty())
            rig.script->expectMessage(message);
        // The return value is not checked here; each row is judged by its message, the device
        // field and the extract files.
        f->DecodeSerialNumber(serial);
        VERIFY_SCRIPT(rig);
        // No row may show the decoding question, only its one message or nothing.
        QCOMPARE(rig.script->shown().size(), message.isEmpty() ? 0 : 1);
        QCOMPARE(f->Edit_gereat->text(), device);
        const QStringList extracts = QDir(rig.root + QStringLiteral("log/systemlog"))
                                         .entryList({QStringLiteral("Serialextract_*")}, QDir::Files);
        QCOMPARE(extracts.size(), extract ? 1 : 0);
    }

    // Leaving the serial field for another control decodes; a window switch (the question box) does not.
    void leavingTheSerialFieldDecodes()
    {
        StationRig rig;
        TTestForm *f = rig.open();
        QVERIFY(f);
        f->Edit_serienummer->setText(Serial);
        // Qt sends a FocusOut with ActiveWindowFocusReason when another window becomes active,
        // such as the question box. It must not decode, so the box taking focus starts no second
        // decode.
        QFocusEvent windowSwitch(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(f->Edit_serienummer, &windowSwitch);
        QCOMPARE(rig.script->shown().size(), 0);

        // The window is shown and made active so that real focus changes and key presses reach the
        // fields.
        f->show();
        QApplication::setActiveWindow(f);
        QVERIFY(QTest::qWaitForWindowActive(f));
        f->Edit_serienummer->setFocus();
        QTRY_VERIFY(f->Edit_serienummer->hasFocus());
        // The answer is scripted before Return, because decoding asks its question as soon as the
        // field is left.
        rig.script->answerQuestion(platform::Button::Ok, QStringLiteral("Bitte Geräteangaben prüfen:"));
        // Return moves the focus to the person field; leaving the serial field this way decodes
        // once, with one question.
        QTest::keyClick(f->Edit_serienummer, Qt::Key_Return);
        QTRY_VERIFY(f->Edit_person->hasFocus());
        VERIFY_SCRIPT(rig);
        QCOMPARE(rig.script->shown().size(), 1);
        QCOMPARE(f->Edit_gereat->text(), Device);
        // Enter in the device field moves on to the person too.
        f->Edit_gereat->setFocus();
        QTRY_VERIFY(f->Edit_gereat->hasFocus());
        // The keypad's Enter key is handled like Return in the device field.
        QTest::keyClick(f->Edit_gereat, Qt::Key_Enter);
        QTRY_VERIFY(f->Edit_person->hasFocus());
    }

    // ---- the start of a unit

    void start_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("person");
        // Files in the unit's result folder before the start; "-" means that no folder is made.
        QTest::addColumn<QString>("reports"); // files in the unit's result folder; "-" no folder
        // Holds a platform::Button value cast to int.
        QTest::addColumn<int>("answer");      // the retry question's answer, 0 none asked
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("quick"); // -1 nothing prepared
        // The first three rows show that a missing person, a missing serial number and blanks
        // alone all give the same refusal, so the number is trimmed before it is checked for being
        // empty.
        QTest::newRow("no person") << Serial << ""
                                   << "-" << 0 << "Bitte Seriennummer und Prüfer eingeben" << -1;
        QTest::newRow("no serial") << ""
                                   << "Ann"
                                   << "-" << 0 << "Bitte Seriennummer und Prüfer eingeben" << -1;
        QTest::newRow("blanks only") << "  "
                                     << "Ann"
                                     << "-" << 0 << "Bitte Seriennummer und Prüfer eingeben" << -1;
        // A colon is refused, since the number is used in the result folder's name.
        QTest::newRow("a colon") << "KV24:Q311234"
                                 << "Ann"
                                 << "-" << 0 << "cannot be used: it holds \":\"" << -1;
        QTest::newRow("new unit") << Serial << "Ann"
                                  << "-" << 0 << "" << 0;
        // An existing passed report refuses the start with a message; no unit is prepared.
        QTest::newRow("passed before") << Serial << "Ann"
                                       << "Result.Txt" << 0 << "Diese Seriennummer wurde bereits mit Erfolg geprüft"
                                       << -1;
        // A failed quick-test report alone counts like a passed unit and is refused in the same
        // way.
        QTest::newRow("only a quick test failed")
            << Serial << "Ann"
            << "Result_quicktest.Err" << 0 << "Diese Seriennummer wurde bereits mit Erfolg geprüft" << -1;
        // A full failed report leads to the retry question: No prepares a full test (quick 0), Yes
        // prepares a quick test (quick 1). In both cases PreviousErrorReport names that report.
        QTest::newRow("failed before, full test") << Serial << "Ann"
                                                  << "Result.Err" << int(platform::Button::No) << "" << 0;
        QTest::newRow("failed before, quick test") << Serial << "Ann"
                                                   << "Result.Err" << int(platform::Button::Yes) << "" << 1;
    }
    void start()
    {
        QFETCH(QString, serial);
        QFETCH(QString, person);
        QFETCH(QString, reports);
        QFETCH(int, answer);
        QFETCH(QString, message);
        QFETCH(int, quick);
        StationRig rig;
        TTestForm *f = rig.open();
        QVERIFY(f);
        rig.enter(serial, Device, person);
        // Builds the folder and report path the same way the station names them, from the row's
        // serial number and Device.
        const QString folder = rig.root + QStringLiteral("Testreports/") + serial + QStringLiteral("_") + Device;
        const QString earlier =
            folder + QStringLiteral("/") + serial + QStringLiteral("_") + Device + QStringLiteral("_Result.Err");
        // Writes one earlier report named serial_Device_<reports>, with two CR LF lines that the
        // quick-test memo must copy.
        if (reports != QLatin1String("-")) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(testsupport::writeFile(folder + QStringLiteral("/") + serial + QStringLiteral("_") + Device +
                                               QStringLiteral("_") + reports,
                                           "old line 1\r\nold line 2\r\n"));
        }
        f->DatalogLines << QStringLiteral("0;x;y;1;");
        if (answer != 0)
            rig.script->answerQuestion(platform::Button(answer), QStringLiteral("Für diese Seriennummer"));
        if (!message.isEmpty())
            rig.script->expectMessage(message);

        f->butStartTestClick();
        VERIFY_SCRIPT(rig);
        // Nothing scripted may be left unused: every answer and message was consumed by the start.
        QCOMPARE(rig.script->pending(), 0);
        // The shown count is one for the retry question, if one was answered, plus one for the
        // expected message.
        QCOMPARE(rig.script->shown().size(), (answer ? 1 : 0) + (message.isEmpty() ? 0 : 1));
        QCOMPARE(prepared(f), quick >= 0);
        if (quick < 0) {
            QVERIFY(f->PanelUserInput->isEnabled());
            QCOMPARE(f->DatalogLines.size(), 1);
            return;
        }
        QCOMPARE(int(f->UnitTestVar.QuickTest), quick);
        QVERIFY(f->DatalogLines.isEmpty());
        QCOMPARE(f->UnitTestVar.PreviousErrorReport, reports == QLatin1String("Result.Err") ? earlier : QString());
        // Preparing sets the result of each of the 50 tests to 2.
        for (int i = 0; i < 50; ++i)
            QCOMPARE(f->UnitTestVar.Results[size_t(i)], 2);
        for (QPushButton *b : {f->Button_EC_TEST, f->Button_HV_TEST, f->Button_TEST})
            QVERIFY(b->isEnabled());
        QCOMPARE(f->label_OK->text(), QStringLiteral("Fehler"));
        QCOMPARE(f->Label_test_result->text(), QStringLiteral("RM240 Test nicht durchgeführt"));
        QCOMPARE(f->Label_EC_test_result->text(), QStringLiteral("EC Test nicht durchgeführt"));
        QCOMPARE(f->Label_HV_test_result->text(), QStringLiteral("HV Test nicht durchgeführt"));
        if (quick == 1) {
            // For a quick test the head lines are replaced by the earlier report between two
            // marker lines, each marker followed by blank lines.
            QCOMPARE(rig.reportMemo(),
                     QStringList({QStringLiteral(">>Vorheriger Fehlerbericht<<"), QString(),
                                  QStringLiteral("old line 1"), QStringLiteral("old line 2"), QString(), QString(),
                                  QStringLiteral(">>Neuer Fehlerbericht<<"), QString(), QString()}));
        } else {
            QCOMPARE(rig.reportMemo(), Head); // the memo is not touched
        }
    }

    // Preparing a unit clears the graph and the held datalog: the lines held before go to a partial file first.
    void preparingKeepsTheHeldLines()
    {
        // Three lines are held before the start; preparing writes them to one partial file in
        // log/userlog and only then empties the held datalog.
        StationRig rig;
        TTestForm *f = rig.open();
        QVERIFY(f);
        FormMain->UpdateTimerCallBackEvents.ModbusData = QStringLiteral("12;-5;300;");
        for (int i = 0; i < 3; ++i)
            FormMain->BuildDatalogLine();
        QCOMPARE(FormMain->HeldDatalog.LineCount(), 3);
        rig.enter(Serial, Device);
        f->butStartTestClick();
        VERIFY_SCRIPT(rig);
        QVERIFY(prepared(f));
        QCOMPARE(FormMain->HeldDatalog.LineCount(), 0);
        const QDir userlog(rig.root + QStringLiteral("log/userlog"));
        const QStringList partial = userlog.entryList({QStringLiteral("datalog*partial*.csv")}, QDir::Files);
        QCOMPARE(partial.size(), 1);
        const QStringList rows = rig.fileLines(userlog.filePath(partial.first()));
        // The partial file holds the three held lines plus one trailer line.
        QCOMPARE(rows.size(), 4); // three lines and the trailer
        QVERIFY(rows.at(2).startsWith(QStringLiteral("3;")));
    }

    // Where they cannot be kept they are not cleared: the unit is prepared with them still held.
    void heldLinesThatCannotBeKeptStay()
    {
        // Replacing log/userlog with a plain file makes the partial file impossible to write. The
        // start still prepares the unit, tells the operator, and keeps both held lines rather than
        // losing them.
        StationRig rig;
        TTestForm *f = rig.open();
        QVERIFY(f);
        FormMain->UpdateTimerCallBackEvents.ModbusData = QStringLiteral("12;");
        FormMain->BuildDatalogLine();
        FormMain->BuildDatalogLine();
        QVERIFY(QDir(rig.root + QStringLiteral("log/userlog")).removeRecursively());
        QVERIFY(testsupport::writeFile(rig.root + QStringLiteral("log/userlog"), "not a folder"));
        rig.enter(Serial, Device);
        rig.script->expectMessage(QStringLiteral("could not be saved, so it was not cleared"));
        f->butStartTestClick();
        VERIFY_SCRIPT(rig);
        QVERIFY(prepared(f));
        QCOMPARE(FormMain->HeldDatalog.LineCount(), 2);
    }

    void startWithoutASpecSaysSo()
    {
        // start() loads no profile, so the start must be refused with a message instead of
        // preparing a unit.
        StationRig rig;
        QVERIFY(rig.start());
        rig.enter(Serial, Device);
        rig.script->expectMessage(QStringLiteral("No production test spec file is loaded"));
        TestForm->butStartTestClick();
        VERIFY_SCRIPT(rig);
        QVERIFY(!prepared(TestForm));
    }

    // An empty result root is no folder: never "/" + the unit's name, and no unit is started that could not
    // be reported.
    void emptyReportRootIsNoFolder()
    {
        // With Root= empty, ResultFolder() must return an empty string and not a path starting at
        // "/", ResultFolderExists() must be false, and the start must be refused.
        StationRig rig;
        QByteArray spec = testsupport::readFile(rig.specPath());
        spec.replace("Root=Testreports", "Root=");
        QVERIFY(testsupport::writeFile(rig.specPath(), spec));
        TTestForm *f = rig.open();
        QVERIFY(f);
        rig.enter(Serial, Device);
        QCOMPARE(f->ResultFolder(), QString());
        QVERIFY(!f->ResultFolderExists());
        rig.script->expectMessage(QStringLiteral("the test spec file names no result root"));
        f->butStartTestClick();
        VERIFY_SCRIPT(rig);
        QVERIFY(!prepared(f));
    }

    // Names the result share cannot take are refused at the start, before anything reaches the unit; the try
    // leaves nothing behind.
    void resultNamesThatCannotBeMade_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("message");
        // Trailing blanks or dots in the device name, and a number padded with 240 digits so the
        // path becomes too long, are each refused with their message.
        QTest::newRow("a trailing blank") << Serial << "QZV 3 -L "
                                          << "its name ends in a blank or a dot";
        QTest::newRow("a trailing dot") << Serial << "QZV 3 -L."
                                        << "its name ends in a blank or a dot";
        QTest::newRow("too long") << Serial + QString(240, QLatin1Char('9')) << Device << "cannot be made";
    }
    void resultNamesThatCannotBeMade()
    {
        QFETCH(QString, serial);
        QFETCH(QString, device);
        QFETCH(QString, message);
        StationRig rig;
        TTestForm *f = rig.open();
        QVERIFY(f);
        rig.enter(serial, device);
        rig.script->expectMessage(message);
        f->butStartTestClick();
        VERIFY_SCRIPT(rig);
        QVERIFY(!prepared(f));
        // A refused start creates nothing, not even the Testreports folder.
        QVERIFY(!QFileInfo::exists(rig.root + QStringLiteral("Testreports")));
    }

    void resultLabelsAndButtons()
    {
        StationRig rig;
        TTestForm *f = rig.open();
        QVERIFY(f);
        // With EcPassed set, ResetResultLabels(0) keeps the EC labels as they are, resets the HV
        // label to "Fehler" and disables all three test buttons.
        f->UnitTestVar.EcPassed = 1;
        f->Label_OK_EC->setText(QStringLiteral("passed"));
        f->Label_EC_test_result->setText(QStringLiteral("EC passed"));
        f->ResetResultLabels(0);
        QCOMPARE(f->Label_OK_EC->text(), QStringLiteral("passed")); // a passed test keeps its label
        QCOMPARE(f->Label_EC_test_result->text(), QStringLiteral("EC passed"));
        QCOMPARE(f->Label_OK_HV->text(), QStringLiteral("Fehler"));
        for (QPushButton *b : {f->Button_EC_TEST, f->Button_HV_TEST, f->Button_TEST})
            QVERIFY(!b->isEnabled());
        f->ButTestHalt->show();
        // The second reset together with LockTestButtons hides the halt button that was shown just
        // before.
        f->ResetResultLabels(1);
        f->LockTestButtons();
        QVERIFY(f->ButTestHalt->isHidden());
        QVERIFY(!f->Button_TEST->isEnabled());

        // The start popup hides ButPanel, shows the waiting header and "----", and its result
        // style sheet carries the colour ff3030; the stop popup then changes only the header.
        f->ShowStartPopup();
        QVERIFY(!f->TestPopUpPanel->isHidden());
        QVERIFY(f->ButPanel->isHidden());
        QCOMPARE(f->PanelTest_header->text(), QStringLiteral("Test startet, bitte warten..."));
        QCOMPARE(f->TestPanel_Result->text(), QStringLiteral("----"));
        QVERIFY(f->TestPanel_Result->styleSheet().contains(QStringLiteral("ff3030")));
        f->ShowStopPopup();
        QCOMPARE(f->PanelTest_header->text(), QStringLiteral("Test beendet"));

        // With the loaded spec, counting finds 50 enabled tests and sets the shown count back to 0
        // from the 7 set here.
        f->UnitTestVar.ShownTestCount = 7;
        f->CountEnabledTests();
        QCOMPARE(f->UnitTestVar.EnabledTestCount, 50);
        QCOMPARE(f->UnitTestVar.ShownTestCount, 0);
    }

    // ---- the main window's side

    void testPageShowsTheStationOnTheLeftHalf()
    {
        // Opening the test page empties the station's datalog lines and Memo1, and sizes both
        // windows to half the available screen width using integer division, for example 960 of
        // 1920.
        StationRig rig;
        TTestForm *f = rig.open();
        QVERIFY(f);
        f->DatalogLines << QStringLiteral("old");
        f->Memo1->setPlainText(QStringLiteral("old run"));
        FormMain->TestPage1Click();
        QVERIFY(f->isVisible());
        QVERIFY(f->DatalogLines.isEmpty());
        QCOMPARE(f->Memo1->toPlainText(), QString());
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(f->width(), work.width() / 2);
        QCOMPARE(FormMain->width(), work.width() / 2);
    }

    // In production test mode every datalog line goes to the station as it is built.
    void datalogLinesReachTheStation()
    {
        // Each built datalog line reaches the station at once. Lines are numbered from 0, so the
        // second one starts with "1;" and ends with the Modbus data.
        StationRig rig;
        QVERIFY(rig.open());
        FormMain->UpdateTimerCallBackEvents.ModbusData = QStringLiteral("12;-5;300;");
        FormMain->BuildDatalogLine();
        FormMain->BuildDatalogLine();
        QCOMPARE(TestForm->DatalogLines.size(), 2);
        QVERIFY(TestForm->DatalogLines.last().startsWith(QStringLiteral("1;")));
        QVERIFY(TestForm->DatalogLines.last().endsWith(QStringLiteral(";12;-5;300;")));
    }

    void closingTheStationClosesTheMainWindow()
    {
        // Closing the station window also hides the main window.
        StationRig rig;
        QVERIFY(rig.open());
        FormMain->show();
        TestForm->show();
        TestForm->close();
        QVERIFY(!FormMain->isVisible());
    }
};

// QTEST_MAIN creates the application and runs every slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestTestStation)
#include "test_teststation.moc"
