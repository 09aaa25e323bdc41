// Opening stored datalogs into the graph: datalog CSV files through the graph buffer like live lines, and the
// SD-card datalogs of a controller's memory card straight into the scope's channels.
#include "formmain.h"

#include "datalogcsv.h"
#include "datetimeform.h"
#include "forms.h"
#include "link/apptools.h"
#include "platform/progress.h"
#include "platform/prompts.h"
#include "platform/scope.h"
#include "platform/textfile.h"
#include "platform/timer.h"
#include "sddatalog.h"

#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <atomic>
#include <climits>
#include <cmath>
#include <exception>
#include <limits>
#include <thread>
#include <utility>

namespace {

using platform::Scope;

constexpr int CsvFilter = 2;
constexpr int DalFilter = 4;
constexpr int SdProfileFilter = 5;
constexpr double SdLabelY = 0.05;

// The file-open dialog's filters, by index from 1.
const QStringList &fileOpenFilters()
{
    static const QStringList filters = {
        QStringLiteral("pls (*.pls)"),
        QStringLiteral("zls;csv (*.zls *.csv)"),
        QStringLiteral("txt (*.txt)"),
        QStringLiteral("DAL (SD Card Datalog) (*.DAL)"),
        QStringLiteral("SDpls (SC Card Datalog profile) (*.SDpls)"),
    };
    return filters;
}

// Every open clears the graph and with it the held datalog, which the clear keeps in a partial file first. Logging
// stops and the line still due joins the held datalog before. False when it could not be kept (the user has been
// told): nothing is cleared and nothing opened then, and logging that ran goes on, as a refused open changes nothing.
bool stopAndClear(TFormMain &form)
{
    const bool wasLogging = form.Logging;
    const bool profileLoaded = form.ProfileLoaded;
    form.StopLog(form.TrafficButton);
    if (form.Updatetimer->Enabled())
        form.UpdateTimerTimer();
    if (form.ClearGraph())
        return true;
    if (wasLogging) {
        form.ProfileLoaded = profileLoaded;
        // Started again without a reset: the held datalog and its numbering go on (a start that failed has said so).
        form.StartLog(TBusAction{QStringLiteral("Logging goes on")}, false, false);
        form.Logging = form.StartLog1->isChecked();
        if (form.Logging)
            form.LogEvent(QStringLiteral("Nothing was opened; logging goes on."));
    }
    return false;
}

// A last collected line that is a file's trailer goes to the trailer list.
void takeTrailer(QStringList &lines, QStringList &trailers)
{
    if (!lines.isEmpty() && lines.last().contains(DatalogCsv::TrailerStart))
        trailers << lines.takeLast();
}

// The bar shown at 10, the chosen files in the event log, the window drawn once.
void showFileProgress(TFormMain &form, const QStringList &files)
{
    form.FileProgressBar->setRange(0, 100);
    form.FileProgressBar->setValue(10);
    form.FileProgressBar->setVisible(true);
    form.LogEvent(files.join(QLatin1Char('\n')).trimmed());
    platform::PumpWait(100);
}

// The bar's position at line of the bar's maximum. It moves in hundredths: a bar measures its text on every
// change, which would cost more than the line.
void stepFileProgress(TFormMain &form, int line)
{
    const int step = std::max(1, form.FileProgressBar->maximum() / 100);
    if (line % step == 0)
        form.FileProgressBar->setValue(line);
}

// Hidden, and back on the percent scale the port scan uses.
void hideFileProgress(TFormMain &form)
{
    form.FileProgressBar->setVisible(false);
    form.FileProgressBar->setRange(0, 100);
}

void tellNotValid()
{
    platform::prompts().showMessage(QStringLiteral("File is not a valid datalog file"));
}

// A handler's failure goes to the user and the event log, never out of the menu's event.
template <typename Step> void guardedOpen(TFormMain &form, Step step)
{
    try {
        step();
    } catch (const std::exception &e) {
        const QString text = QString::fromUtf8(e.what());
        form.LogEvent(text);
        platform::prompts().showMessage(text);
    }
}

// The value of an SD-card field on a channel. A field is a 16-bit register value written unsigned, so a channel
// of a signed type reads it as two's complement (65531 is -5); bit and unsigned types take it as it stands. NaN, a
// gap, for a position the record does not have.
double sdChannelValue(const TFormMain::TPlottedChannel &channel, const QStringList &fields)
{
    qint64 f = 0;
    if (!TFormMain::ChannelFieldValue(fields.value(channel.Position), f))
        return std::numeric_limits<double>::quiet_NaN();
    const bool signedType = channel.Type < 200 && channel.Type != 100;
    if (signedType && f >= 0x8000 && f <= 0xFFFF)
        f -= 0x10000;
    return double(f + channel.Offset) / std::pow(10.0, channel.Decimals);
}

// Line i of lines gets the time t minus (count - 1 - i) minutes: the last line carries t.
void restampBackwards(QStringList &lines, const QDateTime &newest)
{
    // Counted in clock minutes, as the card counts them.
    QDateTime t(newest.date(), newest.time(), Qt::UTC);
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        AppTools::SetRecordDateTime(lines[i], t);
        t = t.addSecs(-60);
    }
}

