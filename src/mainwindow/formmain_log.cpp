// Logging: start and stop of polling, the logging button, the pacing of the poll cycles and the datalog line with
// its receivers.
#include "formmain.h"

#include "formmain_toolhost.h"
#include "forms.h"
#include "link/apptools.h"
#include "link/confirmedwrite.h"
#include "link/datalogobserver.h"
#include "link/mdevice.h"
#include "link/modbuspanel.h"
#include "platform/localeformat.h"
#include "platform/modbuscontrol.h"
#include "platform/prompts.h"
#include "platform/scope.h"
#include "platform/textfile.h"
#include "platform/timer.h"
#include "splashscreen.h"
#include "tools/betriebnametool.h"
#include "tools/testform.h"
#include "tools/wartungtool.h"

#include <QAction>
#include <QPushButton>
#include <exception>
#include <functional>

namespace {

QDateTime logNow(const TFormMain &form)
{
    return form.LogNow();
}

// A device whose read requests the cycle polls.
bool polled(const TMDevice &device)
{
    return device.Enabled && !device.ReadRequests.isEmpty();
}

bool hasPolledDevice(const TModbusPanel &panel)
{
    for (int i = 0; i < panel.Devices().Count(); ++i) {
        if (polled(*panel.Devices().GetItem(i)))
            return true;
    }
    return false;
}

// A whole number in 32 bits, blanks around it allowed; anything else is 0, as a datalog column holds it.
int fieldValue(QStringView field, bool *ok = nullptr)
{
    const QStringView t = field.trimmed();
    qsizetype i = 0;
    const qsizetype n = t.size();
    const bool negative = n > 0 && t[0] == QLatin1Char('-');
    if (n > 0 && (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')))
        ++i;
    qint64 acc = 0;
    bool good = i < n;
    for (; good && i < n; ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9' || acc > qint64(INT_MAX) + 1) {
            good = false;
            break;
        }
        acc = acc * 10 + (c - u'0');
    }
    if (negative)
        acc = -acc;
    good = good && acc >= INT_MIN && acc <= INT_MAX;
    if (ok)
        *ok = good;
    return good ? int(acc) : 0;
}

// The value fields of a line (everything after the time), split at every ";": a text that ends with ";" has an
// empty last field, which is a column like any other.
QVector<int> lineValues(const QString &sources)
{
    QVector<int> values;
    values.reserve(sources.count(QLatin1Char(';')) + 1);
    qsizetype from = 0;
    for (;;) {
        const qsizetype end = sources.indexOf(QLatin1Char(';'), from);
        bool number = false;
        const int value = fieldValue(QStringView(sources).mid(from, end < 0 ? -1 : end - from), &number);
        values.append(number ? value : THeldDatalog::NoValue);
        if (end < 0)
            break;
        from = end + 1;
    }
    return values;
}

QString fieldAt(const QString &line, int position)
{
    if (position < 0)
        return QString();
    qsizetype from = 0;
    for (int k = 0; k < position; ++k) {
        from = line.indexOf(QLatin1Char(';'), from);
        if (from < 0)
            return QString();
        ++from;
    }
    const qsizetype end = line.indexOf(QLatin1Char(';'), from);
    return line.mid(from, end < 0 ? -1 : end - from);
}

// A failure goes to the event log once; should the same receiver fail on every line, the log is not flooded.
void reportFailure(TFormMain &form, const QString &what)
{
    if (form.LogState.ReportedFailures.contains(what))
        return;
    form.LogState.ReportedFailures << what;
    form.LogEvent(what);
}

// A failure of one kind (all its texts begin with prefix) is told once while it stays the same; an empty failure
// (it works again) or another one takes the old text off.
void reportWhileSo(TFormMain &form, const QString &prefix, const QString &failure)
{
    QStringList &reported = form.LogState.ReportedFailures;
    for (qsizetype i = reported.size() - 1; i >= 0; --i) {
        if (reported.at(i).startsWith(prefix) && reported.at(i) != failure)
            reported.removeAt(i);
    }
    if (!failure.isEmpty())
        reportFailure(form, failure);
}

void runReceiver(TFormMain &form, const QString &name, const std::function<void()> &step)
{
    const QString prefix = QStringLiteral("Datalog receiver %1 failed: ").arg(name);
    QString failure;
    try {
        step();
    } catch (const std::exception &e) {
        failure = prefix + QString::fromUtf8(e.what());
    } catch (...) {
        failure = prefix + QStringLiteral("unknown error");
    }
    reportWhileSo(form, prefix, failure);
}

void notifySubscribers(TFormMain &form, const QString &line)
{
    if (!form.DatalogObserver)
        return;
    const QString prefix = QStringLiteral("Datalog subscriber ");
    QStringList failures;
    runReceiver(form, QStringLiteral("observer"), [&] { failures = form.DatalogObserver->NotifyAll(line); });
    for (QString &f : failures)
        f.prepend(prefix);
    QStringList &reported = form.LogState.ReportedFailures;
    for (qsizetype i = reported.size() - 1; i >= 0; --i) {
        if (reported.at(i).startsWith(prefix) && !failures.contains(reported.at(i)))
            reported.removeAt(i);
    }
    for (const QString &f : std::as_const(failures))
        reportFailure(form, f);
}

// The partial file for this moment. A file of that name that another held datalog wrote (a clear within the same
// second, another Korvel on the folder) is not overwritten: the name gets a number.
QString partialFileName(const TFormMain &form, const QDateTime &moment)
{
    const QString base = CurrentDataRoot() + QStringLiteral("log/userlog/datalog") + AppTools::TimeStampDigits(moment) +
                         QStringLiteral("partial");
    return platform::claimNewFileName(base, QStringLiteral(".csv"), form.LogState.LastPartialFile);
}

QString hoursMinutes(const QTime &time)
{
    return QStringLiteral("%1:%2")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

} // namespace

// ---- start and stop

bool TFormMain::KeepHeldDatalog(bool saveEmpty)
{
    if (HeldDatalog.LineCount() == 0 && !saveEmpty)
        return true;
    const QString file = partialFileName(*this, logNow(*this));
    if (!SaveDatalogCsv(file)) {
        platform::releaseFileName(file);
        LogEvent(QStringLiteral("The held datalog could not be saved to %1.").arg(file));
        return false;
    }
    LogState.LastPartialFile = file;
    return true;
}

bool TFormMain::StartLog(const TBusAction &Action, bool Ask, bool Reset)
{
    if (ModbusPanel) {
        const TBusPermit permit = ModbusPanel->AskToStart(Action);
        if (!permit)
            return false;
        StartLog(permit, Ask, Reset);
        return true;
    }
    if (!ToolsAgreeToBusAction(Action))
        return false;
    startLogWithout(Ask, Reset);
    return true;
}

void TFormMain::StartLog(const TBusPermit &Permit, bool Ask, bool Reset)
{
    if (!Permit)
        return;
    startLogWithout(Ask, Reset, &Permit);
}

void TFormMain::startLogWithout(bool Ask, bool Reset, const TBusPermit *Permit)
{
    if (TestPageEnabled && !ProfileLoaded) {
        ConnectDevice();
        for (int i = 0; i < 5; ++i)
            platform::PumpWait(100);
    }
    if (TestPageEnabled && !DeviceIdentified)
        return;

    // A clear that cannot keep the held lines leaves them (ClearGraph tells the user).
    if (Ask) {
        if (platform::prompts().messageDlg(MessagesText.MessageClearGraphData, platform::MsgType::Information,
                                           platform::YesNo) == platform::Button::Yes &&
            ClearGraph(TClearMode::SaveEmpty))
            SetupGraph(false);
    } else if (Reset && ClearGraph()) {
        SetupGraph(false);
    }

    if (ModbusPanel && Permit) {
        try {
            // A cycle that is under way, or whose line or delay is still due, re-arms the link itself.
            const bool arm = !ModbusPanel->CycleUnderWay() && !Updatetimer->Enabled() && !GraphDelayTimer->Enabled();
            if (ModbusPanel->StartPolling(*Permit, arm)) {
                if (!ModbusPanel->OpenError().isEmpty())
                    LogEvent(ModbusPanel->OpenError());
                LogState.PollingStopped = false;
            }
        } catch (const std::exception &e) {
            LogEvent(QStringLiteral("Logging not started: ") + QString::fromUtf8(e.what()));
            return;
        }
    }

    TrafficButton->setText(ButtonsText.TrafficButtonON);
    TrafficButton->setStyleSheet(QStringLiteral("background-color: #3cb043; color: white;"));
    StartLog1->setChecked(true);
    StartPowerMeter();
    ShowGraphCursor(false);

    if (Reset) {
        const QDateTime now = logNow(*this);
        const QString today = platform::ShortDateText(now.date());
        LogEvent(MessagesText.MessageLoggingStart + QLatin1Char(' ') + hoursMinutes(now.time()) + QLatin1Char(' ') +
                 today);
        // The snapshot of a cycle before this start would give the first line values of another time.
        UpdateTimerCallBackEvents.ModbusData.clear();
        LogState.SnapshotComplete = !ModbusPanel || !hasPolledDevice(*ModbusPanel);
        // So would the meter's last reading before the stop: the meter block comes back with its first new one.
        UpdateTimerCallBackEvents.WattmeterData.clear();
        Logging = true;
        Updatetimer->setEnabled(true);
        LogStartDate = today;
    }
}

void TFormMain::StopLog(QObject *)
{
    // A stop during the error log's reading ends it: the next start polls the normal list again.
    if (ErrorLogMode)
        EndErrorLogReading(QStringLiteral("Error log reading stopped."));
    if (ModbusPanel)
        ModbusPanel->RequestStop();
    const bool wasLogging = Logging;
    const bool wasPolling = !LogState.PollingStopped;
    LogState.PollingStopped = true;
    TrafficButton->setText(ButtonsText.TrafficButtonOFF);
    TrafficButton->setStyleSheet(QString());
    StartLog1->setChecked(false);
    StopPowerMeter();
    const QDateTime now = logNow(*this);
    LogEvent(MessagesText.MessageLoggingStop + QLatin1Char(' ') + hoursMinutes(now.time()) + QLatin1Char(' ') +
             platform::ShortDateText(now.date()));
    Logging = false;
    // A line still due keeps its timer: that cycle is complete, and the delay after it takes the stop to the link.
    if (wasPolling && ModbusPanel && !Updatetimer->Enabled() && !GraphDelayTimer->Enabled() &&
        !ModbusPanel->CycleUnderWay())
        ModbusPanel->ArmPollTimer(); // nothing else would take the stop request to the link
    if (TestPageEnabled)
        ProfileLoaded = false;
    // Whatever stopped it (the button, F8, the export, a file open): the readout of what was logged.
    if (wasLogging)
        ShowGraphCursor(true);
}

bool TFormMain::StopLog(const TBusAction &Action)
{
    TBusAction way = Action;
    way.GetOut = true; // a stop lets the user get out: an owner may put its unit back first
    if (ModbusPanel ? !ModbusPanel->AskBusAction(way) : !ToolsAgreeToBusAction(way))
        return false;
    // An owner that put its unit back may have stopped logging itself.
    if (Logging)
        StopLog(TrafficButton);
    return true;
}

void TFormMain::TrafficButtonClick()
{
    const TBusAction action{QStringLiteral("Start/Stop logging (F5)"), Logging};
    if (Logging)
        StopLog(action);
    else
        StartLog(action, true, true);
}

// ---- poll-cycle pacing

void TFormMain::PanelCycleDone()
{
    if (!ModbusPanel)
        return;
    try {
        if (ErrorLogMode) {
            ErrorLogCycleDone(); // the snapshot stays as it was
        } else {
            // A line holds every polled device's answers of this cycle or nothing: without one device's values the
            // others would stand in its columns.
            QString snapshot;
            bool complete = true;
            const TMDeviceList &devices = ModbusPanel->Devices();
            for (int i = 0; i < devices.Count(); ++i) {
                const TMDevice *device = devices.GetItem(i);
                if (!polled(*device))
                    continue;
                QStringList &silent = LogState.SilentDevices;
                if (device->HasAllReadAnswers(ModbusPanel->CycleNumber())) {
                    snapshot += device->ReadAnswersText();
                    if (silent.removeAll(device->Name) > 0)
                        LogEvent(QStringLiteral("%1 answers again: datalog lines go on.").arg(device->Name));
                } else {
                    complete = false;
                    // A cycle that only began part-way (after a start or a profile load) is no failure.
                    const int failure = device->ReadFailure();
                    if (failure != 0 && !silent.contains(device->Name)) {
                        silent << device->Name;
                        LogEvent(QStringLiteral("%1 does not answer (result %2): no datalog line until it does.")
                                     .arg(device->Name)
                                     .arg(failure));
                    }
                }
            }
            UpdateTimerCallBackEvents.ModbusData = complete ? snapshot : QString();
            LogState.SnapshotComplete = complete;
        }
    } catch (const std::exception &e) {
        LogEvent(QStringLiteral("Poll cycle: ") + QString::fromUtf8(e.what()));
    }
    // The confirmed write's wait for completed cycles, whoever writes.
    if (TConfirmedWrite *writer = MainToolHost ? MainToolHost->ConfirmedWrite() : nullptr)
        writer->PollCycleDone();
    if (!Updatetimer->Enabled())
        Updatetimer->setEnabled(true);
}

void TFormMain::UpdateTimerTimer()
{
    Updatetimer->setEnabled(false);
    runReceiver(*this, QStringLiteral("line"), [this] { BuildDatalogLine(); });
    GraphDelayTimer->setEnabled(true);
}

void TFormMain::GraphDelayTimerTimer()
{
    GraphDelayTimer->setEnabled(false);
    if (!ModbusPanel)
        return;
    if (LogState.PollingStopped) {
        // The stop still wants honouring; once the link has closed nothing starts it again before StartLog.
        ModbusPanel->HonourStop();
        return;
    }
    if (ModbusPanel->CycleUnderWay())
        return; // started meanwhile (StartLog); its own end brings the next delay
    ModbusPanel->ArmPollTimer();
}

// ---- the datalog line

void TFormMain::BuildDatalogLine()
{
    Updatetimer->setEnabled(false);
    const TUpdateTimerCallBackEvents &events = UpdateTimerCallBackEvents;
    const QString sources = events.ModbusData + events.Source2 + events.WattmeterData + events.Source4 +
                            events.Source5 + events.Source6 + events.Source7;
    if (sources.isEmpty() || !LogState.SnapshotComplete)
        return;

    const QDateTime now = logNow(*this);
    const int number = HeldDatalog.LineCount();
    const QString line = QString::number(number) + QLatin1Char(';') + platform::ShortDateText(now.date()) +
                         QLatin1Char(';') + platform::LongTimeText(now.time()) + QLatin1Char(';') + sources;
    const QVector<int> values = lineValues(sources);

    // Each receiver on its own: one that fails does not keep the line from the ones after it.
    // The commissioning tool, while active, keeps the line from the subscribers and the graph.
    const bool commissioning = Betriebnametool && Betriebnametool->Run.active();
    if (!commissioning) {
        notifySubscribers(*this, line);
        runReceiver(*this, QStringLiteral("graph"), [&] { GraphAddLine(line); });
    }
    runReceiver(*this, QStringLiteral("setpoints"), [&] { RefreshSetpointValues(line); });
    if (number > 0 && number % events.DatalogCount == 0) {
        // Holds the lines before this one; the held datalog is not cut.
        runReceiver(*this, QStringLiteral("partial file"), [&] {
            const QString file = partialFileName(*this, now);
            if (SaveDatalogCsv(file))
                LogState.LastPartialFile = file;
            else
                platform::releaseFileName(file);
        });
    }
    for (const TUnitOwnerList::TEntry &tool : Tools.Entries())
        runReceiver(*this, tool.Name, [&] { tool.Owner->DatalogLine(line); });
    runReceiver(*this, QStringLiteral("write lock"), [&] { CheckWritingForbidden(line); });

    if (number == 0)
        LogState.HeldTrailer = DatalogTrailer();
    HeldDatalog.AppendLine(now.date(), now.time(), values);
}

void TFormMain::CheckWritingForbidden(const QString &Line)
{
    if (!WriteLock.Enabled || !ModbusPanel)
        return;
    // The enable value queued from an earlier line, as the unit answered and holds it by now.
    if (const std::optional<UnitPutBack::TResult> count = WriteLockCheck.Step(*ModbusPanel)) {
        const QString prefix = QStringLiteral("The write lock's enable value is not in the unit: ");
        reportWhileSo(*this, prefix, count->Done() ? QString() : prefix + count->Text(ModbusPanel));
    }
    bool ok = false;
    int watched = fieldValue(fieldAt(Line, WriteLock.SNUM), &ok);
    if (!ok)
        watched = 9999;
    if (quint16(watched) >= WriteLock.ThresholdValue || ModbusPanel->WriteUnderWay())
        return;
    const int request = ModbusPanel->WriteIndexOfDevice(ModbusPanel->SelectedDevice());
    if (request < 0)
        return; // the selected device has nothing to write with
    // Queued, not waited for: the line that found the lock is still being built.
    const UnitPutBack::TWrite write{WriteLock.MADR, quint16(WriteLock.EnableValue)};
    const TModbusPanel::TSlotWriteOutcome queued = ModbusPanel->QueueSlotWrite(request, write.Register, write.Value);
    // One is counted at a time: those queued meanwhile are the same write, and its read-back comes after them.
    if (queued == TModbusPanel::TSlotWriteOutcome::Written && !WriteLockCheck.UnderWay())
        WriteLockCheck.Queued(request, write);
    else if (queued == TModbusPanel::TSlotWriteOutcome::OutOfRange)
        reportFailure(*this, QStringLiteral("[DisableWritingForbidden] MADR %1 is no register: nothing is written.")
                                 .arg(WriteLock.MADR));
}
