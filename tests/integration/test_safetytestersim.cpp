// The simulated safety tester on its pseudo-terminal: answer forms per model, status scripts, faults, command log.

#include "safetytestersim.h"

#include <QElapsedTimer>
#include <QtTest>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using Sim = sim::SafetyTesterSim;

namespace {

// The program's side of the port, raw, as a test client.
class Client
{
public:
    // Opens the port without making it the controlling terminal and without blocking, then sets
    // raw mode so bytes pass unchanged, with no echo and no CR translation; if the open fails,
    // m_fd stays -1 and isOpen() reports it.
    explicit Client(const QString &path)
    {
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios t{};
        if (m_fd >= 0 && ::tcgetattr(m_fd, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(m_fd, TCSANOW, &t);
        }
    }
    // Closing the descriptor hangs up the port, which keepsAnsweringAfterTheProgramClosesThePort
    // relies on.
    ~Client()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }

    // Each command is sent as Latin-1 with one line feed after it, all in a single write whose
    // result is not checked, so a lost command shows up only as a missing answer.
    void send(const QStringList &commands)
    {
        QByteArray bytes;
        for (const QString &c : commands)
            bytes += c.toLatin1() + '\n';
        [[maybe_unused]] const ssize_t n = ::write(m_fd, bytes.constData(), size_t(bytes.size()));
    }
    // Reads until lines line feeds have come or timeoutMs passed; then a little longer for anything extra.
    QByteArray read(int lines, int timeoutMs = 3000, int extraMs = 50)
    {
        // Line feeds are counted, so an answer ending in CR LF still counts as one line.
        QByteArray got;
        QElapsedTimer clock;
        clock.start();
        while (got.count('\n') < lines && clock.elapsed() < timeoutMs)
            readSome(got, 20);
        // The extra phase catches any line past the expected count, so a comparison also fails on
        // surplus answers; with lines set to 1 and nothing coming, read() takes timeoutMs plus
        // extraMs.
        QElapsedTimer more;
        more.start();
        while (more.elapsed() < extraMs)
            readSome(got, 10);
        return got;
    }
    QByteArray ask(const QStringList &commands, int lines, int timeoutMs = 3000)
    {
        send(commands);
        return read(lines, timeoutMs);
    }

private:
    // Waits at most ms for input and appends up to 256 bytes; a timeout or a failed read adds
    // nothing.
    void readSome(QByteArray &got, int ms)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, ms) > 0 && (p.revents & POLLIN)) {
            char buf[256];
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n > 0)
                got.append(buf, int(n));
        }
    }
    int m_fd = -1;
};

} // namespace

class TestSafetyTesterSim : public QObject
{
    Q_OBJECT
private slots:
    void identifiesAsItsModel()
    {
        for (Sim::Model model : {Sim::Model::PX2400, Sim::Model::VT6610}) {
            Sim tester(model);
            QVERIFY(tester.start());
            Client client(tester.portPath());
            QVERIFY(client.isOpen());
            // Asking for one line means the read stops at the first line feed and then reads 50 ms
            // more, so the count of one also proves nothing else followed.
            const QByteArray ident = client.ask({"*IDN?"}, 1);
            QVERIFY2(ident.startsWith(Sim::modelName(model).toLatin1()), ident.constData());
            QVERIFY(ident.endsWith('\n') && !ident.endsWith("\r\n"));
            QCOMPARE(ident.count('\n'), 1);

            // The identification fault replaces the model's answer word for word.
            Sim::Faults faults;
            faults.identification = QStringLiteral("px2400,other");
            tester.setFaults(faults);
            QCOMPARE(client.ask({"*IDN?"}, 1), QByteArray("px2400,other\n"));
        }
    }

    void px2400ReadsBackNumbersInItsOwnForm()
    {
        Sim tester(Sim::Model::PX2400);
        QVERIFY(tester.start());
        Client client(tester.portPath());
        // After DEF the voltage type reads back as AC.
        QCOMPARE(client.ask({"CONF:H5:DEF", "CONF:H5:UTYP?"}, 1), QByteArray("AC\n"));
        const QStringList config{"*CLS",
                                 "*CEQ",
                                 "CONF:H5:UTYP:DC ",
                                 "CONF:H5:TIME 3",
                                 "CONF:H5:UNOM 1500",
                                 "CONF:H5:IMAX 0.5",
                                 "CONF:H5:TIME?",
                                 "CONF:H5:UNOM?",
                                 "CONF:H5:UTYP?",
                                 "CONF:H5:IMAX?"};
        // Only the queries answer, so ten commands give four lines; the PX2400 writes numbers with
        // two decimals, for example 3 as "3.00" and 0.5 as "0.50".
        QCOMPARE(client.ask(config, 4), QByteArray("3.00\n1500.00\nDC\n0.50\n"));
        QCOMPARE(client.ask({"CONF:PW:TIME 5", "CONF:PW:IMIN 10", "CONF:PW:MODE:MAN", "CONF:PW:TIME?", "CONF:PW:IMIN?",
                             "CONF:PW:MODE?"},
                            3),
                 QByteArray("5.00\n10.00\nMAN\n"));
        // The other model's commands get no answer.
        QCOMPARE(client.ask({"CONF:HA:TIME?", "CONF:PW:CURR?", "READ:HA:VOLT?"}, 1, 150), QByteArray());
        // Entries 0 and 1 are the first ask's DEF and UTYP?, so the config list starts at entry 2.
        QCOMPARE(tester.commands().mid(2, config.size()), config);
        QCOMPARE(tester.commands().at(4), QStringLiteral("CONF:H5:UTYP:DC ")); // the blank kept
    }

