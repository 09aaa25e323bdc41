#pragma once
// The commissioning tool: a step-by-step window beside the main window with which an installer puts a unit into
// operation. It shows the controller's settings from the newest datalog line, writes every change at once to a
// register it finds by name in the commissioning file, and ends by storing the settings as a setpoint file.
// betriebnametool.cpp: window, file, start and finish, page order, named writes, room names;
// betriebnametool_refresh.cpp: the refresh tick and the watch of whether the unit answers;
// betriebnametool_balancing.cpp: the value-list combo boxes, the air-balancing page's buttons and its refresh;
// betriebnametool_rooms.cpp: the room, heating-module and sensor pages with their run-time panels;
// commissioningvisit.h: the visit without the window: its run, lines, writes, put-back, waits and answers;
// commissioningrun.h: where the visit stands, the action under way, the end writes and the program end.

#include "link/apptools.h"
#include "link/unitputback.h"
#include "tools/commissioningfile.h"
#include "tools/commissioningrun.h"
#include "tools/commissioningvisit.h"
#include "tools/toolhost.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>

class TToolHost;
class QAbstractButton;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTimer;
class TCaptionPanel;
class TCategoryPanel;
class TCategoryPanelGroup;

namespace platform {
class FormResizer;
class Timer;
} // namespace platform

class TBetriebnametool : public QWidget
{
    Q_OBJECT
    // Declared first: the visit's members below are references into it.
    std::unique_ptr<TCommissioningVisit> m_visit;

public:
    // Host: what the tool may ask of the program; none: no program behind it (see toolhost.h).
    explicit TBetriebnametool(TToolHost *Host = nullptr, QWidget *parent = nullptr);
    TToolHost *const Host;
    ~TBetriebnametool() override;

    // The visit this window shows, as the program's list of tools asks it.
    TUnitOwner &Owner();
    TCommissioningVisit &Visit() { return *m_visit; }

    static constexpr int LastPage = 4;
    // The maximum-power boxes list [ListPercent] from this entry on.
    static constexpr int MaxPowerListStart = 50;
    static constexpr int AirVolume30Row = 35, AirVolume90Row = 36;
    // A write is in the lines from the second one after it on: the next may have been read before it went out.
    static constexpr int LinesUntilWritten = 2;
    // The device whose setpoints the tool saves.
    static inline const QString &DeviceName = TCommissioningVisit::DeviceName;

    // ---- state
    // The visit's own, as the pages read them: where it stands (active from PrepareTool until the window closes;
    // the main window then hands over every line), every line since PrepareTool (oldest first), the 21 room names
    // read from the controller, and the commissioning file.
    TCommissioningRun &Run = m_visit->Run;
    QStringList &DatalogLines = m_visit->DatalogLines;
    QStringList &RoomNames = m_visit->RoomNames;
    Commissioning::TCommissioningFile &File = m_visit->File;
    QStringList PageValues; // one converted value per row of the page shown, rebuilt every tick
    quint8 HbdePanelReady = 0;
    qint64 LastRoomMask = 0; // the second row times 65536 need not fit 32 bits
    qint32 LastSensorMask = 0;
    qint32 LastOperatingMode = 9999;

