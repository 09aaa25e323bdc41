// The graph page of the main window against the real scope offscreen: scaling, channel set-up, paging and
// scrolling with a small page, zoom, captions and bit channels, the cursor readout, hold, and the channel settings
// written back into the profile.
#include "link/apptools.h"
#include "link/busaction.h"
#include "mainwindow/formmain.h"
#include "mainwindow/forms.h"
#include "mainwindow/graphexport.h"
#include "mainwindow/setupdialog.h"
#include "mainwindow/splashscreen.h"
#include "mainwindow/startup.h"
#include "platform/filewriter.h"
#include "platform/inifile.h"
#include "platform/scope.h"
#include "platform/timer.h"
#include "support/testsupport.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidgetAction>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <qcustomplot.h>

using platform::Scope;

namespace {

// A datalog line whose fields from 3 on are the given values.
QString datalogLine(int number, const QList<int> &values)
{
    // Fields 0 to 2 are the line number, a fixed date, and 10:00 with the number modulo 60 as
    // two-digit seconds. datalogLine(3, {30, 3}) gives "3;", the date, then "10:00:03;30;3;", with
    // every field closed by a semicolon.
    QString line =
        QString::number(number) + QStringLiteral(";15.12.2026;10:00:%1;").arg(number % 60, 2, 10, QLatin1Char('0'));
    for (int v : values)
        line += QString::number(v) + QLatin1Char(';');
    return line;
}

int eventLogCount(const QString &part)
{
    // Counts how often part occurs in the event log memo, so a test can check that a message was
    // written once and not repeated.
    return int(FormMain->MemoEventLog->toPlainText().count(part));
}

} // namespace

// The temporary folder, root and prompt script are kept in members that the helpers and the slots
// share. start can be called again inside one test, which replaces all three.
class TestGraph : public QObject
{
    Q_OBJECT
private:
    // Held on the heap so that each start gets a new folder and cleanup can drop it; the script is
    // reset before the folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
    std::unique_ptr<testsupport::ScopedPrompts> m_script;

    // The sample profile that every test edits and loads.
    QString profile() const { return m_root + QStringLiteral("profile/unit600_english.pls"); }

    // Korvel on a sample copy without a controller; its profile's [GraphPoints] (and [VisibleGraph], when given)
    // replaced, loaded and set up with the page length jump.
    bool start(const QStringList &graphPoints, const QStringList &visible = {}, int jump = 10)
    {
        // The profile's text from the [GraphPoints] header up to the [TestPage] header is
        // replaced, so the sample must hold both in that order. Any [VisibleGraph] lying between
        // them goes with it, and is written back only when visible is given.
        m_dir = std::make_unique<QTemporaryDir>();
        m_root = testsupport::useSampleCopy(*m_dir);
        m_script = std::make_unique<testsupport::ScopedPrompts>();
        platform::IniFile system(m_root + QStringLiteral("cfg/system_demo.inn"));
        system.writeString(QStringLiteral("Port"), QStringLiteral("PortScan"), QStringLiteral("false"));
        QByteArray bytes = testsupport::readFile(profile());
        const int from = bytes.indexOf("[GraphPoints]");
        const int to = bytes.indexOf("[TestPage]");
        // Entries are written with CR LF line ends, and a blank line closes each section.
        QByteArray section = "[GraphPoints]\r\n" + graphPoints.join(QStringLiteral("\r\n")).toLatin1() + "\r\n\r\n";
        if (!visible.isEmpty())
            section += "[VisibleGraph]\r\n" + visible.join(QStringLiteral("\r\n")).toLatin1() + "\r\n\r\n";
        bytes.replace(from, to - from, section);
        if (!testsupport::writeFile(profile(), bytes) || !StartKorvel() || !FormMain)
            return false;
        // The delayed start work is switched off so it cannot act on the graph during the test.
        FormMain->InitTimer->setEnabled(false);
        // Makes the edited copy the profile the window counts as current.
        Splashscreen->CurrentInifilesPath.ProfileFile = profile();
        // The jump is set before the set-up, which sizes the X axis from it: a jump of 10 gives
        // the range 0 to 11.
        FormMain->UpdateTimerCallBackEvents.XAxisJump = jump;
        FormMain->LoadGraphPoints(profile());
        FormMain->SetupGraph(true);
        return true;
    }

    // One temperature channel (field 3, one decimal) and one raw channel (field 4).
    bool startTwoChannels(int jump = 10)
    {
        // The fields, as the tests use them, are name, axis, colour, data position, offset,
        // decimals, type and bit names, and a 1 in the last field puts the channel on the graph.
        // Temp divides field 3 by 10, and Raw shows field 4 as it is.
        return start(
            {QStringLiteral("1=Temp;1;clRed;3;0;1;0;;;;;;1;"), QStringLiteral("2=Raw;2;clBlue;4;0;0;0;;;;;;1;")}, {},
            jump);
    }

    void feed(int count)
    {
        // Numbering continues from GetLogCount, so repeated calls give one run of samples. Sample
        // i carries i * 10 and i, which both channels show as the value i.
        for (int i = FormMain->GetLogCount(), n = 0; n < count; ++i, ++n) {
            FormMain->GraphAddLine(datalogLine(i, {i * 10, i}));
            // The held datalog takes the line after the graph, as the line builder does.
            FormMain->HeldDatalog.AppendLine(QDate(2026, 12, 15), QTime(10, 0).addSecs(i), {i * 10, i});
        }
    }

