/*
 * Declares the main window's side of every TToolHost override and owns two helpers: the
 * setpoint-writer adapter and the confirmed write. Both are made in the constructor, so neither
 * pointer is null while the host lives. Whether the writer may be handed out is decided per call
 * in SetpointWriter, not by these members.
 */
#pragma once
// The main window's answer to what the tools may ask of the program: the one place that knows both sides.

#include "tools/toolhost.h"

#include <memory>

class TFormMainToolHost : public TToolHost
{
public:
    TFormMainToolHost();
    ~TFormMainToolHost() override;

    TModbusPanel *Link() const override;
    bool Logging() const override;
    void StartLog(bool Ask, bool Reset, const QWidget *Tool = nullptr) override;
    void StopLog() override;
    bool StopLogAndWaitLinkClosed() override;
    bool PollingStopped() const override;
    QStringList SilentDevices() const override;
    QString CycleData() const override;
    void LogEvent(const QString &Line) override;
    bool ClearGraph() override;
    void ShowGraphPage() override;
    bool SaveWholeGraphPicture(const QString &File, const std::function<bool(const QString &)> &Picture) override;
    bool SaveSetpoints(const QString &DeviceName) override;
    void LoadSetpointsFromFile() override;
    bool SaveDatalogCsv(const QString &FileName) override;
    void CopyDeviceRows(platform::StringGrid &Grid) override;
    void ConvertRowValues(const QString &Line, QStringList &Values, const QStringList &Rows) override;
    TSetpointWriter *SetpointWriter() override;
    TConfirmedWrite *ConfirmedWrite() override;
    void Countdown(const QString &Headline, const QString &Info, const QString &InfoBelow, int Seconds,
                   bool Modal) override;
    void ShowInfo(const QString &Headline, const QString &Info, const QString &InfoBelow) override;
    void CloseInfo() override;
    void OpenValueEntry(const QString &Row, const QString &ShownValue, bool SelectAll) override;
    QWidget *MainWindow() const override;
    void CentreOnMainWindow(QWidget &Window) override;
    QString DataRoot() const override;
    QString CfgDir() const override;
    QString SystemFile() const override;
    QString CommissioningFileName() const override;
    bool TestPageEnabled() const override;
    bool DeviceIdentified() const override;
    bool RequestProgramEnd() override;
    bool ProgramEnding() const override;

private:
    // Defined only in the .cpp, so only that file sees LoadSetpoints.
    class TWriterAdapter;
    // Given out by SetpointWriter only while LoadSetpoints exists.
    std::unique_ptr<TWriterAdapter> m_writer;
    // The same object is returned on every ConfirmedWrite call. It is freed with the host in
    // FreeWindows, so no tool may keep it past that.
    std::unique_ptr<TConfirmedWrite> m_confirmedWrite;
};

// Made right after the main window, before every tool; the tools are handed it.
extern TFormMainToolHost *MainToolHost;
