/*
 * Drives a TModbusPanel against FakeModbusControl, which records every transaction with its
 * request and answers through answer or a default pattern. Started transactions wait in a queue
 * and complete one at a time through queued calls, emitting OnComplete, while run ones complete at
 * once. PanelRig writes the system, language and profile files into a temporary root, hands the
 * control to the panel, and offers runCycles to let a number of poll cycles run and settle to wait
 * until no transaction or payload step is pending.
 */
#pragma once
// A link on a bus control without a bus: the fake records every transaction and answers from a script, completing
// started ones queued as the real control does. The rig writes a system file, a language file and a profile.

#include "link/modbuspanel.h"
#include "platform/modbuscontrol.h"
#include "platform/timer.h"
#include "support/modbuspanel_testaccess.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMetaObject>
#include <QTemporaryDir>
#include <functional>
#include <memory>

struct FakeTransaction
{
    int function = 0;
    int memStart = 0;
    int memQty = 0;
    QString node;
    QVector<quint16> registers; // request registers as sent
    bool sync = false;
    // Functions 4 and 17 count from 30001, the others from 40001: function 3 at 40011 gives offset
    // 10, function 4 at 30005 gives 4.
    int offset() const { return memStart - ((function == 4 || function == 17) ? 30001 : 40001); }
};

struct FakeOutcome
{
    int result = 0;
    QVector<quint16> registers;
    QByteArray reportBytes;
};

class FakeModbusControl : public platform::ModbusControl
{
public:
    QList<FakeTransaction> log;
    // Default: success, answer register i = register offset + i.
    std::function<FakeOutcome(const FakeTransaction &)> answer;
    // With hold set a test calls release() itself, one completion per call, to check what the
    // panel does while a transaction is busy.
    bool hold = false; // started transactions stay busy until release()
    QList<bool> enabledCalls;
    int releaseCalls = 0;
    std::function<void()> onBusyPoll;
    std::function<void(const FakeTransaction &)> onStart;

    void StartTransaction() override
    {
        // A started transaction is logged with sync false and queued; onStart sees it before any
        // completion can happen.
        m_pending.append(record(false));
        m_busy = true;
        if (onStart)
            onStart(m_pending.last());
        if (!hold)
            release();
    }
    void release()
    {
        // Queued, so the completion arrives from the event loop after StartTransaction has
        // returned, as from the real control.
        QMetaObject::invokeMethod(
            this, [this] { completeOne(); }, Qt::QueuedConnection);
    }
    void RunTransaction() override
    {
        // A run transaction is logged with sync true and its outcome applied at once, without
        // queueing or OnComplete.
        const FakeTransaction t = record(true);
        apply(outcomeFor(t));
    }
    bool Busy() const override
    {
        // onBusyPoll lets a test act each time the panel asks whether the control is busy.
        if (onBusyPoll)
            onBusyPoll();
        return m_busy;
    }
    void setEnabled(bool enabled) override
    {
        enabledCalls << enabled;
        m_open = enabled;
    }
    // Only counted; the fake has no port to let go of.
    void ReleasePort() override { ++releaseCalls; }
    bool isOpen() const { return m_open; }

    QList<int> memStarts() const
    {
        QList<int> starts;
        for (const FakeTransaction &t : log)
            starts << t.memStart;
        return starts;
    }

private:
    FakeTransaction record(bool sync)
    {
        FakeTransaction t;
        t.function = Function_;
        t.memStart = MemStart.toInt();
        t.memQty = MemQty;
        t.node = NodeAddress;
        t.registers = requestRegisters();
        t.sync = sync;
        log << t;
        return t;
    }
    FakeOutcome outcomeFor(const FakeTransaction &t) const
    {
        if (answer)
            return answer(t);
        FakeOutcome o;
        // By default reads of functions 3 and 4 answer offset plus index: function 3 at 40011 with
        // quantity 3 answers 10, 11, 12; other functions get no registers and result 0.
        if (t.function == 3 || t.function == 4) {
            for (int i = 0; i < t.memQty; ++i)
                o.registers << quint16(t.offset() + i);
        }
        return o;
    }
    void apply(const FakeOutcome &o)
    {
        // Result 0 gives the OK text, any other result the failure text.
        setOutcome(o.result, o.result == 0 ? QStringLiteral("Transaction OK") : QStringLiteral("Failed"), o.registers,
                   o.reportBytes);
    }
    void completeOne()
    {
        // A completion with nothing pending, such as a second release() for one start, does
        // nothing.
        if (m_pending.isEmpty())
            return;
        const FakeTransaction t = m_pending.takeFirst();
        const FakeOutcome o = outcomeFor(t);
        // Busy stays set while more are queued, and is set before the outcome and OnComplete, so a
        // handler asking Busy sees the state after this completion.
        m_busy = !m_pending.isEmpty();
        apply(o);
        emit OnComplete(o.result);
    }

    QList<FakeTransaction> m_pending;
    bool m_busy = false;
    bool m_open = false;
};

// Status texts of the rig's language file.
namespace rigtext {
// These must match the texts the rig's language file writes under [ModbusPanel], which the panel
// shows in its status label.
inline const QString Closed = QStringLiteral("Port closed");
inline const QString Waiting = QStringLiteral("Waiting for port...");
inline const QString NoComm = QStringLiteral("No communication");
inline const QString CommOk = QStringLiteral("Communication OK");
inline const QString ErrorDevice = QStringLiteral("No answer from");
inline const QString EmptyFile = QStringLiteral("Profile is empty");
} // namespace rigtext