    Scope *graph() const { return FormMain->graph; }

private slots:
    void initTestCase() { platform::setTimeScale(0.01); }

    void cleanup()
    {
        FreeWindows();
        qunsetenv("KORVEL_ROOT");
        m_script.reset();
        m_dir.reset();
    }

    // Traces: 215 with one decimal is 21.5, and an offset of -15 is added before the division, so
    // 215 gives 200 and then 20.0. Below type 200 the field is signed; from 200 on only its low 16
    // bits count, so -1 is 65535. With offset 2 that is 65537, and decimals of -1 multiply by 10,
    // giving 655370.
    void scaleGraphValue_data()
    {
        QTest::addColumn<QString>("graphPoint");
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("expected");
        QTest::newRow("one decimal") << "T;1;clRed;3;0;1;0;;;;;;1;"
                                     << "215" << 21.5;
        QTest::newRow("offset before decimals") << "T;1;clRed;3;-15;1;0;;;;;;1;"
                                                << "215" << 20.0;
        QTest::newRow("signed below 200") << "T;1;clRed;3;0;0;0;;;;;;1;"
                                          << "-1" << -1.0;
        QTest::newRow("type 200 takes low 16 bits") << "T;1;clRed;3;0;0;200;;;;;;1;"
                                                    << "-1" << 65535.0;
        QTest::newRow("negative decimals multiply") << "T;1;clRed;3;2;-1;200;;;;;;1;"
                                                    << "-1" << 655370.0;
        // No value in the line: a gap (NaN), never the offset or 0.
        QTest::newRow("not a number") << "T;1;clRed;3;4;0;0;;;;;;1;"
                                      << "abc" << qQNaN();
        // 4294967296 is 2 to the 32nd, one past the largest unsigned 32-bit value, and gives NaN
        // rather than a wrapped number.
        QTest::newRow("beyond 32 bits") << "T;1;clRed;3;0;0;0;;;;;;1;"
                                        << "4294967296" << qQNaN();
        QTest::newRow("missing field") << "T;1;clRed;30;0;0;0;;;;;;1;"
                                       << "7" << qQNaN();
        QTest::newRow("empty field") << "T;1;clRed;3;4;0;0;;;;;;1;"
                                     << "" << qQNaN();
        // Position 1 is the date, not a value field, so it gives NaN.
        QTest::newRow("the date field") << "T;1;clRed;1;0;0;0;;;;;;1;"
                                        << "7" << qQNaN();
        QTest::newRow("position not a whole number") << "T;1;clRed;4x;0;0;0;;;;;;1;"
                                                     << "7" << qQNaN();
        QTest::newRow("fields not whole numbers") << "T;1;clRed;x;y;z;w;;;;;;1;"
                                                  << "7" << qQNaN();
        // Offset, decimals and type that are no whole numbers count as 0, so 7 stays 7.0, while a
        // position that is no number makes the value NaN.
        QTest::newRow("offset, decimals, type not whole numbers") << "T;1;clRed;3;y;z;w;;;;;;1;"
                                                                  << "7" << 7.0;
    }

    void scaleGraphValue()
    {
        QFETCH(QString, graphPoint);
        QFETCH(QString, field);
        QFETCH(double, expected);
        QVERIFY(start({QStringLiteral("1=") + graphPoint}));
        // Channel index 0 is the only configured channel, and the line carries the field at
        // position 3.
        const double value = FormMain->ScaleGraphValue(0, QStringLiteral("1;15.12.2026;10:00:00;") + field + ';');
        QCOMPARE(value, expected);
    }

    void channelCaptions()
    {
        QVERIFY(startTwoChannels());
        // Values are shown with two decimals, and an existing bracketed value is replaced rather
        // than added to.
        QCOMPARE(FormMain->FormatChannelCaption(QStringLiteral("Temp"), 21.456), QStringLiteral("Temp:[21.46]"));
        QCOMPARE(FormMain->FormatChannelCaption(QStringLiteral("Temp:[21.46]"), 3), QStringLiteral("Temp:[3.00]"));
        feed(1);
        feed(1);
        // After samples 0 and 1 the captions show the last one: Temp's 10 divided by 10, and Raw's
        // 1, both 1.00.
        QCOMPARE(graph()->channelName(0), QStringLiteral("Temp:[1.00]"));
        QCOMPARE(graph()->channelName(1), QStringLiteral("Raw:[1.00]"));
    }

    void channelSetup_data()
    {
        // Axis field 2 gives axis 1, and 3 gives the label axis 2. The values 0, 1 and 4, and an
        // empty field, all give axis 0. Non-digits are dropped, so a2 reads as 2.
        QTest::addColumn<QString>("axisField");
        QTest::addColumn<int>("axis");
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("1") << "1" << 0;
        QTest::newRow("2") << "2" << 1;
        QTest::newRow("3 is the label axis") << "3" << 2;
        QTest::newRow("4") << "4" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("digits only") << "a2" << 1;
    }

