#pragma once
// Everything a service tool (production station, commissioning, maintenance and their windows) may ask of the
// program. The main window answers it (mainwindow/formmain_toolhost.cpp, the one file that knows both sides); tests
// give a small fake (tests/support/fakehost.h). A tool made without a host runs as if no program were there: no
// link, no logging, nothing logged.

#include "link/busaction.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class TConfirmedWrite;
class TModbusPanel;

namespace platform {
class StringGrid;
}

// The setpoint-file writer as the tools use it: load a file, write it in production or automatic mode, read back
// what it did.
class TSetpointWriter
{
public:
    virtual ~TSetpointWriter() = default;
    // True when Path is a setpoint file (the writer is then ready to be shown).
    virtual bool LoadSetpointFile(const QString &Path) = 0;
    // Empties the result list of the window (not ResultLines).
    virtual void ClearResultList() = 0;
    virtual void SetAutoClose(quint8 Value) = 0;
    virtual void StartProductionTimer() = 0;
    // Tool: the tool whose own action writes (the start of logging the writer makes is its own), null for none.
    virtual void RunModal(const QWidget *Tool = nullptr) = 0;
    // The file of the last load; empty when the operator cancelled.
    virtual QString &LoadedFile() = 0;
    // The outcome line of every written row of the last run.
    virtual QStringList &ResultLines() = 0;
    // Failed writes of the last run; 9999 when the file dialog was cancelled.
    virtual int ErrorCount() const = 0;
};

class TToolHost
{
public:
    virtual ~TToolHost() = default;

    // ---- link and logging
    // The one link; null while the program has none (before it is made, after the program end freed it).
    virtual TModbusPanel *Link() const = 0;
    virtual bool Logging() const = 0;
    // As the logging button starts and stops it (Ask: the clear question; Reset: a new datalog). A start asks the
    // unit's owners first; Tool: the tool whose own start it is (it agrees to itself), null for none.
    virtual void StartLog(bool Ask, bool Reset, const QWidget *Tool = nullptr) = 0;
    virtual void StopLog() = 0;
    // Stops logging and waits until no poll transaction is in flight; true when nothing of the cycle runs.
    virtual bool StopLogAndWaitLinkClosed() = 0;
    // Set by a logging stop, cleared only by a start that starts polling.
    virtual bool PollingStopped() const = 0;
    // Devices the event log named as not answering.
    virtual QStringList SilentDevices() const = 0;
    // The snapshot of the newest complete poll cycle; empty before the first.
    virtual QString CycleData() const = 0;

    // ---- event log
    virtual void LogEvent(const QString &Line) = 0;

    // ---- graph
    // Empties graph and held datalog, the held lines kept in a partial file first; false when that failed.
    virtual bool ClearGraph() = 0;
    // Puts the Graph page back at its place.
    virtual void ShowGraphPage() = 0;
    // The whole graph (every sample, not the page on view) as a JPEG file, the view restored after; Picture, when
    // given, writes the file instead of the graph (tests).
    virtual bool SaveWholeGraphPicture(const QString &File,
                                       const std::function<bool(const QString &)> &Picture = nullptr) = 0;

    // ---- setpoint services
    virtual bool SaveSetpoints(const QString &DeviceName) = 0;
    // The main window's "Load setpoint from file": the operator picks a file, the writer shows it.
    virtual void LoadSetpointsFromFile() = 0;
    virtual bool SaveDatalogCsv(const QString &FileName) = 0;
    virtual void CopyDeviceRows(platform::StringGrid &Grid) = 0;
    virtual void ConvertRowValues(const QString &Line, QStringList &Values, const QStringList &Rows) = 0;
    // Null while the program has no writer.
    virtual TSetpointWriter *SetpointWriter() = 0;

    // ---- the confirmed write (one for the whole program); null while the program has none
    virtual TConfirmedWrite *ConfirmedWrite() = 0;

    // ---- dialogs
    // The countdown dialog: modal (returns when it closed) or shown and left open; Seconds 0 closes it.
    virtual void Countdown(const QString &Headline, const QString &Info, const QString &InfoBelow, int Seconds,
                           bool Modal) = 0;
    virtual void ShowInfo(const QString &Headline, const QString &Info, const QString &InfoBelow) = 0;
    virtual void CloseInfo() = 0;
    // The value entry on a listed setpoint row showing ShownValue; nothing while no device is selected.
    virtual void OpenValueEntry(const QString &Row, const QString &ShownValue, bool SelectAll) = 0;
    // The main window (a parent for boxes, the place to centre on); null while there is none.
    virtual QWidget *MainWindow() const = 0;
    virtual void CentreOnMainWindow(QWidget &Window) = 0;

    // ---- paths and the profile
    virtual QString DataRoot() const = 0;
    virtual QString CfgDir() const = 0;
    virtual QString SystemFile() const = 0;
    // The profile's commissioning file name ([IBNTPage] IBNTFileName).
    virtual QString CommissioningFileName() const = 0;
    // [TestPage] Enabled of the system file: production test mode.
    virtual bool TestPageEnabled() const = 0;
    // The port scan identified the device (function-17 answer).
    virtual bool DeviceIdentified() const = 0;

    // ---- program end and restart
    // Asks the program to end (the main window's close); false when it did not (a tool refused).
    virtual bool RequestProgramEnd() = 0;
    // The program's shut-down has begun.
    virtual bool ProgramEnding() const = 0;
};
