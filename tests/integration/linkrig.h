#pragma once
// The real link on its own bus control against the simulated controller, on a copy of the sample program folder
// whose COM1 is the controller's pseudo-terminal. The profile is the sample's unit600 profile (node 1, R1 holding
// 0..39, R2 input 0..15, W1) unless the test names another.

#include "link/modbuspanel.h"
#include "platform/inifile.h"
#include "platform/modbuscontrol.h"
#include "platform/timer.h"
#include "simcontroller.h"
#include "support/modbuspanel_testaccess.h"
#include "support/testsupport.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

namespace linkrig {

inline const QString Device = QStringLiteral("Device Unit 1");
// [ModbusPanel] texts of the sample's english.lng.
inline const QString Closed = QStringLiteral("Port closed");
inline const QString Waiting = QStringLiteral("Waiting for port...");
inline const QString CommOk = QStringLiteral("Communication OK");
inline const QString ErrorDevice = QStringLiteral("No answer from");

// The bus control waits in real time whatever the time scale, so the rig keeps its reply time-out short, yet long
// enough for the simulator of a busy machine (CI may share its machine with another build).
constexpr int TimeoutMs = 500;

// Seed values: distinct per register, per kind and per generation, with negative ones among them.
inline quint16 holdingSeed(int generation, int reg)
{
    const int v = generation * 100 + reg;
    return quint16(reg % 5 == 3 ? -v : v);
}

inline quint16 inputSeed(int generation, int reg)
{
    const int v = 20000 + generation * 100 + reg;
    return quint16(reg % 4 == 1 ? -v : v);
}

} // namespace linkrig

class LinkRig
{
public:
    LinkRig() = default;
    LinkRig(const LinkRig &) = delete;
    LinkRig &operator=(const LinkRig &) = delete;

    // Starts the controller, maps COM1 onto it, applies the [CommInitModbus] lines ("key=value") over the sample's
    // and loads the profile into the link and the controller. The port stays closed.
    bool setUp(const QStringList &commLines = {}, QString *error = nullptr,
               const QString &profileName = QStringLiteral("unit600_english.pls"))
    {
        const auto fail = [error](const QString &what) {
            if (error)
                *error = what;
            return false;
        };
        if (!dir.isValid())
            return fail(QStringLiteral("no temporary folder"));
        root = testsupport::useSampleCopy(dir);
        systemFile = root + QStringLiteral("cfg/system_demo.inn");
        languageFile = root + QStringLiteral("cfg/english.lng");
        profileFile = root + QStringLiteral("profile/") + profileName;
        QString simError;
        if (!sim.start(&simError))
            return fail(simError);
        platform::IniFile system(systemFile);
        bool written = system.writeString(QStringLiteral("SerialPorts"), QStringLiteral("COM1"), sim.portPath()) &&
                       system.writeString(QStringLiteral("SerialPorts"), QStringLiteral("COM2"),
                                          root + QStringLiteral("no-such-port")) &&
                       system.writeString(QStringLiteral("CommInitModbus"), QStringLiteral("TimeOuttrans"),
                                          QString::number(linkrig::TimeoutMs));
        for (const QString &line : commLines)
            written =
                written && system.writeString(QStringLiteral("CommInitModbus"), line.section(QLatin1Char('='), 0, 0),
                                              line.section(QLatin1Char('='), 1));
        if (!written)
            return fail(QStringLiteral("cannot write ") + systemFile);
        if (!sim.loadProfile(profileFile, &simError))
            return fail(simError);

        panel = std::make_unique<TModbusPanel>();
        panel->SetDataRoot(root);
        panel->SetSettingsFile(systemFile);
        panel->SetLanguageFile(languageFile);
        panel->SetProfileFile(profileFile);
        try {
            panel->LoadProfile();
        } catch (const std::exception &e) {
            return fail(QString::fromUtf8(e.what()));
        }
        QObject::connect(panel.get(), &TModbusPanel::OnCycleDone, [this] {
            ++cycles;
            if (onCycle)
                onCycle();
            // The main window re-arms the poll timer after each cycle.
            if (cycles < stopAfter)
                panel->ArmPollTimer();
        });
        QObject::connect(panel.get(), &TModbusPanel::StatusTextChanged,
                         [this](const QString &text) { statusTexts << text; });
        // Connected after the link's own handler, so this sees what the link made of the transaction.
        QObject::connect(panel->ModbusControl(), &platform::ModbusControl::OnComplete, [this](int n) {
            results << n;
            // A success clears the count only when its answer is stored, a moment later.
            if (n != 0)
                errorCounts << (panel->Devices().Count() > 0 ? device()->ErrorCount : -1);
        });
        return true;
    }

    void setUnlockValue(const QString &value)
    {
        platform::IniFile(systemFile)
            .writeString(QStringLiteral("ControllerCodes"), QStringLiteral("UnlockValue"), value);
    }

    // Opens the port and lets the cycle run, as logging start does.
    bool startPolling()
    {
        TModbusPanelTestAccess::StopRequested(*panel) = 0;
        TModbusPanelTestAccess::OpenPort(*panel);
        if (!panel->ModbusControl()->OpenError().isEmpty()) {
            qWarning("%s", qPrintable(panel->ModbusControl()->OpenError()));
            return false;
        }
        TModbusPanelTestAccess::PollTimer(*panel)->setEnabled(true);
        return true;
    }

    // Lets n more cycles run and stops re-arming after them; nothing is under way when it returns true.
    bool runCycles(int n, int timeoutMs = 30000)
    {
        stopAfter = cycles + n;
        panel->ArmPollTimer();
        return QTest::qWaitFor([&] { return cycles >= stopAfter; }, timeoutMs);
    }

    void seedHolding(int generation)
    {
        for (int reg = 0; reg < 40; ++reg)
            sim.setHolding(1, reg, linkrig::holdingSeed(generation, reg));
    }
    void seedInput(int generation)
    {
        for (int reg = 0; reg < 16; ++reg)
            sim.setInput(1, reg, linkrig::inputSeed(generation, reg));
    }
    void seed(int generation)
    {
        seedHolding(generation);
        seedInput(generation);
    }

    // The payload text the link must show for the controller's registers as they are now.
    QString holdingText(int first = 0, int count = 40) const
    {
        QString text;
        for (int reg = first; reg < first + count; ++reg)
            text += QString::number(qint16(sim.holding(1, reg))) + QLatin1Char(';');
        return text;
    }
    QString inputText(int first = 0, int count = 16) const
    {
        QString text;
        for (int reg = first; reg < first + count; ++reg)
            text += QString::number(qint16(sim.input(1, reg))) + QLatin1Char(';');
        return text;
    }

    TMDevice *device() const { return TModbusPanelTestAccess::Devices(*panel).GetItem(0); }
    QString status() const { return panel->StatusLabel()->text(); }

    // The controller's log from transaction number first on.
    QVector<sim::Transaction> transactionsFrom(int first) const
    {
        QVector<sim::Transaction> list;
        for (const sim::Transaction &t : sim.transactions()) {
            if (t.number >= first)
                list << t;
        }
        return list;
    }

    // Declared in this order so the link lets go of the port before the controller and the folder go.
    QTemporaryDir dir;
    sim::SimController sim;
    std::unique_ptr<TModbusPanel> panel;
    QString root, systemFile, languageFile, profileFile;

    int cycles = 0;
    int stopAfter = 1 << 30;
    std::function<void()> onCycle; // runs on every OnCycleDone, before the re-arm
    QStringList statusTexts;
    QList<int> results;     // result of every completed transaction, as the link got it
    QList<int> errorCounts; // the device's ErrorCount after each failed one
};