    void channelSetup()
    {
        QFETCH(QString, axisField);
        QFETCH(int, axis);
        QVERIFY(start({QStringLiteral("1=Unplotted;1;clRed;3;0;0;0;;;;;;0;"),
                       QStringLiteral("2= Temp ;%1;clLime;3;0;0;0;;;;;;1;").arg(axisField),
                       QStringLiteral("3=Other;1;$00FF0000;4;0;0;0;;;;;; 1 ;")}));
        // The unplotted first row is left out, so graph channel 0 is the profile's second row,
        // with its name trimmed of blanks and clLime read as pure green. The third row's plotted
        // field " 1 " still counts despite its blanks.
        QCOMPARE(graph()->channelCount(), 2);
        QCOMPARE(graph()->channelName(0), QStringLiteral("Temp"));
        QCOMPARE(graph()->channelAxis(0), axis);
        QCOMPARE(graph()->channelColor(0), QColor(Qt::green));
        // $00FF0000 comes out blue, so the hex value is read with red in its lowest byte.
        QCOMPARE(graph()->channelColor(1), QColor(Qt::blue));
        // Only plotted channels get a value buffer.
        QCOMPARE(FormMain->GraphValues.size(), 2);
        QCOMPARE(graph()->configuredRange(Scope::YAxis0).Min, -40.0);
        QCOMPARE(graph()->configuredRange(Scope::YAxis0).Max, 100.0);
        QCOMPARE(graph()->configuredRange(Scope::YAxis1).Max, 4096.0);
        QCOMPARE(graph()->configuredRange(Scope::YAxis2).Max, 2.0);
        // X runs to 11: the default jump of 10, plus one.
        QCOMPARE(graph()->configuredRange(Scope::XAxis).Max, 11.0);
        QCOMPARE(graph()->labelCount(), 12);
    }

    void visibleGraph()
    {
        // A bad entry counts as shown and is told; the channels after it keep their own entries and buffer rows.
        QVERIFY(start({QStringLiteral("1=A;1;clRed;3;0;0;0;;;;;;1;"), QStringLiteral("2=B;1;clRed;4;0;0;0;;;;;;1;"),
                       QStringLiteral("3=C;1;clRed;5;0;0;0;;;;;;1;")},
                      {QStringLiteral("graph 0=FALSE"), QStringLiteral("graph 1=maybe"), QStringLiteral("graph 2=0")}));
        QCOMPARE(graph()->channelCount(), 3);
        // FALSE in capitals and 0 both hide a channel.
        QCOMPARE(graph()->channelVisible(0), false);
        QCOMPARE(graph()->channelVisible(1), true);
        QCOMPARE(graph()->channelVisible(2), false);
        QCOMPARE(eventLogCount(QStringLiteral("VisibleGraph entry 1 is no switch (maybe)")), 1);
        FormMain->GraphAddLine(datalogLine(0, {1, 2, 3}));
        QCOMPARE(FormMain->GetLogCount(), 1);
        // Every plotted channel's buffer gained one row for the one line, and channel C's field 5
        // holds 3.
        for (const QVector<double> &row : std::as_const(FormMain->GraphValues))
            QCOMPARE(row.size(), 1);
        QCOMPARE(FormMain->GraphValues.at(2).at(0), 3.0);
    }

    void pagingAndScrolling()
    {
        // With a jump of 10 the first page spans X 0 to 11, so samples 0 to 10 fit without
        // extending it.
        QVERIFY(startTwoChannels(10));
        QScrollBar *bar = FormMain->GraphScroll;
        feed(11);
        QCOMPARE(eventLogCount(QStringLiteral("extend graph")), 0);
        QCOMPARE(graph()->pointCount(0), 11);
        // The 12th sample, at X 11, reaches the page end. The event log notes the extension, but
        // the bar stays off until the next sample.
        feed(1); // the 12th line
        QCOMPARE(eventLogCount(QStringLiteral("extend graph Datavalue->11Value11")), 1);
        QVERIFY(!bar->isEnabled());
        feed(1);
        // The 13th sample opens page 1, from X 10 to 21. Pages start a jump apart and overlap by
        // one unit.
        QVERIFY(bar->isEnabled());
        QCOMPARE(bar->maximum(), 1);
        QCOMPARE(bar->value(), 1);
        QCOMPARE(graph()->viewRange(Scope::XAxis).Min, 10.0);
        QCOMPARE(graph()->viewRange(Scope::XAxis).Max, 21.0);
        QCOMPARE(graph()->pointX(0, 0), 10.0);
        QCOMPARE(graph()->pointCount(0), 3); // samples 10 to 12

        // Following: the view moves on with the newest page.
        feed(10);
        // The 23 samples, 0 to 22, give pages starting at 0, 10 and 20, so the bar's maximum is 2
        // and the following view starts at 20.
        QCOMPARE(FormMain->GetLogCount(), 23);
        QCOMPARE(bar->maximum(), 2);
        QCOMPARE(graph()->viewRange(Scope::XAxis).Min, 20.0);

        // Scrolled back, the page on view stays while samples go on being stored.
        bar->setValue(0);
        // Setting the value alone does not redraw; the ScrollEnd call redraws page 0 with its 12
        // samples, 0 to 11.
        FormMain->GraphScrollScroll(TFormMain::ScrollEnd, 0);
        QCOMPARE(graph()->viewRange(Scope::XAxis).Min, 0.0);
        QCOMPARE(graph()->pointCount(0), 12);
        // Fifteen more samples, 38 in all, raise the maximum to 3, but the bar keeps value 0 and
        // page 0 stays drawn.
        feed(15);
        QCOMPARE(bar->maximum(), 3);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(graph()->viewRange(Scope::XAxis).Min, 0.0);
        QCOMPARE(graph()->pointCount(0), 12);
        QCOMPARE(FormMain->GetLogCount(), 38);

        // Dragging shows the page's first time; its end redraws that page.
        FormMain->GraphScrollScroll(TFormMain::ScrollTrack, 2);
        QVERIFY(FormMain->ScrollTracking);
        // The scroll time label shows the held datalog time of sample 20, the first of page 2,
        // while the five time labels are hidden.
        QCOMPARE(graph()->label(FormMain->ScrollTimeLabel).Name, FormMain->HeldDatalog.LineTime(20));
        QVERIFY(graph()->label(FormMain->ScrollTimeLabel).Visible);
        for (int i = 0; i < 5; ++i)
            QVERIFY(!graph()->label(FormMain->TimeLabels[i]).Visible);
        // The end of the drag clears tracking, hides that label and draws page 2 from X 20.
        FormMain->GraphScrollScroll(TFormMain::ScrollEnd, 2);
        QVERIFY(!FormMain->ScrollTracking);
        QVERIFY(!graph()->label(FormMain->ScrollTimeLabel).Visible);
        QCOMPARE(graph()->viewRange(Scope::XAxis).Min, 20.0);
        QCOMPARE(graph()->pointY(0, 0), 20.0); // sample 20: field 200 with one decimal
    }

