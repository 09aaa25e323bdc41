// The PC-tool window's doors: the login with its access codes, the controller's user-panel lock dialogue and the
// start of the firmware programmer.
#include "piview.h"

#include "accesscodes.h"
#include "formmain.h"
#include "forms.h"
#include "link/apptools.h"
#include "link/controllercodes.h"
#include "link/modbuspanel.h"
#include "link/unitputback.h"
#include "platform/process.h"
#include "platform/prompts.h"
#include "platform/timer.h"
#include "splashscreen.h"
#include "startup.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QLabel>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#ifdef Q_OS_WIN
const QString TPIViewForm::SenloFileName = QStringLiteral("Senlo.exe");
#else
const QString TPIViewForm::SenloFileName = QStringLiteral("senlo");
#endif

namespace {

const int UnlockRequestRegister = ControllerCodes::Register(ControllerCodes::Code::PanelUnlockRequest);
// Read-backs that may differ before the code counts as wrong: the fifth mismatch ends the dialogue.
constexpr int LockRetries = 4;

// The value of a one-register read, as the unsigned 16-bit register holds it; false for a failed read.
bool registerValue(const QString &answer, int &value)
{
    if (answer.contains(QLatin1String("Error"), Qt::CaseInsensitive))
        return false;
    int v = 0;
    if (!AppTools::ReadWhole(AppTools::GetRecordField(answer, 0).trimmed(), v))
        return false;
    value = v & 0xFFFF;
    return true;
}

QString systemFile()
{
    return Splashscreen ? Splashscreen->CurrentInifilesPath.SystemFile : QString();
}

// The dialogue's writes that change what the unit holds, each counted only once the unit holds its value.
UnitPutBack::TResult writeHeld(TModbusPanel &Link, const QList<UnitPutBack::TWrite> &Writes)
{
    return UnitPutBack::Run(Writes, UnitPutBack::DirectUnit(Link));
}

// The typed text goes as soon as it has been used.
void forget(QString &text)
{
    text.fill(QLatin1Char(' '));
    text.clear();
}

} // namespace

bool TPIViewForm::SetPasswordCharMsg(const QString &Caption, const QString &Prompt, QString &Value)
{
    return platform::prompts().inputQuery(Caption, Prompt, Value, true);
}

void TPIViewForm::LoginClick()
{
    // The window waits for the login under way; a second one would only queue behind it.
    if (LoginRunning())
        return;
    QString typed;
    if (!SetPasswordCharMsg(QStringLiteral("Login"), QStringLiteral("Enter password"), typed))
        return;
    QStringList problems;
    bool renew = false;
    QList<AccessCodes::TKeyEntry> entries = AccessCodes::ReadEntries(systemFile(), &problems, &renew);
    QByteArray code = typed.toUtf8();
    forget(typed);
    for (const QString &problem : std::as_const(problems))
        tellOnce(problem);
    // The derivation takes a second or more: on a worker, so that the poll cycle and the datalog lines go on. The
    // worker has the entries and the code's bytes to itself, and wipes them.
    m_loginRenew = renew;
    m_loginUnderWay = true;
    MainMenu->setEnabled(false);
    setCursor(Qt::WaitCursor);
    m_login->setFuture(QtConcurrent::run(
        [entries = std::move(entries), code = std::move(code)]() mutable { return AccessCodes::Find(entries, code); }));
}

bool TPIViewForm::LoginRunning() const
{
    return m_loginUnderWay;
}

void TPIViewForm::loginDone()
{
    m_loginUnderWay = false;
    MainMenu->setEnabled(true);
    unsetCursor();
    const AccessCodes::TAccess access = m_login->result();
    // An old entry locks its user out; the box says why and how to mend it, whatever was typed.
    if (m_loginRenew && access == AccessCodes::TAccess::None)
        platform::prompts().showMessage(AccessCodes::RenewMessage(systemFile()));
    switch (access) {
    case AccessCodes::TAccess::Factory:
        PagesTab->setTabEnabled(PagesTab->indexOf(FactoryPage), true);
        PagesTab->setTabVisible(PagesTab->indexOf(FactoryPage), true);
        break;
    case AccessCodes::TAccess::Service:
        PagesTab->setTabVisible(PagesTab->indexOf(ServicePage), true);
        break;
    case AccessCodes::TAccess::MainWindow:
        PCToolOnly = false;
        if (FormMain) {
            FormMain->GraphControlsPanel->setVisible(true);
            FormMain->TheTab->setVisible(true);
            FormMain->PCToolLeft = true;
        }
        close(); // shows the main window
        break;
    case AccessCodes::TAccess::None:
        break;
    }
}