    // ---- controls
    QWidget *ActionArea = nullptr; // the pages and the button bar, held back while an action runs
    QTabWidget *Steppage = nullptr;
    QScrollArea *PageScroll = nullptr; // holds Steppage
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
    // Says on the tool's own window that the unit does not answer; empty while it does, its place kept so that
    // nothing moves under the cursor.
    QLabel *LabUnitState = nullptr;
    platform::Timer *UpdateValues = nullptr;
    // Watches whether the unit answers, while the tool is active.
    platform::Timer *UnitWatch = nullptr;
    // Rescales controls and fonts with the window, from the design size the window was built at.
    std::unique_ptr<platform::FormResizer> IBNTresize;
    // The client size the window is laid out for; it shrinks to a smaller screen's work area.
    static constexpr int DesignWidth = 1040, DesignHeight = 660;
    // page 1, air balancing (arrays count from stage, position or output 1)
    QGroupBox *group_einregulerung = nullptr;
    QPushButton *but_einregulerung_an = nullptr;
    QPushButton *but_einregulerung_aus = nullptr;
    QGroupBox *group_ventilator = nullptr;
    TCaptionPanel *panel_aktuel_ls = nullptr;
    QLabel *Label1 = nullptr, *lab_luftstufe = nullptr;
    QComboBox *cbox_Cls = nullptr;
    TCaptionPanel *Panel_zul[4] = {}; // Panel_zul1..4
    TCaptionPanel *Panel_abl[4] = {}; // Panel_abl1, Panelabl2, Panel_abl3, Panel_abl4
    QLabel *lab_zul[4] = {}, *lab_abl[4] = {};
    QComboBox *cbox_zul[4] = {}, *cbox_abl[4] = {};
    QGroupBox *group_energieregler = nullptr;
    QComboBox *cbox_pos[4] = {};
    QPushButton *POS[5] = {}; // POS0..POS4
    QPushButton *butNormalBetrieb = nullptr, *but_invertiertBetrieb = nullptr;
    QGroupBox *group_erdvarme = nullptr;
    QPushButton *ButM615aus = nullptr, *ButM615an = nullptr;
    QGroupBox *group_maxleistung = nullptr;
    QLabel *Label2 = nullptr, *Label3 = nullptr, *lab_kompleist_h = nullptr, *lab_kompleist_k = nullptr;
    QComboBox *cbox_kompleist_h = nullptr, *cbox_kompleist_k = nullptr;
    QGroupBox *group_coolschwelle = nullptr;
    QLabel *Label5 = nullptr, *lab_kuhlsw = nullptr;
    QComboBox *cbox_kuhlsw = nullptr;
    QGroupBox *group_clock = nullptr;
    QLabel *lab_uhr_zeit = nullptr;
    QPushButton *But_uhr = nullptr;
    QGroupBox *group_Password = nullptr;
    QLabel *Lab_password = nullptr, *Label7 = nullptr, *Label9 = nullptr;
    QLineEdit *Edit_password = nullptr;
    QPushButton *But_password = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QLabel *Label11 = nullptr, *lab_gf = nullptr;
    QPushButton *But_gf_reset = nullptr;
    QComboBox *cbox_gfilterMonat = nullptr;
    QGroupBox *group_password_HBDE = nullptr;
    QLabel *Labpassword_HBDE = nullptr, *Label42 = nullptr, *Label43 = nullptr;
    QLineEdit *Edit_password_HBDE = nullptr;
    QPushButton *Butpassword_HBDE = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QPushButton *butLuftmenge30 = nullptr, *butLuftmenge90 = nullptr;
    // page 3, heating modules
    QGroupBox *GroupBox_H1 = nullptr, *GroupBox_H2 = nullptr;
    QComboBox *CBox_H1_K[10] = {}, *CBox_H1_E[2] = {}, *CBox_H2_K[10] = {}, *CBox_H2_E[2] = {};
    QPushButton *ButHeizkonfig = nullptr;
    // page 2, rooms: one panel per room of the mask in raumbox; the central display's group stays hidden
    TCategoryPanelGroup *raumbox = nullptr;
    QPushButton *ButRaumkonfig = nullptr, *but_raumconfig2 = nullptr, *but_wp1 = nullptr, *but_wp2 = nullptr;
    TCategoryPanelGroup *CategoryPanelGroupHBDE = nullptr;
    TCategoryPanel *PanelHBDE = nullptr;
    QLabel *LabHBDEName = nullptr, *LabHBDEAdr = nullptr, *labHBDEistwert = nullptr;
    QPushButton *ButHBDEBezeinung = nullptr, *ButHBDEMessKalibrerung = nullptr;
    // page 4, sensors: one panel per sensor of the mask
    TCategoryPanelGroup *sensorbox = nullptr;
    QPushButton *ButSensorkonfig = nullptr;

    // The moment the clock button writes; empty: the system clock. Tests set it.
    std::function<QDateTime()> Clock;
    // Runs first in every refresh tick; tests use it to put a fault there.
    std::function<void()> OnRefresh;

    // ---- called by the main window
    // Page 0 alone, button bar hidden, the file loaded, the combo boxes filled. False when preparing failed; the
    // tool is then inactive again and has said why.
    bool PrepareTool();
    bool HasDatalogLine() const { return !DatalogLines.isEmpty(); }
    // A page was just shown: a click of the button bar now (the second of a double-click) is passed over.
    bool PageSettling() const;