    void timeLabels()
    {
        QVERIFY(startTwoChannels(10));
        feed(5);
        // Range 0 to 11: labels at 1, 3, 5, 7, 9 while those samples are older than the newest.
        QCOMPARE(graph()->label(FormMain->TimeLabels[0]).X, 1.0);
        QVERIFY(graph()->label(FormMain->TimeLabels[0]).Visible);
        QCOMPARE(graph()->label(FormMain->TimeLabels[0]).Name, FormMain->HeldDatalog.LineTime(1));
        // Date label 1 shows the date of sample 3, the second odd position, placed at 0.02 on the
        // label axis.
        QCOMPARE(graph()->label(FormMain->DateLabels[1]).Name, FormMain->HeldDatalog.LineDate(3));
        QCOMPARE(graph()->label(FormMain->DateLabels[1]).Y, 0.02);
        QCOMPARE(graph()->label(FormMain->TimeLabels[1]).AxisIndex, int(Scope::YAxis2));
        // Label 2 sits at X 5, past the newest sample 4, so it stays hidden.
        QVERIFY(!graph()->label(FormMain->TimeLabels[2]).Visible);
    }

    void zoomButtons()
    {
        QVERIFY(startTwoChannels(10));
        feed(30);
        // Minus at zoom 1 does not take the zoom below 1 here.
        FormMain->GraphZoomMinusButton->click();
        QCOMPARE(FormMain->Zoom, 1);
        QCOMPARE(FormMain->GraphZoomLevelLabel->text(), QStringLiteral("Zoom: 1"));
        FormMain->GraphZoomPlusButton->click();
        QCOMPARE(FormMain->Zoom, 2);
        QCOMPARE(FormMain->GraphZoomLevelLabel->text(), QStringLiteral("Zoom: 2"));
        // Pages of 20 samples; 30 samples give one page after the first, and only every second sample is drawn.
        QCOMPARE(FormMain->GraphScroll->maximum(), 1);
        // At zoom 2 the view is 22 units wide, twice the 11 of zoom 1, and page 1 starts at 20. Of
        // samples 20 to 29 only the even ones are drawn: 20, 22, 24, 26 and 28, five points with X
        // 22 second.
        QCOMPARE(graph()->viewRange(Scope::XAxis).Min, 20.0);
        QCOMPARE(graph()->viewRange(Scope::XAxis).Max, 42.0);
        QCOMPARE(graph()->pointCount(0), 5);
        QCOMPARE(graph()->pointX(0, 1), 22.0);
        FormMain->GraphZoomMinusButton->click();
        QCOMPARE(FormMain->Zoom, 1);
        // Back at zoom 1, the 30 samples give pages at 0, 10 and 20 again.
        QCOMPARE(FormMain->GraphScroll->maximum(), 2);
    }

    void cursorReadout()
    {
        // The readout names the sample under the cursor on every page and zoom.
        QVERIFY(startTwoChannels(10));
        feed(30);
        QCOMPARE(graph()->viewRange(Scope::XAxis).Min, 20.0);
        // With one decimal, sample 25's field 250 reads 25.00 on Temp, and Raw reads 25 as it is.
        graph()->setCursorX(25);
        QCOMPARE(graph()->channelName(0), QStringLiteral("Temp:[25.00]"));
        QCOMPARE(graph()->channelName(1), QStringLiteral("Raw:[25.00]"));
        FormMain->GraphZoomPlusButton->click();
        // The readout takes the buffer's sample, not the nearest drawn point: 23.6 gives sample
        // 23, though only 22 and 24 are drawn at zoom 2.
        graph()->setCursorX(23.6); // between two drawn points
        QCOMPARE(graph()->channelName(0), QStringLiteral("Temp:[23.00]"));
        graph()->setCursorX(24);
        QCOMPARE(graph()->channelName(1), QStringLiteral("Raw:[24.00]"));
        // No sample there: the captions stay.
        graph()->setCursorX(400);
        QCOMPARE(graph()->channelName(1), QStringLiteral("Raw:[24.00]"));
        // A hidden channel's caption is not updated by the cursor.
        graph()->setChannelVisible(1, false);
        graph()->setCursorX(26);
        QCOMPARE(graph()->channelName(0), QStringLiteral("Temp:[26.00]"));
        QCOMPARE(graph()->channelName(1), QStringLiteral("Raw:[24.00]"));
    }

