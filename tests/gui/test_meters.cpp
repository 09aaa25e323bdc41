// The power meters without a line: what a reply does to readings, meter text, failure count, label and LED, how
// the settings are read, and how the main window hooks the meter that the system file selects.
#include "gui/connect_rig.h"
#include "link/busaction.h"
#include "mainwindow/hamegwattform.h"
#include "mainwindow/metrahitwattmeter.h"
#include "platform/led.h"
#include "platform/serialcomm.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Six comma-separated fields, of which the first, fifth and sixth reach the meter text. 2.5E+02
// gives 250, 5.0E-01 times 1000 gives 500, and 1.25E+00 times 100 gives 125, so the text reads
// 250;500;125;.
const QString kGoodReply = QStringLiteral("1.25E+00,0,0,0,2.5E+02,5.0E-01");
// The same reading one field short. Every test here treats it as a failed reply.
const QString kFiveFields = QStringLiteral("1.25E+00,0,0,2.5E+02,5.0E-01");

// A Metrahit on the rig's system file, named "Metrahit" on COM2, its settings read.
struct MetrahitOnRig
{
    // Name and switch go into the system file before Init, so the first Init already reads them.
    // The settings file and the cycle hook are also set before Init is called.
    explicit MetrahitOnRig(ConnectRig &rig)
    {
        rig.set("CommInitHameg", "Name", QStringLiteral("Metrahit"));
        rig.set("CommInitHameg", "Enabled", QStringLiteral("true"));
        meter.SettingsFile = rig.systemFile();
        // Counts each announced cycle and checks that the meter passes itself as the sender.
        meter.OnCycleDone = [this](QObject *sender) {
            QCOMPARE(sender, &meter);
            ++cycles;
        };
        meter.Init();
    }
    TMetrahitWattmeter meter;
    // Number of OnCycleDone calls, one per reply taken as a reading.
    int cycles = 0;
};

} // namespace