    // ---- handlers
    void FormShow();
    void FormClose();
    // Both phases of the visit's answer at once, for a caller that asks this tool alone (see TUnitOwner).
    // Asked before the program ends (main window closed, Esc, its menu, a signal). With something of a unit's
    // under way it asks the user (not on a signal's shut-down) and puts the unit back before it agrees. False: the
    // program stays. Another tool may still keep the program after this one agreed: the tool works on until
    // ProgramEnds.
    bool QueryProgramEnd();
    // An action of the main window that takes the bus (see TBusAction): true when this tool has nothing under way
    // on the unit, or once it put the unit back for an action that lets the user get out; else it says why not.
    bool QueryBusAction(const TBusAction &Action);
    // Said no only for now: the tool asks for the end again itself once its action has returned.
    bool ProgramEndPending() const { return m_visit->ProgramEndPending(); }
    // Every tool agreed: the tool stops its timers and touches the link no more.
    void ProgramEnds() { m_visit->ProgramEnds(); }
    void FormResize();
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
    // page 1
    void POSClick(int Number);
    void POS0Click() { POSClick(0); }
    void POS1Click() { POSClick(1); }
    void POS2Click() { POSClick(2); }
    void POS3Click() { POSClick(3); }
    void POS4Click() { POSClick(4); }
    void ButM615anClick();
    void ButM615ausClick();
    void butNormalBetriebClick();
    void but_invertiertBetriebClick();
    void But_gf_resetClick();
    void But_passwordClick();
    void Butpassword_HBDEClick();
    void but_einregulerung_anClick();
    void but_einregulerung_ausClick();
    void But_uhrClick();
    void butLuftmenge30Click();
    void butLuftmenge90Click();
    // Every combo box's change handler: the write, then "Write result -> " + the value.
    void ComboWrite(QComboBox *Box, const QString &RegisterName, int Kind);
    // pages 2 to 4
    void ButRaumkonfigClick();
    void but_raumconfig2Click();
    void but_wp1Click();
    void but_wp2Click();
    void ButHBDEBezeinungClick();
    void ButHBDEMessKalibrerungClick();
    void PanelHBDECollapse();
    void ButHeizkonfigClick();
    void ButSensorkonfigClick();
    // Handlers of the run-time panels' controls.
    void RoomButtonClick(QPushButton *Button);
    void SensorButtonClick(QPushButton *Button);
    void SensorComboWrite(QComboBox *Box);
    void PanelCollapse(TCategoryPanel *Panel);

