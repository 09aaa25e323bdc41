#pragma once
// A commissioning visit without its window: the run (where the visit stands), the datalog lines it reads, the named
// writes to the unit, balancing on and off with the shared put-back, the waits for lines, the save of the unit's
// setpoints, and the answers to the program's bus actions and to its end. The window builds the pages and hands its
// clicks here; what the visit has to show goes back through TView, which a visit without a window leaves empty.

#include "link/unitputback.h"
#include "tools/commissioningfile.h"
#include "tools/commissioningrun.h"
#include "tools/unitowner.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

class QWidget;

class TToolHost;

class TCommissioningVisit : public TUnitOwner
{
public:
    explicit TCommissioningVisit(TToolHost *Host = nullptr);
    TToolHost *const Host;

    // The device whose setpoints the visit saves.
    static const QString DeviceName;

    // What the window shows of the visit; every member may be empty.
    struct TView
    {
        std::function<void(const QString &)> Memo;
        // True while a put-back runs outside a click's action: the window holds its controls back.
        std::function<void(bool Held)> HoldActions;
        // Balancing went on (true) or its put-back went through (false).
        std::function<void(bool On)> ShowBalancing;
        // The caption the installer sees on a button (by its object name); empty: the visit's own.
        std::function<QString(const QString &Name)> Caption;
        // A close of the window that waited for the action under way.
        std::function<void()> CloseWindow;
        // The program ends: nothing of the window's may reach the link any more.
        std::function<void()> Stopped;
    };
    TView View;
    // The window that shows the visit, as a bus action names the window it opens.
    const QWidget *Window = nullptr;

    TCommissioningRun Run;
    QStringList DatalogLines; // every line since Prepare, oldest first; only the newest is read
    QStringList RoomNames;    // the 21 names read from the controller
    Commissioning::TCommissioningFile File;
    QStringList MemoLines; // every memo line since Prepare

    // ---- TUnitOwner
    Answer QueryBusAction(const TBusAction &Action) override;
    bool BusActionAgreed(const TBusAction &Action) override;
    Answer QueryProgramEnd() override;
    bool ProgramEndAgreed() override;
    void ProgramEnds() override;
    bool ProgramEndPending() const override { return Run.pendingEnd() == TCommissioningRun::PendingEnd::Program; }
    // Kept only while the visit is active: the main window keeps the lines for itself otherwise.
    void DatalogLine(const QString &Line) override;

    // ---- the visit
    // A new visit: lines and memo dropped, the run prepared. False over balancing still on (the open visit goes on).
    bool Prepare();
    // The commissioning file (a plain name in the cfg folder); false when it names no registers.
    bool LoadFile(const QString &FileName);
    // Logging on with a new datalog, the first line, the run started, the room names read. False when the start
    // did not go through (the user was told why, or the action ended).
    bool Start();
    // Balancing on: the unit goes to mode 9. True when every write went through.
    bool StartBalancing();
    // Balancing off through the shared put-back. Tell: a write not made is also told in a message box.
    bool BalancingOffSequence(bool Tell = true);
    // The window's close, the program's end or a logging stop with balancing on: the user is asked (when Ask) and
    // the unit put back. False: the user said stay.
    bool EndBalancing(bool Ask, const QString &Question = QString());
    // The last page's finish: balancing off, the unit to mode 3, two more lines, its setpoints saved (What names
    // the finish). True when all went through: the window may close.
    bool Finish(const QString &What);
    // The last page's "save and back": balancing off when lines came, the setpoints saved, logging on anew. True
    // when saved: the window goes back to the first settings page.
    bool SaveAndGoBack(const QString &What);
    // The action under way returned: a close or a program end that waited for it is done now.
    void ActionReturned();

    // ---- writes
    struct TNamedValue
    {
        const char *Name;
        int Value;
        bool Rooms; // looked up in [raumkonfiguration], else [einregulerung]
    };
    // Writes Value to the register of RegisterName, looked up in Rows (Section names them in the memo). A name
    // without a register makes no bus traffic. What names the control in the memo; empty: the row's own name.
    bool NamedWrite(const QString &RegisterName, const QStringList &Rows, const QString &Section, int Value,
                    const QString &What = QString());
    // Stops at the first write not confirmed and tells the user so (What names the action).
    bool WriteSequence(const QVector<TNamedValue> &Writes, const QString &What, bool Tell = true);
    static const QVector<TNamedValue> &BalancingOffWrites();
    QList<int> registersOf(const QVector<TNamedValue> &Writes) const;
    bool ConfirmedWrite(int Value, int Register, const QString &What);
    // The confirmed write as the put-back counts it; the memo gets its outcome, a write not sent the reason.
    UnitPutBack::TAnswer WriteToUnit(int Value, int Register, const QString &What);
    QString WriteFailure(int Register) const;
    int RegisterOf(const QStringList &Rows, const QString &RegisterName) const;
    QString RowName(const QStringList &Rows, const QString &RegisterName) const;
    QString MissedText(const UnitPutBack::TMissed &Missed, const QString &Row) const;

    // ---- room names
    void ReadRoomNames();
    bool WriteRoomName(const QString &Name, int Index);
    QString RoomNameFault(const QString &Name) const;

    // ---- waits and saves
    void Countdown(const QString &Info, int Seconds);
    bool StartLogging(int Seconds);
    bool WaitForFirstLine();
    bool WaitForCycles(int Count);
    bool WaitForFreshCycle();
    bool WaitForSnapshot();
    bool SaveDeviceSetpoints();
    void NotSaved(const QString &Why);
    QString WhyNotSaved(const QString &Then) const;
    const QString &SaveFailure() const { return m_saveFailure; }

    // ---- shared
    QString Text(const char *Key, const QString &English) const;
    bool AskYesNo(const QString &Question) const;
    bool UnitSilent() const;
    void Memo(const QString &Line);
    void Message(const QString &Text) const;
    bool ActionGoesOn() const { return Run.actionGoesOn(); }
    QString Caption(const char *Name, const char *Design) const;

    // The balancing-off writes the unit did not answer: while there are any the tool keeps the unit (its window's
    // close and bus actions refused naming them, the program's end asks) and sends them again at the next line.
    bool HoldsUnit() const;
    QString KeptText() const;
    void ResendKept();

private:
    UnitPutBack::TKeptWrites m_kept;
    UnitPutBack::TPortWatch m_port;
    UnitPutBack::TResult m_lastOff;
    bool m_resendDue = false;
    QObject m_context; // the resend's deferral dies with the visit
    // The put-back of balancing; Asked: the user agreed to it (else a signal's end: told nowhere but the memo).
    void putBack(bool Asked);

    // The link's own fields, read here alone.
    std::optional<int> linkLastWriteResult(int Register) const;
    bool linkHasDevice(const QString &Name) const;
    bool linkDeviceFailing() const;
    void linkAddSecretRegister(int Register);

    QString m_saveFailure;
    bool m_endAsked = true; // the program end's question was asked (not a signal's end)
};
