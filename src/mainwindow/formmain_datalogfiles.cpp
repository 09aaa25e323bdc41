// Datalog CSV files: the held datalog as CSV, the user's save, and the graph export table.
#include "formmain.h"

#include "datalogcsv.h"
#include "forms.h"
#include "graphexport.h"
#include "link/mdevice.h"
#include "link/modbuspanel.h"
#include "platform/progress.h"
#include "platform/prompts.h"
#include "platform/scope.h"
#include "splashscreen.h"

#include <QPushButton>

namespace {

// What the graph holds for the export: its channels as it shows them, with every sample of its buffer.
TGraphExportSource graphExportSource(const TFormMain &form)
{
    TGraphExportSource source;
    source.LogStartDate = form.LogStartDate;
    source.ProfilePath = form.ProfilePath;
    const int samples = form.GetLogCount();
    for (int k = 0; k < samples; ++k)
        source.Times << form.GraphSampleTime(k);
    for (int i = 0; i < form.graph->channelCount() && i < form.GraphValues.size(); ++i)
        source.Channels.append({form.graph->channelName(i), form.graph->channelVisible(i), form.GraphValues.at(i)});
    return source;
}

} // namespace

QString TFormMain::DatalogTrailer() const
{
    QStringList records;
    // After shut-down has freed the link the trailer still names the profile.
    if (ModbusPanel) {
        for (int i = 0; i < ModbusPanel->Devices().Count(); ++i)
            records << ModbusPanel->Devices().GetItem(i)->ReadRequests;
    }
    return DatalogCsv::HeaderTrailer(records, ProfilePath);
}

QString TFormMain::HeldDatalogTrailer() const
{
    return HeldDatalog.LineCount() > 0 && !LogState.HeldTrailer.isEmpty() ? LogState.HeldTrailer : DatalogTrailer();
}

bool TFormMain::SaveDatalogCsv(const QString &FileName)
{
    // The partial and shut-down files are written without anyone watching: a failure goes to the event log.
    QString error;
    if (DatalogCsv::Save(FileName, HeldDatalog, HeldDatalog.LineCount(), HeldDatalogTrailer(), &error))
        return true;
    LogEvent(error);
    return false;
}

void TFormMain::SaveUserDatalog1Click()
{
    if (LongJobRunning() || !BusActionAgreed(QStringLiteral("Save user datalog (F4)")))
        return;
    StopLog(TrafficButton);
    QString chosen;
    if (!platform::prompts().saveFileName(FileDialogText.DialogSaveDatalogFile,
                                          CurrentDataRoot() + QStringLiteral("log/userlog"),
                                          QStringLiteral("csv (*.csv)"), chosen) ||
        chosen.isEmpty())
        return;
    const QString fileName = DatalogCsv::CsvFileName(chosen);
    QString error;
    TLongJob job(*this);
    auto progress = platform::startProgress(QStringLiteral("Saving datalog"), HeldDatalog.LineCount());
    const bool saved =
        DatalogCsv::Save(fileName, HeldDatalog, HeldDatalog.LineCount(), HeldDatalogTrailer(), &error, progress.get());
    progress.reset();
    if (!saved) {
        platform::prompts().messageDlg(error, platform::MsgType::Error, platform::OkOnly);
        return;
    }
    // The system's own words; the held datalog itself is kept.
    LogEvent(QStringLiteral("StringDatalog saved and cleared"));
}

void TFormMain::ExportDatatocsv1Click()
{
    if (!BusActionAgreed(QStringLiteral("Export data to csv")))
        return;
    StopLog(TrafficButton);
    GraphExport::Export(graphExportSource(*this), CurrentDataRoot(), FileDialogText.DialogSaveDatalogFile,
                        [this](const QString &line) { LogEvent(line); });
}