    // A line without a channel's field (cut, or a meter block that has left the lines) is a gap in that channel:
    // NaN in the buffer, no point to hit, "--" in the legend and at the cursor, an empty export cell, and the
    // channel named once; a profile row whose position is no number is named at the set-up and never drawn.
    void aFieldTheLineLacksIsAGap()
    {
        QVERIFY(
            start({QStringLiteral("1=Temp;1;clRed;3;0;1;0;;;;;;1;"), QStringLiteral("2=Raw;2;clBlue;4;0;0;0;;;;;;1;"),
                   QStringLiteral("3=Broken position;1;clRed;4x;0;0;0;;;;;;1;"),
                   QStringLiteral("4=Far;1;clRed;500;0;0;0;;;;;;1;")}));
        // The position that is no number is told once, at set-up; position 500 is a number and is
        // told only when a line lacks it.
        QCOMPARE(eventLogCount(QStringLiteral("Graph channel Broken position: data position \"4x\"")), 1);
        QCOMPARE(eventLogCount(QStringLiteral("Graph channel Far")), 0);
        FormMain->GraphAddLine(datalogLine(0, {10, 1}));
        FormMain->GraphAddLine(datalogLine(1, {20}));
        FormMain->GraphAddLine(datalogLine(2, {30, 3}));
        FormMain->GraphAddLine(datalogLine(3, {40}));
        const QVector<QVector<double>> &values = FormMain->GraphValues;
        QCOMPARE(values.at(0), QVector<double>({1.0, 2.0, 3.0, 4.0}));
        QCOMPARE(values.at(1).at(0), 1.0);
        QVERIFY(std::isnan(values.at(1).at(1)));
        QCOMPARE(values.at(1).at(2), 3.0);
        for (int p : {2, 3}) {
            for (double v : values.at(p))
                QVERIFY(std::isnan(v));
        }
        QVERIFY(std::isnan(graph()->pointY(1, 1)));
        QCOMPARE(graph()->channelName(1), QStringLiteral("Raw:[--]"));
        QCOMPARE(graph()->channelName(2), QStringLiteral("Broken position:[--]"));
        QCOMPARE(
            eventLogCount(QStringLiteral("Graph channel Raw: line 1 (15.12.2026 10:00:01) has no value in field 4")),
            1);
        QCOMPARE(eventLogCount(QStringLiteral("Graph channel Raw:")), 1);
        QCOMPARE(
            eventLogCount(QStringLiteral("Graph channel Far: line 0 (15.12.2026 10:00:00) has no value in field 500")),
            1);
        QCOMPARE(eventLogCount(QStringLiteral("Graph channel Far:")), 1);
        QCOMPARE(eventLogCount(QStringLiteral("Graph channel Broken position:")), 1);

        // The cursor reads "--" at the gap and the value beside it; the event log names no number for it.
        graph()->setCursorX(1);
        QCOMPARE(graph()->channelName(0), QStringLiteral("Temp:[2.00]"));
        QCOMPARE(graph()->channelName(1), QStringLiteral("Raw:[--]"));
        QCOMPARE(eventLogCount(QStringLiteral("YPoint nan")), 0);
        graph()->setCursorX(2);
        QCOMPARE(graph()->channelName(1), QStringLiteral("Raw:[3.00]"));
        QString label = QStringLiteral("nan");
        // The mouse hit label for a NaN value becomes "--".
        FormMain->graphCustomMouseHitLabel(1, qQNaN(), label);
        QCOMPARE(label, QStringLiteral("--"));

        // Nothing of the gap is exported as a number.
        const QList<QStringList> table = GraphExport::BuildTable(
            {QStringLiteral("15.12.2026"),
             profile(),
             {"a", "b", "c", "d"},
             {{QStringLiteral("Raw"), true, values.at(1)}, {QStringLiteral("Far"), true, values.at(3)}}});
        // Rows 0 and 1 precede the samples, so row 3 is sample 1, with time b, where both gaps are
        // empty cells. Row 4 holds Raw's 3 as FormatFixed(3, 2).
        QCOMPARE(table.at(3), QStringList({"b", QString(), QString()}));
        QCOMPARE(table.at(4).at(1), AppTools::FormatFixed(3, 2));

        // After a clear a new gap is named again.
        FormMain->ClearGraph();
        FormMain->GraphAddLine(datalogLine(0, {10}));
        QCOMPARE(eventLogCount(QStringLiteral("Graph channel Raw:")), 2);
        QCOMPARE(eventLogCount(QStringLiteral("Graph channel Broken position:")), 1);
    }

