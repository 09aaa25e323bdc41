#pragma once
// A simulated bench safety tester (protective-conductor "PW" and high-voltage test) on a pseudo-terminal pair. It
// takes text commands ended by a line feed, as either model, answers each query with one line, runs a status
// script after a measurement, and injects faults on demand. It runs on its own thread; every accessor is
// thread-safe. The answer forms and the status scripts are our model of the two testers, not their documentation:
// - PX2400 writes numbers with two decimals ("3" read back as "3.00"), its voltage type "DC", status "32" when ready;
// - VT6610 reads settings back at fixed widths (time 4, PW current 2, HV voltage 4, Imax 4 characters, the text as
//   set, padded with leading zeros, cut when longer), its voltage type "AC", status as three digits ("000" ready).

#include "ptyport.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

namespace sim {

class SafetyTesterSim
{
public:
    enum class Model
    {
        PX2400,
        VT6610
    };
    static QString modelName(Model model);
    // "PX2400" or "VT6610" in any letter case; false for anything else.
    static bool parseModel(const QString &name, Model &model);

    // Statuses after a measurement starts: each status query takes the next, the last one repeats.
    static const QList<int> &defaultEcScript(); // 64 wait, 16 press the key, 128 test OK
    static const QList<int> &defaultHvScript(); // 64 wait, 32 press the key twice, 128 test OK

    // The values the READ queries answer, as texts sent as they stand (so "12mA" goes out as it is). An empty
    // one answers a reading that passes for the set values: PW 45 mOhm, 1 % above the set current, the voltage
    // of both; HV the set voltage plus 2 V, half the set Imax.
    struct Readings
    {
        QString ecResistance; // mOhm
        QString ecCurrent;    // A
        QString ecVoltage;    // V
        QString hvVoltage;    // V
        QString hvCurrent;    // mA
    };

    struct Faults
    {
        bool silent = false;      // answers nothing at all
        QString identification;   // answers *IDN? with this text when not empty
        int mangledReadBacks = 0; // the next n time read-backs answer one second more than was set
        QList<int> ecScript;      // status script of the PW measurement; empty: the default
        QList<int> hvScript;      // status script of the HV measurement; empty: the default
        QString splitAnswerTo;    // the answer to this command comes in two parts, splitPauseMs apart
        int splitPauseMs = 300;
        bool crBeforeLf = false; // every answer line ends with CR LF
        int idleStatus = -1;     // the status while no measurement runs; -1: the model's ready status
        // Status answers while a measurement runs go out this many ms late (0: at once); the tester answers in
        // order, so every answer after a late one waits behind it.
        int lateStatusMs = 0;
        QString unanswered; // this command gets no answer
        QString strayAfter; // after taking this command the tester also sends strayLine, unasked
        QString strayLine;
        int strayAt = 0; // 0: after every strayAfter; n: only after the n-th one since the faults were set
    };

    explicit SafetyTesterSim(Model model = Model::PX2400);
    ~SafetyTesterSim();
    SafetyTesterSim(const SafetyTesterSim &) = delete;
    SafetyTesterSim &operator=(const SafetyTesterSim &) = delete;

    bool start(QString *error = nullptr);
    void stop();
    bool isRunning() const { return m_pty.isRunning(); }
    QString portPath() const;

    Model model() const;
    void setModel(Model model);
    Faults faults() const;
    void setFaults(const Faults &faults);
    Readings readings() const;
    void setReadings(const Readings &readings);

    // Sends these bytes now, unasked, as an answer nobody read would still be on the line (counted as answered).
    void sendUnasked(const QByteArray &bytes);

    // Every command received, in order, without its line feed (a trailing blank kept).
    QStringList commands() const;
    // The wire as the tester saw it, so a test can wait until it has taken everything sent and answered it: bytes of
    // the commands handled (line feeds included; counted once each is answered) and bytes of answers written.
    qint64 bytesHandled() const { return m_bytesHandled; }
    qint64 bytesAnswered() const { return m_bytesAnswered; }
    void clearLog();
    // Called on the simulator's thread with each command as it arrives (for a verbose program).
    void setCommandObserver(std::function<void(const QString &)> observer);

private:
    // What the tester holds between commands.
    struct Settings
    {
        QString hvTime, hvVoltage, hvImax, hvType, ecTime, ecCurrent, ecMode;
    };

    void run();
    void handleLine(const QString &line);
    // The answer to one command, none for a command without one. Called with the mutex held.
    std::optional<QString> answerFor(const QString &command);
    QString settingReadBack(const QString &text, int width, bool mangle) const;
    QString status();
    QString reading(const QString &configured, double fallback) const;
    void send(const QString &line, bool split);
    // Sends the line now, or lateMs from now and after every answer queued before it.
    void answerLate(const QString &line, bool split, int lateMs);
    // Sends the queued answers that are due; the ms until the next one is due, -1 when none waits.
    int sendDue();
    void resetHv();

    mutable std::mutex m_mutex;

    Model m_model;
    Faults m_faults;
    Readings m_readings;
    Settings m_settings;
    QList<int> m_script; // running measurement's remaining statuses; empty when none runs
    struct Queued
    {
        qint64 dueMs; // on m_clock
        QString line;
        bool split;
    };
    QList<Queued> m_queue; // answers behind a late one, in order; used on the simulator's thread only
    QElapsedTimer m_clock;
    int m_strayCount = 0; // strayAfter commands taken since the faults were set
    QByteArray m_unasked; // waits for the simulator's thread to send it
    QStringList m_commands;
    std::function<void(const QString &)> m_observer;
    std::atomic<qint64> m_bytesHandled{0};
    std::atomic<qint64> m_bytesAnswered{0};
    PtyThread m_pty; // last: stopped before the members its loop uses go
};

} // namespace sim
