// The loader's protocol state machine against a scripted host: acknowledges, rejects, resends and the supervisors.

#include "bootloader/loadercodec.h"
#include "bootloader/serialloader.h"
#include "platform/timer.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace bootloader;

namespace {

// Records every call the loader makes, so tests can compare log lines, port writes, button updates
// and gauge counts. ReadPort hands over all text queued in input since the last read.
class FakeHost : public LoaderHost
{
public:
    void AddLogLine(const QString &text) override { log << text; }
    void EchoResponse(const QString &text) override { echoes << text; }
    void UpdateTargetButtons(quint16 status) override { updates << status; }
    void DisableTargetButtons() override { ++disables; }
    // Like a host would, completion closes the firmware and moves the loader to Step 99; the abort
    // test checks for exactly this 99.
    void ProgrammingComplete() override
    {
        ++completes;
        loader->CloseFirmware();
        loader->Step = 99;
    }
    void ShowWindowTitle() override { ++titles; }
    void GaugeStart(int maximum) override
    {
        gaugeMax = maximum;
        gauge = 0;
    }
    void GaugeCountBlock() override { ++gauge; }
    bool SequenceRunning() const override { return sequence; }
    void WritePort(const QByteArray &bytes) override { written << bytes; }
    QString ReadPort() override
    {
        // Taking the whole buffer and then clearing it means two responses queued together arrive
        // in one read, which twoResponsesInOneRead relies on.
        const QString text = input;
        input.clear();
        return text;
    }

    TSerialLoader *loader = nullptr;
    QStringList log;
    QStringList echoes;
    QList<quint16> updates;
    QList<QByteArray> written;
    QString input;
    int disables = 0;
    int completes = 0;
    int titles = 0;
    // -1 tells "GaugeStart never called" apart from a maximum of 0, which the one-byte file
    // produces.
    int gaugeMax = -1;
    int gauge = 0;
    bool sequence = false;
};

// host is declared before loader, so it is constructed first and can be passed to the loader by
// reference. The constructor then gives the host its back pointer, which ProgrammingComplete
// needs.
struct Rig
{
    FakeHost host;
    TSerialLoader loader{host};
    Rig() { host.loader = &loader; }
    // Queues the text and calls ReceiveRecord at once, as if the port had signalled new data.
    void receive(const QByteArray &text)
    {
        host.input += QString::fromLatin1(text);
        loader.ReceiveRecord();
    }
    // Acknowledges carry ID 0042 and code 4. The default status 0x4010 includes the 0x4000
    // loader-mode bit.
    void ack(quint16 seq, quint16 status = 0x4010) { receive(encodeResponse(0x0042, seq, 4, status)); }
};

quint16 seqOf(const QByteArray &record)
{
    // In both command and data records the sequence is characters 1 to 4, right after the ':' or
    // '*' mark.
    return quint16(HexToInt(QString::fromLatin1(record.mid(1, 4))));
}

QByteArray fileBytes(int size)
{
    QByteArray bytes;
    // The pattern (i * 7 + 3) & 0xFF gives 03, 0A, 11, ..., so a lost, shifted or repeated byte
    // shows up in comparisons.
    for (int i = 0; i < size; ++i)
        bytes.append(char((i * 7 + 3) & 0xFF));
    return bytes;
}

// A file as the system may hand it over: it says it holds `size` bytes, gives `content`, and fails with an error
// after `failAfter` bytes when that is not -1.
class FileOnDisk : public QIODevice
{
public:
    // size() reports the claimed size whatever the content holds. Content shorter or longer than
    // size thus imitates a file cut or grown while it is read. The device is opened at
    // construction, so it can be read at once.
    FileOnDisk(const QByteArray &content, qint64 size, qint64 failAfter = -1)
        : m_content(content), m_size(size), m_failAfter(failAfter)
    {
        open(QIODevice::ReadOnly);
    }
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Once the position reaches failAfter, every further read fails and sets the error string
        // the "read error" row expects in its message.
        if (m_failAfter >= 0 && m_at >= m_failAfter) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        // A few bytes at a time, as a slow disk or a network share may give them.
        qint64 n = std::min<qint64>({maxSize, m_content.size() - m_at, 1000});
        // Capping at failAfter makes the failure begin exactly at that offset: with 8000 it comes
        // after eight reads of 1000 bytes. When the content runs out, n becomes 0, which ends the
        // data.
        if (m_failAfter >= 0)
            n = qMin(n, m_failAfter - m_at);
        memcpy(data, m_content.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_content;
    qint64 m_size = 0;
    qint64 m_failAfter = -1;
    qint64 m_at = 0;
};

} // namespace

class TestBootloaderProtocol : public QObject
{
    Q_OBJECT
private slots:
    // Scales the loader's timers down, so that resends and timeouts, such as the 20000 erase
    // interval, fall within the tests' waits.
    void initTestCase() { platform::setTimeScale(0.01); }
    void programsWholeFile_data();
    void programsWholeFile();
    void secondAckDuringPauseIsIgnored();
    void acknowledgeErrorsAbort_data();
    void acknowledgeErrorsAbort();
    void rejectedResponses_data();
    void rejectedResponses();
    void twoResponsesInOneRead();
    void resendsThenFailsAtFinalTimeout_data();
    void resendsThenFailsAtFinalTimeout();
    void resentRecordIsAccepted();
    void eraseTimeout();
    void captureRepeatsWithNewSequence();
    void missingOrEmptyFile();
    void fileReadWholeOrRefused_data();
    void fileReadWholeOrRefused();
    void disconnectStopsEverything();
};

void TestBootloaderProtocol::programsWholeFile_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("gaugeMax");
    QTest::addColumn<int>("records");
    // Each record holds 24 bytes: 48 bytes make 2 records, 50 make 3 with a padded tail, and 1
    // makes 1. The gauge maximum is size / 24 rounded down: 2, 2 and 0.
    QTest::newRow("48 bytes") << 48 << 2 << 2;
    QTest::newRow("50 bytes, padded tail") << 50 << 2 << 3;
    QTest::newRow("one byte") << 1 << 0 << 1;
}