class PanelRig
{
public:
    // Keys of [CommInitModbus] that differ from the defaults, and the [ControllerCodes] lines.
    explicit PanelRig(const QString &profile, const QString &commOverrides = QString(),
                      const QString &controllerCodes = QStringLiteral("UnlockValue=4660\n"))
    {
        // All paths lie under the temporary folder, and root ends with a slash so file names can
        // be appended to it.
        root = dir.path() + QStringLiteral("/root/");
        systemFile = root + QStringLiteral("cfg/system_test.inn");
        languageFile = root + QStringLiteral("cfg/english.lng");
        profileFile = root + QStringLiteral("profile/test.pls");
        writeSystemFile(commOverrides, controllerCodes);
        testsupport::writeFile(languageFile, "[ModbusPanel]\r\n"
                                             "LabelPortClosed=Port closed\r\n"
                                             "LabelPortOpen=Port open\r\n"
                                             "LabelPortWaiting=Waiting for port...\r\n"
                                             "LabelPortNoComm=No communication\r\n"
                                             "LabelPortCommError=Communication error\r\n"
                                             "LabelPortCommOk=Communication OK\r\n"
                                             "LabelPortErrorDevice=No answer from\r\n"
                                             "LabelPortNoDevices=No devices\r\n"
                                             "LabelPortEmptyFile=Profile is empty\r\n");
        testsupport::writeFile(profileFile, profile.toUtf8());
        control = new FakeModbusControl;
        // The panel is given the fake control; the rig keeps only the raw pointer for inspection.
        panel = std::make_unique<TModbusPanel>(nullptr, control);
        panel->SetDataRoot(root);
        panel->SetSettingsFile(systemFile);
        panel->SetLanguageFile(languageFile);
        panel->SetProfileFile(profileFile);
    }

    void writeSystemFile(const QString &commOverrides, const QString &controllerCodes)
    {
        // The defaults a test starts from; commOverrides replaces or removes them by key.
        QStringList comm = {QStringLiteral("CommAdapter=COM1"),  QStringLiteral("Commsettings=19200,N,8,1"),
                            QStringLiteral("TimeOuttrans=500"),  QStringLiteral("DelayBetween=20"),
                            QStringLiteral("DataMode=RTU"),      QStringLiteral("TimesBeforeNoCommError=3"),
                            QStringLiteral("DebugEnable=false"), QStringLiteral("Enabled=true")};
        for (const QString &line : commOverrides.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QString key = line.section(QLatin1Char('='), 0, 0);
            // Every default with the line's key is dropped, and i steps back after a removal so
            // the next entry is not skipped.
            for (int i = 0; i < comm.size(); ++i) {
                if (comm[i].section(QLatin1Char('='), 0, 0) == key)
                    comm.removeAt(i--);
            }
            // A value of <missing> drops the key without a replacement: "DelayBetween=<missing>"
            // leaves no DelayBetween, while "TimeOuttrans=1000" replaces 500.
            if (!line.endsWith(QLatin1String("=<missing>")))
                comm << line;
        }
        // Lines are joined with CRLF, and controllerCodes is appended as given, by default
        // "UnlockValue=4660\n".
        const QString text = QStringLiteral("[CommInitModbus]\r\n") + comm.join(QStringLiteral("\r\n")) +
                             QStringLiteral("\r\n[ControllerCodes]\r\n") + controllerCodes;
        testsupport::writeFile(systemFile, text.toUtf8());
    }

    TMDevice *device(int i) const { return TModbusPanelTestAccess::Devices(*panel).GetItem(i); }
    QString status() const { return panel->StatusLabel()->text(); }

    // Lets the cycle run until n cycles are done; the handler re-arms the poll timer as the main window does.
    bool runCycles(int n, int timeoutMs = 5000)
    {
        int cycles = 0;
        // The handler counts cycles and records the log size at each, re-arming the poll timer
        // only while fewer than n are done, so the cycle stops after the n-th.
        const auto connection = QObject::connect(panel.get(), &TModbusPanel::OnCycleDone, [&] {
            ++cycles;
            cycleLogSizes << int(control->log.size());
            if (cycles < n)
                TModbusPanelTestAccess::PollTimer(*panel)->setEnabled(true);
        });
        // The first cycle needs the timer armed here; the handler arms the rest.
        TModbusPanelTestAccess::PollTimer(*panel)->setEnabled(true);
        QElapsedTimer clock;
        clock.start();
        // Events are processed in 5 ms slices so queued completions and timers run while the clock
        // is checked.
        while (cycles < n && clock.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The handler captures cycles by reference, so it is disconnected before that local goes
        // away.
        QObject::disconnect(connection);
        // False when the timeout came first.
        return cycles == n;
    }

    // Processes events until nothing is under way: no transaction, no payload step pending.
    void settle()
    {
        QElapsedTimer clock;
        clock.start();
        // At least one pass runs so completions queued just before the call are delivered; after 5
        // seconds it gives up either way.
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        } while ((control->Busy() || TModbusPanelTestAccess::PayloadTimer(*panel)->Enabled()) &&
                 clock.elapsed() < 5000);
    }

    QTemporaryDir dir;
    QString root, systemFile, languageFile, profileFile;
    FakeModbusControl *control = nullptr; // owned by the panel
    std::unique_ptr<TModbusPanel> panel;
    // Grows across runCycles calls; each entry is the length of control->log when a cycle ended.
    QList<int> cycleLogSizes; // transactions logged when each cycle finished
};
