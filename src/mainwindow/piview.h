#pragma once
// The PC-tool window: a simplified front end for the KMR600 unit. A picture of the unit with its live readings on
// top, pages of named setpoints below, all of them TSDViewEditor controls. A click on a setpoint opens the value
// entry; the menu loads and saves setpoint files, starts and stops logging and changes the language. The window
// lives from the start to the end of the program and takes every datalog line from the broadcast.

#include "mainwindow/accesscodes.h"
#include "mainwindow/sdvieweditor.h"
#include "tools/toolhost.h"
#include "tools/unitowner.h"

#include <QFutureWatcher>
#include <QMainWindow>
#include <QMap>
#include <QStringList>
#include <functional>

class QAction;
class QFrame;
class QGridLayout;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class TDatalogObserver;
class TModbusPanel;

namespace platform {
class IniFile;
class Led;
class Timer;
} // namespace platform

class TPIViewForm : public QMainWindow, public TUnitOwner
{
    Q_OBJECT
public:
    explicit TPIViewForm(QWidget *parent = nullptr);
    ~TPIViewForm() override;

    // True until the login's third code switches to the main window; while true, closing this window ends the
    // program.
    bool PCToolOnly = true;
    QString WrongCodeText;
    QString OkCodeText;
    // The user-panel lock dialogue of a variant-2 controller: 0 check, 1 send the code, 2 confirm it, 3 accepted,
    // 4 done. It starts done: only a window that has been shown (InitFields) checks the lock.
    int LockState = 4;
    int LockRetryCount = 0;
    QString EnteredCode; // the code offered to the panel, while the dialogue runs
    // The panel's lock register (the unlock request's is a controller code, 129).
    static constexpr int PanelCodeRegister = 130;

    // Senlo, the firmware programmer, in the data root's sw_upgrade folder.
    static const QString SenloFileName;
    // Starts the firmware programmer detached and gives its process id; tests replace it.
    std::function<bool(const QString &Path, qint64 *Pid)> StartFirmware;
    // The firmware programmer this window started still runs: Firmware does not start a second one.
    bool FirmwareRunning() const;
    // As an owner of the unit (see TUnitOwner): every bus action is refused, stopping logging too, while the
    // firmware programmer started from here runs, since it holds the unit's port. The program's end leaves the
    // programmer alone: it is a program of its own.
    Answer QueryBusAction(const TBusAction &Action) override;
    bool BusActionAgreed(const TBusAction &) override { return true; }
    Answer QueryProgramEnd() override { return Answer::Agree; }
    bool ProgramEndAgreed() override { return true; }
    void ProgramEnds() override {}
    bool ProgramEndPending() const override { return false; }
    void DatalogLine(const QString &) override {}

    // ---- the unit picture
    QWidget *PiView = nullptr;
    QLabel *bypasssopen = nullptr, *bypassclosed = nullptr, *T7Image = nullptr, *T2TempImg = nullptr,
           *VarmefladeImg = nullptr;
    platform::Led *ComLed = nullptr;
    QLabel *InletFanLabel = nullptr, *ExhaustFanLabel = nullptr, *Version = nullptr;
    QPushButton *Button1 = nullptr;
    QFrame *CO2Panel = nullptr, *VOCPanel = nullptr;
    TSDViewEditor *T7Editor = nullptr, *SDViewEditor69 = nullptr, *SDViewEditor77 = nullptr;

    // Shown while no datalog lines come: the values on the window are no longer live, and why. The next line takes
    // it away.
    QLabel *NotLiveNotice = nullptr;
    // Why the values are not live: the firmware programmer has the port (or had it, and logging is still off),
    // logging is stopped, the unit does not answer or it refuses a read (an exception reply); empty while lines
    // come.
    QString NotLiveReason() const;