// Drives both wattmeter classes directly through TakeReply, ReadSettings, Init and Stop, with no
// serial line. It also checks how the main window hooks up whichever meter the system file
// selects.
class TestMeters : public QObject
{
    Q_OBJECT
private slots:
    // Each row pairs a raw reply with the text it must produce. The rows cover the line end,
    // signs, clamping, field counts, non-numbers and the length limit.
    void metrahitReply_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("text"); // empty: a failed reply
        QTest::newRow("the example") << kGoodReply << "250;500;125;";
        // A trailing CR LF is not taken into the last field, so the text is the same as without
        // it.
        QTest::newRow("with its line end") << kGoodReply + "\r\n"
                                           << "250;500;125;";
        QTest::newRow("negative readings") << "-1.25E+00,0,0,0,-2.5E+02,-5.0E-01"
                                           << "-250;-500;-125;";
        // Readings outside int range are clamped. 9.9E+99 in the first and fifth fields becomes
        // 2147483647, and -9.9E+99 in the sixth becomes -2147483648.
        QTest::newRow("beyond 32 bits") << "9.9E+99,0,0,0,9.9E+99,-9.9E+99"
                                        << "2147483647;-2147483648;2147483647;";
        // With five fields the whole reply fails, and nothing is read from the fields that are
        // present.
        QTest::newRow("five fields") << kFiveFields << QString();
        QTest::newRow("seven fields") << kGoodReply + ",0" << QString();
        // Six zero fields plus CR LF, 13 characters in all, still count as a failure.
        QTest::newRow("13 characters") << "0,0,0,0,0,0\r\n" << QString();
        QTest::newRow("nothing") << "" << QString();
        // Only the fifth field is spoiled, yet the whole reply fails: no reading is taken in part.
        QTest::newRow("a used field is no number") << "1.25E+00,0,0,0,abcE+02,5.0E-01" << QString();
        // A valid reply is under 100 characters: one of 100 is no reply, however it reads.
        QTest::newRow("99 characters") << kGoodReply + QString(99 - kGoodReply.size(), QLatin1Char(' '))
                                       << "250;500;125;";
        // Padded with spaces to exactly 100 characters, the good reply fails. At 99 it passes, so
        // trailing spaces below the limit do no harm.
        QTest::newRow("100 characters") << kGoodReply + QString(100 - kGoodReply.size(), QLatin1Char(' ')) << QString();
    }
    // Seeds an old text and four failures. A failed reply then shows as FailureCount 5 with the
    // old text kept, and a good one resets the count to 0.
    void metrahitReply()
    {
        QFETCH(QString, reply);
        QFETCH(QString, text);
        ConnectRig rig;
        MetrahitOnRig m(rig);
        TMetrahitWattmeter &meter = m.meter;
        meter.MeterText = QStringLiteral("1;2;3;");
        meter.FailureCount = 4;

        meter.TakeReply(reply);

        // Whatever the reply, the request timer is re-armed and no fields are left over for the
        // next reply.
        QVERIFY(meter.RequestTimer->Enabled());
        QVERIFY(meter.ReplyFields.isEmpty());
        // Failure path: the count rises by one, the last good text stays, no cycle is announced
        // and the LED is off.
        if (text.isEmpty()) {
            QCOMPARE(meter.FailureCount, 5);
            QCOMPARE(meter.MeterText, QStringLiteral("1;2;3;"));
            QCOMPARE(m.cycles, 0);
            QVERIFY(!meter.StatusLed->isActive());
            return;
        }
        QCOMPARE(meter.MeterText, text);
        QCOMPARE(meter.FailureCount, 0);
        QCOMPARE(m.cycles, 1);
        QVERIFY(meter.StatusLed->isActive());
        // The label joins the name read from the system file with the port number, which is COM2
        // in the rig.
        QCOMPARE(meter.StatusLabel->text(), QStringLiteral("Metrahit: Start RX OK COM 2"));
    }

    // Walks the failure count up to the error display and back. Nine failures keep the OK label
    // and LED, the tenth switches both, and one good reply restores them.
    void theTenthFailureInARowShowsTheError()
    {
        ConnectRig rig;
        MetrahitOnRig m(rig);
        TMetrahitWattmeter &meter = m.meter;
        meter.TakeReply(kGoodReply);
        const QString ok = QStringLiteral("Metrahit: Start RX OK COM 2");
        QCOMPARE(meter.StatusLabel->text(), ok);
        // Nine failures in a row after one good reply leave the count at 9, still below the error
        // display.
        for (int i = 1; i <= 9; ++i)
            meter.TakeReply(kFiveFields);
        QCOMPARE(meter.FailureCount, 9);
        QCOMPARE(meter.StatusLabel->text(), ok);
        QVERIFY(meter.StatusLed->isActive());

        // The tenth failure in a row shows the comm error with the port number and turns the LED
        // off.
        meter.TakeReply(kFiveFields);
        const QString error = QStringLiteral("Comm error Metrahit Port 2");
        QCOMPARE(meter.StatusLabel->text(), error);
        QVERIFY(!meter.StatusLed->isActive());
        // An eleventh failure keeps counting and the error text stays. The meter text is still
        // that of the last good reply.
        meter.TakeReply(QStringLiteral("short"));
        QCOMPARE(meter.FailureCount, 11);
        QCOMPARE(meter.StatusLabel->text(), error);
        QCOMPARE(meter.MeterText, QStringLiteral("250;500;125;"));

        // A good reply resets the count to 0 at once. 3.0E+02 gives 300, 1.0E+00 times 1000 gives
        // 1000, 2.0E+00 times 100 gives 200, and cycles is 2, one per good reply.
        meter.TakeReply(QStringLiteral("2.0E+00,0,0,0,3.0E+02,1.0E+00"));
        QCOMPARE(meter.FailureCount, 0);
        QCOMPARE(meter.StatusLabel->text(), ok);
        QVERIFY(meter.StatusLed->isActive());
        QCOMPARE(meter.MeterText, QStringLiteral("300;1000;200;"));
        QCOMPARE(m.cycles, 2);
    }

    // An unreadable exponent is not an ordinary failure. From a count of 0, this single reply sets
    // it to 10, shows the error, turns the LED off and closes the port, while the last good text
    // and the cycle count stay.
    void anExponentThatIsNoNumberCountsAsTheTenthFailure()
    {
        ConnectRig rig;
        MetrahitOnRig m(rig);
        TMetrahitWattmeter &meter = m.meter;
        meter.TakeReply(kGoodReply);
        meter.TakeReply(QStringLiteral("1.25E+0x,0,0,0,2.5E+02,5.0E-01"));
        QCOMPARE(meter.FailureCount, 10);
        QCOMPARE(meter.StatusLabel->text(), QStringLiteral("Comm error Metrahit Port 2"));
        QVERIFY(!meter.StatusLed->isActive());
        QVERIFY(!meter.Port->isOpen());
        QCOMPARE(meter.MeterText, QStringLiteral("250;500;125;"));
        QCOMPARE(m.cycles, 1);
    }

    // Settings that cannot be read leave the meter off, on port 0, named "Metrahit"; texts read before stay.
    void metrahitSettings_data()
    {
        // Each row writes one key of CommInitHameg, besides Name Bench and str_commerror, and
        // gives the switch, port and name Init must read.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("name");
        // CommAdapter COM5 yields port 5.
        QTest::newRow("as in the sample, port COM5") << "CommAdapter"
                                                     << "COM5" << true << 5 << "Bench";
        // An Enabled of 0 switches the meter off but keeps port 2 from the rig, and the settings
        // still count as read.
        QTest::newRow("switched off") << "Enabled"
                                      << "0" << false << 2 << "Bench";
        // A device path is accepted as readable, with port 0.
        QTest::newRow("a device path") << "CommAdapter"
                                       << "/tmp/meter" << true << 0 << "Bench";
        // An Enabled that is no switch, or a COM without digits, makes the settings unreadable, so
        // the defaults apply.
        QTest::newRow("Enabled no switch") << "Enabled"
                                           << "yes" << false << 0 << "Metrahit";
        QTest::newRow("Enabled empty") << "Enabled"
                                       << "" << false << 0 << "Metrahit";
        QTest::newRow("CommAdapter without digits") << "CommAdapter"
                                                    << "COMx" << false << 0 << "Metrahit";
    }
    // Init runs twice: first in MetrahitOnRig with the rig's settings, then after the row's keys
    // are written. This shows what a second read replaces and what it keeps.
    void metrahitSettings()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, enabled);
        QFETCH(int, port);
        QFETCH(QString, name);
        ConnectRig rig;
        MetrahitOnRig m(rig);
        TMetrahitWattmeter &meter = m.meter;
        QCOMPARE(meter.CommErrorText, QStringLiteral("Comm error"));
        rig.set("CommInitHameg", "Name", QStringLiteral("Bench"));
        rig.set("CommInitHameg", "str_commerror", QStringLiteral("Line error"));
        // rig.set takes the key as a C string, so the QString column is converted first.
        rig.set("CommInitHameg", key.toLatin1().constData(), value);

        meter.Init();

        QCOMPARE(meter.CommPortParameters.Enabled, enabled);
        QCOMPARE(meter.CommPortParameters.PortNumber, port);
        QCOMPARE(meter.CommPortParameters.Name, name);
        QVERIFY(meter.CommPortParameters.Initialised);
        // Unreadable settings fall back to the name Metrahit, so the name tells which rows were
        // read. Only for those does the new error text apply and SettingsError stay empty.
        const bool readable = name != QLatin1String("Metrahit");
        QCOMPARE(meter.CommErrorText, readable ? QStringLiteral("Line error") : QStringLiteral("Comm error"));
        QCOMPARE(meter.SettingsError.isEmpty(), readable);
        QCOMPARE(meter.StatusLabel->text(), QStringLiteral("Metrahit: Init")); // the name of the Init before
        // Init leaves the port closed and both timers off, even with the meter switched on.
        QVERIFY(!meter.Port->isOpen());
        QVERIFY(!meter.RequestTimer->Enabled() && !meter.ReplyTimer->Enabled());
    }

    // The Hameg reply carries three numbers after U=, and the letters between them do not stop the
    // reading. U=2.5E+3 gives 2500, 0.25 times 1000 gives 250, and 4 times 100 gives 400.
    void hamegReplies()
    {
        ConnectRig rig;
        THamegWattform hameg;
        hameg.SettingsFile = rig.systemFile();
        QVERIFY(hameg.ReadSettings());
        QStringList texts;
        hameg.OnCycleDone = [&](QObject *sender) {
            QCOMPARE(sender, &hameg);
            texts << hameg.MeterText;
        };
        hameg.TakeReply(QStringLiteral("U=2.5E+3abc0.25E+0defghi4E+0"));
        QVERIFY(hameg.HamegCommLED->isActive());
        // A reply without a reading announces nothing and turns the LED off.
        hameg.TakeReply(QStringLiteral("no reading"));
        QVERIFY(!hameg.HamegCommLED->isActive());
        // U=2.5E+6 is not taken, so the text keeps the 2500 read before. -1.5 becomes -1500, and
        // Reading2 holds the raw -1.5.
        hameg.TakeReply(QStringLiteral("U=2.5E+6abc-1.5E+0defghi4E+0"));
        QVERIFY(hameg.HamegCommLED->isActive());
        QCOMPARE(texts, QStringList({"2500;250;400;", "2500;-1500;400;"}));
        QCOMPARE(hameg.Reading2, -1.5);
        // A reply of 100 characters or more is none, whatever it holds.
        hameg.TakeReply(QStringLiteral("U=1.0E+3abc1.0E+0defghi1E+0") + QString(80, QLatin1Char(' ')));
        // The 107-character reply (27 characters plus 80 spaces) announces nothing and leaves
        // Reading2 unchanged.
        QCOMPARE(texts.size(), 2);
        QCOMPARE(hameg.Reading2, -1.5);
    }

    // A reading the meter has not yet sent since the start is not the 0 it starts with: nothing is announced
    // until each of the three has been read once; after that an unreadable value keeps the one read before.
    void hamegAnnouncesOnlyReadingsItWasSent_data()
    {
        // Each row is a reply that lacks one usable reading. The expected text shows which value
        // is carried over from the good reply of 231, 1.6 and 346.
        QTest::addColumn<QString>("first"); // the first reply after the start, and again after a good one
        QTest::addColumn<QString>("again"); // the meter text of it then
        // U=abc cannot be read, so the second announcement keeps U 231. It takes I 1.5 as 1500 and
        // P 345 as 34500.
        QTest::newRow("U unreadable") << "U=abc.000E+0 I=1.500E+0 A  P=345.000E+0 W"
                                      << "231;1500;34500;";
        // U=230.000E+6 is not taken either, so U stays 231.
        QTest::newRow("U with another exponent") << "U=230.000E+6 I=1.500E+0 A  P=345.000E+0 W"
                                                 << "231;1500;34500;";
        QTest::newRow("P unreadable") << "U=230.000E+0 I=1.500E+0 A  P=xyzE+0 W"
                                      << "230;1500;34600;";
        QTest::newRow("cut after I") << "U=230.000E+0 I=1.500E+0 A"
                                     << "230;1500;34600;";
    }
    // The good middle reply gives 231;1600;34600;: U 231 as is, I 1.6 times 1000, and P 346 times
    // 100.
    void hamegAnnouncesOnlyReadingsItWasSent()
    {
        QFETCH(QString, first);
        QFETCH(QString, again);
        ConnectRig rig;
        THamegWattform hameg;
        hameg.SettingsFile = rig.systemFile();
        QStringList texts;
        hameg.OnCycleDone = [&](QObject *) { texts << hameg.MeterText; };
        // The second start begins without readings again.
        for (int start = 0; start < 2; ++start) {
            // ReadSettings begins each round, and the texts of the earlier round are dropped.
            texts.clear();
            QVERIFY(hameg.ReadSettings());
            hameg.TakeReply(first);
            // The first reply lacks a reading the meter has not sent since this start, so no cycle
            // is announced.
            QVERIFY2(texts.isEmpty(), qPrintable(texts.join(' ')));
            hameg.TakeReply(QStringLiteral("U=231.000E+0 I=1.600E+0 A  P=346.000E+0 W"));
            hameg.TakeReply(first);
            QCOMPARE(texts, QStringList({"231;1600;34600;", again}));
        }
    }

    // One row has an Enabled that is no Boolean word and one has no Enabled at all. Each gives the
    // message the settings read must show.
    void hamegEnabledMustBeASwitch_data()
    {
        QTest::addColumn<QString>("value"); // null: the key is missing
        QTest::addColumn<QString>("told");
        QTest::newRow("no switch") << "yes"
                                   << "[CommInitHameg] Enabled \"yes\"";
        QTest::newRow("missing") << QString() << "[CommInitHameg] Enabled is missing";
    }
    // Rewrites the system file so the Hameg section carries the row's Enabled, or none. It then
    // checks that ReadSettings refuses, switches the meter off and shows exactly the expected
    // message.
    void hamegEnabledMustBeASwitch()
    {
        QFETCH(QString, value);
        QFETCH(QString, told);
        ConnectRig rig;
        QByteArray system = testsupport::readFile(rig.systemFile());
        // The match includes the CR LF of the sample file. A null value leaves only the section
        // header, dropping the key.
        system.replace("[CommInitHameg]\r\nEnabled=false", value.isNull()
                                                               ? QByteArray("[CommInitHameg]")
                                                               : "[CommInitHameg]\r\nEnabled=" + value.toLatin1());
        QVERIFY(testsupport::writeFile(rig.systemFile(), system));
        rig.script->expectMessage(told);
        THamegWattform hameg;
        hameg.SettingsFile = rig.systemFile();
        // Set beforehand so the test can see ReadSettings clear it.
        hameg.CommPortParameters.Enabled = true;

        QVERIFY(!hameg.ReadSettings());

        QVERIFY(!hameg.CommPortParameters.Enabled);
        // No unexpected message appeared, and a pending count of 0 means the expected one was
        // shown.
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QCOMPARE(rig.script->pending(), 0);
    }

    // A stop inside the start phases ends them: no later phase reopens the port.
    void hamegStopEndsTheStartPhases()
    {
        // With the switch on, ReadSettings succeeds. Phase 1 and an armed Inittimer then put the
        // meter in the middle of its start before Stop.
        ConnectRig rig;
        rig.set("CommInitHameg", "Enabled", QStringLiteral("true"));
        THamegWattform hameg;
        hameg.SettingsFile = rig.systemFile();
        QVERIFY(hameg.ReadSettings());
        hameg.InitPhase = 1;
        hameg.Inittimer->setEnabled(true);
        hameg.Stop();
        QVERIFY(!hameg.Inittimer->Enabled());
        QCOMPARE(hameg.InitPhase, 0);
        QVERIFY(!hameg.VaComm1->isOpen());
        QVERIFY(!hameg.Hameg_rx_Timer1->Enabled());
    }

    // The meter that MetraHit selects goes into status panel 2, the other shows nothing; its readings go into the
    // datalog's meter text, through one hook however many profiles load.
    void theMainWindowHooksTheSelectedMeter()
    {
        // The default rig selects the Hameg meter. The MetraHit key is set later in the test.
        ConnectRig rig;
        TFormMain *form = rig.start();
        QVERIFY(form);
        QWidget *panel = form->StatusBarPanels[2];
        // True when the widget sits directly in panel 2 and would be visible with it. This can be
        // checked without showing the window.
        const auto shows = [panel](QWidget *w) { return w->parentWidget() == panel && w->isVisibleTo(panel); };

        // Two profile loads in a row. The checks that follow still find one working hook and the
        // Hameg widgets in the panel.
        form->AfterProfileLoaded();
        form->AfterProfileLoaded();
        QVERIFY(shows(HamegWattform->labhameg) && shows(HamegWattform->HamegCommLED));
        QVERIFY(!shows(MetrahitWattmeter->StatusLabel) && !shows(MetrahitWattmeter->StatusLed));
        QVERIFY(HamegWattform->OnCycleDone);
        HamegWattform->MeterText = QStringLiteral("230;1500;4500;");
        // Calling the hook directly, with MeterText set, must copy that text into the datalog's
        // WattmeterData.
        HamegWattform->OnCycleDone(HamegWattform);
        QCOMPARE(form->UpdateTimerCallBackEvents.WattmeterData, QStringLiteral("230;1500;4500;"));

        // MetraHit -1 selects the Metrahit. The next profile load swaps the widgets in panel 2 and
        // reads the Metrahit's settings.
        QVERIFY(rig.set("CommInitHameg", "MetraHit", QStringLiteral("-1")));
        form->AfterProfileLoaded();
        QVERIFY(shows(MetrahitWattmeter->StatusLabel) && shows(MetrahitWattmeter->StatusLed));
        QVERIFY(!shows(HamegWattform->labhameg) && !shows(HamegWattform->HamegCommLED));
        QVERIFY(MetrahitWattmeter->CommPortParameters.Initialised);
        MetrahitWattmeter->MeterText = QStringLiteral("1;2;3;");
        MetrahitWattmeter->OnCycleDone(MetrahitWattmeter);
        QCOMPARE(form->UpdateTimerCallBackEvents.WattmeterData, QStringLiteral("1;2;3;"));
        QVERIFY(rig.script->shown().isEmpty());
    }

    // An Enabled that is no switch stops the meter's own reading only: the profile load arms the log auto-start,
    // and logging starts in full, the meter left off.
    void aBadMeterSwitchStopsOnlyTheMeter()
    {
        // Enabled "on" is no switch, while log autostart is on and Modbus is off, so only the
        // meter's setting is at fault.
        ConnectRig rig;
        QVERIFY(rig.set("CommInitHameg", "Enabled", QStringLiteral("on")));
        QVERIFY(rig.set("LogAutoStart", "Enabled", QStringLiteral("true")));
        QVERIFY(rig.set("CommInitModbus", "Enabled", QStringLiteral("false")));
        // The complaint about "on" is expected exactly twice. A pending count of 0 afterwards
        // shows both were shown.
        rig.script->expectMessage(QStringLiteral("Enabled \"on\"")).expectMessage(QStringLiteral("Enabled \"on\""));
        TFormMain *form = rig.start();
        QVERIFY(form);

        form->AfterProfileLoaded();
        QVERIFY(form->TimerLogAutostart->Enabled());
        // Logging starts in full despite the bad switch: Logging is set, the traffic button reads
        // ON and the update timer runs, while the Hameg start timer stays off.
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QVERIFY(form->Logging);
        QCOMPARE(form->TrafficButton->text(), form->ButtonsText.TrafficButtonON);
        QVERIFY(form->Updatetimer->Enabled());
        QVERIFY(!HamegWattform->Inittimer->Enabled());
        QVERIFY2(rig.script->failures().isEmpty(), qPrintable(rig.script->failures().join('\n')));
        QCOMPARE(rig.script->pending(), 0);
        form->StopLog(form->TrafficButton);
        QCOMPARE(rig.script->pending(), 0);
    }
};

// Builds main() to run TestMeters. The moc output for this file's Q_OBJECT class is included after
// it.
QTEST_MAIN(TestMeters)
#include "test_meters.moc"
