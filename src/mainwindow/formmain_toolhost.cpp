/*
 * Answers the tools' requests by passing each one on to the program's global windows: the main
 * window FormMain, the start-up window, the close and info dialogs, and LoadSetpoints. Each
 * forward that reaches a window checks its global pointer first. Before that window is made, or
 * after it is freed, the call returns a neutral answer (false, empty or null) or does nothing. The
 * setpoint writer and the confirmed write are owned here for the host's whole life. The writer is
 * handed out only while LoadSetpoints exists.
 */
#include "formmain_toolhost.h"

#include "closedialog.h"
#include "formmain.h"
#include "forms.h"
#include "infodialog.h"
#include "loadsetpoints.h"
#include "splashscreen.h"

#include "link/confirmedwrite.h"
#include "link/modbuspanel.h"
#include "platform/scope.h"

#include <QListWidget>
#include <QPushButton>

// Set by CreateFirstWindowGroup right after FormMain, and freed by FreeWindows before FormMain.
TFormMainToolHost *MainToolHost = nullptr;

// Presents the global LoadSetpoints through TSetpointWriter. No method checks that pointer, so
// SetpointWriter hands the adapter out only while the window exists. LoadedFile and ResultLines
// return references into that window, so a caller's writes change it directly.
class TFormMainToolHost::TWriterAdapter : public TSetpointWriter
{
public:
    bool LoadSetpointFile(const QString &Path) override { return LoadSetpoints->LoadSetpointFile(Path); }
    void ClearResultList() override { LoadSetpoints->ResultList->clear(); }
    void SetAutoClose(quint8 Value) override { LoadSetpoints->SetAutoClose(Value); }
    void StartProductionTimer() override { LoadSetpoints->StartProductionTimer(); }
    void RunModal(const QWidget *Tool = nullptr) override { LoadSetpoints->RunModal(Tool); }
    QString &LoadedFile() override { return LoadSetpoints->LoadedFile; }
    QStringList &ResultLines() override { return LoadSetpoints->ResultLines; }
    int ErrorCount() const override { return LoadSetpoints->ErrorCount; }
};

// The two lambdas look up FormMain at every call instead of capturing its panel now. So the
// confirmed write gets null and false whenever there is no main window, just as Link and Logging
// do.
TFormMainToolHost::TFormMainToolHost()
    : m_writer(std::make_unique<TWriterAdapter>()),
      m_confirmedWrite(std::make_unique<TConfirmedWrite>([] { return FormMain ? FormMain->ModbusPanel : nullptr; },
                                                         [] { return FormMain && FormMain->Logging; }))
{}

TFormMainToolHost::~TFormMainToolHost() = default;

TModbusPanel *TFormMainToolHost::Link() const
{
    return FormMain ? FormMain->ModbusPanel : nullptr;
}

bool TFormMainToolHost::Logging() const
{
    return FormMain && FormMain->Logging;
}

void TFormMainToolHost::StartLog(bool Ask, bool Reset, const QWidget *Tool)
{
    if (FormMain)
        FormMain->StartLog(TBusAction{QStringLiteral("Start logging"), false, Tool}, Ask, Reset);
}

void TFormMainToolHost::StopLog()
{
    if (FormMain)
        FormMain->StopLog(FormMain->TrafficButton);
}

bool TFormMainToolHost::StopLogAndWaitLinkClosed()
{
    return FormMain && FormMain->StopLogAndWaitLinkClosed();
}

// With no main window this returns true, so "nothing is polling" counts as stopped. The other
// flags in this class read false in that case.
bool TFormMainToolHost::PollingStopped() const
{
    return !FormMain || FormMain->LogState.PollingStopped;
}

QStringList TFormMainToolHost::SilentDevices() const
{
    return FormMain ? FormMain->LogState.SilentDevices : QStringList();
}

QString TFormMainToolHost::CycleData() const
{
    return FormMain ? FormMain->UpdateTimerCallBackEvents.ModbusData : QString();
}

void TFormMainToolHost::LogEvent(const QString &Line)
{
    if (FormMain)
        FormMain->LogEvent(Line);
}

bool TFormMainToolHost::ClearGraph()
{
    return FormMain && FormMain->ClearGraph();
}

void TFormMainToolHost::ShowGraphPage()
{
    if (FormMain)
        FormMain->ShowGraphPage();
}

// Without a main window or graph, Picture is still called if given, and false comes back only when
// there is none. With a graph, the view is widened to the whole graph, saved either by Picture or
// by the graph's own JPEG writer, then restored whatever the save returned.
bool TFormMainToolHost::SaveWholeGraphPicture(const QString &File, const std::function<bool(const QString &)> &Picture)
{
    if (!FormMain || !FormMain->graph)
        return Picture ? Picture(File) : false;
    const TFormMain::TGraphView view = FormMain->ShowWholeGraph();
    const bool written = Picture ? Picture(File) : FormMain->graph->saveJpeg(File);
    FormMain->RestoreGraphView(view);
    return written;
}