void TestBootloaderProtocol::programsWholeFile()
{
    QFETCH(int, size);
    QFETCH(int, gaugeMax);
    QFETCH(int, records);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fw.cry"));
    const QByteArray content = fileBytes(size);
    QVERIFY(testsupport::writeFile(path, content));

    Rig rig;
    // Preset to 77, yet the first record is expected at sequence 1, so StartProgramming restarts
    // the numbering.
    rig.loader.SequenceNumber = 77;
    QVERIFY(rig.loader.StartProgramming(FirmwareImage::read(path)));
    QCOMPARE(rig.host.gaugeMax, gaugeMax);
    QCOMPARE(rig.host.log.mid(0, 2), (QStringList{QStringLiteral("Program PIC"), "Programming from " + path}));
    // Resends may come in between under the short time scale; they repeat the record unchanged.
    QMap<quint16, QByteArray> bySeq;
    for (int i = 1; i <= records; ++i) {
        // Each record is acknowledged only once it has been seen on the port, and is remembered by
        // its sequence for the later checks.
        QTRY_VERIFY(!rig.host.written.isEmpty() && seqOf(rig.host.written.last()) == quint16(i));
        bySeq.insert(quint16(i), rig.host.written.last());
        rig.ack(quint16(i));
    }
    // Every write, resends included, must equal the record first seen with the same sequence.
    for (const QByteArray &rec : rig.host.written)
        QCOMPARE(rec, bySeq.value(seqOf(rec)));
    QCOMPARE(rig.host.completes, 1);
    QVERIFY(rig.host.log.contains(QStringLiteral("Programming Complete")));
    // The gauge counts one step per record: 3 for the 50-byte file, even though its maximum is 2.
    QCOMPARE(rig.host.gauge, records);
    QCOMPARE(bySeq.size(), records);
    QVERIFY(!rig.loader.FirmwareFileOpen());
    QCOMPARE(rig.loader.ActiveSupervisor(), TSerialLoader::Supervisor::None);

    QByteArray padded = content;
    // For 50 bytes this adds 3 * 24 - 50 = 22 zero bytes, the padding the last record carries.
    padded.append(QByteArray(records * 24 - size, '\0'));
    QByteArray sent;
    for (const QByteArray &rec : bySeq) {
        QCOMPARE(rec.size(), 57);
        // Characters 5 to 52 hold the data digits. Decoding them in sequence order, which QMap
        // keeps, must rebuild the file plus its padding.
        sent += QByteArray::fromHex(rec.mid(5, 48));
    }
    QCOMPARE(sent, padded);
}

