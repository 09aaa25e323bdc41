/*
 * Drives the bootloader protocol through a LoaderHost. Each outgoing command or data record takes
 * the next sequence number and is kept for resending. Each received line is split out of the read,
 * checked by the codec and acted on by its response code. One platform timer serves three
 * supervisors, picked by m_supervisor through arm(): capture repeats, an erase time-out, and
 * program resends that end in a give-up. Programming sends the image in 24-byte blocks: each
 * accepted acknowledge queues the next block behind the single-shot m_pause, whose handler sends
 * it and re-arms the program supervisor.
 */
#include "serialloader.h"

#include "loadercodec.h"
#include "platform/localeformat.h"

#include <QTime>

namespace bootloader {

TSerialLoader::TSerialLoader(LoaderHost &host, QObject *parent) : QObject(parent), m_host(host), m_timer(this)
{
    connect(&m_timer, &platform::Timer::OnTimer, this, &TSerialLoader::onTimer);
    // The pause before the next block is a timer of its own, so the receive handler is never re-entered.
    m_pause.setSingleShot(true);
    connect(&m_pause, &QTimer::timeout, this, &TSerialLoader::sendPendingBlock);
}

// The record stays in LastRecord so ProgramSupervisor can resend it byte for byte, with the same
// sequence number.
void TSerialLoader::SendCommand(quint8 command)
{
    SequenceNumber = nextSequence(SequenceNumber);
    LastRecord = encodeCommand(SequenceNumber, command);
    m_host.WritePort(LastRecord);
}

void TSerialLoader::SendDataRecord(const QByteArray &block)
{
    SequenceNumber = nextSequence(SequenceNumber);
    LastRecord = encodeData(SequenceNumber, block);
    m_host.WritePort(LastRecord);
}

// The echo covers the whole read: CR removed, trailing LF cut, the time appended. It happens once
// per read, not once per record.
void TSerialLoader::ReceiveRecord()
{
    const QString text = m_host.ReadPort();
    if (text.isEmpty())
        return;
    ReceivedText = text;
    ReceivedLength = int(text.size());
    QString shown = text;
    shown.remove(QLatin1Char('\r'));
    while (shown.endsWith(QLatin1Char('\n')))
        shown.chop(1);
    m_host.EchoResponse(shown + QLatin1Char(' ') + platform::LongTimeText(QTime::currentTime()));
    // Several records may arrive in one read; a record not yet ended waits for the rest of its line.
    QString all = m_carry + text;
    m_carry.clear();
    const int lastLf = int(all.lastIndexOf(QLatin1Char('\n')));
    if (lastLf < 0) {
        m_carry = all.right(256);
        return;
    }
    m_carry = all.mid(lastLf + 1).right(256);
    const QStringList lines = all.left(lastLf).split(QLatin1Char('\n'));
    for (QString line : lines) {
        while (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        // A line that does not start with "!" is logged as invalid without being parsed.
        if (line.startsWith(QLatin1Char('!')))
            ParseResponse(line);
        else
            m_host.AddLogLine(QStringLiteral("Invalid Record Received ->") + line);
    }
}

void TSerialLoader::ParseResponse(const QString &line)
{
    const Response r = parseResponse(line);
    switch (r.verdict) {
    case Response::Verdict::TooShort:
        m_host.AddLogLine(QStringLiteral("Response record too short --> ") + r.text);
        return;
    case Response::Verdict::BadChecksum:
        m_host.AddLogLine(QStringLiteral("Response Record Checksum Error --> ") + r.text);
        return;
    case Response::Verdict::NotHex:
    case Response::Verdict::NotResponse:
        m_host.AddLogLine(QStringLiteral("Invalid Record Received ->") + r.text);
        return;
    case Response::Verdict::Ok:
        break;
    }
    // Resends keep their sequence number, so a late answer to a resent record still matches. An
    // answer to any earlier record does not.
    if (r.sequence != SequenceNumber) {
        m_host.AddLogLine(QStringLiteral("Incorrect sequence: ") + r.seqText + QStringLiteral(", expected: ") +
                          QString::number(SequenceNumber));
        return;
    }
    // While a block is being sent only its acknowledge counts; a second one for the same block is not a new go.
    if ((FirmwareFileOpen() && r.code != ResponseAck) || (r.code == ResponseAck && m_pause.isActive())) {
        // If a duplicate acknowledge came in while the pause runs, acknowledge() would overwrite
        // m_pendingBlock and advance m_sent past a block that never went out.
        m_host.AddLogLine(QStringLiteral("Invalid Record Received ->") + r.text);
        return;
    }
    // Only a response that passed every check updates the target fields, and Step takes its code.
    TargetStatus = r.status;
    TargetId = r.idText;
    m_seqText = r.seqText;
    m_statusText = r.statusText;
    Step = r.code;
    // Codes 1, 3 and 6 to 9 stop the shared timer, which ends capture or erase supervision; code 2
    // logs the same way but leaves the timer running. Other codes only update the fields above.
    switch (r.code) {
    case 1:
    case 3:
    case 6:
    case 7:
    case 8:
    case 9:
        m_timer.setEnabled(false);
        [[fallthrough]];
    case 2:
        m_host.AddLogLine(responseCodeText(r.code));
        ShowTargetInfo();
        m_host.UpdateTargetButtons(TargetStatus);
        break;
    case ResponseAck:
        acknowledge();
        break;
    default:
        break;
    }
}

// The timer stops first, so the program supervisor cannot resend the record just answered. The
// loader-mode bit is checked before the programming error bits.
void TSerialLoader::acknowledge()
{
    m_timer.setEnabled(false);
    if (TargetStatus & StatusLdrCommandNotInLdr) {
        m_host.AddLogLine(QStringLiteral("ERROR - System not in Loader Mode"));
        m_host.AddLogLine(QStringLiteral("  Programming Aborted"));
        m_host.ShowWindowTitle();
        ShowTargetInfo();
        abortProgramming();
        return;
    }
    if (TargetStatus & StatusProgrammingErrors) {
        m_host.UpdateTargetButtons(TargetStatus);
        m_host.AddLogLine(QStringLiteral("ERROR - Error during Programming"));
        for (const QString &text : programmingErrorTexts(TargetStatus))
            m_host.AddLogLine(text);
        m_host.AddLogLine(QStringLiteral("  Programming Aborted"));
        m_host.ShowWindowTitle();
        ShowTargetInfo();
        abortProgramming();
        return;
    }
    if (!FirmwareFileOpen())
        return;
    // m_sent advances when a block is queued, not when it is sent. For a 50-byte image: the first
    // block takes 24, later acknowledges queue 24 to 48 and then the last 2 bytes (padded by
    // encodeData), and the acknowledge after that completes the run.
    if (m_sent < m_image.size()) {
        m_pendingBlock = m_image.mid(m_sent, DataBlockSize);
        m_sent += m_pendingBlock.size();
        m_pause.start(platform::scaledMs(NextBlockPauseMs));
        return;
    }
    // This is the only place the incomplete flag is cleared by the protocol itself.
    m_programIncomplete = false;
    m_host.AddLogLine(QStringLiteral("Programming Complete"));
    m_host.ShowWindowTitle();
    ShowTargetInfo();
    m_host.ProgrammingComplete();
}

void TSerialLoader::abortProgramming()
{
    m_pause.stop();
    m_host.ProgrammingComplete();
}

// Returns without sending if programming was closed or held during the pause, so a stop takes
// effect between blocks. The timer stays off because acknowledge() disabled it. ResendCount
// resets, so the time-out limit counts per block.
void TSerialLoader::sendPendingBlock()
{
    if (!FirmwareFileOpen() || m_holdNextBlock)
        return;
    m_host.GaugeCountBlock();
    SendDataRecord(m_pendingBlock);
    arm(Supervisor::Program, ProgramMs);
    ResendCount = 0;
}

void TSerialLoader::ShowStatusBits(quint16 status)
{
    for (const QString &text : statusBitTexts(status))
        m_host.AddLogLine(text);
}

// Labels are padded to 24 columns, and a line of 38 underscores closes the block.
void TSerialLoader::ShowTargetInfo()
{
    m_host.AddLogLine(QStringLiteral("Target ID:").leftJustified(24) + TargetId);
    m_host.AddLogLine(QStringLiteral("Sequence #:").leftJustified(24) + m_seqText);
    m_host.AddLogLine(QStringLiteral("Target Status:").leftJustified(24) + m_statusText);
    ShowStatusBits(TargetStatus);
    m_host.AddLogLine(QString(38, QLatin1Char('_')));
}

// Supervisor and interval change while the timer is off, and the timer is then enabled again.
void TSerialLoader::arm(Supervisor supervisor, int ms)
{
    m_timer.setEnabled(false);
    m_supervisor = supervisor;
    m_timer.setInterval(ms);
    m_timer.setEnabled(true);
}

void TSerialLoader::onTimer()
{
    switch (m_supervisor) {
    case Supervisor::Discovery:
        DiscoverySupervisor();
        break;
    case Supervisor::Erase:
        CatchEraseError();
        break;
    case Supervisor::Program:
        ProgramSupervisor();
        break;
    case Supervisor::None:
        m_timer.setEnabled(false);
        break;
    }
}

// Each tick sends capture with a fresh sequence number; a response with code 1, 3 or 6 to 9 stops
// it.
void TSerialLoader::DiscoverySupervisor()
{
    SendCommand(CommandCapture);
}

// Fires once: no response came within EraseMs. Buttons are updated for status 0, and Step is set
// to 98 only while the guided sequence runs.
void TSerialLoader::CatchEraseError()
{
    m_host.UpdateTargetButtons(0);
    m_timer.setEnabled(false);
    m_host.AddLogLine(QStringLiteral("ERROR - No response to ERASE command"));
    if (m_host.SequenceRunning())
        Step = 98;
}

// With MaxTimeouts 10, ticks 1 to 9 resend LastRecord unchanged and re-enable the timer; the tenth
// closes the firmware and gives up.
void TSerialLoader::ProgramSupervisor()
{
    m_timer.setEnabled(false);
    ++ResendCount;
    if (ResendCount < MaxTimeouts) {
        m_host.WritePort(LastRecord);
        m_timer.setEnabled(true);
        return;
    }
    m_host.AddLogLine(QStringLiteral("FAILED - Comms Timeout Error"));
    m_host.ShowWindowTitle();
    CloseFirmware();
    m_host.UpdateTargetButtons(TargetStatus);
    // Only the final time-out ends the guided run; the resends before it may still get through.
    if (m_host.SequenceRunning())
        Step = 98;
}

// Arming before the first send means a lost first capture is repeated after DiscoveryMs.
void TSerialLoader::StartCapture()
{
    arm(Supervisor::Discovery, DiscoveryMs);
    SendCommand(CommandCapture);
}

void TSerialLoader::StopSupervisor()
{
    m_timer.setEnabled(false);
}

// The target's program counts as possibly gone before the erase command leaves.
void TSerialLoader::StartErase(quint8 command)
{
    m_programIncomplete = true;
    SendCommand(command);
    m_host.DisableTargetButtons();
    arm(Supervisor::Erase, EraseMs);
}

// The timer is set up but stays off until the first record is out, so an unusable image returns
// false with no supervisor running. Sequence numbering restarts from 0 for each run.
bool TSerialLoader::StartProgramming(const FirmwareImage &image)
{
    SequenceNumber = 0;
    m_holdNextBlock = false;
    m_timer.setEnabled(false);
    m_pause.stop();
    m_supervisor = Supervisor::Program;
    m_timer.setInterval(ProgramMs);
    m_host.AddLogLine(QStringLiteral("Program PIC"));
    CloseFirmware();
    if (!image.usable()) {
        m_host.AddLogLine(image.problem);
        return false;
    }
    m_image = image.bytes;
    m_programming = true;
    m_programIncomplete = true;
    m_host.GaugeStart(int(m_image.size() / DataBlockSize));
    const QByteArray block = m_image.left(DataBlockSize);
    m_sent = block.size();
    m_host.AddLogLine(QStringLiteral("Programming from ") + image.path);
    SendDataRecord(block);
    m_host.GaugeCountBlock();
    m_timer.setEnabled(true);
    ResendCount = 0;
    m_host.DisableTargetButtons();
    return true;
}

// Leaves the timer, ResendCount and the incomplete flag as they are.
void TSerialLoader::CloseFirmware()
{
    m_pause.stop();
    m_programming = false;
    m_image.clear();
    m_sent = 0;
}

void TSerialLoader::Disconnected()
{
    m_timer.setEnabled(false);
    m_supervisor = Supervisor::None;
    CloseFirmware();
    m_holdNextBlock = false;
    m_carry.clear();
}

} // namespace bootloader