    // ---- the pages
    QTabWidget *PagesTab = nullptr;
    QWidget *MainPage = nullptr, *FactoryPage = nullptr, *ServicePage = nullptr;
    QFrame *CO2SensorPanel = nullptr, *UserSelect2Panel = nullptr, *VOCSensorPanel = nullptr;
    QStackedWidget *MainOptions = nullptr;
    QWidget *Normal = nullptr, *HeaterW = nullptr, *Fire = nullptr, *HeaterE = nullptr;
    QLabel *co2sensorheader = nullptr, *co2header = nullptr, *vocheader = nullptr;
    // The 24 header labels of the language section, by name.
    QMap<QString, QLabel *> HeaderLabels;
    TSDViewEditor *SDViewEditor08 = nullptr, *SDViewEditor12 = nullptr, *SDViewEditor13 = nullptr,
                  *SDViewEditor26 = nullptr, *SDViewEditor27 = nullptr, *SDViewEditor84 = nullptr,
                  *SDViewEditor85 = nullptr, *SDViewEditor114 = nullptr, *SDViewEditor115 = nullptr,
                  *SDViewEditor116 = nullptr, *SDViewEditor117 = nullptr, *SDViewEditor118 = nullptr,
                  *SDViewEditor119 = nullptr;

    // ---- the menu
    QMenuBar *MainMenu = nullptr;
    QAction *Exit = nullptr, *Language = nullptr, *Config = nullptr, *ConfigLoad = nullptr, *ConfigSave = nullptr,
            *Login = nullptr, *Firmware = nullptr, *StartStopLog = nullptr;

    // ---- handlers
    void FormCreate();
    void FormShow();
    void InitFields();
    void Button1Click() { InitFields(); }
    void FormClose();
    void ExitClick();
    void LanguageClick();
    void ConfigLoadClick();
    void ConfigSaveClick();
    void StartStopLogClick();
    // Asks for the code and derives its keys on a worker; the result is applied when the derivation ends.
    void LoginClick();
    // A login's keys are being derived: the window's menu waits, the link does not.
    bool LoginRunning() const;
    void FirmwareClick();
    void SetMenuName(QAction *Item, const platform::IniFile &LanguageFile);
    // Asks for a code through the prompt service, masked: the one place that decides how this window's codes are
    // typed. True with Value set on OK.
    bool SetPasswordCharMsg(const QString &Caption, const QString &Prompt, QString &Value);
    void PanelLockStep();
    void OnDatalogLine(TDatalogObserver *Observer, const QString &Line);
    void ViewEditorClick(QObject *Sender, const QString &RowText, const QString &ValueText);

    // The hardware variant the port scan found: 2, or 1 (also before any scan).
    int Variant() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildPicture();
    void buildPages();
    void buildMenu();
    void placeSensorPanels(int variant);
    // The window's size: all of it, but never more than the screen has room for.
    void fitToScreen();
    void applyVisibility();
    void tellOnce(const QString &text);
    // Ends the program through the main window's close, once the handler that asks for it has returned.
    void queueProgramEnd(bool restart);
    // The dialogue's end without a code: the unit's unlock request set back to 0, or the user told it was not.
    void takeBackUnlockRequest(TModbusPanel &Link);
    void liveWatchTick();
    void loginDone();
    QFutureWatcher<AccessCodes::TAccess> *m_login = nullptr;
    bool m_loginUnderWay = false; // from the code's box to the result shown
    bool m_loginRenew = false;    // the login under way met an old entry
    platform::Timer *m_liveWatch = nullptr;
    bool m_autoStartHeld = false;      // the logging auto-start was due when the programmer started
    bool m_stoppedForFirmware = false; // from Firmware until the next line
    qint64 m_firmwarePid = 0;          // the programmer started last
    // The notice's texts, by reason; the firmware programmer's while it runs and once it has finished.
    QString m_firmwareRunningText, m_firmwareText, m_stoppedText, m_silentText, m_refusedText;
    // A silent device's failure is an exception reply.
    bool unitRefusesRead() const;
    bool m_lockStepRunning = false;
    int m_unlockRequest = 0; // [ControllerCodes] PanelUnlockRequest, read when the lock is found
    // What went to the event log already, so each problem is told once.
    QStringList m_reportedProblems;
    QGridLayout *m_sensorColumn = nullptr;
};

extern TPIViewForm *PIViewForm;