void TestBootloaderProtocol::secondAckDuringPauseIsIgnored()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fw.cry"));
    // 72 bytes make exactly 3 records.
    QVERIFY(testsupport::writeFile(path, fileBytes(72)));
    Rig rig;
    QVERIFY(rig.loader.StartProgramming(FirmwareImage::read(path)));
    // The acknowledge arrives twice (a resend crossed it): only one next block may go out.
    rig.ack(1);
    rig.ack(1);
    QTRY_VERIFY(rig.host.written.size() >= 2);
    QTest::qWait(30);
    // Writes after the first may be resends of block 2 but never block 3, which a second handled
    // acknowledge would send.
    for (int i = 1; i < rig.host.written.size(); ++i)
        QCOMPARE(seqOf(rig.host.written.at(i)), quint16(2));
    // Blocks 1 and 2 are counted once each; handling the duplicate would make this 3.
    QCOMPARE(rig.host.gauge, 2);
    rig.ack(2);
    QTRY_VERIFY(seqOf(rig.host.written.last()) == 3);
    rig.ack(3);
    QCOMPARE(rig.host.completes, 1);
}

void TestBootloaderProtocol::acknowledgeErrorsAbort_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("lines");
    // Status 0x1000 gives only the loader-mode message, while the error bits give the general
    // message with one text per bit. Each case ends with "Programming Aborted", followed by the
    // target ID line.
    QTest::newRow("not in loader mode") << 0x1000
                                        << QStringList{QStringLiteral("ERROR - System not in Loader Mode"),
                                                       QStringLiteral("  Programming Aborted")};
    QTest::newRow("frame length and checksum")
        << 0x4840
        << QStringList{QStringLiteral("ERROR - Error during Programming"),
                       QStringLiteral("  record frame length error"), QStringLiteral("  record checksum error"),
                       QStringLiteral("  Programming Aborted")};
    QTest::newRow("framing and type 4") << 0x0202
                                        << QStringList{QStringLiteral("ERROR - Error during Programming"),
                                                       QStringLiteral("  record framing error"),
                                                       QStringLiteral("  missing Type 4 record"),
                                                       QStringLiteral("  Programming Aborted")};
}

void TestBootloaderProtocol::acknowledgeErrorsAbort()
{
    QFETCH(int, status);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fw.cry"));
    QVERIFY(testsupport::writeFile(path, fileBytes(96)));
    Rig rig;
    rig.host.sequence = true;
    QVERIFY(rig.loader.StartProgramming(FirmwareImage::read(path)));
    // Dropping the start-up lines lets the abort messages be compared from index 0.
    rig.host.log.clear();
    rig.ack(1, quint16(status));
    QCOMPARE(rig.host.log.mid(0, lines.size()), lines);
    QCOMPARE(rig.host.log.at(lines.size()), QStringLiteral("Target ID:              0042"));
    QCOMPARE(rig.host.completes, 1);
    // 99 comes from FakeHost::ProgrammingComplete, so the abort ran through the completion call.
    QCOMPARE(rig.loader.Step, 99);
    QVERIFY(!rig.loader.FirmwareFileOpen());
    QTest::qWait(30);
    // Only the first record was ever sent; no resend follows the abort.
    QCOMPARE(rig.host.written.size(), 1);
}

void TestBootloaderProtocol::rejectedResponses_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("logged");
    QTest::newRow("too short") << QByteArray("!004200010340007\r\n")
                               << QStringLiteral("Response record too short --> !004200010340007");
    QTest::newRow("checksum") << QByteArray("!004200010340007B\r\n")
                              << QStringLiteral("Response Record Checksum Error --> !004200010340007B");
    // The received sequence is printed as four hex digits, the expected one as a plain number.
    QTest::newRow("older sequence") << encodeResponse(0x42, 1, 3, 0x4000)
                                    << QStringLiteral("Incorrect sequence: 0001, expected: 2");
    QTest::newRow("not a response") << QByteArray("hello\r\n") << QStringLiteral("Invalid Record Received ->hello");
    QTest::newRow("not hex") << QByteArray("!0042000203400X7A\r\n")
                             << QStringLiteral("Invalid Record Received ->!0042000203400X7A");
}