    // Every stop of logging brings the yellow cursor onto the page on view, whatever stopped it; a start takes
    // it away.
    void theCursorComesWithEveryStop_data()
    {
        QTest::addColumn<QString>("stop");
        QTest::newRow("logging button") << "button";
        QTest::newRow("F8 set-up") << "setup";
        QTest::newRow("export") << "export";
    }
    void theCursorComesWithEveryStop()
    {
        QFETCH(QString, stop);
        QVERIFY(startTwoChannels());
        // Starting logging hides the cursor. It is then moved to X 400, past every sample, so each
        // stop must bring it back into the view.
        FormMain->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        QVERIFY(FormMain->Logging);
        QVERIFY(!graph()->cursorVisible());
        feed(5);
        graph()->setCursorX(400);
        if (stop == QLatin1String("button")) {
            FormMain->TrafficButtonClick();
        } else if (stop == QLatin1String("setup")) {
            // The queued call rejects the set-up dialog once events are processed, so the trigger
            // can return.
            QTimer::singleShot(0, SetupForm, [] { SetupForm->reject(); });
            FormMain->Setup1->trigger();
        } else {
            (*m_script)->answerSaveFile(m_root + QStringLiteral("log/exported/graph.csv"));
            FormMain->Exportdatatocsv1->trigger();
        }
        QVERIFY2((*m_script)->failures().isEmpty(), qPrintable((*m_script)->failures().join('\n')));
        QVERIFY(!FormMain->Logging);
        QVERIFY(graph()->cursorVisible());
        const Scope::Range x = graph()->viewRange(Scope::XAxis);
        QVERIFY(graph()->cursorX() >= x.Min && graph()->cursorX() <= x.Max);
        (*m_script)->answerQuestion(platform::Button::No);
        // The restart asks a question, which the script answers No. Logging is then on again with
        // the cursor hidden, and the closing StopLog leaves the test with logging off.
        FormMain->TrafficButtonClick();
        QVERIFY(FormMain->Logging);
        QVERIFY(!graph()->cursorVisible());
        FormMain->StopLog(FormMain->TrafficButton);
    }

    void bitChannel()
    {
        // Type 100 makes a bit channel; its names a, b and " c" are split at commas with the blank
        // kept.
        QVERIFY(start({QStringLiteral("5=Status;1;clGray;3;0;0;100;a,b, c;;;;;1;")}));
        int popups = 0;
        FormMain->ShowBinaryPopup = [&popups] { ++popups; };
        FormMain->GraphAddLine(datalogLine(0, {5}));
        // The caption shows the 16 bits of 5 as two bytes with one blank between them; the mouse
        // label below uses two blanks.
        QCOMPARE(graph()->channelName(0), QStringLiteral("Status:[00000000 00000101]"));
        QVERIFY(FormMain->IsBitChannel(0));
        FormMain->graphOverChannel(0);
        QString label = QStringLiteral("5");
        FormMain->graphCustomMouseHitLabel(0, 5, label);
        QCOMPARE(label, QStringLiteral("00000000  00000101"));

        // The first name pairs with the most significant bit; a blank belongs to the name.
        FormMain->graphChannelsClick(0, 0, 32768 + 16384);
        QCOMPARE(popups, 1);
        QCOMPARE(FormMain->BinaryViewLines,
                 QStringList({QStringLiteral("1   a"), QStringLiteral("1   b"), QStringLiteral("0    c")}));
        QCOMPARE(eventLogCount(QStringLiteral("Binary value 1100000000000000")), 1);

        // The legend wants two points at least, and takes the last.
        FormMain->graphLegendChannelsItemClick(0);
        QCOMPARE(popups, 1);
        // -32768 keeps only bit 15 in its low 16 bits, so the legend, reading this last point,
        // gives 1 for a and 0 for b.
        FormMain->GraphAddLine(datalogLine(1, {-32768}));
        FormMain->graphLegendChannelsItemClick(0);
        QCOMPARE(popups, 2);
        QCOMPARE(FormMain->BinaryViewLines.first(), QStringLiteral("1   a"));
        QCOMPARE(FormMain->BinaryViewLines.at(1), QStringLiteral("0   b"));

        // Not a bit channel: nothing opens and the mouse label stays.
        QVERIFY(startTwoChannels());
        FormMain->ShowBinaryPopup = [&popups] { ++popups; };
        FormMain->graphOverChannel(0);
        label = QStringLiteral("21.5");
        FormMain->graphCustomMouseHitLabel(0, 21.5, label);
        QCOMPARE(label, QStringLiteral("21.5"));
        // On a channel that is not a bit channel the label is left as given and a click opens no
        // pop-up.
        FormMain->graphChannelsClick(0, 0, 5);
        QCOMPARE(popups, 2);

        // A bit channel's gap opens no pop-up and shows no bits.
        QVERIFY(start({QStringLiteral("5=Status;1;clGray;3;0;0;100;a,b, c;;;;;1;")}));
        FormMain->ShowBinaryPopup = [&popups] { ++popups; };
        FormMain->GraphAddLine(datalogLine(0, {5}));
        // The empty line lacks field 3, so the channel's last value is a gap.
        FormMain->GraphAddLine(datalogLine(1, {}));
        QCOMPARE(graph()->channelName(0), QStringLiteral("Status:[--]"));
        FormMain->graphLegendChannelsItemClick(0);
        FormMain->graphChannelsClick(0, 1, qQNaN());
        QCOMPARE(popups, 2);
    }