    // ---- operations the pages share
    bool LoadCommissioningFile(const QString &FileName);
    // The tool's own message Key in the language of its commissioning file ([Misch]), else the English text.
    QString Text(const char *Key, const QString &English) const { return m_visit->Text(Key, English); }
    // A yes/no question in that language, its buttons too: true on yes.
    bool AskYesNo(const QString &Question) const { return m_visit->AskYesNo(Question); }
    // The unit's answers have stopped: a device of the link keeps failing, or the last cycle lacked one.
    bool UnitSilent() const { return m_visit->UnitSilent(); }
    void UnitWatchTimer();
    void ApplyComponentTexts(const QStringList &Lines);
    // Writes Value to the register of RegisterName, looked up in Rows (Section names them in the memo). A name
    // without a register makes no bus traffic. True when the write was confirmed.
    // What names the control in the memo; empty: the row's own name.
    bool NamedWrite(const QString &RegisterName, const QStringList &Rows, const QString &Section, int Value,
                    const QString &What = QString())
    {
        return m_visit->NamedWrite(RegisterName, Rows, Section, Value, What);
    }
    // A sequence of named writes that stops at the first one not confirmed and tells the user so; What names the
    // action in that message. True when every write was confirmed.
    using TNamedValue = TCommissioningVisit::TNamedValue;
    bool WriteSequence(const QVector<TNamedValue> &Writes, const QString &What, bool Tell = true)
    {
        return m_visit->WriteSequence(Writes, What, Tell);
    }
    // The value entry for one row and its shown value; the entry writes by itself.
    void EditDescriptorRow(const QString &ShownValue, const QString &Row);
    void ClearComboSelections();
    void ReadRoomNames() { m_visit->ReadRoomNames(); }
    // Stops at the first register not confirmed; true when all ten were.
    bool WriteRoomName(const QString &Name, int Index) { return m_visit->WriteRoomName(Name, Index); }
    // Why the unit cannot hold Name (too long, a character it has no code for); empty when it can.
    QString RoomNameFault(const QString &Name) const { return m_visit->RoomNameFault(Name); }
    void LoadSetpointFileToDevice(const QString &Path);
    // Tell: a write not confirmed is also told in a message box.
    bool BalancingOffSequence(bool Tell = true) { return m_visit->BalancingOffSequence(Tell); }
    // The balancing-off writes, in their order, and the registers they go to.
    static const QVector<TNamedValue> &BalancingOffWrites() { return TCommissioningVisit::BalancingOffWrites(); }
    QList<int> registersOf(const QVector<TNamedValue> &Writes) const { return m_visit->registersOf(Writes); }
    // Fills the fixed combo boxes from their lists (each emptied first).
    void FillComboBoxes();
    // Writes the list value of Box's selection (Kind 1 to 7 names the list and the rows) and returns it; no
    // selection, or an entry without a whole-number value, writes nothing and gives 9999. Confirmed tells whether
    // the unit took it.
    int WriteComboValue(QComboBox *Box, const QString &RegisterName, int Kind, bool *Confirmed = nullptr);
    // The name the installer sees for a combo box (its panel's caption, its label or its group).
    QString ComboName(const QComboBox *Box) const;
    // The entry chosen from the list; -1 for none, also when typed text no longer matches it.
    static int SelectionIndex(const QComboBox *Box);
    // Shows PageValues (the [einregulerung] rows); stops at the first value that is not the number asked for.
    void RefreshBalancingPage();
    // The room panels: built anew when the room mask changed (room 20 first, then rooms 1 to 19), refreshed from
    // PageValues (the [raumkonfiguration] rows) and the newest line.
    void RebuildRoomPanels();
    void BuildRoomPanel(const QString &Prefix, int Room);
    void RefreshRoomPanels();
    void SetupHbdePanel();
    void RefreshHbdePanel();
    void RefreshHeatingPage();
    void RebuildSensorPanels();
    void BuildSensorPanel(const QString &Prefix, int Sensor);
    void RefreshSensorPanels();
    // The value entry for a configuration row, then a rebuild when the mask changed.
    void EditRoomConfig(const QString &ShownValue, const QString &Row);
    void EditSensorConfig(const QString &ShownValue, const QString &Row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // A refresh step found no value, or not the number it asks for: the page's work ends for this tick.
    struct TRefreshStop
    {
    };

    void buildControls();
    QWidget *buildBalancingPage();
    void buildHeatingModuleGroups(QWidget *Page);
    QWidget *buildRoomsPage();
    QWidget *buildHeatingPage();
    QWidget *buildSensorPage();
    // A control of a room or sensor panel, built at run time (not one of the window's own).
    bool isRuntimeControl(const QWidget *Widget) const;
    QComboBox *makeCombo(const QString &Name, QWidget *Parent);
    // The wheel over a box scrolls its page unless the user opened or focused the box.
    void guardWheel(QComboBox *Box);
    // Write runs for the user's choice only: an activation, or Return on typed text that names no entry.
    void bindCombo(QComboBox *Box, const std::function<void()> &Write);
    void bindFixedCombo(QComboBox *Box, const QString &RegisterName, int Kind);
    // The button names the write in the memo.
    void writeEinregulerung(const char *RegisterName, int Value, const QAbstractButton *Button);
    void writePassword(const QLineEdit *Edit, const char *RegisterName, const QAbstractButton *Button);
    // True when PageValues and Rows both have Position; else, with a message naming Section, false.
    bool checkRow(const QStringList &Rows, const QString &Section, int Position);
    // The value entry for the row at Position of Lines; a missing row or value is told when Tell, else passed over.
    void editRow(const QStringList &Lines, const QString &Section, int Position, bool Tell);
    void roomConfig(int Position);
    void renameEntry(int Entry, const QString &Caption, const QString &Prompt, QLabel *Shown);
    // Writes the name, then reads back what the unit holds from the lines that have the writes; false when no
    // such line came. Written tells whether all ten writes were confirmed.
    bool writeAndReadBack(const QString &Name, int Entry, bool &Written, QString &Held);
    QString roomNameOr(int Entry) const;
    void refreshRoomLabel(QLabel *label);
    // A [Misch] text, or the design text when the file lacks it.
    static QString misch(const QString &Text, const char *Design);
    static double numberOrStop(const QString &Text);
    QString listTextOr(const QStringList &List, int Position) const;
    // The newest line's field whose number a line of Numbers ([RaumStrukturNum], [SensorStrukturNum]) gives Key.
    QString namedField(const QStringList &Numbers, const QString &Key) const;
    qint64 roomMask() const;
    const QString &pageValue(int Position) const;
    int wholePageValue(int Position) const;
    QString wholeText(int Position) const;
    // pageValue times 10^Shift plus Add, rounded half to even.
    int roundedPageValue(int Position, int Shift, int Add) const;
    // A box shows the unit's value (Index) while the user is not choosing and no pick of his waits for the unit.
    void selectFromUnit(QComboBox *Box, const std::function<int()> &Index);
    bool userChoosing(const QComboBox *Box) const;
    // A pick that went out: the box keeps it until lines from after the write have come. Refused: back to the unit.
    void pickWritten(QComboBox *Box, bool Confirmed);
    // Converts the page shown's rows from the newest line; no line, or a failure, leaves no values at all.
    void convertPageValues();
    const QStringList *rowsOfPage(const QWidget *Page) const;
    QString nextCaption() const;
    QString finishCaption() const;
    void showUnitState(bool Silent);
    void placeUnitState();
    void fitMemo();
    QWidget *buildSelectionPage();
    void but_setpointfileClick(int Position);
    // Runs one user action; a second one while it runs is passed over.
    void runAction(const std::function<void()> &Body);
    // False once the window was closed during the action: it ends at its next step.
    bool actionGoesOn() const { return Run.actionGoesOn(); }
    QWidget *ownedComponent(const QString &Name) const;
    void showPage(int Index);
    // A click of the button bar, unless a page was just shown.
    void barClick(void (TBetriebnametool::*Handler)());
    void nextPage();
    void startRun();
    void finishRun();
    // The waits and saves are the visit's (commissioningvisit.h).
    bool waitForCycles(int Count) { return m_visit->WaitForCycles(Count); }
    // The window's close, the program's end or a logging stop: the action under way ends first; balancing still on
    // is ended (the balancing-off writes) before the window goes. Ask: whether the user is asked first (Question, or
    // the close's question when empty). False: stay.
    bool endBalancing(bool Ask, const QString &Question = QString()) { return m_visit->EndBalancing(Ask, Question); }
    QTimer *m_pageSettle = nullptr;
    QPointer<QComboBox> m_userFocusBox;
    bool confirmedWrite(int Value, int Register, const QString &What)
    {
        return m_visit->ConfirmedWrite(Value, Register, What);
    }
    // Why the write to Register was not confirmed, in the user's words.
    QString writeFailure(int Register) const { return m_visit->WriteFailure(Register); }
    int registerOf(const QStringList &Rows, const QString &RegisterName) const
    {
        return m_visit->RegisterOf(Rows, RegisterName);
    }
    // The name of the row a register name leads to, as the unit's setpoint tree shows it.
    QString rowName(const QStringList &Rows, const QString &RegisterName) const
    {
        return m_visit->RowName(Rows, RegisterName);
    }
    // Through the visit, which keeps every line.
    void memo(const QString &Line) { m_visit->Memo(Line); }
    void message(const QString &Text) { m_visit->Message(Text); }
    // Shows a memo line the visit wrote.
    void showMemoLine(const QString &Line);
    void refreshPage();
    QString newestLine() const;
    mutable AppTools::RecordFields m_newestFields; // a refresh reads some for each room

    QVector<QComboBox *> m_fixedCombos;
    // A box's pick that went out: the number of datalog lines after which the box follows the unit again, and the
    // entry picked (-1 when not confirmed), which the unit then must hold.
    struct THold
    {
        qsizetype Until;
        int Picked;
    };
    QHash<const QComboBox *, THold> m_comboHold;
    bool m_silentShown = false;
    // Refresh failures already in the event log this run: each is told once.
    mutable QSet<QString> m_refreshFailures;
    void logOnce(const QString &Key, const QString &Text) const;
    // The field a [RaumStrukturNum] key names, and the newest line's whole number there: a key or a field that
    // cannot be read is logged once and stops the control's refresh.
    int structureField(const QString &Key) const;
    int wholeStructureValue(const QString &Key) const;
    QString sectionOf(const QStringList &Rows) const;
    QString rowFaultText(Commissioning::TRowFault Fault, const QString &Row) const;
};
