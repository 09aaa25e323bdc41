// The small dialogs on a started copy of the sample folder: language choice and its write into the system file,
// the countdown, the notice window and the date-time entry.
#include "mainwindow/closedialog.h"
#include "mainwindow/datetimeform.h"
#include "mainwindow/formmain.h"
#include "mainwindow/forms.h"
#include "mainwindow/infodialog.h"
#include "mainwindow/languagedialog.h"
#include "mainwindow/splashscreen.h"
#include "mainwindow/startup.h"
#include "platform/inifile.h"
#include "platform/timer.h"
#include "support/testsupport.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <functional>
#include <memory>

namespace {
// A negative result that no dialog returns here (Accepted is 1, Rejected is 0) and that differs
// from the exit code 0 expected from the application loop, so a guard that fires always shows up
// as a failed comparison.
constexpr int kGuardResult = -77;

// exec() with act run inside the modal loop. A dialog still open after 10 s is ended with kGuardResult, so a
// fault shows as a failed comparison instead of a hung run.
int execWith(QDialog *dialog, const std::function<void()> &act)
{
    // Queued with a zero delay before exec() starts, so act runs only once the modal loop is
    // handling events; with the dialog as context the call is dropped if the dialog is deleted
    // first.
    QTimer::singleShot(0, dialog, act);
    QTimer guard;
    guard.setSingleShot(true);
    // The qualified call skips any override of done() in the dialog's class, so even a dialog that
    // refuses Esc and close requests, like the countdown, is still ended.
    QObject::connect(&guard, &QTimer::timeout, dialog, [dialog] { dialog->QDialog::done(kGuardResult); });
    // The guard lives on the stack and is stopped when this function returns, so it cannot fire
    // into a later test.
    guard.start(10000);
    return dialog->exec();
}

// Read on every call rather than cached, because a test may point SystemFile elsewhere after
// start-up, as the write-failure test does.
QString systemFile()
{
    return Splashscreen->CurrentInifilesPath.SystemFile;
}

// The radio buttons are named after their language files, so the lookup is by object name; it
// gives nullptr for a file that is not listed.
QRadioButton *languageItem(const QString &fileName)
{
    return languagedialog->langgroup->findChild<QRadioButton *>(fileName);
}

// A new IniFile on each call reads whatever file LanguageFile names at that moment, so the
// expected texts follow a switch to another language file.
QString languageText(const char *section, const char *key)
{
    return platform::IniFile(Splashscreen->CurrentInifilesPath.LanguageFile)
        .readString(QLatin1String(section), QLatin1String(key));
}
} // namespace

// init() and cleanup() run around every test function and every data row, so each one gets a fresh
// copy of the sample folder and freshly created windows.
class TestDialogs : public QObject
{
    Q_OBJECT
private:
    // Held by pointer so init() can create a new temporary folder each time and cleanup() can
    // delete it; QTemporaryDir removes its folder when destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Joined directly with "cfg/" below, so this path has to end in a separator.
    QString m_root;

private slots:
    // Shortens the program's timers for the whole run, so that a 20-tick countdown finishes well
    // inside the 10 s guard of execWith.
    void initTestCase() { platform::setTimeScale(0.01); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_root = testsupport::useSampleCopy(*m_dir);
        // Stays in scope through the start, so any unexpected prompt during StartKorvel is
        // recorded and caught by the failures check below.
        testsupport::ScopedPrompts script;
        QVERIFY(StartKorvel());
        // These tests are about the dialogs: the main window's own start (the port scan) stays off.
        FormMain->InitTimer->setEnabled(false);
        QVERIFY(script->failures().isEmpty());
        QVERIFY(languagedialog && FormClosedialog && datetimeform && InfoDialogForm);
        // No restart may be pending after start-up, so the later RestartRequested checks reflect
        // only what the test itself did.
        QVERIFY(!RestartRequested());
    }

    void cleanup()
    {
        // The windows go first, then the environment variable, then the folder, so that the next
        // init() starts with empty globals and a fresh copy.
        FreeWindows();
        QVERIFY(!languagedialog && !FormClosedialog && !datetimeform && !InfoDialogForm && !Splashscreen);
        qunsetenv("KORVEL_ROOT");
        m_dir.reset();
    }

    // --- Language dialog ---