    void vt6610ReadsBackAtFixedWidths()
    {
        Sim tester(Sim::Model::VT6610);
        QVERIFY(tester.start());
        Client client(tester.portPath());
        // The VT6610 pads time and voltage to four digits; IMAX 12345 comes back as "1234".
        QCOMPARE(client.ask({"CONF:HA:DEF", "CONF:HA:TIME 3", "CONF:HA:VOLT 1500", "CONF:HA:IMAX 12345",
                             "CONF:HA:TIME?", "CONF:HA:VOLT?", "CONF:HA:UTYP?", "CONF:HA:IMAX?"},
                            4),
                 QByteArray("0003\n1500\nAC\n1234\n"));
        // The current reads back at two digits: 8 as "08".
        QCOMPARE(client.ask({"CONF:PW:TIME 0005", "CONF:PW:CURR 8", "CONF:PW:MODE:MAN", "CONF:PW:TIME?",
                             "CONF:PW:CURR?", "CONF:PW:MODE?"},
                            3),
                 QByteArray("0005\n08\nMAN\n"));
        QCOMPARE(client.ask({"*STA?"}, 1), QByteArray("000\n"));
    }

    void statusScriptRunsAfterAMeasurementUntilReset()
    {
        Sim tester(Sim::Model::PX2400);
        QVERIFY(tester.start());
        Client client(tester.portPath());
        // Idle status is 32; after MEAS:PW the status runs 64, 16, 128 and then stays at its last
        // value, while *RST brings back the idle 32.
        QCOMPARE(client.ask({"*STA?"}, 1), QByteArray("32\n"));
        client.send({"MEAS:PW"});
        QCOMPARE(client.ask({"*STA?", "*STA?", "*STA?", "*STA?"}, 4), QByteArray("64\n16\n128\n128\n"));
        QCOMPARE(client.ask({"*CLS", "*RST", "*STA?"}, 1), QByteArray("32\n"));
        client.send({"MEAS:H5"});
        QCOMPARE(client.ask({"*STA?", "*STA?", "*STA?"}, 3), QByteArray("64\n32\n128\n"));

        Sim vt(Sim::Model::VT6610);
        Sim::Faults faults;
        // hvScript replaces the HV status sequence; its last value repeats, and the VT6610 pads it
        // to three digits.
        faults.hvScript = {64, 200};
        vt.setFaults(faults);
        QVERIFY(vt.start());
        Client vtClient(vt.portPath());
        vtClient.send({"MEAS:HA"});
        QCOMPARE(vtClient.ask({"*STA?", "*STA?", "*STA?"}, 3), QByteArray("064\n200\n200\n"));
    }

    void readingsPassForTheSetValuesUnlessConfigured()
    {
        Sim tester(Sim::Model::PX2400);
        QVERIFY(tester.start());
        Client client(tester.portPath());
        client.send({"CONF:PW:IMIN 10", "CONF:H5:UNOM 1500", "CONF:H5:IMAX 5"});
        // Readings follow the set values: IMIN 10 gives 10.10, UNOM 1500 gives 1502.00, IMAX 5
        // gives 2.50.
        QCOMPARE(client.ask({"READ:PW:RES?", "READ:PW:CURR?", "READ:PW:VOLT?", "READ:H5:VOLT?", "READ:H5:CURR?"}, 5),
                 QByteArray("45.00\n10.10\n0.45\n1502.00\n2.50\n"));
        Sim::Readings readings;
        // Readings set as strings are answered exactly as given, units included.
        readings.hvCurrent = QStringLiteral("12mA");
        readings.ecResistance = QStringLiteral("100");
        tester.setReadings(readings);
        QCOMPARE(client.ask({"READ:H5:CURR?", "READ:PW:RES?"}, 2), QByteArray("12mA\n100\n"));
    }

