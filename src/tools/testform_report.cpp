// The unit's report: the controller test's lines in the report memo, the result folder with the report and the
// run's datalog, the manual save when no folder can be made, printing, and the working files of the multi-point
// tests and of the setpoint compare.
#include "testform.h"

#include "link/apptools.h"
#include "platform/prompts.h"
#include "platform/stringgrid.h"
#include "platform/textfile.h"
#include "platform/textprinter.h"
#include "tools/toolhost.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <exception>

namespace {
constexpr int Differences = 99999; // what a compare that could not be made counts
}

void TTestForm::BuildReport()
{
    // A run that ended with a fail code failed, whatever states its tests have; so did one whose done sequence
    // could not put the unit back.
    const bool failed = CountFailures() > 0 || !Run.passed();
    if (failed) {
        label_OK->setText(TestSpecs.Err_string);
        setFill(label_OK, TestSpec::Colour::Failed);
    }
    const TestReport::TUnit unit{Edit_person->text(), Edit_gereat->text(), Edit_serienummer->text(), now()};
    for (const QString &line :
         TestReport::ControllerReport(TestSpecs, EcSettings, HvSettings, UnitTestVar.Results, Safety(), unit, failed))
        Memo_EC_HV_test->appendPlainText(line);
    AppendSetpointWriteResults();
    // What the end of the run could not put back goes with the unit.
    if (!Run.notWrittenAtEnd().isEmpty())
        Memo_EC_HV_test->appendPlainText(NotWrittenText());
    if (Run.portWasLost())
        Memo_EC_HV_test->appendPlainText(portLostText());
    if (failed) {
        SaveReport(1);
        tell(TestSpecs.Test_Not_Done_string);
        but_PrintReport->setVisible(true);
        return;
    }
    SaveReport(0);
    if (TestSpec::IsTrue(TestSpec::At(TestSpecs.ReportSettings, 1)))
        but_PrintReportClick();
    else
        but_PrintReport->setVisible(true);
}

void TTestForm::AppendSetpointWriteResults()
{
    QStringList none;
    TSetpointWriter *writer = Host ? Host->SetpointWriter() : nullptr;
    for (const QString &line : TestReport::SetpointWriteResults(writer ? writer->ResultLines() : none))
        Memo_EC_HV_test->appendPlainText(line);
}

void TTestForm::SaveReport(quint8 Failed)
{
    const QString folder = ResultFolder();
    const QString base = ResultBaseName();
    const auto appendTail = [this](const QString &savedTo) {
        for (const QString &line :
             {QString(), QStringLiteral("Nabto DeviceID : ") + UnitTestVar.RemoteDeviceId, QString(), QString(),
              QString(), TestSpec::At(TestSpecs.ReportLines, 6) + QLatin1Char(':') + savedTo})
            Memo_EC_HV_test->appendPlainText(line);
    };
    const auto writeMemo = [this](const QString &path) {
        QString error;
        if (!platform::writeTextLines(path, Memo_EC_HV_test->toPlainText().split(QLatin1Char('\n')), &error))
            tell(QStringLiteral("The report could not be saved as %1: %2. It stays here for printing.")
                     .arg(path, error));
    };
    if (!folder.isEmpty() && QDir().mkpath(folder)) {
        appendTail(folder + QLatin1Char('/') + base);
        const TestReport::TFileNames names = TestReport::FileNames(base, Failed == 1, UnitTestVar.QuickTest == 1);
        writeMemo(folder + QLatin1Char('/') + names.Report);
        const QString datalog = folder + QLatin1Char('/') + names.Datalog;
        if (Host && !Host->SaveDatalogCsv(datalog))
            tell(QStringLiteral("The run's datalog could not be saved as %1.").arg(datalog));
        return;
    }
    tell(QStringLiteral("Err folder name is incorrect ") + folder);
    if (!mayAsk())
        return; // nobody picks a file on a signal's shut-down
    // The operator may name a new file; an existing one is replaced only after the dialog's question.
    QString picked;
    if (!platform::prompts().saveFileName(QStringLiteral("Save file manually"), programFolder(),
                                          QStringLiteral("txt (*.txt)"), picked, true) ||
        picked.isEmpty())
        return;
    appendTail(folder + QLatin1Char('/') + picked);
    writeMemo(picked);
}