void TestBootloaderProtocol::rejectedResponses()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, logged);
    Rig rig;
    // Two captures use sequences 1 and 2, so a response must carry 2 to be accepted.
    rig.loader.SendCommand(CommandCapture);
    rig.loader.SendCommand(CommandCapture);
    // Clearing Step makes any accepted response visible as a changed Step.
    rig.loader.Step = 0;
    rig.receive(text);
    // Each bad input gives exactly one log line, which quotes the received text without its CR LF.
    QCOMPARE(rig.host.log, QStringList{logged});
    QCOMPARE(rig.loader.Step, 0);
    QVERIFY(rig.host.updates.isEmpty());
}

void TestBootloaderProtocol::twoResponsesInOneRead()
{
    Rig rig;
    rig.loader.StartCapture();
    rig.loader.SendCommand(CommandCapture); // seq 2
    // The stale answer to sequence 1 is rejected, and the second answer in the same read is still
    // handled.
    rig.receive(encodeResponse(0x42, 1, 3, 0x4000) + encodeResponse(0x42, 2, 3, 0x4000));
    QCOMPARE(rig.host.log.first(), QStringLiteral("Incorrect sequence: 0001, expected: 2"));
    QCOMPARE(rig.host.log.at(1), QStringLiteral("Device in Loader Mode"));
    // After the code text come target ID, sequence, status, one line per status text and a rule of
    // 38 underscores.
    QCOMPARE(rig.host.log.mid(2, 6), (QStringList{QStringLiteral("Target ID:              0042"),
                                                  QStringLiteral("Sequence #:             0002"),
                                                  QStringLiteral("Target Status:          4000"),
                                                  QStringLiteral("  in loader mode"), QString(38, QLatin1Char('_'))})
                                         .mid(0, 5));
    // Step takes the response code, 3 here, and a valid capture answer stops the capture
    // supervisor.
    QCOMPARE(rig.loader.Step, 3);
    QCOMPARE(rig.loader.ActiveSupervisor(), TSerialLoader::Supervisor::None);
    QCOMPARE(rig.host.updates, QList<quint16>{0x4000});

    // A record split over two reads is handled once it is whole.
    rig.loader.SendCommand(CommandEraseAll);
    const QByteArray erased = encodeResponse(0x42, 3, 6, 0x6000);
    // Seven characters are far short of the 17 needed, so nothing is handled and Step stays 3
    // until the rest arrives.
    rig.receive(erased.left(7));
    QCOMPARE(rig.loader.Step, 3);
    rig.receive(erased.mid(7));
    QCOMPARE(rig.loader.Step, 6);
}

void TestBootloaderProtocol::resendsThenFailsAtFinalTimeout_data()
{
    QTest::addColumn<int>("record"); // the record left to time out
    QTest::newRow("first record") << 1;
    // The count starts again with every record: an earlier one's resends take none from it.
    QTest::newRow("record after one that needed resends") << 2;
}

void TestBootloaderProtocol::resendsThenFailsAtFinalTimeout()
{
    QFETCH(int, record);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fw.cry"));
    QVERIFY(testsupport::writeFile(path, fileBytes(48)));
    Rig rig;
    rig.host.sequence = true;
    QVERIFY(rig.loader.StartProgramming(FirmwareImage::read(path)));
    if (record == 2) {
        // Waiting for a second write makes sure record 1 was resent at least once before it is
        // acknowledged.
        QTRY_VERIFY(rig.host.written.size() >= 2);
        rig.ack(1);
        QTRY_COMPARE(seqOf(rig.host.written.last()), quint16(2));
    }
    qsizetype first = 0;
    // first is where the record under test first went out; every later write is one of its
    // resends.
    while (seqOf(rig.host.written.at(first)) != quint16(record))
        ++first;
    // Step 0 stands in for a guided run, so the 98 set on failure can be seen.
    rig.loader.Step = 0;
    QTRY_VERIFY(rig.host.written.size() >= first + 2);
    // One missing acknowledge is not a failure of the guided run.
    QCOMPARE(rig.loader.Step, 0);
    QTRY_VERIFY_WITH_TIMEOUT(rig.host.log.contains(QStringLiteral("FAILED - Comms Timeout Error")), 5000);
    const QList<QByteArray> sent = rig.host.written.mid(first);
    QCOMPARE(sent.size(), 10); // first sending and nine resends
    QCOMPARE(seqOf(sent.first()), quint16(record));
    // Resends repeat the record byte for byte, with the same sequence number.
    for (const QByteArray &rec : sent)
        QCOMPARE(rec, sent.first());
    QCOMPARE(rig.loader.Step, 98);
    QVERIFY(!rig.loader.FirmwareFileOpen());
    QCOMPARE(rig.loader.ActiveSupervisor(), TSerialLoader::Supervisor::None);
    QTest::qWait(60);
    // After the final timeout no further resend goes out.
    QCOMPARE(rig.host.written.size(), first + 10);
}

