// Opening stored datalogs in the main window: datalog CSV files through the graph buffer (the held datalog stays
// apart), SD-card datalogs straight into the scope, and the SD-card file reader with its conversion errors. The
// SD-card files are made by the simulator's card writer, which also made the sample's card.
#include "link/apptools.h"
#include "link/busaction.h"
#include "mainwindow/datalogcsv.h"
#include "mainwindow/datetimeform.h"
#include "mainwindow/formmain.h"
#include "mainwindow/forms.h"
#include "mainwindow/helddatalog.h"
#include "mainwindow/progressdialog.h"
#include "mainwindow/sddatalog.h"
#include "mainwindow/splashscreen.h"
#include "mainwindow/startup.h"
#include "platform/inifile.h"
#include "platform/scope.h"
#include "platform/timer.h"
#include "sdcardwriter.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <cmath>
#include <functional>
#include <memory>

using platform::Button;
using platform::Scope;

namespace {

const QDateTime FileStart(QDate(2026, 12, 15), QTime(10, 0));
// In the sample profile: field 4 is "Room temperature setpoint" (one decimal, group Temperatures), field 43 the
// first plotted channel "Outdoor temperature" (one decimal).
constexpr int SetpointColumn = 1;
constexpr int OutdoorColumn = 40;

// A held datalog of count lines from FileStart on, a second apart, like the program's own.
void fillHeld(THeldDatalog &held, int count, const QDateTime &start = FileStart)
{
    for (int i = 0; i < count; ++i) {
        QVector<int> values(57);
        values[SetpointColumn] = 200 + i;
        values[OutdoorColumn] = 10 * i - 50;
        const QDateTime at = start.addSecs(i);
        held.AppendLine(at.date(), at.time(), values);
    }
}

QString sdProfile(const QString &root)
{
    return root + QStringLiteral("profile/unit600.SDpls");
}

QStringList sdLines(const sim::SdCardDatalog &card)
{
    return sim::sdCardLines(card);
}

enum class CancelBy
{
    Click,
    Mouse,
    Escape,
    Close
};

// Scripted prompts that run onMessage once a notice has been answered: a user acting while it is on screen.
class CancellingPrompts : public platform::ScriptedPrompts
{
public:
    std::function<void()> onMessage;
    void showMessage(const QString &text) override
    {
        ScriptedPrompts::showMessage(text);
        if (onMessage)
            onMessage();
    }
};

// Another prompt service for the scope, the one before it back after.
class TestPromptsSwap
{
public:
    explicit TestPromptsSwap(std::unique_ptr<platform::Prompts> service)
        : m_previous(platform::installPrompts(std::move(service)))
    {}
    ~TestPromptsSwap() { platform::installPrompts(std::move(m_previous)); }
    TestPromptsSwap(const TestPromptsSwap &) = delete;
    TestPromptsSwap &operator=(const TestPromptsSwap &) = delete;

private:
    std::unique_ptr<platform::Prompts> m_previous;
};

} // namespace

Q_DECLARE_METATYPE(CancelBy)

class TestDatalogOpen : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
    std::unique_ptr<testsupport::ScopedPrompts> m_script;

    platform::ScriptedPrompts &script() { return **m_script; }
    Scope *graph() const { return FormMain->graph; }
    QString eventLog() const { return FormMain->MemoEventLog->toPlainText(); }

    // Korvel on a sample copy without a controller, the sample profile loaded, graph pages of jump samples.
    bool start(int jump = 1000)
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_root = testsupport::useSampleCopy(*m_dir);
        m_script = std::make_unique<testsupport::ScopedPrompts>();
        platform::IniFile system(m_root + QStringLiteral("cfg/system_demo.inn"));
        system.writeString(QStringLiteral("Port"), QStringLiteral("PortScan"), QStringLiteral("false"));
        system.writeString(QStringLiteral("CommInitModbus"), QStringLiteral("Enabled"), QStringLiteral("false"));
        if (!StartKorvel() || !FormMain)
            return false;
        FormMain->InitTimer->setEnabled(false);
        FormMain->UpdateTimerCallBackEvents.XAxisJump = jump;
        const QString profile = m_root + QStringLiteral("profile/unit600_english.pls");
        Splashscreen->CurrentInifilesPath.ProfileFile = profile;
        FormMain->LoadGraphPoints(profile);
        FormMain->ApplyProfile();
        return FormMain->ProfileLoaded && FormMain->PlottedChannels.size() == 8;
    }

    // A datalog CSV file as the program writes it, of count lines; without trailer when asked.
    QString writeCsv(const QString &name, int count, bool trailer = true, const QDateTime &from = FileStart)
    {
        THeldDatalog held;
        fillHeld(held, count, from);
        QByteArray bytes = DatalogCsv::Build(held, count, FormMain->DatalogTrailer());
        if (!trailer)
            bytes.truncate(bytes.lastIndexOf(";[HeaderStart]"));
        const QString path = m_root + QStringLiteral("files/") + name;
        return testsupport::writeFile(path, bytes) ? path : QString();
    }

    QString writeCard(const QString &name, const QStringList &lines)
    {
        const QString path = m_root + QStringLiteral("sdcard/") + name;
        return testsupport::writeFile(path, sim::sdCardBytes(lines)) ? path : QString();
    }

    // The SD-card open through its menu entry, with OK to the stop question, the SD profile and the cards.
    void openSd(const QStringList &cards, const QString &profile = QString())
    {
        script().answerQuestion(Button::Ok, FormMain->MessagesText.MessageStopLog);
        script().answerOpenFiles({profile.isEmpty() ? sdProfile(m_root) : profile});
        script().answerOpenFiles(cards);
        FormMain->SDCardDatalog1->trigger();
    }

    void openCsv(const QStringList &files, const QString &message = QString())
    {
        script().answerOpenFiles(files);
        if (!message.isEmpty())
            script().expectMessage(message);
        FormMain->OpenDatalogfile1->trigger();
    }

    // The label names the SD-card open added.
    QStringList fileLabels() const
    {
        QStringList names;
        for (int i = FormMain->DateLabels[4] + 1; i < graph()->labelCount(); ++i)
            names << graph()->label(i).Name;
        return names;
    }

    const platform::ScriptedPrompts::Shown *lastOpenDialog()
    {
        const auto &shown = script().shown();
        for (qsizetype i = shown.size() - 1; i >= 0; --i) {
            if (shown.at(i).kind == platform::PromptKind::OpenFile)
                return &shown.at(i);
        }
        return nullptr;
    }