// SD-card lines straight into the scope's channels, the X counting on by itself, with a time label every
// labelInterval lines. False when cancelled midway.
bool drawSdLines(TFormMain &form, const QStringList &lines, int labelInterval, platform::Progress &progress)
{
    Scope &graph = *form.graph;
    const int channels = std::min(int(form.PlottedChannels.size()), graph.channelCount());
    for (int q = 0; q < lines.size(); ++q) {
        if (!progress.step(q))
            return false;
        stepFileProgress(form, q);
        const QStringList fields = lines.at(q).split(QLatin1Char(';'));
        if (q == 0)
            form.LogStartDate = fields.value(1);
        for (int c = 0; c < channels; ++c) {
            const double value = sdChannelValue(form.PlottedChannels.at(c), fields);
            if (std::isnan(value) && !form.GraphGapsNamed.value(c, true))
                form.NameGraphGap(c, QList<QStringView>(fields.cbegin(), fields.cend()));
            graph.addPoint(c, value);
        }
        if (channels > 0 && q % labelInterval == 0) {
            if (form.FileLabelsFrom < 0)
                form.FileLabelsFrom = graph.labelCount();
            graph.setLabel(graph.addLabel(),
                           {fields.value(2), true, Scope::YAxis2, double(graph.pointCount(0)), SdLabelY});
        }
    }
    graph.redrawNow();
    return true;
}

// A cancelled SD-card open takes away what it drew: the graph is as the open's clear left it.
void cancelSdOpen(TFormMain &form)
{
    form.ClearGraph();
    form.LogEvent(QStringLiteral("Opening the SD-card datalog was cancelled; nothing was drawn."));
}

bool sameChannels(const QVector<TFormMain::TPlottedChannel> &a, const QVector<TFormMain::TPlottedChannel> &b)
{
    if (a.size() != b.size())
        return false;
    for (int p = 0; p < a.size(); ++p) {
        const TFormMain::TPlottedChannel &x = a.at(p), &y = b.at(p);
        if (x.Position != y.Position || x.Offset != y.Offset || x.Decimals != y.Decimals || x.Type != y.Type)
            return false;
    }
    return true;
}

// A loaded line's sample of a channel; the first line without a value for it is kept (number, date, time) to be
// named once the lines are in the graph.
double sampleOrGap(const TFormMain::TPlottedChannel &Channel, const QList<QStringView> &Fields, QStringList &FirstGap)
{
    const double value = TFormMain::SampleValue(Channel, Fields);
    if (std::isnan(value) && FirstGap.isEmpty()) {
        for (int f = 0; f < 3; ++f)
            FirstGap << Fields.value(f).toString();
    }
    return value;
}

// The files counted, read and parsed on a thread of their own, over plain data (the files, a copy of the plotted
// channels and what the read makes), so the poll cycles go on at their pace meanwhile. The UI thread only shows how
// far it is and takes the read once it has ended.
class TFileRead
{
public:
    TFileRead(const QStringList &files, const QVector<TFormMain::TPlottedChannel> &channels)
        : Channels(channels), Values(channels.size()), Gaps(channels.size()), m_files(files)
    {
        Loaded.FieldsRead = 3;
        for (const TFormMain::TPlottedChannel &channel : channels)
            Loaded.FieldsRead = std::max(Loaded.FieldsRead, channel.Position + 1);
        m_thread = std::thread([this] { run(); });
    }
    // Left early (a failure on this side): the thread is stopped, and its own failure does not matter then.
    ~TFileRead()
    {
        stop();
        if (m_thread.joinable())
            m_thread.join();
    }
    TFileRead(const TFileRead &) = delete;
    TFileRead &operator=(const TFileRead &) = delete;