void TPIViewForm::queueProgramEnd(bool restart)
{
    if (restart)
        RequestRestartAtExit();
    QTimer::singleShot(0, this, [] {
        if (FormMain)
            FormMain->close();
    });
}

void TPIViewForm::PanelLockStep()
{
    if (m_lockStepRunning || !FormMain || !FormMain->ModbusPanel)
        return;
    m_lockStepRunning = true;
    TModbusPanel &link = *FormMain->ModbusPanel;
    const auto endDialogue = [this] {
        LockState = 4;
        forget(EnteredCode);
    };
    int value = 0;
    switch (LockState) {
    case 0: {
        const QString answer = link.ReadHoldingRegisters(PanelCodeRegister, 1);
        if (!registerValue(answer, value)) {
            // A line fault must not ask for a code whose cancel would end the program: the next line reads again.
            tellOnce(QStringLiteral("the user-panel lock could not be read (%1); it is read again with every line.")
                         .arg(answer.trimmed()));
            break;
        }
        if (value == 0) {
            endDialogue();
            break;
        }
        // Without the request value no code could be offered: asking for one would only end the program.
        QString error;
        if (!ControllerCodes::Read(systemFile(), ControllerCodes::Code::PanelUnlockRequest, m_unlockRequest, &error)) {
            const QString message = error + QStringLiteral(": the user panel cannot be unlocked.");
            FormMain->LogEvent(message);
            platform::prompts().showMessage(message);
            endDialogue();
            break;
        }
        for (;;) {
            QString code;
            if (!SetPasswordCharMsg(QStringLiteral("Device is locked"), QStringLiteral("Please Enter a Code"), code) ||
                code.isEmpty()) {
                takeBackUnlockRequest(link);
                endDialogue();
                queueProgramEnd(false);
                break;
            }
            int number = 0;
            const bool usable = AppTools::ReadWhole(code.trimmed(), number) && number >= 1 && number <= 0xFFFF;
            forget(code);
            if (usable) {
                EnteredCode = QString::number(number);
                LockState = 1;
                break;
            }
            platform::prompts().showMessage(QStringLiteral("The code is a whole number from 1 to 65535."));
        }
        break;
    }
    case 1: {
        // The request holds what was written; the code register holds the code only when it is right, which is the
        // dialogue's own check: a code not held is its first check, any other miss is tried again with every line.
        const UnitPutBack::TResult result =
            writeHeld(link, {{UnlockRequestRegister, m_unlockRequest}, {PanelCodeRegister, EnteredCode.toInt()}});
        const bool checked = result.Done() || (result.Missed.size() == 1 &&
                                               result.Missed.first().Why == UnitPutBack::TMissed::TWhy::NotHeld &&
                                               result.Missed.first().Write.Register == PanelCodeRegister);
        if (!checked) {
            tellOnce(QStringLiteral("the code did not reach the user panel: %1. It is tried again with every line.")
                         .arg(result.Text(&link)));
            break;
        }
        LockState = result.Done() ? 3 : 2;
        LockRetryCount = result.Done() ? 0 : 1;
        break;
    }
    case 2:
        // Compared as numbers: the panel holds the code unsigned, "0012" and 12 are the same code.
        if (registerValue(link.ReadHoldingRegisters(PanelCodeRegister, 1), value) && value == EnteredCode.toInt()) {
            LockState = 3;
        } else if (LockRetryCount < LockRetries) {
            ++LockRetryCount;
        } else {
            platform::prompts().showMessage(WrongCodeText);
            takeBackUnlockRequest(link);
            endDialogue();
            queueProgramEnd(true);
        }
        break;
    case 3: {
        // The code register takes a write only while the unlock request stands: the request goes last, and only
        // once the unit holds the cleared code.
        UnitPutBack::TResult result = writeHeld(link, {{PanelCodeRegister, 0}});
        if (result.Done())
            result = writeHeld(link, {{UnlockRequestRegister, 0}});
        if (!result.Done()) {
            // The unit decides whether the panel is unlocked: the next line tries again.
            tellOnce(QStringLiteral("the code was accepted, but the user panel is not unlocked: %1. It is tried "
                                    "again with every line.")
                         .arg(result.Text(&link)));
            break;
        }
        endDialogue();
        platform::prompts().showMessage(OkCodeText);
        break;
    }
    default:
        break;
    }
    m_lockStepRunning = false;
}