    void binaryPopupShowsEachOpeningsLines()
    {
        QVERIFY(start({QStringLiteral("5=Status;1;clGray;3;0;0;100;a,b,c;;;;;1;")}));
        QVERIFY(FormMain->IsBitChannel(0));
        // The rows of the view the open menu really shows, once it shows them.
        const auto shownRows = [] {
            for (QWidget *child : FormMain->GraphBinaryPopup->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (child->isVisible())
                    return child->height() / 20;
            }
            return -1;
        };
        FormMain->FillBinaryView(1);
        FormMain->ShowBinaryPopup();
        QTRY_COMPARE(shownRows(), 3);
        // With BitNames changed to five names, the next opening shows five rows, not the three of
        // the first.
        FormMain->BitNames = QStringLiteral("a,b,c,d,e");
        FormMain->FillBinaryView(2);
        FormMain->ShowBinaryPopup();
        QTRY_COMPARE(shownRows(), 5);
        FormMain->GraphBinaryPopup->hide();
    }

    void holdAndZoomAll()
    {
        QVERIFY(startTwoChannels());
        FormMain->Hold1->trigger();
        QVERIFY(FormMain->Hold1->isChecked());
        QVERIFY(graph()->hold());
        // Zoom all takes the graph out of hold but leaves the Hold entry checked; the next trigger
        // unchecks it and hold stays off.
        FormMain->zoomall1->trigger();
        QVERIFY(!graph()->hold());
        QVERIFY(FormMain->Hold1->isChecked());
        FormMain->Hold1->trigger();
        QVERIFY(!FormMain->Hold1->isChecked());
        QVERIFY(!graph()->hold());
        FormMain->Graphitems1->trigger();
        QVERIFY(graph()->toolbarVisible());
        QVERIFY(FormMain->Graphitems1->isChecked());
    }

    void zoomAllAndClearResetTheView()
    {
        QVERIFY(startTwoChannels());
        feed(5);
        graph()->setAxisMin(Scope::YAxis2, 0);
        // A mouse zoom: the view narrows, the label axis keeps 0 to 2 and the labels follow the view.
        graph()->plot()->xAxis->setRange(2, 6);
        Q_EMIT graph()->zoomChanged();
        QCOMPARE(graph()->viewRange(Scope::YAxis2).Max, 2.0);
        QVERIFY(graph()->label(FormMain->TimeLabels[1]).Visible); // X 3 lies past 2
        QVERIFY(!graph()->label(FormMain->ScrollTimeLabel).Visible);
        // Samples past the zoomed view are still drawn on the page.
        feed(3);
        // All 8 samples are drawn, though the view ends at 6.
        QCOMPARE(graph()->pointCount(0), 8);
        FormMain->zoomall1->trigger();
        QCOMPARE(graph()->viewRange(Scope::XAxis).Min, 0.0);
        QCOMPARE(graph()->viewRange(Scope::XAxis).Max, 11.0);

        // Clearing empties the sample count and the held datalog, and turns the scroll bar off.
        FormMain->Cleargraph1->trigger();
        QCOMPARE(FormMain->GetLogCount(), 0);
        QCOMPARE(FormMain->HeldDatalog.LineCount(), 0);
        QCOMPARE(graph()->pointCount(0), 0);
        QVERIFY(!FormMain->GraphScroll->isEnabled());
        QCOMPARE(eventLogCount(QStringLiteral("Clear Graph execute")), 2);
        // The held lines were kept in a partial file before they went.
        QCOMPARE(QDir(m_root + QStringLiteral("log/userlog")).entryList({QStringLiteral("*partial*.csv")}).size(), 1);
    }

    void noPlottedChannel()
    {
        // With only an unplotted row no channel exists and lines are not counted; the cursor and
        // legend calls below must return without a channel to act on.
        QVERIFY(start({QStringLiteral("1=Unplotted;1;clRed;3;0;0;0;;;;;;0;")}));
        QCOMPARE(graph()->channelCount(), 0);
        FormMain->GraphAddLine(datalogLine(0, {1}));
        FormMain->GraphAddLine(datalogLine(1, {1}));
        QCOMPARE(FormMain->GetLogCount(), 0);
        QVERIFY(!FormMain->GraphScroll->isEnabled());
        for (int i = 0; i < graph()->labelCount(); ++i)
            QVERIFY(!graph()->label(i).Visible);
        graph()->setCursorX(1);
        FormMain->graphLegendChannelsItemClick(0);
    }

