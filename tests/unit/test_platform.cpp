// Timers, waits, prompts, port names and the program folder.
#include "platform/localeformat.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "platform/serialports.h"
#include "platform/timer.h"
#include "support/testsupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace platform;

class TestPlatform : public QObject
{
    Q_OBJECT
private slots:
    // Restores the unscaled clock after every test, so a shortened time scale cannot leak into the
    // next one.
    void cleanup() { setTimeScale(1.0); }

    void scaledIntervals_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("expected");
        QTest::newRow("unscaled") << 1.0 << 180000 << 180000;
        // Intervals are multiplied by the scale: 180000 ms * 0.001 = 180 ms.
        QTest::newRow("long step shortened") << 0.001 << 180000 << 180;
        // 10 * 0.001 = 0.01 ms is raised to 1 ms, so a scaled nonzero interval never becomes zero.
        QTest::newRow("never below 1 ms") << 0.001 << 10 << 1;
        // Zero keeps its value and is not raised like the row above.
        QTest::newRow("zero stays zero") << 0.001 << 0 << 0;
    }
    void scaledIntervals()
    {
        QFETCH(double, scale);
        QFETCH(int, ms);
        QFETCH(int, expected);
        setTimeScale(scale);
        QCOMPARE(scaledMs(ms), expected);
    }

    void timerIntervalZeroNeverFires()
    {
        // The arguments are parent, interval in ms and enabled; an interval of zero stays enabled
        // but never ticks.
        Timer timer(nullptr, 0, true);
        QSignalSpy spy(&timer, &Timer::OnTimer);
        QTest::qWait(100);
        QCOMPARE(spy.count(), 0);
        QVERIFY(timer.Enabled());
    }

    void enablingARunningTimerDoesNotRestartIt()
    {
        Timer timer(nullptr, 1000, true);
        QSignalSpy spy(&timer, &Timer::OnTimer);
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(600);
        // Enabling an already running timer must keep its current countdown.
        timer.setEnabled(true);
        QVERIFY(spy.wait(3000));
        // A restart at 600 ms would fire at 1600 ms at the earliest.
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
    }

    void disabledTimerStaysSilentAndRepeatsWhenEnabled()
    {
        // Created disabled, the timer stays silent until setEnabled(true) and then repeats every
        // 10 ms.
        Timer timer(nullptr, 10, false);
        QSignalSpy spy(&timer, &Timer::OnTimer);
        QTest::qWait(60);
        QCOMPARE(spy.count(), 0);
        timer.setEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(spy.count() >= 3, 2000);
        timer.setEnabled(false);
        // The count taken right after disabling must not grow.
        const int count = spy.count();
        QTest::qWait(60);
        QCOMPARE(spy.count(), count);
    }

    // Every interval is a minimum: the cycle's pacing adds its intervals up and must never come out short. Each
    // tick switches the timer off and on again, as the link's handlers do.
    void timerNeverFiresEarly()
    {
        Timer timer(nullptr, 40, false);
        QElapsedTimer clock;
        QList<qint64> gaps;
        QObject::connect(&timer, &Timer::OnTimer, [&] {
            // The gap is measured from the restart made just before re-enabling, so it covers
            // exactly one interval.
            gaps << clock.nsecsElapsed();
            timer.setEnabled(false);
            clock.restart();
            timer.setEnabled(true);
        });
        clock.start();
        timer.setEnabled(true);
        QTRY_VERIFY_WITH_TIMEOUT(gaps.size() >= 20, 20000);
        timer.setEnabled(false);
        for (const qint64 gap : std::as_const(gaps))
            QVERIFY2(gap >= 40 * 1000000LL, qPrintable(QStringLiteral("%1 ns").arg(gap)));
    }

    void pumpWaitHandlesEventsAndLastsItsTime()
    {
        bool ran = false;
        // A zero-delay single shot only runs if PumpWait processes events while it waits.
        QTimer::singleShot(0, [&ran] { ran = true; });
        QElapsedTimer clock;
        clock.start();
        PumpWait(50);
        QVERIFY(ran);
        QVERIFY(clock.elapsed() >= 50);
        // At scale 0.01 a 100000 ms wait lasts 1000 ms; the 20000 ms bound leaves room for slow
        // machines but still fails an unscaled wait.
        setTimeScale(0.01);
        clock.restart();
        PumpWait(100000);
        QVERIFY(clock.elapsed() >= 1000 && clock.elapsed() < 20000);
    }

    void scriptedPromptsAnswerInOrderAndFlagSurprises()
    {
        testsupport::ScopedPrompts script;
        // Answers are consumed in the order queued, and an expected message matches when its text
        // is contained in the shown one, as "saved" is in "File saved".
        script->expectMessage(QStringLiteral("saved")).answerQuestion(Button::No, QStringLiteral("Delete"));
        script->answerInput(QStringLiteral("42"));
        prompts().showMessage(QStringLiteral("File saved"));
        QCOMPARE(prompts().messageDlg(QStringLiteral("Delete files?"), MsgType::Confirmation, YesNo), Button::No);
        QString value = QStringLiteral("7");
        QVERIFY(prompts().inputQuery(QStringLiteral("ID"), QStringLiteral("Modbus ID"), value));
        QCOMPARE(value, QStringLiteral("42"));
        QVERIFY(script->failures().isEmpty());

        // Nothing queued: the prompt is refused and recorded.
        QCOMPARE(prompts().messageDlg(QStringLiteral("Again?"), MsgType::Confirmation, YesNo), Button::No);
        // The queue now expects a message, so the file dialog that comes next does not match: it
        // is refused and recorded as the second failure, and its title is still kept among the
        // shown texts.
        script->expectMessage();
        QString path;
        QVERIFY(!prompts().openFileName(QStringLiteral("Open"), QString(), QString(), path));
        QCOMPARE(script->failures().size(), 2);
        QCOMPARE(script->shownTexts().last(), QStringLiteral("Open"));
    }

    void scriptedPromptsCheckTheText()
    {
        testsupport::ScopedPrompts script;
        script->expectMessage(QStringLiteral("exact words"));
        // The shown text does not contain the expected words, which counts as one failure.
        prompts().showMessage(QStringLiteral("other words"));
        QCOMPARE(script->failures().size(), 1);
    }

    void serialPortNamesComeFromTheMapFirst()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("system_x.inn"));
        // Two ports are mapped, plus a third name that differs from the first only in case.
        QVERIFY(testsupport::writeFile(file, "[SerialPorts]\r\nCOM3=/tmp/a\r\nCOM1=/tmp/b\r\ncom3=/tmp/c\r\n"));
        const QStringList names = SerialPortNames(file);
        // Names keep the file's order, and the lower-case duplicate is not listed again.
        QCOMPARE(names.mid(0, 2), (QStringList{QStringLiteral("COM3"), QStringLiteral("COM1")}));
        QVERIFY(!names.contains(QStringLiteral("com3")));
        // Lookup ignores case; names not in the map, device paths included, come back unchanged.
        QCOMPARE(ResolveSerialPort(QStringLiteral("com1"), file), QStringLiteral("/tmp/b"));
        QCOMPARE(ResolveSerialPort(QStringLiteral("/dev/ttyUSB7"), file), QStringLiteral("/dev/ttyUSB7"));
        QCOMPARE(ResolveSerialPort(QStringLiteral("COM9"), file), QStringLiteral("COM9"));
        // Only checks that a missing map file does not stop the call.
        QVERIFY(SerialPortNames(dir.filePath(QStringLiteral("missing.inn"))).size() >= 0);
    }

    void adapterSettingsNameTheirPortByDigits_data()
    {
        QTest::addColumn<QString>("adapter");
        QTest::addColumn<QString>("port");
        // A bare number and a COM name both give COMn. Leading zeros and blanks are dropped and a
        // device path is kept, while no digits or the digit zero give no port.
        QTest::newRow("number") << "1"
                                << "COM1";
        QTest::newRow("name") << "COM1"
                              << "COM1";
        QTest::newRow("leading zero") << "COM01"
                                      << "COM1";
        QTest::newRow("blank inside") << " COM 12 "
                                      << "COM12";
        QTest::newRow("device path") << "/dev/ttyUSB0"
                                     << "/dev/ttyUSB0";
        QTest::newRow("no digits") << "COM"
                                   << "";
        QTest::newRow("zero") << "0"
                              << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void adapterSettingsNameTheirPortByDigits()
    {
        QFETCH(QString, adapter);
        QFETCH(QString, port);
        QCOMPARE(AdapterPortName(adapter), port);
    }

    void programFolderEndsWithSeparator()
    {
        QTemporaryDir dir;
        // The program folder comes from KORVEL_ROOT when it is set, with a slash appended.
        qputenv("KORVEL_ROOT", dir.path().toLocal8Bit());
        QCOMPARE(ProgramFolder(), dir.path() + QLatin1Char('/'));
        // Removed again so later tests see the default folder.
        qunsetenv("KORVEL_ROOT");
    }

    void fixedDateAndTimeFormats()
    {
        const QDateTime dt(QDate(2026, 3, 7), QTime(9, 5, 4));
        // Day, month and year with dashes, then the 24-hour time, with every field zero padded.
        QCOMPARE(DateTimeText(dt), QStringLiteral("07-03-2026 09:05:04"));
        // The separator is expected to be a point.
        QCOMPARE(DecimalSeparator(), QLatin1Char('.'));
        // The time of day is built by hand: both ends of the day, milliseconds dropped, nothing for no time.
        QCOMPARE(LongTimeText(QTime(0, 0)), QStringLiteral("00:00:00"));
        QCOMPARE(LongTimeText(QTime(23, 59, 59, 999)), QStringLiteral("23:59:59"));
        QCOMPARE(LongTimeText(QTime(10, 40, 30)), QStringLiteral("10:40:30"));
        QCOMPARE(LongTimeText(QTime()), QString());
    }
};

QTEST_MAIN(TestPlatform)
#include "test_platform.moc"