void TestBootloaderProtocol::resentRecordIsAccepted()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fw.cry"));
    QVERIFY(testsupport::writeFile(path, fileBytes(48)));
    Rig rig;
    QVERIFY(rig.loader.StartProgramming(FirmwareImage::read(path)));
    QTRY_VERIFY(rig.host.written.size() >= 3);
    // Record 1 went out and was resent twice, all copies equal; the acknowledge for sequence 1 is
    // still taken, because resends keep the number.
    QCOMPARE(rig.host.written.at(2), rig.host.written.at(0));
    rig.ack(1);
    QTRY_COMPARE(seqOf(rig.host.written.last()), quint16(2));
    rig.ack(2);
    QCOMPARE(rig.host.completes, 1);
}

void TestBootloaderProtocol::eraseTimeout()
{
    Rig rig;
    rig.host.sequence = true;
    rig.loader.StartErase(CommandEraseEeprom);
    // An EEPROM erase is command 8, sent with sequence 1.
    QCOMPARE(rig.host.written.last(), encodeCommand(1, 8));
    QCOMPARE(rig.host.disables, 1);
    QCOMPARE(rig.loader.TimerInterval(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.host.log.contains(QStringLiteral("ERROR - No response to ERASE command")), 3000);
    // After the timeout the buttons are updated once, with status 0.
    QCOMPARE(rig.host.updates, QList<quint16>{0});
    QCOMPARE(rig.loader.Step, 98);
    QCOMPARE(rig.loader.ActiveSupervisor(), TSerialLoader::Supervisor::None);

    // An answer in time stops the supervisor.
    Rig answered;
    answered.host.sequence = true;
    answered.loader.StartErase(CommandEraseAll);
    answered.receive(encodeResponse(0x42, 1, 6, 0x6000));
    // The erase answer carries code 6, which Step takes; the wait then gives a still-running
    // supervisor time to log its error.
    QCOMPARE(answered.loader.Step, 6);
    QTest::qWait(300);
    QVERIFY(!answered.host.log.contains(QStringLiteral("ERROR - No response to ERASE command")));
}

void TestBootloaderProtocol::captureRepeatsWithNewSequence()
{
    Rig rig;
    rig.loader.StartCapture();
    QTRY_VERIFY(rig.host.written.size() >= 4);
    // Each capture repeat sends command 3 with a new sequence, 1 to 4, unlike record resends,
    // which keep theirs.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(rig.host.written.at(i), encodeCommand(quint16(i + 1), 3));
    rig.loader.StopSupervisor();
    const int sent = int(rig.host.written.size());
    QTest::qWait(30);
    QCOMPARE(rig.host.written.size(), sent);
    // Sequence numbers run on through FFFE to 0000.
    rig.loader.SequenceNumber = 0xFFFD;
    rig.loader.SendCommand(3);
    rig.loader.SendCommand(3);
    QCOMPARE(seqOf(rig.host.written.at(sent)), quint16(0xFFFE));
    QCOMPARE(seqOf(rig.host.written.at(sent + 1)), quint16(0));
}

void TestBootloaderProtocol::missingOrEmptyFile()
{
    QTemporaryDir dir;
    Rig rig;
    const QString missing = dir.filePath(QStringLiteral("none.cry"));
    QVERIFY(!rig.loader.StartProgramming(FirmwareImage::read(missing)));
    // A missing file is refused with "not found" and nothing is sent.
    QCOMPARE(rig.host.log.last(), "File " + missing + " not found");
    const QString empty = dir.filePath(QStringLiteral("empty.cry"));
    QVERIFY(testsupport::writeFile(empty, QByteArray()));
    QVERIFY(!rig.loader.StartProgramming(FirmwareImage::read(empty)));
    // An empty file is refused with the bare access message, as the "empty" row below also
    // expects.
    QCOMPARE(rig.host.log.last(), "Error accessing file " + empty);
    QVERIFY(rig.host.written.isEmpty());
    QVERIFY(!rig.loader.FirmwareFileOpen());
    QCOMPARE(rig.loader.ActiveSupervisor(), TSerialLoader::Supervisor::None);
}

// The file is taken only when it could be read whole: a short read (the file cut while it was read) or a read error
// is refused with a message, and nothing of it is sent.
void TestBootloaderProtocol::fileReadWholeOrRefused_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("delivered");
    QTest::addColumn<int>("failAfter");
    QTest::addColumn<QString>("problem");
    // size is what the file claims and delivered is what it really yields; failAfter -1 means no
    // read error. 16392 of 24000 bytes is reported as a cut file, and 264 against 240 as a grown
    // one.
    QTest::newRow("whole") << 24000 << 24000 << -1 << QString();
    QTest::newRow("cut while read") << 24000 << 16392 << -1
                                    << "Error accessing file %1: only 16392 of its 24000 bytes could be read";
    QTest::newRow("grown while read") << 240 << 264 << -1
                                      << "Error accessing file %1: it grew from 240 to 264 bytes while it was read";
    QTest::newRow("one byte short") << 240 << 239 << -1
                                    << "Error accessing file %1: only 239 of its 240 bytes could be read";
    QTest::newRow("one byte over") << 240 << 241 << -1
                                   << "Error accessing file %1: it grew from 240 to 241 bytes while it was read";
    // The device's own error string follows the colon.
    QTest::newRow("read error") << 24000 << 24000 << 8000 << "Error accessing file %1: Input/output error";
    QTest::newRow("empty") << 0 << 0 << -1 << "Error accessing file %1";
}

