#pragma once
// The loader's side of the bootloader protocol: sequence numbers, sending and resending records, checking and
// acting on responses, and the three supervisors on the one shared timer. No widget: the window is a LoaderHost.

#include "firmwareimage.h"
#include "platform/timer.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

namespace bootloader {

class LoaderHost
{
public:
    virtual ~LoaderHost() = default;
    virtual void AddLogLine(const QString &text) = 0;
    // Echo of every received text; the window shows it only in the expert layout.
    virtual void EchoResponse(const QString &text) = 0;
    virtual void UpdateTargetButtons(quint16 status) = 0;
    virtual void DisableTargetButtons() = 0;
    virtual void ProgrammingComplete() = 0;
    virtual void ShowWindowTitle() = 0;
    virtual void GaugeStart(int maximum) = 0;
    virtual void GaugeCountBlock() = 0;
    // The guided sequence's step timer runs.
    virtual bool SequenceRunning() const = 0;
    virtual void WritePort(const QByteArray &bytes) = 0;
    virtual QString ReadPort() = 0;
};

class TSerialLoader : public QObject
{
    Q_OBJECT
public:
    enum class Supervisor
    {
        None,
        Discovery,
        Erase,
        Program
    };
    static constexpr int DiscoveryMs = 500;
    static constexpr int EraseMs = 20000;
    static constexpr int ProgramMs = 2000;
    static constexpr int NextBlockPauseMs = 30;
    static constexpr int MaxTimeouts = 10;

    explicit TSerialLoader(LoaderHost &host, QObject *parent = nullptr);

    void SendCommand(quint8 command);
    void SendDataRecord(const QByteArray &block);
    // The port's line event: reads everything buffered and handles each complete line in it.
    void ReceiveRecord();
    void ParseResponse(const QString &line);
    void ShowStatusBits(quint16 status);
    void ShowTargetInfo();

    void DiscoverySupervisor();
    void CatchEraseError();
    void ProgramSupervisor();

    // Capture: the command now and again every 500 ms until a response stops it.
    void StartCapture();
    void StopSupervisor();
    // Erase commands 6, 7, 8 under the erase supervisor.
    void StartErase(quint8 command);
    // Sends the image's first block; false (with the reason logged) when nothing could be sent. The image was read
    // whole before, so the blocks sent are the file as it was when it was checked.
    bool StartProgramming(const FirmwareImage &image);
    void CloseFirmware();
    // Programming runs: the image is being sent.
    bool FirmwareFileOpen() const { return m_programming; }
    // An erase or a data record has gone out since the last "Programming Complete": the target's program may be
    // gone or half written. Cleared by ForgetProgramState().
    bool ProgramIncomplete() const { return m_programIncomplete; }
    void ForgetProgramState() { m_programIncomplete = false; }
    // No further block goes out once the one on the wire is answered (or given up): the run is being stopped.
    // Cleared by the next StartProgramming() and by Disconnected().
    void HoldNextBlock() { m_holdNextBlock = true; }
    // A record has gone out and its response is still awaited (resends included).
    bool BlockOnWire() const
    {
        return ActiveSupervisor() == Supervisor::Program || ActiveSupervisor() == Supervisor::Erase;
    }
    // The port closes: no supervisor, no pending block, no programming, no half-read line.
    void Disconnected();

    Supervisor ActiveSupervisor() const { return m_timer.Enabled() ? m_supervisor : Supervisor::None; }
    int TimerInterval() const { return m_timer.Interval(); }

    quint16 SequenceNumber = 0;
    QByteArray LastRecord;
    int ResendCount = 0;
    quint16 TargetStatus = 0;
    QString TargetId;
    QString ReceivedText;
    int ReceivedLength = 0;
    int Step = 0;

private:
    void arm(Supervisor supervisor, int ms);
    void onTimer();
    void acknowledge();
    void sendPendingBlock();
    void abortProgramming();

    LoaderHost &m_host;
    platform::Timer m_timer;
    Supervisor m_supervisor = Supervisor::None;
    QTimer m_pause;
    QByteArray m_pendingBlock;
    QByteArray m_image;
    qsizetype m_sent = 0;
    bool m_programming = false;
    bool m_programIncomplete = false;
    bool m_holdNextBlock = false;
    QString m_carry;
    QString m_seqText;
    QString m_statusText;
};

} // namespace bootloader