    void languageListAndPreselection_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("extraFiles");
        QTest::addColumn<QStringList>("expectedItems");
        QTest::addColumn<int>("expectedIndex");
        // The two language files in the sample's cfg folder, in the order the dialog lists them.
        const QStringList sample{"deutsch.lng", "english.lng"};
        QTest::newRow("sample") << "english.lng" << QStringList() << sample << 1;
        // The stored name is matched against the listed files without regard to case.
        QTest::newRow("other case") << "ENGLISH.LNG" << QStringList() << sample << 1;
        // Only regular files whose extension is .lng in any case are listed: notes.txt, the .bak
        // file and the folder named folder.lng are left out. Extra.LNG comes after deutsch.lng, so
        // the list is not in plain byte order, where a capital E would sort before d.
        QTest::newRow("files only, any case of the extension")
            << "Extra.LNG" << QStringList{"Extra.LNG", "notes.txt", "english.lng.bak", "folder.lng/"}
            << QStringList{"deutsch.lng", "english.lng", "Extra.LNG"} << 2;
        // With no match the index is -1 and no button is checked.
        QTest::newRow("current not listed") << "missing.lng" << QStringList() << sample << -1;
    }
    void languageListAndPreselection()
    {
        QFETCH(QString, current);
        QFETCH(QStringList, extraFiles);
        QFETCH(QStringList, expectedItems);
        QFETCH(int, expectedIndex);
        for (const QString &name : extraFiles) {
            // A trailing slash marks a folder to create rather than a file to write.
            if (name.endsWith(QLatin1Char('/')))
                QVERIFY(QDir().mkpath(m_root + "cfg/" + name));
            else
                QVERIFY(testsupport::writeFile(m_root + "cfg/" + name, "[Language]\r\n"));
        }
        // Written before show() because the preselection is taken from this key each time the
        // dialog is shown.
        QVERIFY(platform::IniFile(systemFile()).writeString("System", "LanguageFile_Current", current));

        languagedialog->show(); // every showing lists the folder anew
        QCOMPARE(languagedialog->Items(), expectedItems);
        QCOMPARE(languagedialog->ItemIndex(), expectedIndex);
        // The number of buttons must equal the list, so no buttons left over from an earlier
        // showing remain.
        const auto buttons = languagedialog->langgroup->findChildren<QRadioButton *>();
        QCOMPARE(buttons.size(), expectedItems.size());
        // Exactly the expected button is checked, or none of them when the expected index is -1.
        for (int i = 0; i < expectedItems.size(); ++i)
            QCOMPARE(languageItem(expectedItems[i])->isChecked(), i == expectedIndex);

        QCOMPARE(languagedialog->windowTitle(), languageText("Language", "header"));
        QCOMPARE(languagedialog->langgroup->title(), languageText("Language", "bulletheader"));
        QCOMPARE(languagedialog->Button->text(), languageText("Language", "butsave"));
        QCOMPARE(languagedialog->RestartText(), languageText("Language", "restart"));
        // Without this check the comparisons above would also pass if both the dialog and the
        // language file gave empty texts.
        QVERIFY(!languagedialog->windowTitle().isEmpty());
        languagedialog->hide();
    }

    void languageSelectionStaysWhenCurrentNotListed()
    {
        languagedialog->show();
        // A click by the user selects deutsch.lng, the first item.
        QTest::mouseClick(languageItem("deutsch.lng"), Qt::LeftButton);
        QCOMPARE(languagedialog->ItemIndex(), 0);
        languagedialog->hide();

        // The stored name now matches no file in the folder.
        QVERIFY(platform::IniFile(systemFile()).writeString("System", "LanguageFile_Current", "gone.lng"));
        languagedialog->show();
        // The earlier selection is kept instead of being cleared to -1.
        QCOMPARE(languagedialog->ItemIndex(), 0);
        languagedialog->hide();
    }

    void languageWithoutSectionGivesEmptyTexts()
    {
        const QString bare = m_root + "cfg/bare.lng";
        QVERIFY(testsupport::writeFile(bare, "[Other]\r\nheader=x\r\n"));
        // The language file has no [Language] section; FormShow reloads the texts from the new
        // path.
        Splashscreen->CurrentInifilesPath.LanguageFile = bare;
        languagedialog->FormShow();
        QVERIFY(languagedialog->windowTitle().isEmpty());
        QVERIFY(languagedialog->langgroup->title().isEmpty());
        QVERIFY(languagedialog->Button->text().isEmpty());
        QVERIFY(languagedialog->RestartText().isEmpty());
    }

    // Only the one value changes; comments, other sections, code-page bytes and line ends stay byte for byte.
    void languageChoiceWritesOnlyItsKey_data()
    {
        QTest::addColumn<QByteArray>("before"); // empty: the sample's own system file
        QTest::addColumn<QString>("choose");
        QTest::addColumn<QByteArray>("oldLine");
        QTest::addColumn<QByteArray>("newLine");
        QTest::newRow("sample system file")
            << QByteArray() << "deutsch.lng" << QByteArray("LanguageFile_Current=english.lng")
            << QByteArray("LanguageFile_Current=deutsch.lng");
        // The section and key match without regard to case; only the first matching key inside
        // [system] changes, while the same key under [other], the duplicate that follows it, the
        // non-ASCII comment bytes and the missing final line end all stay as they are.
        QTest::newRow("other case, code page, duplicate key, no final line end")
            << QByteArray("; Pr\xfc"
                          "fplatz \xa7 3\r\n[other]\r\nLanguageFile_Current=keep.lng\r\n\r\n[system]\r\n"
                          "languagefile_current=ENGLISH.LNG\r\nLanguageFile_Current=second.lng\r\n[Port]\r\n"
                          "PortScan=true ; comment")
            << "deutsch.lng" << QByteArray("languagefile_current=ENGLISH.LNG")
            << QByteArray("languagefile_current=deutsch.lng");
    }
    void languageChoiceWritesOnlyItsKey()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, choose);
        QFETCH(QByteArray, oldLine);
        QFETCH(QByteArray, newLine);
        if (!before.isEmpty())
            QVERIFY(testsupport::writeFile(systemFile(), before));
        // Re-read so that the sample row, whose column is empty, compares against the real bytes
        // on disk.
        before = testsupport::readFile(systemFile());
        QVERIFY(before.contains(oldLine));
        QByteArray expected = before;
        // Only the first occurrence is replaced, and oldLine appears once in each row's file.
        expected.replace(expected.indexOf(oldLine), oldLine.size(), newLine);

        testsupport::ScopedPrompts script;
        // The restart notice is expected, with its text taken from the same language file.
        script->expectMessage(languageText("Language", "restart"));
        const int result = execWith(languagedialog, [&] {
            QTest::mouseClick(languageItem(choose), Qt::LeftButton);
            QTest::mouseClick(languagedialog->Button, Qt::LeftButton);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(testsupport::readFile(systemFile()), expected);
        QVERIFY(script->failures().isEmpty());
        // Nothing still pending means the expected notice was actually shown.
        QCOMPARE(script->pending(), 0);
        QVERIFY(RestartRequested());
        // The next start reads the new choice.
        QCOMPARE(platform::IniFile(systemFile()).readString("System", "LanguageFile_Current"), choose);
    }

    void languageCancelWritesNothing_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("pickOther");
        QTest::addColumn<bool>("pressButton");
        // A different language is picked and then dropped with Esc.
        QTest::newRow("picked, then Esc") << "english.lng" << true << false;
        // The stored name matches no file, so nothing is selected when the button is pressed.
        QTest::newRow("nothing selected, button") << "missing.lng" << false << true;
    }
    void languageCancelWritesNothing()
    {
        QFETCH(QString, current);
        QFETCH(bool, pickOther);
        QFETCH(bool, pressButton);
        QVERIFY(platform::IniFile(systemFile()).writeString("System", "LanguageFile_Current", current));
        const QByteArray before = testsupport::readFile(systemFile());

        testsupport::ScopedPrompts script;
        bool stayedOpen = false;
        const int result = execWith(languagedialog, [&] {
            if (pickOther)
                QTest::mouseClick(languageItem("deutsch.lng"), Qt::LeftButton);
            if (pressButton) {
                QTest::mouseClick(languagedialog->Button, Qt::LeftButton);
                // Taken right after the click and before Esc: with no selection, the button leaves
                // the dialog open.
                stayedOpen = languagedialog->isVisible();
            }
            // Esc ends the dialog in both rows, which gives Rejected.
            QTest::keyClick(languagedialog, Qt::Key_Escape);
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(stayedOpen, pressButton);
        QCOMPARE(testsupport::readFile(systemFile()), before);
        // Neither row may show any prompt, not even a restart notice.
        QVERIFY(script->shown().isEmpty());
        QVERIFY(!RestartRequested());
    }

    // A choice that cannot be stored must not be reported as done, nor restart into the old language.
    void languageWriteFailureIsReported()
    {
        languagedialog->FormShow();
        // Changed after FormShow, so the list is still built from the real folder, but the write
        // goes into a folder that does not exist.
        Splashscreen->CurrentInifilesPath.SystemFile = m_root + "no such folder/system_demo.inn";
        // Selects deutsch.lng without a click, and ButtonClick is then called directly, with no
        // modal loop.
        languagedialog->SetItemIndex(0);
        testsupport::ScopedPrompts script;
        script->expectMessage("could not be saved");
        languagedialog->ButtonClick();
        QVERIFY(script->failures().isEmpty());
        QCOMPARE(script->pending(), 0);
        QVERIFY(!RestartRequested());
        // A failed write must not create the missing folder.
        QVERIFY(!QFileInfo::exists(m_root + "no such folder"));
    }

    // Without a main window the choice ends the application's message loop.
    void languageChoiceEndsTheProgram()
    {
        testsupport::ScopedPrompts script;
        script->expectMessage();
        int dialogResult = 0;
        // The dialog runs its modal loop nested inside the application loop started below, so its
        // choice can end that outer loop.
        QTimer::singleShot(0, [&] {
            dialogResult = execWith(languagedialog, [] {
                languagedialog->SetItemIndex(0);
                languagedialog->Button->click();
            });
        });
        QTimer guard;
        guard.setSingleShot(true);
        // Ends the outer loop with kGuardResult if nothing else ends it within 10 s.
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(kGuardResult); });
        guard.start(10000);
        // An exit code of 0 shows that the dialog's choice ended the loop, not the guard.
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(dialogResult, int(QDialog::Accepted));
        QVERIFY(RestartRequested());
        QVERIFY(script->failures().isEmpty());
    }

    // --- Countdown dialog ---

    void countdownClosesAfterItsTicks_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::newRow("1") << 1;
        QTest::newRow("3") << 3;
        QTest::newRow("20") << 20;
    }
    void countdownClosesAfterItsTicks()
    {
        QFETCH(int, seconds);
        TFormClosedialog *dialog = FormClosedialog;
        dialog->SetHeadline("Storing settings");
        dialog->SetInfo("Please wait");
        dialog->SetInfoBelow("Do not switch the unit off");
        // Start sets the bar's range from the number of seconds and resets its value to 0.
        dialog->Start(seconds);
        QCOMPARE(dialog->ProgressBar1->value(), 0);
        QCOMPARE(dialog->ProgressBar1->maximum(), seconds);

        // A snapshot taken at each timer tick.
        struct Tick
        {
            int ticks, bar;
            bool visible;
        };
        QList<Tick> seen;
        // The lambda captures locals by reference, so the connection is removed right after exec()
        // returns, before those locals go out of scope.
        const auto conn = connect(dialog->closetimer, &platform::Timer::OnTimer, this, [&] {
            seen.append({dialog->Ticks, dialog->ProgressBar1->value(), dialog->isVisible()});
        });
        // No action is taken: the countdown alone has to end the dialog.
        const int result = execWith(dialog, [] {});
        disconnect(conn);

        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(seen.size(), seconds);
        for (int i = 0; i < seconds; ++i) {
            QCOMPARE(seen[i].ticks, i + 1);
            QCOMPARE(seen[i].bar, i + 1);
            // With 3 seconds, ticks 1 and 2 see the dialog still visible, and tick 3, the last,
            // sees it already closed.
            QCOMPARE(seen[i].visible, i + 1 < seconds);
        }
        QCOMPARE(dialog->ProgressBar1->value(), dialog->ProgressBar1->maximum());
        // Once the dialog closes, its timer is no longer running.
        QVERIFY(!dialog->closetimer->Enabled());
        QCOMPARE(dialog->Lab_headline->text(), QString("Storing settings"));
        QCOMPARE(dialog->findChild<QLabel *>("lab_exstrainfo")->text(), QString("Please wait"));
        QCOMPARE(dialog->findChild<QLabel *>("lab_exstrainfo_below")->text(), QString("Do not switch the unit off"));
    }

    // The window has no close button: Esc or a close request must not cut the wait short.
    void countdownIgnoresEscAndClose()
    {
        TFormClosedialog *dialog = FormClosedialog;
        dialog->Start(3);
        bool openAfterEsc = false;
        bool openAfterClose = false;
        const int result = execWith(dialog, [&] {
            // Both attempts happen inside the modal loop while the countdown runs; the result is
            // still Accepted, which comes only from the countdown ending it.
            QTest::keyClick(dialog, Qt::Key_Escape);
            openAfterEsc = dialog->isVisible();
            dialog->close();
            openAfterClose = dialog->isVisible();
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(openAfterEsc);
        QVERIFY(openAfterClose);
        // All three ticks ran, so neither attempt shortened the wait.
        QCOMPARE(dialog->Ticks, 3);
    }

    void countdownWithoutModalLoopClosedEarly()
    {
        TFormClosedialog *dialog = FormClosedialog;
        dialog->Start(30);
        // Shown without a modal loop, so only the caller can end it early.
        dialog->show();
        // Keeps handling events for up to 5 s until two ticks have happened.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->Ticks >= 2, 5000);
        QVERIFY(dialog->isVisible());
        const int bar = dialog->ProgressBar1->value();
        // The bar follows the tick count while the countdown runs.
        QCOMPARE(bar, dialog->Ticks);

        dialog->Start(0); // the caller's work is done
        // Start(0) hides the dialog, stops the timer and sets the count and the bar back to zero.
        QVERIFY(!dialog->isVisible());
        QVERIFY(!dialog->closetimer->Enabled());
        QCOMPARE(dialog->Ticks, 0);
        QCOMPARE(dialog->ProgressBar1->value(), 0);

        // A new countdown starts from zero again.
        dialog->Start(2);
        QCOMPARE(dialog->Seconds, 2);
        QCOMPARE(dialog->ProgressBar1->maximum(), 2);
        // The modal run ends by itself after the two ticks.
        QCOMPARE(execWith(dialog, [] {}), int(QDialog::Accepted));
        QCOMPARE(dialog->Ticks, 2);
    }

    // A modal show with no countdown running could never end: it closes at once.
    void countdownShownWithoutStartCloses()
    {
        FormClosedialog->Start(0);
        // Accepted rather than kGuardResult, so exec() returned at once instead of waiting for the
        // guard.
        QCOMPARE(execWith(FormClosedialog, [] {}), int(QDialog::Accepted));
        QVERIFY(!FormClosedialog->isVisible());
    }

    // --- Notice window ---

    void infoDialogShowsTextsUntilClosed()
    {
        TInfoDialogForm *info = InfoDialogForm;
        info->SetHeadline("Reading operating hours");
        info->SetInfo("Transfer in progress");
        info->SetInfoBelow("This takes a few seconds");
        bool handledMeanwhile = false;
        // The flag can only be set if ShowInfo handles pending events while it waits.
        QTimer::singleShot(0, [&] { handledMeanwhile = true; });
        QElapsedTimer clock;
        clock.start();
        info->ShowInfo();
        // The lower bound goes through scaledMs, so it follows the time scale set in initTestCase.
        QVERIFY(clock.elapsed() >= 6 * platform::scaledMs(100));
        QVERIFY(handledMeanwhile); // waiting events are handled, the window gets painted
        QVERIFY(info->isVisible());
        QCOMPARE(info->findChild<QLabel *>("Lab_headline")->text(), QString("Reading operating hours"));
        QCOMPARE(info->findChild<QLabel *>("lab_exstrainfo")->text(), QString("Transfer in progress"));
        QCOMPARE(info->findChild<QLabel *>("lab_exstrainfo_below")->text(), QString("This takes a few seconds"));

        // Esc leaves the notice open; only CloseInfo closes it.
        QTest::keyClick(info, Qt::Key_Escape);
        QVERIFY(info->isVisible());
        info->CloseInfo();
        QVERIFY(!info->isVisible());
    }

    // --- Date-time entry ---

    void datetimeTexts()
    {
        QCOMPARE(datetimeform->windowTitle(), QString("Enter Date & Time"));
        QCOMPARE(datetimeform->labdate->text(), languageText("DateTimeDialog", "LabDate"));
        QCOMPARE(datetimeform->Labtime->text(), languageText("DateTimeDialog", "LabTime"));
        QCOMPARE(datetimeform->butok->text(), languageText("DateTimeDialog", "ButOk"));
        QVERIFY(!datetimeform->labdate->text().isEmpty());
        // The two parts are joined with "\n\r", a line feed followed by a carriage return.
        QCOMPARE(datetimeform->PopMessageText,
                 languageText("DateTimeDialog", "PopMessage") + "\n\r" + languageText("DateTimeDialog", "PopMessage1"));

        const QString bare = m_root + "cfg/bare.lng";
        // This file has a [Language] section but no [DateTimeDialog] section.
        QVERIFY(testsupport::writeFile(bare, "[Language]\r\nheader=x\r\n"));
        Splashscreen->CurrentInifilesPath.LanguageFile = bare;
        // FormCreate reloads all texts from the new language file.
        datetimeform->FormCreate();
        QVERIFY(datetimeform->windowTitle().isEmpty());
        QVERIFY(datetimeform->labdate->text().isEmpty());
        QVERIFY(datetimeform->butok->text().isEmpty());
        // With both parts missing, only the separator is left.
        QCOMPARE(datetimeform->PopMessageText, QString("\n\r"));
    }

    void datetimeTakesPickersHoweverClosed_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Ok button") << "ok";
        QTest::newRow("Enter") << "enter";
        QTest::newRow("Esc") << "esc";
        QTest::newRow("window close") << "close";
    }
    void datetimeTakesPickersHoweverClosed()
    {
        QFETCH(QString, how);
        const QDateTime wanted(QDate(2023, 3, 4), QTime(5, 6, 7));
        // DateTime is set to a value different from the pickers, so the comparison below shows
        // that the pickers' values were taken over.
        datetimeform->DateTime = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
        datetimeform->datepick->setDate(wanted.date());
        datetimeform->timepick->setTime(wanted.time());
        // The result is ignored; the test is that all four ways of closing copy the pickers into
        // DateTime.
        execWith(datetimeform, [&] {
            if (how == "ok")
                QTest::mouseClick(datetimeform->butok, Qt::LeftButton);
            else if (how == "enter")
                QTest::keyClick(datetimeform->timepick, Qt::Key_Return);
            else if (how == "esc")
                QTest::keyClick(datetimeform, Qt::Key_Escape);
            else
                datetimeform->close();
        });
        QVERIFY(!datetimeform->isVisible());
        QCOMPARE(datetimeform->DateTime, wanted);
        // The next use starts from the same values.
        QCOMPARE(datetimeform->datepick->date(), wanted.date());
        QCOMPARE(datetimeform->timepick->time(), wanted.time());
    }

    // Typed text: a real date is taken as typed; an impossible one never reaches DateTime, which always holds
    // what the pickers show.
    void datetimeTypedValues_data()
    {
        QTest::addColumn<QString>("typedDate");
        QTest::addColumn<QString>("typedTime");
        QTest::addColumn<QDateTime>("expected"); // invalid: only what is shown counts
        // 29 February exists in 2024, so the typed values are taken exactly as typed.
        QTest::newRow("leap day") << QString("29022024") << QString("235958")
                                  << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58));
        // 31 February does not exist; since expected is invalid, only the match with the shown
        // text is checked.
        QTest::newRow("no such day") << QString("31022023") << QString("050607") << QDateTime();
        // Hour 25 does not exist either.
        QTest::newRow("no such hour") << QString("04032023") << QString("250607") << QDateTime();
    }
    void datetimeTypedValues()
    {
        QFETCH(QString, typedDate);
        QFETCH(QString, typedTime);
        QFETCH(QDateTime, expected);
        datetimeform->datepick->setDate(QDate(2024, 1, 4));
        datetimeform->timepick->setTime(QTime(5, 6, 7));
        QString shown;
        execWith(datetimeform, [&] {
            for (QDateTimeEdit *picker : {static_cast<QDateTimeEdit *>(datetimeform->datepick),
                                          static_cast<QDateTimeEdit *>(datetimeform->timepick)}) {
                picker->setFocus();
                // The first section is selected so the typed digits start from its beginning.
                picker->setSelectedSection(picker->sectionAt(0));
                QTest::keyClicks(picker, picker == datetimeform->datepick ? typedDate : typedTime);
            }
            // Captured before Ok is pressed, in the form the parse below expects: dd-MM-yyyy for
            // the date picker and HH:mm:ss for the time picker.
            shown = datetimeform->datepick->text() + ' ' + datetimeform->timepick->text();
            QTest::mouseClick(datetimeform->butok, Qt::LeftButton);
        });
        const QDateTime got = datetimeform->DateTime;
        // Even for impossible input, DateTime always ends up holding a valid value.
        QVERIFY(got.isValid());
        QCOMPARE(got, QDateTime::fromString(shown, "dd-MM-yyyy HH:mm:ss"));
        if (expected.isValid())
            QCOMPARE(got, expected);
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test; the moc include is
// needed because this Q_OBJECT class is declared in the .cpp file.
QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