void TestBootloaderProtocol::fileReadWholeOrRefused()
{
    QFETCH(int, size);
    QFETCH(int, delivered);
    QFETCH(int, failAfter);
    QFETCH(QString, problem);
    const QString path = QStringLiteral("/media/share/unit.cry");
    FileOnDisk file(fileBytes(delivered), size, failAfter);
    const FirmwareImage image = FirmwareImage::read(file, path);
    QCOMPARE(image.path, path);
    QCOMPARE(image.problem, problem.isEmpty() ? QString() : problem.arg(path));
    QCOMPARE(image.usable(), problem.isEmpty());
    // An image holds the bytes only on success; a refused image holds none.
    QCOMPARE(image.bytes, problem.isEmpty() ? fileBytes(size) : QByteArray());

    Rig rig;
    QCOMPARE(rig.loader.StartProgramming(image), problem.isEmpty());
    if (problem.isEmpty())
        return;
    // Only "Program PIC" and the problem line are logged, with no "Programming from" line.
    QCOMPARE(rig.host.log, (QStringList{QStringLiteral("Program PIC"), problem.arg(path)}));
    QVERIFY(rig.host.written.isEmpty());
    QVERIFY(!rig.loader.FirmwareFileOpen());
    QVERIFY(!rig.loader.ProgramIncomplete());
}

void TestBootloaderProtocol::disconnectStopsEverything()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fw.cry"));
    QVERIFY(testsupport::writeFile(path, fileBytes(96)));
    Rig rig;
    QVERIFY(rig.loader.StartProgramming(FirmwareImage::read(path)));
    rig.ack(1);
    rig.loader.Disconnected(); // inside the pause before block 2
    QVERIFY(!rig.loader.FirmwareFileOpen());
    QTest::qWait(60);
    // Only record 1 was sent; block 2 never follows the disconnect.
    QCOMPARE(rig.host.written.size(), 1);
    // While programming, responses other than acknowledges are refused.
    Rig busy;
    QVERIFY(busy.loader.StartProgramming(FirmwareImage::read(path)));
    // An answer with code 9 and sequence 1 arriving during programming is refused as an invalid
    // record and leaves Step at 0.
    busy.receive(encodeResponse(0x42, 1, 9, 0x8000));
    QCOMPARE(busy.loader.Step, 0);
    QVERIFY(busy.host.log.last().startsWith(QStringLiteral("Invalid Record Received ->!")));
}

QTEST_GUILESS_MAIN(TestBootloaderProtocol)
#include "test_bootloader_protocol.moc"