    // Closing after a channel was hidden, on a full disk: the profile is not cut, the user is told which file and why,
    // and the event log that cannot be kept either is named too.
    void closeOnAFullDiskKeepsTheProfile()
    {
        QVERIFY(start(
            {QStringLiteral("12=Temp;1;clRed;5;0;1;0;;;;;;1;"), QStringLiteral("13=Fan;2;clNavy;6;0;0;200;;;;;;1;")}));
        // ProfileLoaded is set so that the close writes the channel settings back into the
        // profile.
        FormMain->ProfileLoaded = true;
        graph()->setChannelVisible(1, false);
        const QByteArray before = testsupport::readFile(profile());
        (*m_script)->expectMessage(QStringLiteral("The profile could not be written: Cannot write ") +
                                   QDir::toNativeSeparators(profile()));
        (*m_script)->expectMessage(QStringLiteral("The event log could not be saved"));
        (*m_script)->answerSaveFile(QString());
        (*m_script)->expectMessage(QStringLiteral("The event log was not saved."));
        // From here on every write fails with ENOSPC, the full-disk error, until clearWriteFault;
        // the expected warning is ignored so it does not fail the test.
        platform::injectWriteFault(platform::WriteFault::Write, ENOSPC);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot write"));
        QTest::keyClick(FormMain, Qt::Key_Escape);
        platform::clearWriteFault();
        QVERIFY(!FormMain->isVisible());
        QVERIFY2((*m_script)->failures().isEmpty(), qPrintable((*m_script)->failures().join('\n')));
        QCOMPARE((*m_script)->pending(), 0);
        // The first message shown carries the system text for ENOSPC, and the profile keeps its
        // bytes because the failed write did not replace it.
        QVERIFY((*m_script)->shownTexts().first().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))));
        QCOMPARE(testsupport::readFile(profile()), before);
    }

    void savedChannelSettings()
    {
        QVERIFY(
            start({QStringLiteral("11=Off;1;clRed;3;0;0;0;;;;;;0;"), QStringLiteral("12=Temp;1;clRed;5;0;1;0;;;;;;1;"),
                   QStringLiteral("13=Fan;2;clNavy;6;0;0;200;;;;;;1;")}));
        // Graph channel 0 is row 12, since row 11 is not plotted. Its axis 1 is saved as 2, just
        // as an axis field of 1 reads as axis 0.
        graph()->setChannelAxis(0, 1);
        graph()->setChannelColor(0, QColor(Qt::blue));
        graph()->setChannelVisible(1, false);
        graph()->setChannelColor(1, QColor(0x12, 0x34, 0x56));
        // Fields 3 to 6 get the values 1 to 4, so Temp, at field 5, reads 3 divided by 10: 0.30.
        FormMain->GraphAddLine(datalogLine(0, {1, 2, 3, 4}));
        QCOMPARE(graph()->channelName(0), QStringLiteral("Temp:[0.30]"));
        FormMain->SaveVisibleGraph();
        FormMain->SaveGraphPoints();
        const platform::IniFile saved(profile());
        // A saved row ends with its own key, and a named colour is saved by its name.
        QCOMPARE(saved.readString(QStringLiteral("GraphPoints"), QStringLiteral("12")),
                 QStringLiteral("Temp;2;clBlue;5;0;1;0;;;;;;1;12;"));
        // A colour with no name is saved as a decimal number with red in its lowest byte, so red
        // 0x12, green 0x34 and blue 0x56 become 0x563412.
        QCOMPARE(saved.readString(QStringLiteral("GraphPoints"), QStringLiteral("13")),
                 QStringLiteral("Fan;2;%1;6;0;0;200;;;;;;1;13;").arg(0x563412));
        // The unplotted row is left as it was.
        QCOMPARE(saved.readString(QStringLiteral("GraphPoints"), QStringLiteral("11")),
                 QStringLiteral("Off;1;clRed;3;0;0;0;;;;;;0;"));
        // The VisibleGraph keys count graph channels, not profile rows: graph 0 is row 12.
        QCOMPARE(saved.readString(QStringLiteral("VisibleGraph"), QStringLiteral("graph 0")), QStringLiteral("1"));
        QCOMPARE(saved.readString(QStringLiteral("VisibleGraph"), QStringLiteral("graph 1")), QStringLiteral("0"));

        // Loaded again, the profile gives the channels as they were left.
        FormMain->LoadGraphPoints(profile());
        FormMain->SetupGraph(true);
        QCOMPARE(graph()->channelAxis(0), 1);
        QCOMPARE(graph()->channelColor(0), QColor(Qt::blue));
        QCOMPARE(graph()->channelVisible(1), false);
        QCOMPARE(graph()->channelColor(1), QColor(0x12, 0x34, 0x56));
    }

    void pictureAndExport()
    {
        QVERIFY(startTwoChannels());
        feed(8);
        const QString picture = m_root + QStringLiteral("graph.jpeg");
        // The picture must load back from the file and be wider than 100 pixels.
        QVERIFY(graph()->saveJpeg(picture));
        QImage image;
        QVERIFY(image.load(picture));
        QVERIFY(image.width() > 100);

        // The export takes the shown channels with every sample of the buffer.
        graph()->setChannelVisible(0, false);
        const QString file = m_root + QStringLiteral("log/exported/graph.csv");
        (*m_script)->answerSaveFile(file);
        FormMain->Exportdatatocsv1->trigger();
        QVERIFY2((*m_script)->failures().isEmpty(), qPrintable((*m_script)->failures().join('\n')));
        QCOMPARE((*m_script)->pending(), 0);
        const QList<QByteArray> lines = testsupport::readFile(file).split('\n');
        // The count is two header lines, one line per sample, and the empty piece after the last
        // line end.
        QCOMPARE(lines.size(), 2 + 8 + 1);
        // The header names each column by its caption, which carries the last value, 7.
        QVERIFY(lines.at(1).startsWith("Time;Raw:[7.00]"));
        // The last sample's Raw value 7 is written with two decimals and a decimal comma. Lines
        // end in CR LF, so the CR is left after the split.
        QVERIFY(lines.at(9).endsWith(";7,00\r"));
    }
};

// QTEST_MAIN makes the application object and runs the slots in declaration order, with cleanup
// after each.
QTEST_MAIN(TestGraph)
#include "test_graph.moc"