    bool finished() const { return m_finished.load(std::memory_order_acquire); }
    qint64 expected() const { return m_expected.load(std::memory_order_relaxed); }
    qint64 done() const { return m_done.load(std::memory_order_relaxed); }
    void stop() { m_stop.store(true, std::memory_order_relaxed); }
    // Waits for the thread's end; what it read is this thread's from then on. A failure of the read comes out here.
    void join()
    {
        if (!m_thread.joinable())
            return;
        m_thread.join();
        if (m_error)
            std::rethrow_exception(std::exchange(m_error, nullptr));
    }

    const QVector<TFormMain::TPlottedChannel> Channels;
    TLoadedDatalog Loaded;
    QVector<QVector<double>> Values;
    QVector<QStringList> Gaps;
    bool Whole = false; // read to the end, not stopped

private:
    // The value rows are made for the lines counted first, so they never grow by copying.
    void run()
    {
        try {
            const auto going = [this](qint64 done) {
                m_done.store(done, std::memory_order_relaxed);
                return !m_stop.load(std::memory_order_relaxed);
            };
            const qint64 lines = TLoadedDatalog::CountLines(m_files, going);
            m_expected.store(lines, std::memory_order_relaxed);
            for (QVector<double> &row : Values)
                row.reserve(qsizetype(lines));
            Whole = going(0) && Loaded.Read(m_files, lines, going, [this](const QList<QStringView> &fields, int index) {
                // A file that failed midway gave back its lines: its values go too.
                for (int p = 0; p < Channels.size(); ++p) {
                    QVector<double> &row = Values[p];
                    if (row.size() > index)
                        row.resize(index);
                    row.append(sampleOrGap(Channels.at(p), fields, Gaps[p]));
                }
            });
        } catch (...) {
            m_error = std::current_exception();
        }
        m_finished.store(true, std::memory_order_release);
        platform::Progress::wake();
    }

    const QStringList m_files;
    std::thread m_thread;
    std::atomic<bool> m_stop{false}, m_finished{false};
    std::atomic<qint64> m_expected{0}, m_done{0};
    std::exception_ptr m_error;
};

// The chosen files read beside the graph with the progress shown. Only a read that was not cancelled clears the
// graph (the held datalog going to its partial file) and takes its place; a cancelled one leaves both as they were.
void openDatalogFiles(TFormMain &form, const QStringList &files)
{
    auto progress = platform::startProgress(QStringLiteral("Opening datalog file"), 0);
    TFileRead read(files, form.PlottedChannels);
    // Wakes the wait so the position moves while the thread reads.
    QTimer tick;
    tick.start(int(platform::Progress::SliceMs));
    int shown = -1;
    while (!read.finished()) {
        const qint64 expected = read.expected();
        if (expected > 0 && progress->maximum() != expected) {
            progress->setMaximum(expected);
            form.FileProgressBar->setMaximum(int(std::min<qint64>(expected, INT_MAX)));
        }
        // In hundredths: a bar measures its text on every change.
        const int line = int(std::min<qint64>(read.done(), INT_MAX));
        const int step = std::max(1, form.FileProgressBar->maximum() / 100);
        if (line / step != shown) {
            shown = line / step;
            form.FileProgressBar->setValue(line);
        }
        if (!progress->await(read.done()))
            read.stop();
    }
    tick.stop();
    read.join();
    const bool whole = read.Whole && !progress->cancelled();
    progress.reset();
    for (const QString &error : std::as_const(read.Loaded.Errors))
        platform::prompts().showMessage(error);
    if (!whole) {
        form.LogEvent(QStringLiteral("Opening the datalog file was cancelled; the graph and the held datalog are "
                                     "as they were."));
        return;
    }
    if (!sameChannels(read.Channels, form.PlottedChannels)) {
        // A profile loaded meanwhile: the values were read for channels the graph no longer has.
        form.LogEvent(QStringLiteral("The profile changed while the datalog file was read; nothing was opened."));
        return;
    }
    if (!stopAndClear(form))
        return;
    form.GraphHoldsFileData = true;
    form.TrailerLines = read.Loaded.Trailers;
    if (form.TrailerLines.isEmpty()) {
        form.ClearGraph();
        tellNotValid();
        return;
    }
    form.CommitLoadedLines(read.Loaded, read.Values, read.Gaps);
}

} // namespace

