// The device error log: the link polls the profile's error-log requests in place of its normal poll list, the
// answers are decoded onto a page of their own and saved in the user log folder, and the normal list comes back.
#include "formmain.h"

#include "errorlog.h"
#include "forms.h"
#include "link/apptools.h"
#include "link/modbuspanel.h"
#include "platform/modbuscontrol.h"
#include "platform/progress.h"
#include "platform/prompts.h"
#include "platform/textfile.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

namespace {

// Counted cycles after which a request that never answered ends the reading.
constexpr int MaxCycles = 5;

const QString PageName = QStringLiteral("TabErrorlog");

// Request value ended by ";", then its result slot.
QString errorLogRecord(const QString &request, int slot)
{
    QString value = AppTools::LineValue(request).trimmed();
    if (!value.endsWith(QLatin1Char(';')))
        value += QLatin1Char(';');
    return value + QString::number(slot) + QLatin1Char(';');
}

void tell(TFormMain &form, const QString &text)
{
    form.LogEvent(text);
    platform::prompts().showMessage(text);
}

// Why the logging start that should read the error log polls nothing; empty when it polls.
QString pollingNotStarted(const TFormMain &form)
{
    const TModbusPanel &panel = *form.ModbusPanel;
    if (!form.LogState.PollingStopped && panel.ModbusControl() && panel.ModbusControl()->Enabled())
        return QString();
    if (form.TestPageEnabled && !form.DeviceIdentified)
        return QStringLiteral("no device has been identified");
    if (!panel.CommPort().Enabled)
        return QStringLiteral("the link is switched off ([CommInitModbus] Enabled)");
    if (panel.ModbusControl() && !panel.ModbusControl()->OpenError().isEmpty())
        return panel.ModbusControl()->OpenError();
    return QStringLiteral("the port did not open");
}

// The profile's poll list back in the link.
void restorePollList(TFormMain &form)
{
    try {
        form.ModbusPanel->LoadProfile();
    } catch (const std::exception &e) {
        form.LogEvent(QStringLiteral("Profile ") + QString::fromUtf8(e.what()));
    }
}

} // namespace

void TFormMain::Errorlog1Click()
{
    if (!ProfileLoaded || !ModbusPanel || ErrorLogMode || LongJobRunning())
        return;
    const TBusPermit permit = ModbusPanel->AskBusAction(TBusAction{QStringLiteral("Show device error log")});
    if (!permit)
        return;
    if (ErrorLogRequests.isEmpty() || ModbusPanel->Devices().Count() == 0) {
        tell(*this, ErrorLogRequests.isEmpty()
                        ? QStringLiteral("The profile names no error-log request ([ErrorlogQestions]).")
                        : QStringLiteral("The profile has no device to read the error log from."));
        return;
    }
    StopLog(TrafficButton);
    ModbusPanel->ClearPollList();
    // Every answer the reading takes must be one of its own.
    ModbusPanel->ClearDeviceResults();
    const int n = ModbusPanel->PollRequestCount();
    for (int i = 0; i < ErrorLogRequests.size(); ++i)
        ModbusPanel->AddPollRequest(errorLogRecord(ErrorLogRequests.at(i), n + i));
    StartLog(permit, true, true);

    // Without polling no cycle would end the reading: the normal poll list would stay replaced and the next
    // logging start would read the error log instead.
    const QString notStarted = pollingNotStarted(*this);
    if (!notStarted.isEmpty()) {
        StopLog(TrafficButton);
        EndErrorLogReading(QStringLiteral("The device error log was not read: ") + notStarted + QLatin1Char('.'));
        return;
    }
    ErrorLogMode = true;
    ErrorLogCycles = 0;
    // The reading runs on the poll cycles: its window is shown at once and told of each cycle. A cancel ends the
    // reading once the button's click has returned, as a stop does, and gives the normal poll list back.
    ErrorLogProgress = platform::startProgress(QStringLiteral("Reading device error log"), 2);
    ErrorLogProgress->setOnCancel([this] {
        QTimer::singleShot(0, this, [this] {
            if (!ErrorLogMode || Closing())
                return;
            EndErrorLogReading(QStringLiteral("The device error log was not read: cancelled."));
            StopLog(TrafficButton);
        });
    });
    ErrorLogProgress->display(0);
}

void TFormMain::ErrorLogCycleDone()
{
    ++ErrorLogCycles;
    if (ErrorLogProgress)
        ErrorLogProgress->display(ErrorLogCycles);
    // The first cycle after a new poll list starts at its second request: only later ones hold every answer.
    if (ErrorLogCycles < 2)
        return;
    QString text;
    const QStringList records = ModbusPanel->PollList();
    for (int i = 0; i < records.size(); ++i) {
        const QString answer = ModbusPanel->StoredAnswer(records.at(i));
        if (!answer.isEmpty()) {
            text += answer;
            continue;
        }
        if (ErrorLogCycles >= MaxCycles) {
            EndErrorLogReading(QStringLiteral("The device did not answer the error-log request %1; the error log "
                                              "was not read.")
                                   .arg(ErrorLogRequests.value(i, records.at(i))));
            StopLog(TrafficButton);
        }
        return;
    }
    ShowDeviceErrorLog(text);
}

void TFormMain::EndErrorLogReading(const QString &Reason)
{
    ErrorLogMode = false;
    ErrorLogCycles = 0;
    ErrorLogProgress.reset();
    if (ModbusPanel)
        restorePollList(*this);
    if (!Reason.isEmpty())
        tell(*this, Reason);
}

void TFormMain::ShowDeviceErrorLog(const QString &Text)
{
    ErrorLogMode = false;
    ErrorLogCycles = 0;
    ErrorLogProgress.reset();
    StopLog(TrafficButton);

    for (int i = TheTab->count() - 1; i >= 0; --i) {
        QWidget *page = TheTab->widget(i);
        if (page->objectName() == PageName) {
            TheTab->removeTab(i);
            delete page;
        }
    }
    auto *page = new QWidget;
    page->setObjectName(PageName);
    auto *memo = new QPlainTextEdit(page);
    memo->setObjectName(QStringLiteral("MemoErrorlog"));
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memo);
    TheTab->setCurrentIndex(TheTab->addTab(page, QStringLiteral("ErrorLog")));

    const QDateTime now = LogNow();
    const QStringList lines = ErrorLog::PageLines(Text, ErrorLogDebug, now);
    for (const QString &line : lines)
        memo->appendPlainText(line);
    // Another Korvel reading an error log in the same second keeps its file.
    const QString file = platform::claimNewFileName(CurrentDataRoot() + QStringLiteral("log/userlog/errorlog ") +
                                                        AppTools::TimeStampDigits(now),
                                                    QStringLiteral(".csv"));
    QString error;
    if (platform::writeTextLines(file, lines, &error)) {
        memo->appendPlainText(QStringLiteral("File saved in userlog directory"));
    } else {
        platform::releaseFileName(file);
        const QString failed = QStringLiteral("The error log could not be saved: ") + error;
        memo->appendPlainText(failed);
        tell(*this, failed);
    }
    restorePollList(*this);
}

QString TFormMain::DecodeErrorLogEntry(int A, int B) const
{
    return ErrorLog::DecodeEntry(A, B);
}