bool TFormMainToolHost::SaveSetpoints(const QString &DeviceName)
{
    return FormMain && FormMain->SaveSetpoints(DeviceName);
}

void TFormMainToolHost::LoadSetpointsFromFile()
{
    if (FormMain)
        FormMain->LoadSetpointsFromFile();
}

bool TFormMainToolHost::SaveDatalogCsv(const QString &FileName)
{
    return FormMain && FormMain->SaveDatalogCsv(FileName);
}

void TFormMainToolHost::CopyDeviceRows(platform::StringGrid &Grid)
{
    if (FormMain)
        FormMain->CopyDeviceRows(Grid);
}

void TFormMainToolHost::ConvertRowValues(const QString &Line, QStringList &Values, const QStringList &Rows)
{
    if (FormMain)
        FormMain->ConvertRowValues(Line, Values, Rows);
}

// Null until CreateSecondWindowGroup has made LoadSetpoints, and again after FreeWindows.
TSetpointWriter *TFormMainToolHost::SetpointWriter()
{
    return LoadSetpoints ? m_writer.get() : nullptr;
}

TConfirmedWrite *TFormMainToolHost::ConfirmedWrite()
{
    return m_confirmedWrite.get();
}

// A Seconds of zero or less, for example -5, only calls Start(0): the texts are left as they were
// and the dialog is not shown. With Modal the call blocks in exec until the dialog closes;
// otherwise show returns at once.
void TFormMainToolHost::Countdown(const QString &Headline, const QString &Info, const QString &InfoBelow, int Seconds,
                                  bool Modal)
{
    if (!FormClosedialog)
        return;
    if (Seconds <= 0) {
        FormClosedialog->Start(0);
        return;
    }
    FormClosedialog->SetHeadline(Headline);
    FormClosedialog->SetInfo(Info);
    FormClosedialog->SetInfoBelow(InfoBelow);
    FormClosedialog->Start(Seconds);
    if (Modal)
        FormClosedialog->exec();
    else
        FormClosedialog->show();
}

void TFormMainToolHost::ShowInfo(const QString &Headline, const QString &Info, const QString &InfoBelow)
{
    if (!InfoDialogForm)
        return;
    InfoDialogForm->SetHeadline(Headline);
    InfoDialogForm->SetInfo(Info);
    InfoDialogForm->SetInfoBelow(InfoBelow);
    InfoDialogForm->ShowInfo();
}

void TFormMainToolHost::CloseInfo()
{
    if (InfoDialogForm)
        InfoDialogForm->CloseInfo();
}

// The row is prepared and the request filled in even when CurrentModbusID is -1. The editor itself
// opens only when a device is selected, so the filled request stays behind for a later open.
void TFormMainToolHost::OpenValueEntry(const QString &Row, const QString &ShownValue, bool SelectAll)
{
    if (!FormMain)
        return;
    FormMain->PrepareValueEntry(Row);
    FormMain->ValueEntryRequest.ValueText = ShownValue;
    // The request stores the flag as a number, 1 or 0.
    FormMain->ValueEntryRequest.SelectAll = SelectAll ? 1 : 0;
    if (FormMain->CurrentModbusID != -1)
        FormMain->OpenValueEntry();
}

QWidget *TFormMainToolHost::MainWindow() const
{
    return ApplicationMainWindow();
}

void TFormMainToolHost::CentreOnMainWindow(QWidget &Window)
{
    ::CentreOnMainWindow(Window);
}

QString TFormMainToolHost::DataRoot() const
{
    return CurrentDataRoot();
}

// Empty until the start-up window exists; the same holds for SystemFile.
QString TFormMainToolHost::CfgDir() const
{
    return Splashscreen ? Splashscreen->CurrentInifilesPath.CfgDir : QString();
}

QString TFormMainToolHost::SystemFile() const
{
    return Splashscreen ? Splashscreen->CurrentInifilesPath.SystemFile : QString();
}

QString TFormMainToolHost::CommissioningFileName() const
{
    return FormMain ? FormMain->IBNTFileName : QString();
}

bool TFormMainToolHost::TestPageEnabled() const
{
    return FormMain && FormMain->TestPageEnabled;
}

bool TFormMainToolHost::DeviceIdentified() const
{
    return FormMain && FormMain->DeviceIdentified;
}

// True when there is no main window to close. Otherwise this is QWidget::close's result, which is
// false when the close was refused.
bool TFormMainToolHost::RequestProgramEnd()
{
    return !FormMain || FormMain->close();
}

bool TFormMainToolHost::ProgramEnding() const
{
    return FormMain && FormMain->Closing();
}