// ---- graph samples and what a clear takes away

QString TFormMain::GraphSampleTime(int Sample) const
{
    const int loaded = int(LoadedLineTimes.size());
    return Sample < loaded ? LoadedLineTimes.value(Sample) : HeldDatalog.LineTime(Sample - loaded);
}

QString TFormMain::GraphSampleDate(int Sample) const
{
    const int loaded = int(LoadedLineDates.size());
    return Sample < loaded ? LoadedLineDates.value(Sample) : HeldDatalog.LineDate(Sample - loaded);
}

void TFormMain::ClearFileData()
{
    LoadedLineTimes.clear();
    LoadedLineDates.clear();
    // An older file's values never stand beside another datalog in the setpoint grid.
    LastLoadedLine.clear();
    if (FileLabelsFrom >= 0) {
        graph->clearLabels(FileLabelsFrom);
        FileLabelsFrom = -1;
    }
}

// ---- datalog CSV files

void TFormMain::OpenDatalogfile1Click()
{
    if (!BusActionAgreed(QStringLiteral("Open datalog file (F3)")))
        return;
    guardedOpen(*this, [this] { OpenDatalogFiles(); });
}

void TFormMain::OpenDatalogFiles()
{
    if (!ProfileLoaded || LongJobRunning())
        return;
    QStringList files;
    if (platform::prompts().openFileNames(FileDialogText.DialogOpenDatalogFileCaption,
                                          CurrentDataRoot() + QStringLiteral("log/userlog"), fileOpenFilters(),
                                          CsvFilter, true, files)) {
        TLongJob job(*this);
        showFileProgress(*this, files);
        openDatalogFiles(*this, files);
    }
    graph->redrawNow();
    hideFileProgress(*this);
}

void TFormMain::LoadLinesToGraph(const QStringList &Lines)
{
    // Every line is data, read as the open reads a file's lines.
    TLoadedDatalog loaded;
    QVector<QVector<double>> values(PlottedChannels.size());
    QVector<QStringList> gaps(PlottedChannels.size());
    loaded.TakeLines(Lines, [&](const QList<QStringView> &fields, int) {
        for (int p = 0; p < PlottedChannels.size(); ++p)
            values[p].append(sampleOrGap(PlottedChannels.at(p), fields, gaps[p]));
    });
    CommitLoadedLines(loaded, values, gaps);
}

void TFormMain::CommitLoadedLines(TLoadedDatalog &Loaded, QVector<QVector<double>> &Values,
                                  const QVector<QStringList> &FirstGaps)
{
    const int lines = Loaded.LineCount();
    for (int p = 0; p < GraphValues.size() && p < Values.size(); ++p) {
        Values[p].resize(lines);
        GraphValues[p] = std::move(Values[p]);
    }
    LoadedLineTimes = std::move(Loaded.Times);
    LoadedLineDates = std::move(Loaded.Dates);
    if (lines > 0) {
        LogStartDate = Loaded.FirstDate;
        ShowSampleValues(lines - 1);
    }
    LastLoadedLine = Loaded.LastLine;
    // Named once the graph holds the lines: the clear before them forgets what was named.
    for (int p = 0; p < FirstGaps.size() && p < GraphGapsNamed.size(); ++p) {
        if (!FirstGaps.at(p).isEmpty() && !GraphGapsNamed.at(p)) {
            const QStringList &line = FirstGaps.at(p);
            NameGraphGap(p, QList<QStringView>(line.cbegin(), line.cend()));
        }
    }
    UpdateGraphScroll();
    UpdateTestData(GraphScroll->value());
    UpdateTimeLabels();
}

// ---- SD-card datalogs

void TFormMain::Open_sd_datalogClick()
{
    if (!BusActionAgreed(QStringLiteral("SD-card datalog")))
        return;
    guardedOpen(*this, [this] { OpenSdDatalog(); });
}

