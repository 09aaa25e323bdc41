#pragma once
// A tool host without a program: the link is the test's (a rig's panel, or none), logging a flag, the event log a
// list, and the confirmed write one of its own on that link and flag. Everything else answers as a program with
// nothing loaded would; what the tools asked for is counted so a test can check it.

#include "link/confirmedwrite.h"
#include "tools/toolhost.h"

#include <QStringList>

class TFakeHost : public TToolHost
{
public:
    explicit TFakeHost(TModbusPanel *Link = nullptr);

    TModbusPanel *FakeLink = nullptr;
    bool FakeLogging = true;
    QStringList Events;          // every LogEvent line
    QString FakeDataRoot;        // DataRoot; empty: the station's own folder
    QString FakeSystemFile;      // SystemFile; empty: the station looks for it itself
    bool FakeTestPage = false;   // TestPageEnabled
    bool FakeIdentified = false; // DeviceIdentified
    bool FakeEnding = false;     // ProgramEnding
    int StartLogCalls = 0;
    int StopLogCalls = 0;
    int ClearGraphCalls = 0;
    int ProgramEndRequests = 0;
    TConfirmedWrite Write;

    TModbusPanel *Link() const override { return FakeLink; }
    bool Logging() const override { return FakeLogging; }
    // Counted only: logging runs as the test's flag says.
    void StartLog(bool Ask, bool Reset, const QWidget *Tool = nullptr) override;
    void StopLog() override;
    bool StopLogAndWaitLinkClosed() override;
    bool PollingStopped() const override { return StopLogCalls > 0; }
    QStringList SilentDevices() const override { return {}; }
    QString CycleData() const override { return {}; }
    void LogEvent(const QString &Line) override { Events << Line; }
    bool ClearGraph() override;
    void ShowGraphPage() override {}
    bool SaveWholeGraphPicture(const QString &File, const std::function<bool(const QString &)> &Picture) override;
    bool SaveSetpoints(const QString &) override { return false; }
    void LoadSetpointsFromFile() override {}
    bool SaveDatalogCsv(const QString &) override { return false; }
    void CopyDeviceRows(platform::StringGrid &) override {}
    void ConvertRowValues(const QString &, QStringList &, const QStringList &) override {}
    TSetpointWriter *SetpointWriter() override { return nullptr; }
    TConfirmedWrite *ConfirmedWrite() override { return &Write; }
    void Countdown(const QString &, const QString &, const QString &, int, bool) override {}
    void ShowInfo(const QString &, const QString &, const QString &) override {}
    void CloseInfo() override {}
    void OpenValueEntry(const QString &, const QString &, bool) override {}
    QWidget *MainWindow() const override { return nullptr; }
    void CentreOnMainWindow(QWidget &) override {}
    QString DataRoot() const override { return FakeDataRoot; }
    QString CfgDir() const override
    {
        return FakeDataRoot.isEmpty() ? QString() : FakeDataRoot + QStringLiteral("cfg/");
    }
    QString SystemFile() const override { return FakeSystemFile; }
    QString CommissioningFileName() const override { return {}; }
    bool TestPageEnabled() const override { return FakeTestPage; }
    bool DeviceIdentified() const override { return FakeIdentified; }
    // Counted; the program stays (nothing here would end it).
    bool RequestProgramEnd() override;
    bool ProgramEnding() const override { return FakeEnding; }
};
