#pragma once
// A simulated controller bootloader on a pseudo-terminal pair: it answers the loader's command and data records
// with response records, keeps the programmed image, and injects faults on demand. It runs on its own thread;
// every accessor is thread-safe. Its status words are our model of the target, not a documented one.

#include "ptyport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <mutex>

namespace sim {

class BootloaderSim
{
public:
    static constexpr quint16 DefaultTargetId = 0x0042;

    enum class Mode
    {
        Transparent,
        Loader
    };

    struct Faults
    {
        int replyDelayMs = 0;      // every reply this late
        int dropReplies = 0;       // the next n replies are not sent
        int dropDataReplies = 0;   // the next n replies to data records are not sent
        bool silentData = false;   // no reply to any data record
        int staleSequence = 0;     // the next n replies carry the sequence number before the right one
        int badChecksum = 0;       // the next n replies carry a wrong checksum
        int garbageLine = 0;       // the next n replies are preceded by a line of garbage
        bool splitReplies = false; // each reply written in two parts with a pause between
        int joinedReplies = 0;     // the next n replies come in one write behind a stale copy of themselves
        int statusOverrides = 0;   // the next n replies carry overrideStatus instead of the modelled status
        quint16 overrideStatus = 0;
        int resetAfterData = 0; // after n data records written the target restarts, out of loader mode
        bool noAnswerErase = false;
        bool noAnswerReset = false;
    };

    explicit BootloaderSim(quint16 targetId = DefaultTargetId);
    ~BootloaderSim();
    BootloaderSim(const BootloaderSim &) = delete;
    BootloaderSim &operator=(const BootloaderSim &) = delete;

    bool start(QString *error = nullptr);
    void stop();
    bool isRunning() const { return m_pty.isRunning(); }
    QString portPath() const;

    Faults faults() const;
    void setFaults(const Faults &faults);

    Mode mode() const;
    // The program memory as programmed since the last erase: the data records' bytes in order.
    QByteArray image() const;
    void setImage(const QByteArray &bytes);
    bool programValid() const;
    // Valid command bytes in the order they arrived (resends of a record included).
    QList<int> commands() const;
    // Sequence numbers of the data records that were written (a resend of the last one is not written again).
    QList<quint16> dataSequences() const;
    int dataRecordsReceived() const;
    int eepromErases() const;
    int resets() const;
    // Every line received, without its line end.
    QStringList lines() const;
    void clearLog();

    // The response record as the target encodes it (CR LF included).
    static QByteArray response(quint16 id, quint16 seq, quint8 code, quint16 status);

private:
    void run();
    void handleLine(const QByteArray &line);
    void reply(quint16 seq, quint8 code, quint16 status, bool isData);
    void writeAll(const QByteArray &bytes);
    quint16 baseStatus() const;

    const quint16 m_id;
    mutable std::mutex m_mutex;
    PtyThread m_pty;

    Faults m_faults;
    Mode m_mode = Mode::Transparent;
    QByteArray m_image;
    bool m_programValid = true;
    bool m_haveData = false;
    quint16 m_lastDataSeq = 0;
    QList<int> m_commands;
    QList<quint16> m_dataSequences;
    int m_dataRecords = 0;
    int m_eepromErases = 0;
    int m_resets = 0;
    QStringList m_lines;
};

} // namespace sim
