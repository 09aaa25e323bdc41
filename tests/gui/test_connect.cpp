// The main window's connection and profile load without a controller on the line: the profile dialog, the
// profile sections, the checks that keep a ping from starting without a node address, and the bounded wait.
#include "gui/connect_rig.h"
#include "mainwindow/setupdialog.h"

#include <QAction>
#include <QElapsedTimer>
#include <QProgressBar>

using platform::Button;
// Registers platform::Button with Qt's meta-type system so that addColumn<Button> and QFETCH in
// openProfileMenuAsksFirst can carry it as row data.
Q_DECLARE_METATYPE(platform::Button)

class TestConnect : public QObject
{
    Q_OBJECT
private slots:
    // The scripted open-file dialog returns the sample profile in one row and an empty string in
    // the other, and the test treats the empty string as a cancelled dialog.
    void withoutPortScanTheProfileDialogOpens_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::newRow("profile chosen") << true;
        QTest::newRow("dialog cancelled") << false;
    }
    void withoutPortScanTheProfileDialogOpens()
    {
        QFETCH(bool, choose);
        ConnectRig rig;
        // With PortScan off, the start skips the serial scan and goes straight to the profile
        // dialog. The answer is queued before start() so that it is already waiting when
        // InitTimerTimer asks for a file.
        QVERIFY(rig.set("Port", "PortScan", QStringLiteral("false")));
        rig.script->answerOpenFile(choose ? rig.profile() : QString());
        TFormMain *form = rig.start();
        QVERIFY(form);

        // Calls the init timer's handler directly instead of waiting for the timer to fire, so the
        // whole start runs before the checks.
        form->InitTimerTimer();

        QVERIFY(rig.script->failures().isEmpty());
        QCOMPARE(rig.script->pending(), 0);
        // Exactly one prompt may appear in both rows, the "Open profile" file dialog. Any extra
        // message box would raise this count.
        QCOMPARE(rig.script->shown().size(), 1);
        QCOMPARE(rig.script->shown().at(0).kind, platform::PromptKind::OpenFile);
        QCOMPARE(rig.script->shown().at(0).text, QStringLiteral("Open profile"));
        // After its single run the timer must be off, so the start cannot repeat. No ping may be
        // sent, and the panel's ping mode stays 0, whether or not a profile was chosen.
        QVERIFY(!form->InitTimer->Enabled());
        QVERIFY(!rig.pinged());
        QCOMPARE(form->ModbusPanel->PingMode(), quint8(0));
        QCOMPARE(form->ProfileLoaded, choose);
        if (choose) {
            // A chosen profile must reach the splash screen's ini paths, the form, its title and
            // the Modbus panel. The sample profile holds one device, and the graph tab is brought
            // to the front.
            QCOMPARE(Splashscreen->CurrentInifilesPath.ProfileFile, rig.profile());
            QCOMPARE(form->ProfilePath, rig.profile());
            QCOMPARE(form->windowTitle(), rig.profile());
            QCOMPARE(form->ModbusPanel->ProfileFile(), rig.profile());
            QCOMPARE(form->ModbusPanel->Devices().Count(), 1);
            QVERIFY(rig.eventLog().contains(rig.profile() + QStringLiteral(" opened")));
            QCOMPARE(form->TheTab->currentWidget(), form->TabGraph);
        } else {
            QVERIFY(Splashscreen->CurrentInifilesPath.ProfileFile.isEmpty());
        }
    }

    void languageProfileName_data()
    {
        QTest::addColumn<QString>("languageFile");
        QTest::addColumn<QString>("expected");
        // The language file's base name is added to the profile name before the extension.
        QTest::newRow("english") << "english.lng"
                                 << "unit40_english.pls";
        QTest::newRow("deutsch") << "deutsch.lng"
                                 << "unit40_deutsch.pls";
        // Worked example: in "dansk.lng.backup1", ".lng" and the six characters ".backu" after it
        // are dropped. That leaves "dansk" plus "p1", so the result is "unit40_danskp1.pls".
        QTest::newRow("up to six characters after .lng go too") << "dansk.lng.backup1"
                                                                << "unit40_danskp1.pls";
        // With no ".lng" in the name, the whole name is used as it stands.
        QTest::newRow("without .lng") << "norsk"
                                      << "unit40_norsk.pls";
    }
    void languageProfileName()
    {
        QFETCH(QString, languageFile);
        QFETCH(QString, expected);
        ConnectRig rig;
        TFormMain *form = rig.start();
        QVERIFY(form);
        // Set after start() so that this language file, not the one read during the start, is the
        // one LanguageProfileName sees.
        Splashscreen->CurrentInifilesPath.LanguageFile = rig.root + QStringLiteral("cfg/") + languageFile;
        QCOMPARE(form->LanguageProfileName(rig.profile(QStringLiteral("unit40")), QStringLiteral(".pls")),
                 rig.profile(expected));
    }

    void graphPointsGetTheirKey_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("held");
        QTest::addColumn<int>("plotted");
        // Each [GraphPoints] line "key=record" is held as the record with the key added as the
        // field after the plot mark. For example, 12=...;1; becomes ...;1;12;. The plot mark is
        // the field just before that.
        QTest::newRow("final ;") << "12=Temp;1;clRed;5;0;1;0;;;;;;1;"
                                 << "Temp;1;clRed;5;0;1;0;;;;;;1;12;" << 1;
        // A missing closing ';' is added before the key is appended, so this row holds the same
        // text as the first.
        QTest::newRow("no final ;") << "12=Temp;1;clRed;5;0;1;0;;;;;;1"
                                    << "Temp;1;clRed;5;0;1;0;;;;;;1;12;" << 1;
        // Blanks around the whole record are trimmed, but blanks inside a field are kept. Compare
        // the "plot mark with blanks" row, where " 1 " still counts as plotted.
        QTest::newRow("blanks around") << "12= Temp;1;clRed;5;0;1;0;;;;;;1; "
                                       << "Temp;1;clRed;5;0;1;0;;;;;;1;12;" << 1;
        // When the record already carries an ID in that place (77), the key 12 is not appended.
        QTest::newRow("ID present") << "12=Temp;1;clRed;5;0;1;0;;;;;;1;77;"
                                    << "Temp;1;clRed;5;0;1;0;;;;;;1;77;" << 1;
        QTest::newRow("not plotted") << "12=Temp;1;clRed;5;0;1;0;;;;;;0;"
                                     << "Temp;1;clRed;5;0;1;0;;;;;;0;12;" << 0;
        QTest::newRow("plot mark with blanks") << "5=Fan;2;clNavy;47;0;0;200;;;;;; 1 ;"
                                               << "Fan;2;clNavy;47;0;0;200;;;;;; 1 ;5;" << 1;
        // A record with only a name gets the key right after it and is not counted as plotted.
        QTest::newRow("short record") << "3=Name"
                                      << "Name;3;" << 0;
    }
    void graphPointsGetTheirKey()
    {
        QFETCH(QString, line);
        QFETCH(QString, held);
        QFETCH(int, plotted);
        ConnectRig rig;
        TFormMain *form = rig.start();
        QVERIFY(form);
        const QString path = rig.profile(QStringLiteral("graph.pls"));
        // The fixed second line, keyed 9 and plotted, is always present. That is why the checks
        // expect two names and plotted + 1 plotted channels.
        QVERIFY(testsupport::writeFile(
            path, QStringLiteral("[GraphPoints]\r\n%1\r\n9=Second;1;clBlue;6;0;0;0;;;;;;1;\r\n").arg(line).toLatin1()));
        // A stale entry that LoadGraphPoints must clear even though this profile has no
        // [VisibleGraph] section.
        form->VisibleGraphLines << QStringLiteral("left over");

        form->LoadGraphPoints(path);

        QCOMPARE(form->GraphPointLines, QStringList({held, QStringLiteral("Second;1;clBlue;6;0;0;0;;;;;;1;9;")}));
        QCOMPARE(form->PlottedChannelCount, plotted + 1);
        QCOMPARE(form->ChannelNames.size(), 2);
        QCOMPARE(form->ChannelNames.at(1), QStringLiteral("Second"));
        QVERIFY(form->VisibleGraphLines.isEmpty()); // the profile has no [VisibleGraph]
        // LoadGraphPoints also marks the profile as loaded, sets the path and window title, and
        // writes the "opened" entry to the event log.
        QVERIFY(form->ProfileLoaded);
        QCOMPARE(form->ProfilePath, path);
        QCOMPARE(form->windowTitle(), path);
        QVERIFY(rig.eventLog().contains(path + QStringLiteral(" opened")));
    }

    void sampleProfileGraphSections()
    {
        ConnectRig rig;
        TFormMain *form = rig.start();
        QVERIFY(form);
        form->LoadGraphPoints(rig.profile());
        // The sample profile has ten graph lines, of which eight are plotted, and eight
        // [VisibleGraph] entries. Its first line already carries its own ID, 27, so no key is
        // appended.
        QCOMPARE(form->GraphPointLines.size(), 10);
        QCOMPARE(form->GraphPointLines.first(), QStringLiteral("Outdoor temperature;1;clBlue;43;0;1;0;;;;;;1;27;"));
        QCOMPARE(form->PlottedChannelCount, 8);
        QCOMPARE(form->ChannelNames.first(), QStringLiteral("Outdoor temperature"));
        QCOMPARE(form->VisibleGraphLines.size(), 8);
        QCOMPARE(form->VisibleGraphLines.first(), QStringLiteral("graph 0=1"));
    }

    void profilePagesSwitchTheTools()
    {
        ConnectRig rig;
        // The test page is enabled and auto-shown in the configuration, and both named files exist
        // under cfg/, so the page is visible right after start.
        QVERIFY(rig.set("TestPage", "Enabled", QStringLiteral("true")));
        QVERIFY(rig.set("TestPage", "AutoShow", QStringLiteral("true")));
        QVERIFY(testsupport::writeFile(rig.root + QStringLiteral("cfg/unittest.ini"), "[x]\r\n"));
        QVERIFY(testsupport::writeFile(rig.root + QStringLiteral("cfg/ibnt.ini"), "[x]\r\n"));
        TFormMain *form = rig.start();
        QVERIFY(form);
        QVERIFY(form->TestPageEnabled);
        QVERIFY(form->TestPage1->isVisible());

        const QString present = rig.profile(QStringLiteral("present.pls"));
        // Every section is present and both named files exist. This profile has no [WartungPage]
        // section.
        QVERIFY(testsupport::writeFile(present, "[TestPage]\r\nUnitTestFile=unittest.ini\r\n"
                                                "[IBNTPage]\r\nAutoshow=TRUE\r\nIBNTFileName=ibnt.ini\r\n"
                                                "[DisableWritingForbidden]\r\nEnabled=True\r\nSNUM=42\r\nMADR=39\r\n"
                                                "ThresholdValue=x1\r\nEnableValue=7\r\n"));
        form->LoadProfilePages(present);
        QVERIFY(form->TestPageEnabled);
        QVERIFY(form->TestPageAutoShow);
        QVERIFY(form->TestPage1->isVisible());
        QCOMPARE(form->UnitTestFile, QStringLiteral("unittest.ini"));
        QVERIFY(form->IBNTAutoshow);
        QCOMPARE(form->IBNTFileName, QStringLiteral("ibnt.ini"));
        QVERIFY(form->WriteLock.Enabled);
        QCOMPARE(form->WriteLock.SNUM, 42);
        QCOMPARE(form->WriteLock.MADR, 39);
        // "x1" is not a number, so ThresholdValue falls back to 0, while EnableValue takes 7.
        QCOMPARE(form->WriteLock.ThresholdValue, 0); // no number
        QCOMPARE(form->WriteLock.EnableValue, 7);
        // Without a [WartungPage] section the maintenance entry is hidden and disabled.
        QVERIFY(!form->WartungTool1->isVisible());
        QVERIFY(!form->WartungTool1->isEnabled());

        // Neither file there: production test mode ends and the commissioning tool stays closed; the maintenance
        // entry is shown.
        const QString missing = rig.profile(QStringLiteral("missing.pls"));
        QVERIFY(testsupport::writeFile(missing, "[TestPage]\r\nUnitTestFile=gone.ini\r\n[IBNTPage]\r\nAutoshow=true\r\n"
                                                "IBNTFileName=gone.ini\r\n[WartungPage]\r\nEnabled=true\r\n"));
        form->LoadProfilePages(missing);
        QVERIFY(!form->TestPageEnabled);
        QVERIFY(!form->TestPageAutoShow);
        QVERIFY(!form->TestPage1->isVisible());
        QVERIFY(!form->IBNTAutoshow);
        QVERIFY(!form->Inbreibnametool1->isVisible());
        // This profile has no [DisableWritingForbidden] section, so the write lock is reset: it is
        // disabled and SNUM goes back to 0.
        QVERIFY(!form->WriteLock.Enabled);
        QCOMPARE(form->WriteLock.SNUM, 0);
        QVERIFY(form->WartungTool1->isVisible());
        QVERIFY(form->WartungTool1->isEnabled());

        // Hidden entries stay hidden, the maintenance entry stays shown.
        form->LoadProfilePages(present);
        // Although this profile names an existing unit test file, the test page stays off. The
        // switch-off from the previous profile is not undone by a later one.
        QVERIFY(!form->TestPage1->isVisible());
        QVERIFY(!form->TestPageEnabled);
        QVERIFY(form->WartungTool1->isVisible());
    }

    void errorLogQuestions_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<bool>("entryVisible");
        QTest::addColumn<bool>("debug");
        // Without the section there are no requests, the error log entry stays visible and debug
        // logging stays off.
        QTest::newRow("no section") << QByteArray() << QStringList() << true << false;
        QTest::newRow("sample form") << QByteArray("[ErrorlogQestions]\r\nErrorLogEnable=true\r\nDebugLog=false\r\n"
                                                   "Q1=1;3;540;40;Unit 1 Errorlog;Device Unit 1;\r\n")
                                     << QStringList{QStringLiteral("Q1=1;3;540;40;Unit 1 Errorlog;Device Unit 1;")}
                                     << true << false;
        // Switch keys are matched without regard to case and may sit between the Q lines. Only the
        // Qn lines are collected, each kept whole with its "Qn=" prefix.
        QTest::newRow("switches in other case, between requests")
            << QByteArray("[ErrorlogQestions]\r\nQ1=1;3;540;20;A;D;\r\nerrorlogenable=FALSE\r\nQ2=1;3;560;20;B;D;\r\n"
                          "DEBUGLOG=True\r\n")
            << QStringList{QStringLiteral("Q1=1;3;540;20;A;D;"), QStringLiteral("Q2=1;3;560;20;B;D;")} << false << true;
    }
    void errorLogQuestions()
    {
        QFETCH(QByteArray, section);
        QFETCH(QStringList, requests);
        QFETCH(bool, entryVisible);
        QFETCH(bool, debug);
        ConnectRig rig;
        TFormMain *form = rig.start();
        QVERIFY(form);
        QByteArray bytes = testsupport::readFile(rig.profile());
        // Keeps the sample profile up to its [ErrorlogQestions] header and puts the row's section
        // in its place. The device section is kept, so the device count stays 1.
        bytes = bytes.left(bytes.indexOf("[ErrorlogQestions]")) + section;
        const QString path = rig.profile(QStringLiteral("errorlog.pls"));
        QVERIFY(testsupport::writeFile(path, bytes));
        // ApplyProfile takes no path, so the splash screen's current profile is pointed at the new
        // file first.
        Splashscreen->CurrentInifilesPath.ProfileFile = path;

        form->ApplyProfile();

        QCOMPARE(form->ErrorLogRequests, requests);
        QCOMPARE(form->Errorlog1->isVisible(), entryVisible);
        QCOMPARE(form->ErrorLogDebug, debug);
        QCOMPARE(form->ModbusPanel->Devices().Count(), 1);
        QCOMPARE(form->TheTab->currentWidget(), form->TabGraph);
    }

    // No ping may start without a node address: each way of getting none is told, and the start goes on.
    void noPingWithoutNodeAddress_data()
    {
        QTest::addColumn<QString>("autoloadId"); // null: AutoloadProfile off, the profile dialog gives the address
        QTest::addColumn<QByteArray>("profile"); // for the dialog; empty: cancelled
        QTest::addColumn<QString>("message");
        // Each [AutoloadID] value here is an empty, non-numeric or out-of-range ID1 (300), and
        // each must produce its own message.
        QTest::newRow("empty [AutoloadID]") << "" << QByteArray() << "[AutoloadID] ID1= is no valid node address";
        QTest::newRow("text in [AutoloadID]")
            << "one" << QByteArray() << "[AutoloadID] ID1=one is no valid node address";
        QTest::newRow("[AutoloadID] out of range")
            << "300" << QByteArray() << "[AutoloadID] ID1=300 is no valid node address";
        QTest::newRow("dialog cancelled, no profile") << QString() << QByteArray() << "No profile is loaded";
        // A device that has only a write request (W1) and no R line gives no address to ping.
        QTest::newRow("device without read request")
            << QString() << QByteArray("[Device Unit 1]\r\nEnable=true\r\nW1=1;6;0;1;Unit 1 Setpoints;\r\n")
            << "The device \"Device Unit 1\" of the profile has no read request";
        // The first field of the read request is "x", which is not a number, so there is no node
        // address.
        QTest::newRow("device address no number")
            << QString() << QByteArray("[Device Unit 1]\r\nEnable=true\r\nR1=x;3;0;4;Unit 1 Setpoints;\r\n")
            << "The device \"Device Unit 1\" of the profile has no valid node address";
        QTest::newRow("profile without devices")
            << QString() << QByteArray("[GraphPoints]\r\n") << "has no device, so there is no node address to ping";
    }
    void noPingWithoutNodeAddress()
    {
        QFETCH(QString, autoloadId);
        QFETCH(QByteArray, profile);
        QFETCH(QString, message);
        ConnectRig rig;
        // Rows whose autoloadId is a null QString take the dialog path. The "empty [AutoloadID]"
        // row uses "", which is empty but not null, so it still writes ID1.
        if (autoloadId.isNull()) {
            QVERIFY(rig.set("Profile", "AutoloadProfile", QStringLiteral("false")));
            const QString path = rig.profile(QStringLiteral("case.pls"));
            // The file is written only when the row has content. Otherwise the dialog is answered
            // with an empty string, as a cancel.
            if (!profile.isEmpty())
                QVERIFY(testsupport::writeFile(path, profile));
            rig.script->answerOpenFile(profile.isEmpty() ? QString() : path);
        } else {
            QVERIFY(rig.set("AutoloadID", "ID1", autoloadId));
        }
        // Every row expects exactly one message; pending() == 0 below proves that message was
        // shown.
        rig.script->expectMessage(message);
        TFormMain *form = rig.start();
        QVERIFY(form);

        form->InitTimerTimer();

        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QCOMPARE(rig.script->pending(), 0);
        // The start goes on without a ping: the scan state is back at 0 and the progress bar is
        // hidden.
        QVERIFY(!rig.pinged());
        QCOMPARE(form->ModbusPanel->PingMode(), quint8(0));
        QCOMPARE(form->ScanState, 0);
        QVERIFY(form->FileProgressBar->isHidden());
    }

    void noPingWithoutTypedId_data()
    {
        QTest::addColumn<QString>("typed");
        // Text, a lone blank and zero are each refused as a Modbus ID with the same message, and
        // no ping mode is set.
        QTest::newRow("text") << "twenty";
        QTest::newRow("blank") << " ";
        QTest::newRow("zero") << "0";
    }
    void noPingWithoutTypedId()
    {
        QFETCH(QString, typed);
        ConnectRig rig;
        rig.script->answerInput(typed, QStringLiteral("Please type Modbus ID"))
            .expectMessage(QStringLiteral("is no valid Modbus ID"));
        TFormMain *form = rig.start();
        QVERIFY(form);
        form->PingById();
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QCOMPARE(rig.script->pending(), 0);
        QVERIFY(!form->PingByIdMode);
        QCOMPARE(form->ModbusPanel->PingMode(), quint8(0));
        QCOMPARE(form->ScanState, 0);
    }

    // An empty answer asks again (Cancel pings nothing: the set-up dialog's tests). A port that cannot be opened
    // ends the ping as failed, and says so.
    void typedIdAsksAgainUntilNotEmpty()
    {
        ConnectRig rig;
        // The first answer is empty and is given without prompt text. The second, "20", must come
        // under the "Please type Modbus ID" prompt.
        rig.script->answerInput(QString())
            .answerInput(QStringLiteral("20"), QStringLiteral("Please type Modbus ID"))
            .expectMessage(QStringLiteral("port COM1 could not be opened"));
        TFormMain *form = rig.start();
        QVERIFY(form);
        QVERIFY(SetupForm->LoadCommSettings()); // the ping takes the set-up dialog's port
        form->PingById();
        // The typed ID becomes the panel's ping address, and the port comes from the set-up
        // dialog's settings loaded above.
        QCOMPARE(form->ModbusPanel->PingAddress(), QStringLiteral("20"));
        QCOMPARE(form->ModbusPanel->CommPort().CommAdapter, QStringLiteral("COM1"));
        QVERIFY(form->PingByIdMode);
        // Right after PingById the ping is running and the scan state is 1. QTRY_VERIFY then lets
        // the event loop run until the failed port open ends it.
        QCOMPARE(form->ScanState, 1);
        QTRY_VERIFY(!form->PingByIdMode);
        QCOMPARE(form->ScanState, 0);
        QCOMPARE(form->ModbusPanel->PingMode(), quint8(0));
        // The panel reports the port failure as an error in its ping result.
        QCOMPARE(form->ModbusPanel->PingResult(), QStringLiteral("Error 1280"));
        // Three prompts appear: the two ID inputs and the port message.
        QCOMPARE(rig.script->shown().size(), 3);
        QVERIFY(rig.script->failures().isEmpty());
    }

    // A ping whose answer never reaches the scan cannot hold the start: the wait ends on its own.
    void lostPingAnswerEndsTheWait()
    {
        ConnectRig rig;
        rig.script->expectMessage(QStringLiteral("No device answered on any serial port.")).answerOpenFile(QString());
        TFormMain *form = rig.start();
        QVERIFY(form);
        // Cuts the panel's ping-done signal away from the form, so no ping result ever reaches the
        // scan. The disconnect must succeed, or the test would not cut anything.
        QVERIFY(QObject::disconnect(form->ModbusPanel, &TModbusPanel::OnPingTestDone, form, nullptr));

        QElapsedTimer clock;
        clock.start();
        form->ConnectDevice();
        // ConnectDevice must return within 20 seconds on its own, even though the answer never
        // arrives.
        QVERIFY(clock.elapsed() < 20000);

        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QCOMPARE(rig.script->pending(), 0);
        QCOMPARE(form->ModbusPanel->PingMode(), quint8(0));
        QCOMPARE(form->ScanState, 0);
        QVERIFY(form->FileProgressBar->isHidden());
        // The event log records that the scan was ended even though no answer came.
        QVERIFY(rig.eventLog().contains(QStringLiteral("the port scan is ended")));
    }

    // Ports whose devices are missing fail at once, without a retry: each is pinged once, then the scan tells that
    // nothing answered and, with auto-load, offers the profile dialog.
    void noPortOpensThenMessageAndDialog()
    {
        ConnectRig rig;
        // Names the link cannot open (no port number, or 0) count as ports that did not open.
        QVERIFY(rig.set("SerialPorts", "COM0", rig.missingPort(0)));
        QVERIFY(rig.set("SerialPorts", "USB", rig.missingPort(4)));
        rig.script->expectMessage(QStringLiteral("No device answered on any serial port.")).answerOpenFile(QString());
        TFormMain *form = rig.start();
        QVERIFY(form);
        form->ConnectDevice();
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QCOMPARE(rig.script->pending(), 0);
        QCOMPARE(form->ModbusPanel->PingMode(), quint8(0));
        // The port list is emptied once the scan ends. The profile dialog was answered empty, so
        // no profile is loaded.
        QVERIFY(form->PortList.isEmpty());
        QVERIFY(!form->ProfileLoaded);
        const QStringList memo = form->ModbusPanel->DebugMemo();
        // COM1, COM2 and COM3 each have exactly one ping line in the debug memo, which shows that
        // none of them was retried.
        for (const char *port : {"COM1", "COM2", "COM3"})
            QCOMPARE(memo.filter(QStringLiteral("Ping device:  PortNum -> %1").arg(QLatin1String(port))).size(), 1);
        // The ports that cannot be opened are never pinged; they only leave a "cannot be opened"
        // entry in the event log.
        for (const char *port : {"COM0", "USB"}) {
            QVERIFY(memo.filter(QStringLiteral("Ping device:  PortNum -> %1").arg(QLatin1String(port))).isEmpty());
            QVERIFY(rig.eventLog().contains(QStringLiteral("Port %1 cannot be opened").arg(QLatin1String(port))));
        }
    }

    void linkNotEnabledStartsNothing()
    {
        ConnectRig rig;
        // With the Modbus link disabled, ConnectDevice shows nothing, pings nothing and leaves the
        // scan state at 0.
        QVERIFY(rig.set("CommInitModbus", "Enabled", QStringLiteral("false")));
        TFormMain *form = rig.start();
        QVERIFY(form);
        form->ConnectDevice();
        QVERIFY(rig.script->shown().isEmpty());
        QVERIFY(!rig.pinged());
        QCOMPARE(form->ScanState, 0);
        QCOMPARE(form->ModbusPanel->PingMode(), quint8(0));
        // The progress bar stays visible at 0, because no scan ran that could hide it.
        QVERIFY(!form->FileProgressBar->isHidden());
        QCOMPARE(form->FileProgressBar->value(), 0);
    }

    void openProfileMenuAsksFirst_data()
    {
        QTest::addColumn<Button>("answer");
        // OpenProfile2Click first asks whether logging may be stopped.
        QTest::newRow("ok") << Button::Ok;
        QTest::newRow("cancel") << Button::Cancel;
    }
    void openProfileMenuAsksFirst()
    {
        QFETCH(Button, answer);
        ConnectRig rig;
        rig.script->answerQuestion(answer, QStringLiteral("Logging will be stopped. Continue?"));
        // Only Ok goes on to the file dialog, so only then is a profile queued. On Cancel the
        // profile must stay unloaded.
        if (answer == Button::Ok)
            rig.script->answerOpenFile(rig.profile());
        TFormMain *form = rig.start();
        QVERIFY(form);
        form->OpenProfile2Click();
        QVERIFY(rig.script->failures().isEmpty());
        QCOMPARE(rig.script->pending(), 0);
        QCOMPARE(form->ProfileLoaded, answer == Button::Ok);
    }
};

// Creates the application and runs each private slot as a test, with every _data slot supplying
// the rows for the test of the same name.
QTEST_MAIN(TestConnect)
#include "test_connect.moc"