void TFormMain::OpenSdDatalog()
{
    if (LongJobRunning())
        return;
    if (platform::prompts().messageDlg(MessagesText.MessageStopLog, platform::MsgType::Information,
                                       platform::OkCancel) != platform::Button::Ok)
        return;
    if (!stopAndClear(*this))
        return;
    ProfileLoaded = false;
    QStringList profile;
    if (platform::prompts().openFileNames(FileDialogText.DialogOpenProfileCaption,
                                          CurrentDataRoot() + QStringLiteral("profile/"), fileOpenFilters(),
                                          SdProfileFilter, false, profile))
        LoadGraphPoints(profile.first());
    SetupGraph(true);
    ClearGraph();

    QStringList files;
    if (ProfileLoaded &&
        platform::prompts().openFileNames(FileDialogText.DialogOpenDatalogFileCaption, CurrentDataRoot(),
                                          fileOpenFilters(), DalFilter, true, files)) {
        TLongJob job(*this);
        try {
            StopLog(TrafficButton);
            ClearGraph();
            GraphHoldsFileData = true;
            TrailerLines.clear();
            SdLines.clear();
            SdNeedsDateTime = false;
            QStringList lines;
            bool cancelled = false;
            {
                auto reading = platform::startProgress(QStringLiteral("Reading SD-card datalog"), files.size());
                for (int f = 0; f < files.size() && !cancelled; ++f) {
                    ReadSdDatalogFile(files.at(f));
                    lines += SdLines;
                    SdLines.clear();
                    takeTrailer(lines, TrailerLines);
                    cancelled = !reading->step(f + 1);
                }
            }
            if (cancelled) {
                cancelSdOpen(*this);
                hideFileProgress(*this);
                ProfileLoaded = false;
                return;
            }

            if (SdNeedsDateTime) {
                platform::prompts().showMessage(datetimeform->PopMessageText);
                if (ShowDateTimeDialog)
                    ShowDateTimeDialog();
                else
                    datetimeform->exec();
                restampBackwards(lines, datetimeform->DateTime);
            }

            showFileProgress(*this, files);
            const int j = UpdateTimerCallBackEvents.XAxisJump;
            int labelInterval = 100;
            if (lines.size() >= j) {
                if (lines.size() > 10000 &&
                    platform::prompts().messageDlg(QStringLiteral("Datalog size is big proceed with truncated size"),
                                                   platform::MsgType::Confirmation,
                                                   platform::YesNo) == platform::Button::Yes) {
                    QStringList kept;
                    kept.reserve(lines.size() / 10 + 1);
                    for (qsizetype i = 0; i < lines.size(); i += 10)
                        kept << lines.at(i);
                    lines = kept;
                }
                graph->setAxisMax(Scope::XAxis, double(lines.size() + j));
                labelInterval = 500;
            } else {
                graph->setAxisMax(Scope::XAxis, j);
            }
            platform::PumpWait(100);
            FileProgressBar->setMaximum(int(lines.size()));
            if (TrailerLines.isEmpty()) {
                lines.clear();
                ClearGraph();
                tellNotValid();
            }

            auto drawing = platform::startProgress(QStringLiteral("Drawing SD-card datalog"), lines.size());
            if (!drawSdLines(*this, lines, labelInterval, *drawing)) {
                drawing.reset();
                cancelSdOpen(*this);
            }
        } catch (const std::exception &e) {
            // The file is closed by now; nothing more is drawn.
            platform::prompts().showMessage(QString::fromUtf8(e.what()));
        }
        hideFileProgress(*this);
    }
    ProfileLoaded = false;
}

void TFormMain::ReadSdDatalogFile(const QString &FileName)
{
    QStringList fileLines;
    QString error;
    if (!platform::readTextLines(FileName, fileLines, &error)) {
        platform::prompts().showMessage(error);
        return;
    }
    SdDatalog::TReadResult result;
    try {
        result = SdDatalog::ReadLines(fileLines);
    } catch (const AppTools::ConvertError &e) {
        throw AppTools::ConvertError(FileName + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    if (!result.Valid) {
        platform::prompts().showMessage(QStringLiteral("SD Card file is not a valid datalog file"));
        return;
    }
    if (result.BadFieldCount > 0) {
        const QString message =
            QStringLiteral("%1: %2 of its values cannot be read and are gaps in their channels (the first: %3)")
                .arg(FileName)
                .arg(result.BadFieldCount)
                .arg(result.FirstBadField);
        LogEvent(message);
        platform::prompts().showMessage(message);
    }
    if (result.NeedsDateTime)
        SdNeedsDateTime = true;
    SdLines += result.Lines;
}