    void faults()
    {
        Sim tester(Sim::Model::PX2400);
        QVERIFY(tester.start());
        Client client(tester.portPath());
        client.send({"CONF:H5:TIME 3"});

        Sim::Faults faults;
        // The first two read-backs come wrong ("4.00"), the third right.
        faults.mangledReadBacks = 2;
        tester.setFaults(faults);
        QCOMPARE(client.ask({"CONF:H5:TIME?", "CONF:H5:TIME?", "CONF:H5:TIME?"}, 3), QByteArray("4.00\n4.00\n3.00\n"));

        // Resetting the faults to {} clears the previous fault before the next one is set.
        faults = {};
        faults.crBeforeLf = true;
        tester.setFaults(faults);
        QCOMPARE(client.ask({"CONF:H5:TIME?", "*STA?"}, 2), QByteArray("3.00\r\n32\r\n"));

        faults = {};
        // The answer to UNOM? comes in two parts, 200 ms apart; read() keeps polling until all
        // three line feeds have come.
        faults.splitAnswerTo = QStringLiteral("CONF:H5:UNOM?");
        faults.splitPauseMs = 200;
        tester.setFaults(faults);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(client.ask({"CONF:H5:TIME?", "CONF:H5:UNOM?", "CONF:H5:UTYP?"}, 3), QByteArray("3.00\n1000.00\nAC\n"));
        QVERIFY(clock.elapsed() >= 190); // the second half waits for the pause

        faults = {};
        // A silent tester answers nothing but still logs what it received.
        faults.silent = true;
        tester.setFaults(faults);
        QCOMPARE(client.ask({"*IDN?", "*STA?"}, 1, 150), QByteArray());
        QCOMPARE(tester.commands().mid(tester.commands().size() - 2), QStringList({"*IDN?", "*STA?"}));
        tester.clearLog();
        QVERIFY(tester.commands().isEmpty());
    }

    // Late status answers while a measurement runs, the tester answering in order: what follows waits behind them.
    // Before the measurement and after the reset the status comes at once.
    void lateStatusWhileMeasuring()
    {
        Sim tester(Sim::Model::VT6610);
        Sim::Faults faults;
        // During a measurement each status answer comes 300 ms late, and later answers queue
        // behind it.
        faults.lateStatusMs = 300;
        tester.setFaults(faults);
        QVERIFY(tester.start());
        Client client(tester.portPath());
        QCOMPARE(client.ask({"*STA?"}, 1), QByteArray("000\n"));
        client.send({"MEAS:PW"});
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(client.ask({"*STA?", "READ:PW:RES?"}, 2), QByteArray("064\n45.00\n"));
        QVERIFY(clock.elapsed() >= 290);
        // Nothing of it comes before its time.
        client.send({"*STA?"});
        // No extra phase here: only the first 150 ms of the 300 ms delay are checked for early
        // bytes.
        QCOMPARE(client.read(1, 150, 0), QByteArray());
        QCOMPARE(client.read(1), QByteArray("016\n"));
        client.send({"*RST"});
        QCOMPARE(client.ask({"*STA?"}, 1), QByteArray("000\n"));
    }

    void unansweredCommandAndUnaskedLines()
    {
        Sim tester(Sim::Model::PX2400);
        Sim::Faults faults;
        // Only READ:PW:VOLT? goes unanswered, so the three queries yield two lines once the 300 ms
        // pass.
        faults.unanswered = QStringLiteral("READ:PW:VOLT?");
        // MEAS:PW has no answer of its own, so the single line read is the stray one.
        faults.strayAfter = QStringLiteral("MEAS:PW");
        faults.strayLine = QStringLiteral("128");
        tester.setFaults(faults);
        QVERIFY(tester.start());
        Client client(tester.portPath());
        QCOMPARE(client.ask({"MEAS:PW"}, 1), QByteArray("128\n"));
        QCOMPARE(client.ask({"READ:PW:RES?", "READ:PW:CURR?", "READ:PW:VOLT?"}, 3, 300), QByteArray("45.00\n10.10\n"));

        // Only after the second status query; counted anew when the faults are set.
        faults = {};
        faults.strayAfter = QStringLiteral("*STA?");
        faults.strayLine = QStringLiteral("20");
        // With strayAt 2, the stray "20" follows the second status answer counted since setFaults:
        // the answers run 32, 32, 20, 32, and *RST adds nothing.
        faults.strayAt = 2;
        tester.setFaults(faults);
        QCOMPARE(client.ask({"*RST", "*STA?", "*STA?", "*STA?"}, 4, 300), QByteArray("32\n32\n20\n32\n"));
        // Setting the same faults again restarts the count, so the stray line again follows the
        // second status answer.
        tester.setFaults(faults);
        QCOMPARE(client.ask({"*STA?", "*STA?"}, 3, 300), QByteArray("32\n32\n20\n"));

        // Bytes sent unasked, at once.
        tester.sendUnasked("45.00\n10.10\n");
        QCOMPARE(client.read(2), QByteArray("45.00\n10.10\n"));
    }

    void keepsAnsweringAfterTheProgramClosesThePort()
    {
        Sim tester(Sim::Model::VT6610);
        QVERIFY(tester.start());
        {
            // The client lives in its own block so that its destructor hangs up while a command is
            // still half sent.
            Client first(tester.portPath());
            first.send({"CONF:HA:TI"}); // a half command dropped with the hang-up
        }
        // A short pause between the hang-up and the reopening.
        QTest::qWait(50);
        Client second(tester.portPath());
        // Had the half command stayed buffered, the line would read "CONF:HA:TI*IDN?" and get no
        // answer; the identification shows it was dropped.
        QVERIFY(second.ask({"*IDN?"}, 1).startsWith("VT6610"));
    }
};

// Runs without a GUI; the event loop that qWait needs still runs.
QTEST_GUILESS_MAIN(TestSafetyTesterSim)
#include "test_safetytestersim.moc"