int TTestForm::CompareSetpointsWithFile()
{
    platform::StringGrid descriptors;
    if (Host)
        Host->CopyDeviceRows(descriptors);
    TSetpointWriter *writer = Host ? Host->SetpointWriter() : nullptr;
    const QString loaded = writer ? writer->LoadedFile() : QString();
    platform::StringGrid file;
    int count = 0;
    QStringList logLines;
    if (loaded.isEmpty()) {
        platform::prompts().showMessage(QStringLiteral("File is empty"));
        count = Differences;
    } else if (DatalogLines.isEmpty()) {
        log(QStringLiteral("Setpoint compare: no datalog line to compare with"));
        count = Differences;
    } else {
        const QString endline = loaded.left(loaded.size() - 4) + QStringLiteral("_Endline") + loaded.right(4);
        if (!QFileInfo(endline).isFile()) {
            platform::prompts().showMessage(QStringLiteral("File ") + endline + QStringLiteral(" does not exist"));
            count = Differences;
        } else {
            try {
                AppTools::LoadCsvToGrid(endline, file);
                const TestReport::TCompare compare =
                    TestReport::CompareSetpoints(descriptors, file, DatalogLines.last());
                count = compare.Differences;
                logLines = compare.Log;
            } catch (const std::exception &e) {
                platform::prompts().showMessage(QString::fromUtf8(e.what()));
                count = Differences;
            }
        }
    }
    const QString logFile = programFolder() + QStringLiteral("log/systemlog/CompareSetpoints_") +
                            AppTools::TimeStampDigits(now()) + QStringLiteral(".csv");
    QString error;
    if (!platform::writeTextLines(logFile, logLines, &error))
        log(QStringLiteral("The compare log %1 could not be saved: %2").arg(logFile, error));
    return count;
}

void TTestForm::ClearMeasurements()
{
    for (int slot = TUnitTestVar::PreSlot; slot <= TUnitTestVar::PassedSlot; ++slot)
        UnitTestVar.Results[size_t(slot)] = 0;
}

void TTestForm::SaveResultList()
{
    const QString folder = programFolder() + QStringLiteral("log/systemlog");
    if (!QFileInfo(folder).isDir())
        return;
    const QString file = platform::claimNewFileName(
        folder + QStringLiteral("/Resultlist_") + AppTools::TimeStampDigits(now()), QStringLiteral(".txt"));
    QString error;
    if (!platform::writeTextLines(file, TestReport::ResultList(CurrentTest, UnitTestVar.Results), &error)) {
        platform::releaseFileName(file);
        log(QStringLiteral("The result list %1 could not be saved: %2").arg(file, error));
    }
}

void TTestForm::but_PrintReportClick()
{
    // Printing lets the unit go and clears the memo: not while a run is under way.
    if (Run.underWay())
        return;
    QString printer;
    // Nobody answers a print dialog on a signal's shut-down; the report file is saved.
    if (mayAsk() && platform::prompts().printDialog(printer)) {
        QString error;
        if (!platform::PrintTextLines(Memo_EC_HV_test->toPlainText().split(QLatin1Char('\n')), printer, &error))
            platform::prompts().showMessage(QStringLiteral("The report was not printed: ") + error);
    }
    // Printed or not, the station is ready for the next unit.
    but_PrintReport->setVisible(false);
    Memo_EC_HV_test->clear();
    PanelUserInput->setEnabled(true);
    PanelTestModeEnable->setVisible(false);
    Run.release();
    Edit_serienummer->clear();
    Edit_serienummer->setFocus();
}
