#pragma once
// A simulated ventilation-unit controller: a Modbus RTU slave on a pseudo-terminal pair. The program opens
// portPath() like a serial device; the controller answers on its own thread, so a caller may block in a synchronous
// transaction while it runs. Every accessor is thread-safe.

#include "simtypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace sim {

class NodeState;

class SimController
{
public:
    static constexpr quint16 DefaultUnlockValue = 4660;
    static constexpr int FlashWindowStart = 20000;
    static constexpr int FlashWindowSize = 2048;

    explicit SimController(quint16 unlockValue = DefaultUnlockValue, quint32 seed = 1);
    ~SimController();
    SimController(const SimController &) = delete;
    SimController &operator=(const SimController &) = delete;

    // Opens the pty pair and starts answering. False with a message when no pty can be had.
    bool start(QString *error = nullptr);
    // Stops the thread, then closes the master: the program's open slave then reads end-of-file instead of blocking.
    void stop();
    bool isRunning() const;
    // The slave device, e.g. /dev/pts/3; empty while stopped.
    QString portPath() const;

    // Nodes. A node starts with the controller's fixed registers (protected-area, clock, operating hours and the
    // registers the tools address by number), flash areas 4 and 6 and the default identification.
    void addNode(int node);
    void removeNode(int node);
    bool hasNode(int node) const;
    QList<int> nodes() const;

    // Registers. Reads and writes of unmapped registers get exception 02 unless the node is permissive. setHolding
    // and setInput add the node and map the register when needed.
    void mapRegisters(int node, RegisterKind kind, int first, int count, quint16 value = 0);
    bool isMapped(int node, RegisterKind kind, int reg) const;
    void setPermissive(int node, bool on);
    quint16 holding(int node, int reg) const;
    void setHolding(int node, int reg, quint16 value);
    quint16 input(int node, int reg) const;
    void setInput(int node, int reg, quint16 value);

    // Maps every register the profile's requests poll or write (value 0 unless already set) and the error-log block.
    bool loadProfile(const QString &path, QString *error = nullptr, QStringList *warnings = nullptr);
    // Sets the values of a register file; nothing is changed when a line is bad.
    bool loadRegisterFile(const QString &path, QString *error = nullptr);

    // The function-17 answer: byte count, server id (the node address unless set), then these bytes.
    static QByteArray defaultIdentification(); // 00 00 00 04 01 07 02 58
    // 16 hex digits to 8 bytes; empty when text is not that.
    static QByteArray parseIdentification(const QString &text);
    void setDefaultIdentification(const QByteArray &bytes); // for nodes added later
    void setIdentification(int node, const QByteArray &bytes);
    QByteArray identification(int node) const;
    void setServerId(int node, quint8 id);

    // Protected flash: 438 := unlock value, 180 := area, 179 := 1 opens the area in the holding window from 20000;
    // writes there are staged and 179 := 2 commits them and locks again.
    quint16 unlockValue() const;
    void setUnlockValue(quint16 value);
    QVector<quint16> flashArea(int node, int area) const;
    void setFlashArea(int node, int area, const QVector<quint16> &values);
    bool transferOpen(int node) const;

    // Clock registers 451..456 (minute, hour, weekday, day, month, year - 2000).
    QDateTime clock(int node) const;
    void setClock(int node, const QDateTime &time);

    // Error log: entries A words from firstRegister, B words after them.
    void setErrorLogBlock(int node, int firstRegister, int entries);
    bool addErrorLogEntry(int node, const QDateTime &time, int errorNumber, bool on);
    void clearErrorLog(int node);
    static quint16 errorLogDateWord(const QDate &date);
    static quint16 errorLogStateWord(const QTime &time, int errorNumber, bool on);

    // Live values over simulated time. stepLive() is deterministic for a given seed and sequence of steps;
    // setLiveRunning() lets the controller's thread step by real time (times timeScale) every tickMs.
    void setSeed(quint32 seed);
    void addDrift(int node, RegisterKind kind, int reg, const Drift &drift);
    void setLiveModel(int node, std::shared_ptr<LiveModel> model);
    void stepLive(double seconds);
    void setLiveRunning(bool on, int tickMs = 1000, double timeScale = 1.0);
    double liveTime() const;

    // Faults. Precedence: the fault for a transaction number, then the node's next-n count, then its standing fault.
    // Broadcasts and frames for unknown nodes are never faulted.
    void setFault(int node, const Fault &fault); // standing fault; Fault() clears it
    void failNext(int node, int count, const Fault &fault);
    void failTransaction(int number, const Fault &fault);
    // The next count requests of this function at this register offset, whatever else comes between them; after
    // the transaction-number fault, before the node's.
    void failRequests(int node, int function, int start, int count, const Fault &fault);
    void clearFaults();

    // Transaction log: every request frame with a good CRC, newest last, at most the last 100000.
    QVector<Transaction> transactions() const;
    int transactionCount() const;
    int nextTransactionNumber() const;
    void clearTransactions();
    // Waits until the log holds at least count entries.
    bool waitForTransactions(int count, int timeoutMs) const;
    // Bytes dropped as garbage (bad CRC, incomplete frame at a silent gap).
    quint64 discardedBytes() const;
    // Called on the controller's thread after each logged transaction, without the lock held.
    void setTransactionObserver(std::function<void(const Transaction &)> observer);
    // Silence after which an incomplete frame is dropped.
    void setFrameGap(int ms);

private:
    struct Outgoing
    {
        QByteArray bytes;
        int delayMs = 0;
    };

    void run();
    void wake();
    Outgoing handleFrame(const QByteArray &frame);
    void processBuffer(QByteArray &buffer, bool gap, QByteArray &pending, qint64 &pendingDue);
    void writeAll(const QByteArray &bytes);
    void slaveClosed(QByteArray &buffer, QByteArray &pending);
    NodeState &nodeLocked(int node);
    const NodeState *findLocked(int node) const;
    Fault takeFaultLocked(const Transaction &t, NodeState &node);
    void stepLiveLocked(double seconds);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_logChanged;
    std::map<int, std::unique_ptr<NodeState>> m_nodes;
    QByteArray m_defaultIdentification;
    quint16 m_unlockValue;
    std::mt19937 m_random;
    double m_liveTime = 0;
    std::map<int, Fault> m_transactionFaults;
    struct RequestFault
    {
        int node, function, start, count;
        Fault fault;
    };
    std::vector<RequestFault> m_requestFaults;
    QVector<Transaction> m_log;
    int m_lastNumber = 0;
    std::function<void(const Transaction &)> m_observer;
    QElapsedTimer m_clock;

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_liveTickMs{0};
    std::atomic<double> m_liveScale{1.0};
    std::atomic<int> m_frameGapMs{10};
    std::atomic<quint64> m_discarded{0};
    int m_master = -1;
    int m_wake[2] = {-1, -1};
    QString m_portPath;
    std::thread m_thread;
};

} // namespace sim
