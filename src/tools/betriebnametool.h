#pragma once
// The commissioning tool: a step-by-step window beside the main window with which an installer puts a unit into
// operation. It shows the controller's settings from the newest datalog line, writes every change at once to a
// register it finds by name in the commissioning file, and ends by storing the settings as a setpoint file.
// betriebnametool.cpp: window, file, start and finish, page order, named writes, room names, refresh tick.

#include "tools/commissioningfile.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace platform {
class Timer;
}

class TBetriebnametool : public QWidget
{
    Q_OBJECT
public:
    explicit TBetriebnametool(QWidget *parent = nullptr);
    ~TBetriebnametool() override;

    static constexpr int LastPage = 4;
    // The device whose setpoints the tool saves.
    static const QString DeviceName;

    // ---- state
    quint8 Active = 0;        // 1 from PrepareTool until the window closes: the main window hands over every line
    QStringList DatalogLines; // every line since PrepareTool, oldest first; only the newest is read
    QStringList PageValues;   // one converted value per row of the page shown, rebuilt every tick
    QStringList RoomNames;    // the 21 names read from the controller
    Commissioning::TCommissioningFile File;
    quint8 HbdePanelReady = 0;
    qint32 LastRoomMask = 0;
    qint32 LastSensorMask = 0;
    qint32 LastOperatingMode = 9999;

    // ---- controls
    QWidget *ActionArea = nullptr; // the pages and the button bar, held back while an action runs
    QTabWidget *Steppage = nullptr;
    QWidget *Auswahl = nullptr;
    QWidget *Einregulerung = nullptr;
    QWidget *Raumkonfiguration = nullptr;
    QWidget *Heizmodulkonfiguration = nullptr;
    QWidget *Sensorkonfiguration = nullptr;
    QPushButton *But_uploadsetpoints = nullptr;
    QPushButton *but_savesetpoints = nullptr;
    QPushButton *but_startINBT = nullptr;
    QPushButton *but_ResetHourCounters = nullptr;
    QPushButton *but_setpointfile[4] = {};
    QWidget *ButPanel = nullptr;
    QPushButton *ButNext = nullptr;
    QPushButton *ButBack = nullptr;
    QPushButton *butBackAndsave = nullptr;
    QPlainTextEdit *infomemo = nullptr;
    platform::Timer *UpdateValues = nullptr;
    QGroupBox *group_einregulerung = nullptr;
    QPushButton *but_einregulerung_an = nullptr;
    QPushButton *but_einregulerung_aus = nullptr;

    // ---- called by the main window
    // Page 0 alone, button bar hidden, the file loaded, the combo boxes filled. False when preparing failed; the
    // tool is then inactive again and has said why.
    bool PrepareTool();
    bool HasDatalogLine() const { return !DatalogLines.isEmpty(); }
    // A tool action (a button's sequence, a write, a value entry) is under way.
    bool ActionRunning() const { return m_actionRunning; }

    // ---- handlers
    void FormShow();
    void FormClose();
    void UpdateValuesTimer();
    void ButNextClick();
    void ButBackClick();
    void butBackAndsaveClick();
    void but_startINBTClick();
    void but_ResetHourCountersClick();
    void but_savesetpointsClick();
    void But_uploadsetpointsClick();
    void but_setpointfile1Click() { but_setpointfileClick(0); }
    void but_setpointfile2Click() { but_setpointfileClick(1); }
    void but_setpointfile3Click() { but_setpointfileClick(2); }
    void but_setpointfile4Click() { but_setpointfileClick(3); }

    // ---- operations the pages share
    bool LoadCommissioningFile(const QString &FileName);
    void ApplyComponentTexts(const QStringList &Lines);
    // Writes Value to the register of RegisterName, looked up in Rows (Section names them in the memo). A name
    // without a register makes no bus traffic. True when the write was confirmed.
    bool NamedWrite(const QString &RegisterName, const QStringList &Rows, const QString &Section, int Value);
    // The value entry for one row and its shown value; the entry writes by itself.
    void EditDescriptorRow(const QString &ShownValue, const QString &Row);
    void ClearComboSelections();
    void ReadRoomNames();
    void WriteRoomName(const QString &Name, int Index);
    void LoadSetpointFileToDevice(const QString &Path);
    void BalancingOffSequence();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    QWidget *buildSelectionPage();
    void but_setpointfileClick(int Position);
    // Runs one user action; a second one while it runs is passed over.
    void runAction(const std::function<void()> &Body);
    // False once the window was closed during the action: it ends at its next step.
    bool actionGoesOn() const { return !m_actionEnded; }
    QWidget *ownedComponent(const QString &Name) const;
    void showPage(int Index);
    void nextPage();
    void startRun();
    void finishRun();
    // Starts logging with a new datalog; without a line yet, a countdown of Seconds. False when the action ended.
    bool startLogging(int Seconds);
    bool waitForFirstLine();
    // Until Count more datalog lines came, at most 10 s.
    void waitForCycles(int Count);
    void countdown(const QString &Info, int Seconds);
    void saveDeviceSetpoints();
    bool confirmedWrite(int Value, int Register);
    void memo(const QString &Line);
    void message(const QString &Text);
    void refreshPage();
    QString newestLine() const;

    bool m_actionRunning = false;
    bool m_actionEnded = false;
};