void TPIViewForm::takeBackUnlockRequest(TModbusPanel &Link)
{
    const UnitPutBack::TResult result = writeHeld(Link, {{UnlockRequestRegister, 0}});
    if (result.Done())
        return;
    const QString message =
        QStringLiteral("The user panel's unlock request was not taken back (%1): the unit may still wait for a code.")
            .arg(result.Text(&Link));
    FormMain->LogEvent(message);
    platform::prompts().showMessage(message);
}

bool TPIViewForm::FirmwareRunning() const
{
    return platform::ProcessRunning(m_firmwarePid);
}

void TPIViewForm::FirmwareClick()
{
    const QString path = CurrentDataRoot() + QStringLiteral("sw_upgrade/") + SenloFileName;
    if (!QFileInfo(path).isFile()) {
        platform::prompts().showMessage(QStringLiteral("Firmware exec not found"));
        return;
    }
    // Two programmers on one port would garble each other's records, and the controller's firmware with them.
    if (FirmwareRunning()) {
        platform::prompts().showMessage(QStringLiteral("The firmware programmer is already running. Finish or close "
                                                       "it before starting it again."));
        return;
    }
    // A tool's run would lose its bus in the middle.
    if (!ToolsAgreeToBusAction(TBusAction{QStringLiteral("Firmware"), false}))
        return;
    // The logging auto-start would reach the port under the programmer, even while the port is being released for
    // it: a start that is due waits for the programmer's end, or for this start to fail.
    const bool autoStartDue = FormMain && FormMain->TimerLogAutostart->Enabled();
    if (autoStartDue)
        FormMain->TimerLogAutostart->setEnabled(false);
    const auto holdAutoStart = qScopeGuard([this, autoStartDue] {
        if (!autoStartDue)
            return;
        if (FirmwareRunning())
            m_autoStartHeld = true;
        else if (FormMain)
            FormMain->TimerLogAutostart->setEnabled(true);
    });
    // Senlo needs the serial port the link polls on: logging stops and stays off while it programs.
    if (FormMain) {
        if (!FormMain->StopLogAndWaitLinkClosed()) {
            const QString message = QStringLiteral(
                "The serial port could not be released in time: the firmware programmer was not started.");
            FormMain->LogEvent(message);
            platform::prompts().showMessage(message);
            return;
        }
        FormMain->LogEvent(QStringLiteral("Logging stopped and the port closed for the firmware programmer ") + path +
                           QStringLiteral("; start logging again once it has finished."));
        m_stoppedForFirmware = true;
    }
    m_firmwarePid = 0;
    if (!StartFirmware || !StartFirmware(path, &m_firmwarePid))
        platform::prompts().showMessage(QStringLiteral("The firmware programmer could not be started: ") + path);
    // Only now is it known whether the programmer runs, and so which notice is the true one.
    liveWatchTick();
}

TUnitOwner::Answer TPIViewForm::QueryBusAction(const TBusAction &Action)
{
    // The programmer holds the unit's port: any poll on it, even the one a stop finishes, cuts into its erase and
    // leaves the controller without firmware. Nothing here can put that back, so even a way out is refused.
    if (!FirmwareRunning())
        return Answer::Agree;
    platform::prompts().showMessage(
        Action.Refusal(QStringLiteral("the firmware programmer"), QStringLiteral("it is programming the controller")));
    return Answer::Refuse;
}