private slots:
    void initTestCase() { platform::setTimeScale(0.01); }

    void cleanup()
    {
        const QStringList failures = m_script ? script().failures() : QStringList();
        FreeWindows();
        qunsetenv("KORVEL_ROOT");
        m_script.reset();
        m_dir.reset();
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }

    // ---- the SD-card file reader

    void sdFieldToValue_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value"); // empty: a conversion error
        QTest::newRow("001 255") << "001255"
                                 << "511";
        QTest::newRow("255 255") << "255255"
                                 << "65535";
        QTest::newRow("zero") << "000000"
                              << "0";
        QTest::newRow("four characters") << "0011"
                                         << "257";
        QTest::newRow("too short") << "001"
                                   << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("no number") << "00a255"
                                   << "";
        // No pair of bytes gives these: refused as the letter is.
        QTest::newRow("seven digits") << "0012555"
                                      << "";
        QTest::newRow("high byte above 255") << "999999"
                                             << "";
        QTest::newRow("low byte above 255") << "000256"
                                            << "";
        QTest::newRow("a sign") << "-01255"
                                << "";
        QTest::newRow("a plus sign") << "+01255"
                                     << "";
    }

    void sdFieldToValue()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        if (value.isEmpty())
            QVERIFY_THROWS_EXCEPTION(AppTools::ConvertError, SdDatalog::SdFieldToValue(field));
        else
            QCOMPARE(SdDatalog::SdFieldToValue(field), value);
    }

    void sdFileLines()
    {
        const sim::SdCardDatalog card = sim::countingSdCard(QDateTime(QDate(2017, 3, 7), QTime(14, 5)));
        QStringList lines = sdLines(card);
        SdDatalog::TReadResult read = SdDatalog::ReadLines(lines);
        QVERIFY(read.Valid);
        QVERIFY(!read.NeedsDateTime);
        QCOMPARE(read.Lines.size(), 361);
        QVERIFY(read.Lines.first().startsWith(QLatin1String("0;7-3-2017;08:06:00;0;1000;2000;")));
        QVERIFY(read.Lines.at(359).startsWith(QLatin1String("359;7-3-2017;14:05:00;359;1359;")));
        QVERIFY(read.Lines.at(359).endsWith(QLatin1String(";15359;")));
        QCOMPARE(read.Lines.last(), QStringLiteral(";[HeaderStart]"));

        // The older signature, the ";" after the 16th field left out, further fields and lines not read.
        lines[361] = QStringLiteral("SD_datalog_by_Brennholt_A/S");
        lines[0].chop(1);
        lines[1] += QStringLiteral("999999;");
        lines << QStringLiteral("garbage");
        read = SdDatalog::ReadLines(lines);
        QVERIFY(read.Valid);
        QCOMPARE(read.Lines.size(), 361);
        QVERIFY(read.Lines.at(1).endsWith(QLatin1String(";15001;")));

        lines[361] = QStringLiteral("SD_datalog_by_Brennholt_A/S ");
        QVERIFY(!SdDatalog::ReadLines(lines).Valid);
        QVERIFY(!SdDatalog::ReadLines(lines.mid(0, 361)).Valid);

        QVERIFY(SdDatalog::ReadLines(sdLines(sim::countingSdCard(FileStart, QStringLiteral("112")))).NeedsDateTime);
    }

    void sdConversionErrors_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("text");
        QTest::newRow("header year no integer") << 360 << "x;3;7;14;5;0;0;0;600;0;0;";
        QTest::newRow("header no valid date") << 360 << "2017;2;30;14;5;0;0;0;600;0;0;";
        QTest::newRow("header no valid time") << 360 << "2017;3;7;24;5;0;0;0;600;0;0;";
        QTest::newRow("header too short") << 360 << "2017;3;7;14";
        QTest::newRow("record of 15 fields") << 17 << QStringList(15, "000001").join(';');
        QTest::newRow("empty record") << 0 << QString();
    }

    void sdConversionErrors()
    {
        QFETCH(int, line);
        QFETCH(QString, text);
        QStringList lines = sdLines(sim::countingSdCard(FileStart));
        lines[line] = text;
        QVERIFY_THROWS_EXCEPTION(AppTools::ConvertError, SdDatalog::ReadLines(lines));
    }

    // A field no pair of bytes gives is a gap in its own channel; the record's other values and the other records
    // are read, and the result names the field (the first of them) and counts them.
    void sdImpossibleFieldsAreGaps_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("gap"); // the value (from 0) left empty
        QTest::addColumn<QString>("named");
        QTest::newRow("short field") << 200 << QString("000001;").repeated(15) + "12;" << 15
                                     << "record 201, value 16: \"12\" is not a valid SD-card value";
        QTest::newRow("a field of seven digits")
            << 5 << QString("000001;").repeated(15) + "0012555;" << 15 << "record 6, value 16: \"0012555\"";
        QTest::newRow("a field above two bytes")
            << 5 << QString("000001;").repeated(15) + "999999;" << 15 << "record 6, value 16: \"999999\"";
        QTest::newRow("a signed field") << 5 << "-01255;" + QString("000001;").repeated(15) << 0
                                        << "record 6, value 1: \"-01255\"";
        QTest::newRow("a letter") << 5 << "000001;00A255;" + QString("000001;").repeated(14) << 1
                                  << "record 6, value 2: \"00A255\"";
    }

    void sdImpossibleFieldsAreGaps()
    {
        QFETCH(int, line);
        QFETCH(QString, text);
        QFETCH(int, gap);
        QFETCH(QString, named);
        QStringList lines = sdLines(sim::countingSdCard(FileStart));
        lines[line] = text;
        const SdDatalog::TReadResult read = SdDatalog::ReadLines(lines);
        QVERIFY(read.Valid);
        QCOMPARE(read.Lines.size(), 361);
        QCOMPARE(read.BadFieldCount, 1);
        QVERIFY2(read.FirstBadField.startsWith(named), qPrintable(read.FirstBadField));
        const QStringList fields = read.Lines.at(line).split(QLatin1Char(';'));
        QCOMPARE(fields.size(), 3 + SdDatalog::FieldCount + 1);
        for (int f = 0; f < SdDatalog::FieldCount; ++f)
            QCOMPARE(fields.at(3 + f), f == gap ? QString() : QStringLiteral("1"));
        QVERIFY(read.Lines.at(line + 1).endsWith(';' + QString::number(15000 + line + 1) + ';'));

        // Two more in another record: counted, the first still the one named.
        lines[300] = "999999;" + QString("000001;").repeated(14) + "256000;";
        const SdDatalog::TReadResult more = SdDatalog::ReadLines(lines);
        QCOMPARE(more.BadFieldCount, 3);
        QCOMPARE(more.FirstBadField, read.FirstBadField);
    }

    void sampleCardIsTheWritersOwn()
    {
        QCOMPARE(testsupport::readFile(QStringLiteral(KORVEL_SAMPLE_DIR "/sdcard/unit600_demo.DAL")),
                 sim::sdCardBytes(sim::sdCardLines(sim::unit600DemoSdCard())));
    }

    // ---- datalog CSV files

    void openCsvFile()
    {
        QVERIFY(start(10));
        // A held datalog of three lines goes to a partial file before the open clears it.
        fillHeld(FormMain->HeldDatalog, 3, FileStart.addDays(-1));
        const QString file = writeCsv(QStringLiteral("fifty.csv"), 50);
        openCsv({file});

        const auto *dialog = lastOpenDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->text, QStringLiteral("Open datalog file"));
        QCOMPARE(dialog->dir, m_root + QStringLiteral("log/userlog"));
        QCOMPARE(dialog->filterIndex, 2);
        QVERIFY(dialog->multiple);
        QCOMPARE(dialog->filters,
                 QStringList({"pls (*.pls)", "zls;csv (*.zls *.csv)", "txt (*.txt)", "DAL (SD Card Datalog) (*.DAL)",
                              "SDpls (SC Card Datalog profile) (*.SDpls)"}));

        const QStringList partials =
            QDir(m_root + QStringLiteral("log/userlog")).entryList({QStringLiteral("datalog*partial*.csv")});
        QCOMPARE(partials.size(), 1);
        QCOMPARE(testsupport::readFile(m_root + QStringLiteral("log/userlog/") + partials.first()).count("\r\n"), 4);

        QCOMPARE(FormMain->GetLogCount(), 50);
        QCOMPARE(FormMain->HeldDatalog.LineCount(), 0);
        QVERIFY(FormMain->GraphHoldsFileData);
        QCOMPARE(FormMain->TrailerLines.size(), 1);
        QVERIFY(FormMain->TrailerLines.first().startsWith(QLatin1String(";[HeaderStart]")));
        QVERIFY(FormMain->LastLoadedLine.startsWith(QLatin1String("50;15-12-2026;10:00:49;0;249;")));
        QCOMPARE(FormMain->LogStartDate, QStringLiteral("15-12-2026"));
        QCOMPARE(FormMain->GraphValues.at(0).at(49), 44.0);
        // The legend shows the last line's values; a quoted field reads as it does unquoted.
        QVERIFY2(graph()->channelName(0).endsWith(QLatin1String(":[44.00]")), qPrintable(graph()->channelName(0)));
        const int outdoor = FormMain->PlottedChannels.at(0).Line;
        QString quoted = FormMain->LastLoadedLine;
        quoted.replace(QLatin1String(";10:00:49;"), QLatin1String(";\"10:00:49\";"));
        QVERIFY(quoted.contains(QLatin1Char('"')));
        QCOMPARE(FormMain->ScaleGraphValue(outdoor, quoted), 44.0);
        QCOMPARE(FormMain->ScaleGraphValue(outdoor, FormMain->LastLoadedLine), 44.0);
        QVERIFY(eventLog().contains(file));
        QVERIFY(!FormMain->FileProgressBar->isVisible());
        QCOMPARE(FormMain->FileProgressBar->maximum(), 100);

        // The last page is on view (40 to 51) with the loaded lines' times.
        QVERIFY(FormMain->GraphScroll->isEnabled());
        QCOMPARE(graph()->configuredRange(Scope::XAxis).Min, 40.0);
        const Scope::Label first = graph()->label(FormMain->TimeLabels[0]);
        QVERIFY(first.Visible);
        QCOMPARE(first.X, 41.0);
        QCOMPARE(first.Name, QStringLiteral("10:00:41"));
        QCOMPARE(graph()->label(FormMain->DateLabels[0]).Name, QStringLiteral("15-12-2026"));
        FormMain->GraphScrollScroll(TFormMain::ScrollTrack, 1);
        QCOMPARE(graph()->label(FormMain->ScrollTimeLabel).Name, QStringLiteral("10:00:10"));
        FormMain->GraphScrollScroll(TFormMain::ScrollEnd, 4);

        // A setpoint group chosen while logging is off shows the values of the file's last line.
        QTreeWidgetItem *temperatures = nullptr;
        QTreeWidgetItem *root = FormMain->SetpointTreeView->topLevelItem(0);
        for (int g = 0; g < root->childCount(); ++g) {
            if (root->child(g)->text(0) == QLatin1String("Temperatures"))
                temperatures = root->child(g);
        }
        QVERIFY(temperatures);
        FormMain->SetpointTreeView->setCurrentItem(temperatures);
        FormMain->SetpointTreeViewClick();
        int row = -1;
        for (int r = 0; r < FormMain->ListedRows.size(); ++r) {
            if (FormMain->ListedRows.at(r).section(QLatin1Char(';'), 1, 1) ==
                QLatin1String("Room temperature setpoint"))
                row = r;
        }
        QVERIFY(row >= 0);
        QCOMPARE(FormMain->ValueTexts.value(row), QStringLiteral("24.9"));

        // A clear takes the file's data away, so a later group choice shows nothing of it.
        FormMain->ClearGraph();
        QVERIFY(FormMain->LastLoadedLine.isEmpty());
        QVERIFY(FormMain->LoadedLineTimes.isEmpty());
        FormMain->SetpointTreeViewClick();
        QVERIFY(FormMain->ValueTexts.isEmpty());
    }

    void trailerRulePerFile()
    {
        QVERIFY(start());
        const QString bare = writeCsv(QStringLiteral("bare.csv"), 5, false);
        const QString good = writeCsv(QStringLiteral("good.csv"), 7);
        const QString good2 = writeCsv(QStringLiteral("good2.zls"), 4);

        openCsv({bare}, QStringLiteral("File is not a valid datalog file"));
        QCOMPARE(FormMain->GetLogCount(), 0);
        QVERIFY(!FormMain->GraphHoldsFileData);
        QVERIFY(FormMain->LastLoadedLine.isEmpty());
        QVERIFY(!FormMain->FileProgressBar->isVisible());

        // Beside a good file the bare one's lines are data, in the dialog's order.
        openCsv({bare, good, good2});
        QCOMPARE(FormMain->GetLogCount(), 16);
        QCOMPARE(FormMain->TrailerLines.size(), 2);
        QCOMPARE(FormMain->LoadedLineTimes.value(5), QStringLiteral("10:00:00"));
        QVERIFY(FormMain->LastLoadedLine.startsWith(QLatin1String("4;15-12-2026;10:00:03;")));
        QCOMPARE(eventLog().count(bare + QLatin1Char('\n') + good + QLatin1Char('\n') + good2), 1);

        // Cancel changes nothing; without a profile nothing opens at all.
        script().answerOpenFiles({});
        FormMain->OpenDatalogfile1->trigger();
        QCOMPARE(FormMain->GetLogCount(), 16);
        FormMain->ProfileLoaded = false;
        FormMain->OpenDatalogfile1->trigger();
        QCOMPARE(script().pending(), 0);
    }

    // A file cut in its last line, opened beside a whole one: the channels whose fields that line lacks have a gap
    // there (never 0), each named once with the line, and the cursor reads "--" at it.
    void aCutLineIsAGap()
    {
        QVERIFY(start());
        QString cut = writeCsv(QStringLiteral("cut.csv"), 3, false);
        QByteArray bytes = testsupport::readFile(cut);
        bytes += "4;17-12-2026;02:14:05;0;0;";
        QVERIFY(testsupport::writeFile(cut, bytes));
        const QString whole = writeCsv(QStringLiteral("whole.csv"), 5);
        openCsv({cut, whole});
        QCOMPARE(FormMain->GetLogCount(), 9);
        int gaps = 0;
        for (int p = 0; p < FormMain->PlottedChannels.size(); ++p) {
            const TFormMain::TPlottedChannel &channel = FormMain->PlottedChannels.at(p);
            const QVector<double> &values = FormMain->GraphValues.at(p);
            QVERIFY(!std::isnan(values.at(2)));
            QVERIFY(!std::isnan(values.at(4)));
            if (channel.Position <= 4) {
                QVERIFY(!std::isnan(values.at(3)));
                continue;
            }
            ++gaps;
            QVERIFY2(std::isnan(values.at(3)), qPrintable(channel.Name));
            QVERIFY(std::isnan(graph()->pointY(p, 3)));
            QCOMPARE(eventLog().count(QStringLiteral("Graph channel %1: line 4 (17-12-2026 02:14:05) has no value in "
                                                     "field %2: not drawn")
                                          .arg(channel.Name)
                                          .arg(channel.Position)),
                     1);
            QCOMPARE(eventLog().count(QStringLiteral("Graph channel %1:").arg(channel.Name)), 1);
            // The legend shows the whole file's last line.
            QVERIFY2(!graph()->channelName(p).endsWith(QLatin1String("[--]")), qPrintable(graph()->channelName(p)));
        }
        QVERIFY(gaps > 0);
        graph()->setCursorX(3);
        for (int p = 0; p < FormMain->PlottedChannels.size(); ++p) {
            if (FormMain->PlottedChannels.at(p).Position > 4 && graph()->channelVisible(p))
                QVERIFY2(graph()->channelName(p).endsWith(QLatin1String(":[--]")), qPrintable(graph()->channelName(p)));
        }
    }

    // Loaded lines stay apart from the held datalog: a logging start answered No adds live lines behind them, the
    // user's save holds only the live lines with their own times, and the export shows the loaded times first.
    void loadedAndLiveLines()
    {
        QVERIFY(start());
        openCsv({writeCsv(QStringLiteral("five.csv"), 5)});
        QCOMPARE(FormMain->GetLogCount(), 5);

        script().answerQuestion(Button::No, FormMain->MessagesText.MessageClearGraphData);
        FormMain->StartLog(TBusAction{QStringLiteral("Start logging")}, true, true);
        FormMain->Updatetimer->setEnabled(false); // no cycle comes: the test builds the lines itself
        QDateTime now(QDate(2027, 1, 2), QTime(8, 30));
        FormMain->LogClock = [&now] { return now; };
        FormMain->UpdateTimerCallBackEvents.ModbusData = QStringLiteral("0;777;");
        FormMain->LogState.SnapshotComplete = true;
        for (int i = 0; i < 3; ++i) {
            FormMain->BuildDatalogLine();
            now = now.addSecs(1);
        }
        QCOMPARE(FormMain->GetLogCount(), 8);
        QCOMPARE(FormMain->HeldDatalog.LineCount(), 3);
        QCOMPARE(FormMain->GraphSampleTime(4), QStringLiteral("10:00:04"));
        QCOMPARE(FormMain->GraphSampleTime(5), QStringLiteral("08:30:00"));
        QCOMPARE(FormMain->GraphSampleDate(7), QStringLiteral("02-01-2027"));

        const QString saved = m_root + QStringLiteral("log/userlog/mine.csv");
        script().answerSaveFile(saved);
        FormMain->SaveUserDatalog1->trigger();
        const QList<QByteArray> rows = testsupport::readFile(saved).split('\n');
        QCOMPARE(rows.size(), 5); // three rows, the trailer, nothing after the last line end
        QVERIFY(rows.at(0).startsWith("1;02-01-2027;08:30:00;0;777;"));
        QVERIFY(rows.at(2).startsWith("3;02-01-2027;08:30:02;0;777;"));

        const QString exported = m_root + QStringLiteral("log/exported/graph.csv");
        script().answerSaveFile(exported);
        FormMain->ExportDatatocsv1Click();
        const QList<QByteArray> table = testsupport::readFile(exported).split('\n');
        QCOMPARE(table.size(), 2 + 8 + 1);
        QVERIFY(table.at(0).startsWith("LogStartDate;"));
        QVERIFY(table.at(2).startsWith("10:00:00;"));
        QVERIFY(table.at(6).startsWith("10:00:04;"));
        QVERIFY(table.at(7).startsWith("08:30:00;"));
        QVERIFY(table.at(9).startsWith("08:30:02;"));
    }

    // Refused, the open leaves logging as it was: on goes on (with the held lines and their numbering), off stays off;
    // the SD-card open too, though its question asked to stop logging.
    void heldDatalogNotKept_data()
    {
        QTest::addColumn<bool>("logging");
        QTest::addColumn<bool>("sdCard");
        QTest::newRow("logging off") << false << false;
        QTest::newRow("logging on") << true << false;
        QTest::newRow("SD card, logging on") << true << true;
    }
    void heldDatalogNotKept()
    {
        QFETCH(bool, logging);
        QFETCH(bool, sdCard);
        QVERIFY(start());
        if (logging) {
            FormMain->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
            QVERIFY(FormMain->Logging);
        }
        fillHeld(FormMain->HeldDatalog, 2);
        const QString file = writeCsv(QStringLiteral("one.csv"), 4);
        // The partial file cannot be written where a file stands in place of the folder.
        const QString folder = m_root + QStringLiteral("log/userlog");
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(testsupport::writeFile(folder, "not a folder"));
        if (sdCard) {
            script().answerQuestion(Button::Ok, FormMain->MessagesText.MessageStopLog);
            script().expectMessage(QStringLiteral("could not be saved"));
            FormMain->SDCardDatalog1->trigger();
            QCOMPARE(script().pending(), 0);
        } else {
            openCsv({file}, QStringLiteral("could not be saved"));
        }
        QCOMPARE(FormMain->HeldDatalog.LineCount(), 2);
        QCOMPARE(FormMain->GetLogCount(), 0);
        QVERIFY(!FormMain->GraphHoldsFileData);
        QCOMPARE(FormMain->Logging, logging);
        QCOMPARE(FormMain->StartLog1->isChecked(), logging);
        QCOMPARE(FormMain->TrafficButton->text(),
                 logging ? FormMain->ButtonsText.TrafficButtonON : FormMain->ButtonsText.TrafficButtonOFF);
        QVERIFY(FormMain->ProfileLoaded);
    }

    // A long open shows its progress with Cancel. Cancelled, or cut short by the window's close, it leaves the
    // graph and the held datalog as they were and writes no partial file; while it runs the open cannot start
    // again.
    // Cancel counts however it reaches the window: the button's own click, a mouse click through the window system
    // (the window takes the input while it is shown), Esc, or the program's close.
    void cancelledOpenChangesNothing_data()
    {
        QTest::addColumn<CancelBy>("how");
        QTest::newRow("Cancel") << CancelBy::Click;
        QTest::newRow("Cancel clicked with the mouse") << CancelBy::Mouse;
        QTest::newRow("Esc") << CancelBy::Escape;
        QTest::newRow("window closed") << CancelBy::Close;
    }
    void cancelledOpenChangesNothing()
    {
        QFETCH(CancelBy, how);
        const bool byClose = how == CancelBy::Close;
        QVERIFY(start(10));
        openCsv({writeCsv(QStringLiteral("fifty.csv"), 50)});
        QCOMPARE(FormMain->GetLogCount(), 50);
        fillHeld(FormMain->HeldDatalog, 3, FileStart.addDays(-1));
        const QString big = writeCsv(QStringLiteral("big.csv"), 100000);
        const QVector<QVector<double>> values = FormMain->GraphValues;
        const QString lastLine = FormMain->LastLoadedLine;
        const QStringList trailers = FormMain->TrailerLines;
        const int points = graph()->pointCount(0);
        const QString userlog = m_root + QStringLiteral("log/userlog");
        const QStringList partials = QDir(userlog).entryList(QDir::Files);

        bool cancelled = false, wasShown = false;
        QTimer driver;
        connect(&driver, &QTimer::timeout, this, [&] {
            if (cancelled)
                return;
            TProgressDialog *dialog = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *d = qobject_cast<TProgressDialog *>(w))
                    dialog = d;
            }
            if (!dialog || !dialog->isVisible() || dialog->ProgressBar->value() == 0)
                return;
            wasShown = dialog->isModal() && dialog->CancelButton->isVisible();
            // Asked again meanwhile, the open does nothing (an open dialog would be a prompt nobody expects).
            FormMain->OpenDatalogfile1->trigger();
            switch (how) {
            case CancelBy::Click:
                dialog->CancelButton->click();
                break;
            case CancelBy::Mouse:
                // At the window, so the click is routed as the user's: modality, the child under the mouse.
                QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {},
                                  dialog->CancelButton->mapTo(dialog, dialog->CancelButton->rect().center()));
                break;
            case CancelBy::Escape:
                QTest::keyClick(dialog, Qt::Key_Escape);
                break;
            case CancelBy::Close:
                FormMain->close();
                break;
            }
            cancelled = true;
        });
        driver.start(0);
        openCsv({big});
        driver.stop();
        QVERIFY(cancelled);
        QVERIFY(wasShown);
        QVERIFY(eventLog().contains(QStringLiteral("Opening the datalog file was cancelled")));
        QCOMPARE(FormMain->GetLogCount(), 50);
        QCOMPARE(FormMain->GraphValues, values);
        QCOMPARE(FormMain->LoadedLineTimes.size(), 50);
        QCOMPARE(FormMain->LastLoadedLine, lastLine);
        QCOMPARE(FormMain->TrailerLines, trailers);
        QCOMPARE(graph()->pointCount(0), points);
        QVERIFY(FormMain->GraphHoldsFileData);
        QCOMPARE(FormMain->HeldDatalog.LineCount(), 3);
        QCOMPARE(FormMain->HeldDatalog.Value(SetpointColumn, 2), 202);
        QCOMPARE(QDir(userlog).entryList(QDir::Files), partials);
        QVERIFY(!FormMain->FileProgressBar->isVisible());
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<TProgressDialog *>(w));
        // The close waits for the open's end, then runs as ever.
        QCOMPARE(FormMain->Closing(), false);
        if (byClose) {
            QVERIFY(QTest::qWaitFor([] { return FormMain->Closing(); }, testsupport::WindowWaitMs));
            QVERIFY(!FormMain->isVisible());
        }
    }

    // ---- SD-card datalogs

    void openTwoCards()
    {
        QVERIFY(start());
        const QString demo = writeCard(QStringLiteral("a.DAL"), sdLines(sim::unit600DemoSdCard()));
        const QString counting = writeCard(QStringLiteral("b.DAL"),
                                           sdLines(sim::countingSdCard(QDateTime(QDate(2017, 3, 7), QTime(14, 5)))));
        fillHeld(FormMain->HeldDatalog, 2);
        openSd({demo, counting});

        const auto &shown = script().shown();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.at(1).text, QStringLiteral("Open profile"));
        QCOMPARE(shown.at(1).dir, m_root + QStringLiteral("profile/"));
        QCOMPARE(shown.at(1).filterIndex, 5);
        QVERIFY(!shown.at(1).multiple);
        QCOMPARE(shown.at(2).text, QStringLiteral("Open datalog file"));
        QCOMPARE(shown.at(2).dir, m_root);
        QCOMPARE(shown.at(2).filterIndex, 4);
        QVERIFY(shown.at(2).multiple);
        QCOMPARE(
            QDir(m_root + QStringLiteral("log/userlog")).entryList({QStringLiteral("datalog*partial*.csv")}).size(), 1);

        QCOMPARE(FormMain->TrailerLines.size(), 2);
        QCOMPARE(graph()->channelCount(), 10);
        QCOMPARE(graph()->pointCount(0), 720);
        QCOMPARE(graph()->configuredRange(Scope::XAxis).Max, 1000.0);
        // Signed channels read the card's unsigned words as two's complement: -4.8 C, not 6548.8.
        QCOMPARE(graph()->pointY(0, 0), -4.8);
        QCOMPARE(graph()->pointY(0, 360), 0.0);
        QCOMPARE(graph()->pointY(0, 719), 35.9);
        QCOMPARE(graph()->pointY(4, 719), 4359.0); // type 200: as it stands
        QCOMPARE(graph()->pointX(0, 719), 719.0);
        QCOMPARE(fileLabels(), QStringList({"08:06:00", "09:46:00", "11:26:00", "13:06:00", "08:46:00", "10:26:00",
                                            "12:06:00", "13:46:00"}));
        QCOMPARE(graph()->label(graph()->labelCount() - 1).X, 701.0);
        QCOMPARE(graph()->label(graph()->labelCount() - 1).Y, 0.05);
        QCOMPARE(graph()->label(graph()->labelCount() - 1).AxisIndex, int(Scope::YAxis2));
        QVERIFY(graph()->label(graph()->labelCount() - 1).Visible);
        QCOMPARE(FormMain->LogStartDate, QStringLiteral("15-1-2025"));
        QCOMPARE(FormMain->GetLogCount(), 0);
        QCOMPARE(FormMain->HeldDatalog.LineCount(), 0);
        QVERIFY(FormMain->GraphHoldsFileData);
        // Flagged: the profile counts as not loaded while caption and path name the SD profile.
        QVERIFY(!FormMain->ProfileLoaded);
        QCOMPARE(FormMain->ProfilePath, sdProfile(m_root));
        QCOMPARE(FormMain->windowTitle(), sdProfile(m_root));
        QVERIFY(!FormMain->FileProgressBar->isVisible());
        QVERIFY(eventLog().contains(demo + QLatin1Char('\n') + counting));

        // A clear takes the card's labels with it.
        FormMain->Cleargraph1Click();
        QCOMPARE(graph()->labelCount(), 12);
        QVERIFY(!FormMain->GraphHoldsFileData);
    }

    void restampedCards()
    {
        QVERIFY(start());
        const QString a = writeCard(QStringLiteral("a.DAL"), sdLines(sim::countingSdCard(FileStart)));
        const QString b =
            writeCard(QStringLiteral("b.DAL"), sdLines(sim::countingSdCard(FileStart, QStringLiteral("112"))));
        FormMain->ShowDateTimeDialog = [] { datetimeform->DateTime = QDateTime(QDate(2024, 5, 1), QTime(12, 0)); };
        script().answerQuestion(Button::Ok);
        script().answerOpenFiles({sdProfile(m_root)});
        script().answerOpenFiles({a, b});
        script().expectMessage(QStringLiteral("The clock of this SD-card datalog is not valid.\n\rPlease enter"));
        FormMain->SDCardDatalog1->trigger();
        // Backwards from the entered time, one minute apart, across both files.
        QCOMPARE(fileLabels().first(), QStringLiteral("00:01:00"));
        QCOMPARE(fileLabels().last(), QStringLiteral("11:41:00"));
        QCOMPARE(FormMain->LogStartDate, QStringLiteral("01-05-2024"));
        QCOMPARE(graph()->pointCount(0), 720);
    }

    void thinnedCards_data()
    {
        QTest::addColumn<bool>("truncate");
        QTest::addColumn<int>("points");
        QTest::addColumn<double>("xMax");
        QTest::addColumn<int>("labels");
        QTest::newRow("Yes") << true << 1080 << 2080.0 << 3;
        QTest::newRow("No") << false << 10800 << 11800.0 << 22;
    }

    void thinnedCards()
    {
        QFETCH(bool, truncate);
        QFETCH(int, points);
        QFETCH(double, xMax);
        QFETCH(int, labels);
        QVERIFY(start());
        QStringList cards;
        const QStringList card = sdLines(sim::countingSdCard(FileStart));
        for (int i = 0; i < 30; ++i)
            cards << writeCard(QStringLiteral("%1.DAL").arg(i), card);
        script().answerQuestion(Button::Ok);
        script().answerOpenFiles({sdProfile(m_root)});
        script().answerOpenFiles(cards);
        script().answerQuestion(truncate ? Button::Yes : Button::No,
                                QStringLiteral("Datalog size is big proceed with truncated size"));
        FormMain->SDCardDatalog1->trigger();
        QCOMPARE(graph()->pointCount(0), points);
        QCOMPARE(graph()->configuredRange(Scope::XAxis).Max, xMax);
        QCOMPARE(fileLabels().size(), labels);
        if (truncate)
            QCOMPARE(graph()->pointY(4, 1), 4010.0); // the eleventh record of the first card
    }

    void badCards()
    {
        QVERIFY(start());
        QStringList wrong = sdLines(sim::countingSdCard(FileStart));
        wrong[361] = QStringLiteral("SD_datalog");
        const QString bad = writeCard(QStringLiteral("bad.DAL"), wrong);
        const QString good = writeCard(QStringLiteral("good.DAL"), sdLines(sim::countingSdCard(FileStart)));

        // A wrong signature is told for that file; the others are still drawn.
        script().answerQuestion(Button::Ok);
        script().answerOpenFiles({sdProfile(m_root)});
        script().answerOpenFiles({bad, good});
        script().expectMessage(QStringLiteral("SD Card file is not a valid datalog file"));
        FormMain->SDCardDatalog1->trigger();
        QCOMPARE(graph()->pointCount(0), 360);

        // No valid file at all.
        script().answerQuestion(Button::Ok);
        script().answerOpenFiles({sdProfile(m_root)});
        script().answerOpenFiles({bad});
        script().expectMessage(QStringLiteral("SD Card file is not a valid datalog file"));
        script().expectMessage(QStringLiteral("File is not a valid datalog file"));
        FormMain->SDCardDatalog1->trigger();
        QCOMPARE(graph()->pointCount(0), 0);
        QVERIFY(fileLabels().isEmpty());

        // A short record ends the open with the conversion error: nothing drawn, the bar hidden.
        QStringList shortRecord = sdLines(sim::countingSdCard(FileStart));
        shortRecord[100] = QStringList(15, QStringLiteral("000001")).join(QLatin1Char(';'));
        const QString broken = writeCard(QStringLiteral("broken.DAL"), shortRecord);
        script().answerQuestion(Button::Ok);
        script().answerOpenFiles({sdProfile(m_root)});
        script().answerOpenFiles({good, broken});
        script().expectMessage(broken + QStringLiteral(": Record 101 has 15 of its 16 fields"));
        FormMain->SDCardDatalog1->trigger();
        QCOMPARE(graph()->pointCount(0), 0);
        QVERIFY(!FormMain->FileProgressBar->isVisible());
        QVERIFY(!FormMain->ProfileLoaded);
    }

    // One field no pair of bytes gives: a gap in its channel alone, named once for the file and once by the graph;
    // every other value of the card is drawn.
    void cardWithAnImpossibleField()
    {
        QVERIFY(start());
        // The SD profile's channels, as a first open of a whole card sets them.
        QStringList card = sdLines(sim::countingSdCard(FileStart));
        openSd({writeCard(QStringLiteral("whole.DAL"), card)});
        QCOMPARE(script().pending(), 0);
        QVERIFY(!FormMain->PlottedChannels.isEmpty());
        const TFormMain::TPlottedChannel channel = FormMain->PlottedChannels.at(0);
        const int value = channel.Position - 3;
        QVERIFY(value >= 0 && value < SdDatalog::FieldCount);
        QStringList record = card.at(100).split(QLatin1Char(';'));
        record[value] = QStringLiteral("999999");
        card[100] = record.join(QLatin1Char(';'));
        const QString file = writeCard(QStringLiteral("odd.DAL"), card);
        const QString named = file + QStringLiteral(": 1 of its values cannot be read and are gaps in their channels "
                                                    "(the first: record 101, value %1: \"999999\" is not a valid "
                                                    "SD-card value)")
                                         .arg(value + 1);
        script().answerQuestion(Button::Ok, FormMain->MessagesText.MessageStopLog);
        script().answerOpenFiles({sdProfile(m_root)});
        script().answerOpenFiles({file});
        script().expectMessage(named);
        FormMain->SDCardDatalog1->trigger();
        QCOMPARE(script().pending(), 0);
        QCOMPARE(graph()->pointCount(0), 360);
        QVERIFY(std::isnan(graph()->pointY(0, 100)));
        QVERIFY(!std::isnan(graph()->pointY(0, 99)));
        QVERIFY(!std::isnan(graph()->pointY(0, 101)));
        for (int c = 1; c < graph()->channelCount() && c < FormMain->PlottedChannels.size(); ++c)
            QVERIFY2(!std::isnan(graph()->pointY(c, 100)), qPrintable(FormMain->PlottedChannels.at(c).Name));
        QCOMPARE(eventLog().count(named), 1);
        QCOMPARE(eventLog().count(QStringLiteral("Graph channel %1:").arg(channel.Name)), 1);
        QVERIFY(!FormMain->FileProgressBar->isVisible());
    }

    void cardWithoutPlottedChannel()
    {
        QVERIFY(start());
        QByteArray profile = testsupport::readFile(sdProfile(m_root));
        profile.replace(";;;;;;1;", ";;;;;;0;");
        const QString unplotted = m_root + QStringLiteral("profile/none.SDpls");
        QVERIFY(testsupport::writeFile(unplotted, profile));
        openSd({writeCard(QStringLiteral("a.DAL"), sdLines(sim::countingSdCard(FileStart)))}, unplotted);
        QCOMPARE(graph()->channelCount(), 0);
        QVERIFY(fileLabels().isEmpty());
        QCOMPARE(FormMain->TrailerLines.size(), 1);
    }

    // Cancelled while the card files are read (here from the notice about the first, unreadable one), the open
    // reads no further file and draws nothing, and asks nothing more.
    void cancelWhileTheCardsAreReadDrawsNothing()
    {
        QVERIFY(start());
        QStringList wrong = sdLines(sim::countingSdCard(FileStart));
        wrong[361] = QStringLiteral("SD_datalog");
        QStringList cards = {writeCard(QStringLiteral("bad.DAL"), wrong)};
        for (int i = 0; i < 3; ++i)
            cards << writeCard(QStringLiteral("c%1.DAL").arg(i), sdLines(sim::countingSdCard(FileStart)));
        auto cancelling = std::make_unique<CancellingPrompts>();
        CancellingPrompts &answers = *cancelling;
        TestPromptsSwap swap(std::move(cancelling));
        answers.onMessage = [] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *d = qobject_cast<TProgressDialog *>(w); d && d->ProgressText->text().startsWith("Reading"))
                    d->CancelButton->click();
            }
        };
        answers.answerQuestion(Button::Ok, FormMain->MessagesText.MessageStopLog);
        answers.answerOpenFiles({sdProfile(m_root)});
        answers.answerOpenFiles(cards);
        answers.expectMessage(QStringLiteral("SD Card file is not a valid datalog file"));
        FormMain->SDCardDatalog1->trigger();
        QVERIFY2(answers.failures().isEmpty(), qPrintable(answers.failures().join('\n')));
        QCOMPARE(answers.pending(), 0);
        QVERIFY(eventLog().contains(QStringLiteral("Opening the SD-card datalog was cancelled; nothing was drawn.")));
        QCOMPARE(graph()->pointCount(0), 0);
        QVERIFY(fileLabels().isEmpty());
        QVERIFY(!FormMain->GraphHoldsFileData);
        QVERIFY(!FormMain->FileProgressBar->isVisible());
    }

    void cancelledSdOpen()
    {
        QVERIFY(start());
        FormMain->GraphStoreSample(QStringLiteral("0;15-12-2026;10:00:00;"), 0);
        script().answerQuestion(Button::Cancel);
        FormMain->SDCardDatalog1->trigger();
        QVERIFY(FormMain->ProfileLoaded);
        QCOMPARE(FormMain->GetLogCount(), 1);

        // Flagged: a cancelled profile dialog still clears the graph and leaves no profile loaded.
        script().answerQuestion(Button::Ok);
        script().answerOpenFiles({});
        FormMain->SDCardDatalog1->trigger();
        QCOMPARE(FormMain->GetLogCount(), 0);
        QVERIFY(!FormMain->ProfileLoaded);
        QCOMPARE(script().pending(), 0);
        // And the datalog-file open then does nothing.
        FormMain->OpenDatalogfile1->trigger();
    }
};

QTEST_MAIN(TestDatalogOpen)
#include "test_datalogopen.moc"
