// The station window: its controls, the test spec file, the serial number, the start of a unit and the small routines
// that reset and show the test state.
#include "testform.h"

#include "link/apptools.h"
#include "platform/filewriter.h"
#include "platform/formresizer.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "platform/serialcomm.h"
#include "platform/textfile.h"
#include "platform/timer.h"
#include "tools/toolhost.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

// The station window created by the program; other units reach it through this pointer.
TTestForm *TestForm = nullptr;

namespace {

// The size the control rectangles were laid out for; FormResizer scales from it.
constexpr int DesignWidth = 1094;
constexpr int DesignHeight = 745;
// FormResize restores the serial field to this left edge and width after each scaling.
constexpr int SerialLeft = 138;
constexpr int SerialWidth = 350;
// Every progress bar runs from 0 to this value.
constexpr int BarMaximum = 60;
// The CR character the Return and Enter keys are passed on as to the key handlers.
constexpr QChar Enter = QChar(13);

// Shown in the device field when the serial number's decoding finds no device info.
const QString NoDeviceInfo = QStringLiteral("Kein GerätInfo");

// Makes a child of parent, which owns and deletes it, and gives it its object name and design
// rectangle.
template <typename T> T *control(QWidget *parent, const char *name, const QRect &rect)
{
    auto *c = new T(parent);
    c->setObjectName(QLatin1String(name));
    c->setGeometry(rect);
    return c;
}

QLabel *label(QWidget *parent, const char *name, const QString &caption, const QRect &rect)
{
    auto *l = control<QLabel>(parent, name, rect);
    l->setText(caption);
    return l;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, const QRect &rect)
{
    auto *b = control<QPushButton>(parent, name, rect);
    b->setText(caption);
    return b;
}

// Sets both size and weight, so a call without bold also takes bold away.
void setPoints(QWidget *w, int points, bool bold = false)
{
    QFont font = w->font();
    font.setPointSize(points);
    font.setBold(bold);
    w->setFont(font);
}

// A bar for the range 0 to BarMaximum, starting empty and showing no percentage text.
QProgressBar *bar(QWidget *parent, const char *name, const QRect &rect)
{
    auto *b = control<QProgressBar>(parent, name, rect);
    b->setRange(0, BarMaximum);
    b->setValue(0);
    b->setTextVisible(false);
    return b;
}

// A read-only text area that never wraps and always shows both scroll bars, so long report lines
// keep their columns.
QPlainTextEdit *memo(QWidget *parent, const char *name, const QRect &rect)
{
    auto *m = control<QPlainTextEdit>(parent, name, rect);
    m->setReadOnly(true);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return m;
}

// The colour as six lowercase hex digits with leading zeros: 0x00FF00 gives "background-color:
// #00ff00;".
QString colourSheet(unsigned rgb)
{
    return QStringLiteral("background-color: #%1;").arg(rgb, 6, 16, QLatin1Char('0'));
}

} // namespace

// The controls must exist before FormCreate, which starts the resizer and loads the spec into
// them.
TTestForm::TTestForm(TToolHost *Host, QWidget *parent) : QWidget(parent), Host(Host)
{
    setObjectName(QStringLiteral("TestForm"));
    setWindowTitle(QStringLiteral("TEST"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    buildControls();
    FormCreate();
    // The setpoint-file writer's rows obey the station's run and land in its run log.
    if (TConfirmedWrite *writer = confirmedWrite())
        writer->ProgramPolicy = writePolicy();
}

// Gives the writer back a default policy, so its rows no longer follow this station's run once the
// station is gone.
TTestForm::~TTestForm()
{
    if (TConfirmedWrite *writer = confirmedWrite())
        writer->ProgramPolicy = TConfirmedWrite::TPolicy();
}

void TTestForm::buildControls()
{
    resize(DesignWidth, DesignHeight);

    // Two rows across the top; the serial field keeps its place and width whatever the window's size, so the
    // controls beside it start well to the right of it.
    PanelUserInput = control<QWidget>(this, "PanelUserInput", QRect(0, 0, DesignWidth, 104));
    labserienum = label(PanelUserInput, "labserienum", QStringLiteral("Seriennummer"), QRect(8, 6, 126, 44));
    Edit_serienummer = control<QLineEdit>(PanelUserInput, "Edit_serienummer", QRect(SerialLeft, 6, SerialWidth, 44));
    setPoints(Edit_serienummer, 18);
    // The up/down control sits beside the serial field and does nothing.
    VrUpDown1 = control<QSpinBox>(PanelUserInput, "VrUpDown1", QRect(490, 6, 20, 44));
    VrUpDown1->setVisible(false);
    labmodel = label(PanelUserInput, "labmodel", QStringLiteral("Gerät"), QRect(700, 6, 90, 44));
    Edit_gereat = control<QLineEdit>(PanelUserInput, "Edit_gereat", QRect(790, 6, 296, 44));
    setPoints(Edit_gereat, 16);
    labTestPerson = label(PanelUserInput, "labTestPerson", QStringLiteral("Test Person"), QRect(700, 56, 90, 44));
    Edit_person = control<QLineEdit>(PanelUserInput, "Edit_person", QRect(790, 56, 180, 44));
    setPoints(Edit_person, 14);
    butStartTest = button(PanelUserInput, "butStartTest", QStringLiteral("start"), QRect(978, 56, 108, 44));
    setPoints(butStartTest, 12, true);

    PanelTestModeEnable = control<QWidget>(this, "PanelTestModeEnable", QRect(0, 110, 540, 160));
    // Builds one test row at height y: start button, word-wrapped result label, progress bar and
    // centred bold OK label. They are handed back through the reference arguments into the
    // members.
    const auto row = [this](int y, const char *buttonName, const QString &caption, const char *resultName,
                            const QString &result, const char *barName, const char *okName, const QString &ok,
                            QPushButton *&b, QLabel *&r, QProgressBar *&p, QLabel *&o) {
        b = button(PanelTestModeEnable, buttonName, caption, QRect(8, y, 150, 40));
        r = label(PanelTestModeEnable, resultName, result, QRect(166, y, 206, 40));
        r->setWordWrap(true);
        p = bar(PanelTestModeEnable, barName, QRect(378, y + 8, 96, 24));
        o = label(PanelTestModeEnable, okName, ok, QRect(480, y, 56, 40));
        o->setAlignment(Qt::AlignCenter);
        setPoints(o, 10, true);
    };
    row(6, "Button_EC_TEST", QStringLiteral("EC Test Beginn"), "Label_EC_test_result",
        QStringLiteral("EC test nicht durchgeführt"), "VrProgressBar_EC_test", "Label_OK_EC", QString(), Button_EC_TEST,
        Label_EC_test_result, VrProgressBar_EC_test, Label_OK_EC);
    row(56, "Button_HV_TEST", QStringLiteral("HV Test Beginn"), "Label_HV_test_result",
        QStringLiteral("HV test nicht durchgeführt"), "VrProgressBar_HV_test", "Label_OK_HV", QString(), Button_HV_TEST,
        Label_HV_test_result, VrProgressBar_HV_test, Label_OK_HV);
    row(106, "Button_TEST", QStringLiteral("RM240 Test Beginn"), "Label_test_result",
        QStringLiteral("RM240 test nicht durchgeführt"), "VrProgressBar_RM240Test", "label_OK", QStringLiteral("RM240"),
        Button_TEST, Label_test_result, VrProgressBar_RM240Test, label_OK);
    // The RM240 row shows only its button and OK label. The whole panel stays hidden until
    // PrepareNewTest shows it for a unit.
    Label_test_result->setVisible(false);
    VrProgressBar_RM240Test->setVisible(false);
    PanelTestModeEnable->setVisible(false);

    // The test pop-up. Its warning label and its flap-button panel take the same rectangle.
    TestPopUpPanel = control<QWidget>(this, "TestPopUpPanel", QRect(0, 276, 540, 414));
    TestPopUpPanel->setAutoFillBackground(true);
    PanelTest_header = label(TestPopUpPanel, "PanelTest_header", QString(), QRect(0, 0, 540, 44));
    PanelTest_header->setAlignment(Qt::AlignCenter);
    PanelTest_header->setStyleSheet(QStringLiteral("background-color: #1f3f6f; color: white;"));
    setPoints(PanelTest_header, 14, true);
    TestPanel_LabExpected =
        label(TestPopUpPanel, "TestPanel_LabExpected", QStringLiteral("Expected Value"), QRect(8, 50, 524, 20));
    TestPanel_ExpextedValue = label(TestPopUpPanel, "TestPanel_ExpextedValue", QString(), QRect(8, 72, 524, 64));
    TestPanel_ExpextedValue->setAlignment(Qt::AlignCenter);
    TestPanel_ExpextedValue->setFrameShape(QFrame::Box);
    setPoints(TestPanel_ExpextedValue, 20, true);
    TestPanel_LabResult = label(TestPopUpPanel, "TestPanel_LabResult", QStringLiteral("Head"), QRect(8, 142, 524, 20));
    TestPanel_Result = label(TestPopUpPanel, "TestPanel_Result", QString(), QRect(8, 164, 524, 86));
    TestPanel_Result->setAlignment(Qt::AlignCenter);
    TestPanel_Result->setFrameShape(QFrame::Box);
    setPoints(TestPanel_Result, 26, true);
    testpanel_labwarning = label(TestPopUpPanel, "testpanel_labwarning", QString(), QRect(8, 256, 524, 36));
    testpanel_labwarning->setAlignment(Qt::AlignCenter);
    testpanel_labwarning->setStyleSheet(QStringLiteral("background-color: red; color: white;"));
    setPoints(testpanel_labwarning, 14, true);
    testpanel_labwarning->setVisible(false);
    ButPanel = control<QWidget>(TestPopUpPanel, "ButPanel", QRect(0, 296, 540, 118));
    TestPanel_labInfo = label(ButPanel, "TestPanel_labInfo", QString(), QRect(8, 2, 524, 34));
    TestPanel_labInfo->setAlignment(Qt::AlignCenter);
    TestPanel_labInfo->setWordWrap(true);
    setPoints(TestPanel_labInfo, 12);
    TestPanel_ButOk = button(ButPanel, "TestPanel_ButOk", QStringLiteral("Ok"), QRect(170, 40, 200, 64));
    setPoints(TestPanel_ButOk, 18, true);
    TestPanel_ButRetry = button(ButPanel, "TestPanel_ButRetry", QStringLiteral("Retry test"), QRect(8, 52, 120, 40));
    TestPanel_ButSkip = button(ButPanel, "TestPanel_ButSkip", QStringLiteral("Skip test"), QRect(412, 52, 120, 40));
    TestPanel_ButRetry->setVisible(false);
    TestPanel_ButSkip->setVisible(false);
    KlappePanel = control<QWidget>(TestPopUpPanel, "KlappePanel", QRect(8, 256, 524, 36));
    KlappeButWRG = button(KlappePanel, "KlappeButWRG", QStringLiteral("WRG"), QRect(0, 0, 170, 36));
    KlappeButBYPASS = button(KlappePanel, "KlappeButBYPASS", QStringLiteral("BYPASS"), QRect(177, 0, 170, 36));
    // BYPASS starts disabled; WRG and VHR start enabled.
    KlappeButBYPASS->setEnabled(false);
    KlappeButVHR = button(KlappePanel, "KlappeButVHR", QStringLiteral("VHR"), QRect(354, 0, 170, 36));
    KlappePanel->setVisible(false);
    TestPopUpPanel->setVisible(false);

    labTestResult = label(this, "labTestResult", QStringLiteral("Test Ergennis"), QRect(550, 110, 536, 20));
    Memo_EC_HV_test = memo(this, "Memo_EC_HV_test", QRect(550, 132, 536, 380));
    Memo_EC_HV_test->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Memo1 = memo(this, "Memo1", QRect(550, 520, 536, 170));
    ButTestHalt = button(this, "ButTestHalt", QStringLiteral("Test Ergebnis Löschen"), QRect(8, 698, 220, 40));
    ButTestHalt->setVisible(false);
    but_PrintReport = button(this, "but_PrintReport", QStringLiteral("Print"), QRect(550, 698, 140, 40));
    but_PrintReport->setVisible(false);
    Memo_EC = memo(this, "Memo_EC", QRect(700, 698, 180, 40));
    Memo_EC->setVisible(false);
    Memo_HV = memo(this, "Memo_HV", QRect(890, 698, 180, 40));
    Memo_HV->setVisible(false);
    Button1 = button(this, "Button1", QStringLiteral("Test false write setpoint"), QRect(240, 698, 200, 40));
    Button1->setVisible(false);

    // Each timer starts with the given interval and its object name; the handlers are connected
    // separately below.
    const auto timer = [this](const char *name, int interval) {
        auto *t = new platform::Timer(this, interval, false);
        t->setObjectName(QLatin1String(name));
        return t;
    };
    Timer_CycleLoop = timer("Timer_CycleLoop", 1000);
    Timer_start = timer("Timer_start", 100);
    Timer_RX = timer("Timer_RX", 100);
    Timer_EC_test = timer("Timer_EC_test", 1000);
    Timer_HV_test = timer("Timer_HV_test", 1000);
    TimerWarten = timer("TimerWarten", 1000);
    TimerTestDone = timer("TimerTestDone", 500);
    connect(TimerWarten, &platform::Timer::OnTimer, this, &TTestForm::TimerWartenTimer);
    connect(TimerTestDone, &platform::Timer::OnTimer, this, &TTestForm::TimerTestDoneTimer);
    m_resendTimer = timer("ResendTimer", 1000);
    connect(m_resendTimer, &platform::Timer::OnTimer, this, &TTestForm::resendKeptWrites);
    // These two plain QTimers get no interval here; only their handlers are connected.
    m_silenceWatch = new QTimer(this);
    m_silenceWatch->setObjectName(QStringLiteral("SilenceWatch"));
    connect(m_silenceWatch, &QTimer::timeout, this, &TTestForm::watchSilence);
    m_endWatch = new QTimer(this);
    m_endWatch->setObjectName(QStringLiteral("EndWatch"));
    connect(m_endWatch, &QTimer::timeout, this, &TTestForm::closeWhenQuiet);
    VaComm1 = new platform::SerialComm(this);
    VaComm1->setObjectName(QStringLiteral("VaComm1"));
    // Called once VaComm1 exists, so the tester's port can be connected to the station.
    connectTester();

    connect(Timer_CycleLoop, &platform::Timer::OnTimer, this, &TTestForm::Timer_CycleLoopTimer);
    connect(Timer_start, &platform::Timer::OnTimer, this, &TTestForm::Timer_startTimer);
    connect(butStartTest, &QPushButton::clicked, this, &TTestForm::butStartTestClick);
    connect(Button_TEST, &QPushButton::clicked, this, &TTestForm::Button_TESTClick);
    connect(ButTestHalt, &QPushButton::clicked, this, &TTestForm::ButTestHaltClick);
    connect(but_PrintReport, &QPushButton::clicked, this, &TTestForm::but_PrintReportClick);
    connect(TestPanel_ButOk, &QPushButton::clicked, this, &TTestForm::TestPanel_ButOkClick);
    // Both edits report their keys, and the serial field its focus loss, to eventFilter.
    Edit_serienummer->installEventFilter(this);
    Edit_gereat->installEventFilter(this);
    // Made last: resizeEvent needs FormResizer to exist and be started, so the resize at the top
    // and any layout before FormCreate never reach FormResize.
    FormResizer = std::make_unique<platform::FormResizer>(this);
}

// ---- window

void TTestForm::FormCreate()
{
    // Starting the resizer here lets later window resizes run FormResize.
    FormResizer->Start();
    DatalogLines.clear();
    LoadTestSpec();
}

void TTestForm::FormResize()
{
    FormResizer->Resize();
    // The resizer scales every control; the serial field then gets back its fixed left edge and
    // width, keeping the scaled top and height.
    QRect serial = Edit_serienummer->geometry();
    serial.moveLeft(SerialLeft);
    serial.setWidth(SerialWidth);
    Edit_serienummer->setGeometry(serial);
}

bool TTestForm::FormClose()
{
    // Without a host the window closes at once; with one, the host's answer decides.
    return !Host || Host->RequestProgramEnd();
}

void TTestForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (FormResizer && FormResizer->Started())
        FormResize();
}

void TTestForm::closeEvent(QCloseEvent *event)
{
    // The station stays while the program does: after a "no", or while a run's end is still putting the unit back.
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

bool TTestForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && watched == Edit_serienummer) {
        // Leaving the field for another control of the station decodes; a window switch (the decode's own
        // question box among them) does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason)
            Edit_serienummerExit();
    } else if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == Edit_serienummer)
                Edit_serienummerKeyPress(Enter);
            else if (watched == Edit_gereat)
                Edit_gereatKeyPress(Enter);
            // Return and Enter are consumed in both watched edits, so the line edits themselves
            // never see these keys.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TTestForm::Edit_serienummerKeyPress(QChar Key)
{
    // Moving focus with the Tab reason makes the serial field's FocusOut pass the reason check in
    // eventFilter, so Enter also decodes the number.
    if (Key == Enter)
        Edit_person->setFocus(Qt::TabFocusReason);
}

void TTestForm::Edit_gereatKeyPress(QChar Key)
{
    if (Key == Enter)
        Edit_person->setFocus(Qt::TabFocusReason);
}

void TTestForm::Edit_serienummerExit()
{
    // Decoding shows message and question boxes, and the focus moves they cause could call this
    // again; the flag keeps it to one decode at a time.
    if (m_decoding)
        return;
    m_decoding = true;
    DecodeSerialNumber(Edit_serienummer->text());
    m_decoding = false;
}

// ---- the test spec file

void TTestForm::ProfileNamesSpec(const QString &UnitTestFile)
{
    if (UnitPrepared())
        return; // the unit under test keeps the test spec it was prepared with
    SpecFile = specPath(UnitTestFile);
    LoadTestSpec();
}

void TTestForm::LoadTestSpec()
{
    // Whether the file exists only decides captions and problem reporting: TestSpec::Load runs,
    // and its specs and tester values are taken, even for an empty or missing path.
    SpecLoaded = !SpecFile.isEmpty() && QFileInfo(SpecFile).isFile();
    const TestSpec::TLoaded loaded = TestSpec::Load(SpecFile);
    TestSpecs = loaded.Specs;
    // Without a file the design captions stay; a file's missing key gives an empty caption.
    if (SpecLoaded)
        applyCaptions(loaded.Captions);
    TesterPort = loaded.TesterPort;
    TesterModel = loaded.TesterModel;
    TesterNamed = loaded.TesterNamed;
    EcSettings = loaded.EcSettings;
    HvSettings = loaded.HvSettings;
    UnitTestVar.RetryQuestion = loaded.RetryQuestion;
    // The retry slot gets the retry boundary again on every load.
    UnitTestVar.Results[TUnitTestVar::RetrySlot] = RunFail::RetryBoundary;
    // Problems of a missing file are not shown; without a file, the absence itself is what the
    // start button reports.
    if (SpecLoaded && !loaded.Problems.isEmpty())
        platform::prompts().showMessage(QStringLiteral("The test spec file %1 is incomplete:\n").arg(SpecFile) +
                                        loaded.Problems.join(QLatin1Char('\n')));
    // Without the test page the tester values, memos and labels keep what they had; only the specs
    // and captions above are refreshed.
    if (!testPageEnabled())
        return;
    const TestSpec::TTesterValues tester = TestSpec::TesterValues(EcSettings, HvSettings);
    EcTime = tester.EcTime;
    EcCurrent = tester.EcCurrent;
    EcMode = tester.EcMode;
    EcRmax = tester.EcRmax;
    EcUmax = tester.EcUmax;
    HvTime = tester.HvTime;
    HvVoltage = tester.HvVoltage;
    HvImax = tester.HvImax;
    HvUmin = tester.HvUmin;
    HvUmax = tester.HvUmax;
    // These hidden memos list the EC and HV settings as they were taken from the spec.
    Memo_EC->clear();
    Memo_EC->appendPlainText(QStringLiteral("EC_test_time: ") + EcTime);
    Memo_EC->appendPlainText(QStringLiteral("EC_test_curr: ") + EcCurrent);
    Memo_EC->appendPlainText(QStringLiteral("Rmax_standard: ") + QString::number(EcRmax));
    Memo_EC->appendPlainText(QStringLiteral("EC_Umax_standard: ") + QString::number(EcUmax));
    Memo_HV->clear();
    Memo_HV->appendPlainText(QStringLiteral("HV_test_time: ") + HvTime);
    Memo_HV->appendPlainText(QStringLiteral("HV_test_volt: ") + HvVoltage);
    Memo_HV->appendPlainText(QStringLiteral("HV_test_imax: ") + HvImax);
    Memo_HV->appendPlainText(QStringLiteral("Umin_standard: ") + QString::number(HvUmin));
    Memo_HV->appendPlainText(QStringLiteral("Umax_standard: ") + QString::number(HvUmax));
    Label_OK_HV->setText(TestSpecs.Err_string);
    Label_OK_EC->setText(TestSpecs.Err_string);
    // Each reload on the test page empties the serial field and puts the new spec's report head
    // into the report memo.
    Edit_serienummer->clear();
    fillReportHead();
}

void TTestForm::applyCaptions(const QHash<QString, QString> &captions)
{
    // QHash::value gives an empty string for a missing key, so a file without "caption" leaves the
    // window untitled.
    setWindowTitle(captions.value(QStringLiteral("caption")));
    const std::pair<const char *, QWidget *> targets[] = {{"lab_Serienum", labserienum},
                                                          {"lab_Model", labmodel},
                                                          {"lab_TestPerson", labTestPerson},
                                                          {"lab_TestResult", labTestResult},
                                                          {"TestPanel_LabResult", TestPanel_LabResult},
                                                          {"TestPanel_LabExspect", TestPanel_LabExpected},
                                                          {"but_ECTest", Button_EC_TEST},
                                                          {"but_HVTest", Button_HV_TEST},
                                                          {"but_Controller", Button_TEST},
                                                          {"but_TestHalt", ButTestHalt},
                                                          {"butStartTest", butStartTest},
                                                          {"but_wrg", KlappeButWRG},
                                                          {"but_bypass", KlappeButBYPASS},
                                                          {"but_vhr", KlappeButVHR},
                                                          {"but_PrintReport", but_PrintReport}};
    // The text goes to the label or button, whichever the widget is; each target here is one of
    // the two.
    for (const auto &[key, widget] : targets) {
        const QString text = captions.value(QLatin1String(key));
        if (auto *l = qobject_cast<QLabel *>(widget))
            l->setText(text);
        else if (auto *b = qobject_cast<QPushButton *>(widget))
            b->setText(text);
    }
}

void TTestForm::fillReportHead()
{
    // The report memo is cleared first, so it holds the spec's head lines alone.
    Memo_EC_HV_test->clear();
    for (const QString &line : std::as_const(TestSpecs.ReportHead))
        Memo_EC_HV_test->appendPlainText(line);
}

// ---- serial number

bool TTestForm::DecodeSerialNumber(const QString &Serial)
{
    // A blank typed or scanned before the number would shift every position; the field keeps the number alone.
    const QString serial = Serial.trimmed();
    // Only when the text being decoded is the field's own text is the field rewritten, so decoding
    // a passed-in number leaves the field alone.
    if (serial != Serial && Edit_serienummer->text() == Serial)
        Edit_serienummer->setText(serial);
    const platform::IniFile spec(SpecFile);
    const SerialNumber::TDecoded decoded = SerialNumber::Decode(serial, spec);
    SerialNumDeviceInfo = decoded.Info;
    // A number without device info is accepted at once: no name check, no extract file, no
    // question.
    if (decoded.NoInfo) {
        Edit_gereat->setText(NoDeviceInfo);
        return true;
    }
    // The serial number names the extract and the unit's result folder.
    const QString problem = SerialNumber::NameProblem(serial);
    // Checked before the extract's path is built, since the serial number becomes part of that
    // file name.
    if (!problem.isEmpty()) {
        Edit_gereat->clear();
        platform::prompts().showMessage(
            QStringLiteral("The serial number \"%1\" cannot be used: %2. It becomes part of file and folder names.")
                .arg(serial, problem));
        return false;
    }
    const QString extract =
        programFolder() + QStringLiteral("log/systemlog/Serialextract_") + serial + QStringLiteral(".txt");
    QString error;
    // A failed save of the extract is only logged; the decode goes on.
    if (!platform::writeTextLines(extract, decoded.Extract, &error))
        log(QStringLiteral("The serial extract %1 could not be saved: %2").arg(extract, error));
    // An empty profile file name means the number was not recognised.
    if (decoded.Info.ProfileFile.isEmpty()) {
        platform::prompts().showMessage(QStringLiteral("Falsch Seriennummer"));
        Edit_gereat->clear();
        return false;
    }
    // The question is the control text, LF and CR, then the extract's lines joined by CR LF.
    const QString question =
        decoded.PleaseControl + QLatin1Char('\n') + QLatin1Char('\r') + decoded.Extract.join(QStringLiteral("\r\n"));
    // Only OK accepts the number and fills the device field; any other answer clears the device
    // field and rejects it.
    if (platform::prompts().messageDlg(question, platform::MsgType::Confirmation, platform::OkCancel) ==
        platform::Button::Ok) {
        Edit_gereat->setText(decoded.DeviceText());
        return true;
    }
    Edit_gereat->clear();
    return false;
}

// ---- start of a unit

QString TTestForm::ResultFolder() const
{
    QString root = TestSpec::At(TestSpecs.ReportSettings, 0).trimmed();
    if (root.isEmpty())
        return QString();
    root.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isRelativePath(root))
        root = programFolder() + root;
    // A size above 1 keeps a root of "/" itself.
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root + QLatin1Char('/') + Edit_serienummer->text() + QLatin1Char('_') + Edit_gereat->text();
}

QString TTestForm::ResultBaseName() const
{
    // With serial "A1" and device "X" this is "A1_X_Result"; the report and datalog names are
    // built from it.
    return Edit_serienummer->text() + QLatin1Char('_') + Edit_gereat->text() + QStringLiteral("_Result");
}

bool TTestForm::ResultFolderExists() const
{
    const QString folder = ResultFolder();
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

bool TTestForm::ErrorReportExists()
{
    // Also remembers the report's path in PreviousErrorReport, or empties it when there is none,
    // for the retry path of the start button.
    const QString report = ResultFolder() + QLatin1Char('/') + ResultBaseName() + QStringLiteral(".Err");
    UnitTestVar.PreviousErrorReport = QFileInfo(report).isFile() ? report : QString();
    return !UnitTestVar.PreviousErrorReport.isEmpty();
}

bool TTestForm::UnitPrepared() const
{
    return Run.unitPrepared();
}

void TTestForm::butStartTestClick()
{
    // Not during a run, nor over a passed unit until its report is printed.
    if (!Run.mayPrepare())
        return;
    // A start is a full test unless the retry path below sets QuickTest to 1.
    UnitTestVar.QuickTest = 0;
    if (!SpecLoaded) {
        platform::prompts().showMessage(
            QStringLiteral("No production test spec file is loaded: the unit's profile names it ([TestPage] "
                           "UnitTestFile). Start the connection (F5) so the unit and its profile are found."));
        return;
    }
    // The serial number names the unit's folder: without the blanks around it, as its decoding took it.
    Edit_serienummer->setText(Edit_serienummer->text().trimmed());
    // Only the person's name is tested after trimming; the serial field is already trimmed.
    if (Edit_person->text().trimmed().isEmpty() || Edit_serienummer->text().isEmpty()) {
        platform::prompts().showMessage(TestSpecs.Missing_text_string);
        Edit_serienummer->setFocus();
        return;
    }
    // Both texts are checked, since both become part of the result folder's name.
    for (const auto &[what, text] : {std::pair{QStringLiteral("serial number"), Edit_serienummer->text()},
                                     std::pair{QStringLiteral("device text"), Edit_gereat->text()}}) {
        const QString problem = SerialNumber::NameProblem(text);
        if (!problem.isEmpty()) {
            platform::prompts().showMessage(
                QStringLiteral("The %1 \"%2\" cannot be used: %3. It becomes part of the result folder's name.")
                    .arg(what, text, problem));
            return;
        }
    }
    // Learnt now, before anything is written to the unit, rather than when its report is saved.
    const QString names = resultNamesProblem();
    if (!names.isEmpty()) {
        platform::prompts().showMessage(names);
        Edit_serienummer->setFocus();
        return;
    }
    // No folder means a new unit. A folder without an error report means the unit was already
    // tested and is refused. With an error report the retry question decides: "No" starts a full
    // test, "Yes" a quick test with the old report shown.
    if (!ResultFolderExists()) {
        PrepareNewTest();
        return;
    }
    if (!ErrorReportExists()) {
        Edit_serienummer->setFocus();
        platform::prompts().showMessage(TestSpecs.Seriennummerexist);
        return;
    }
    if (platform::prompts().messageDlg(UnitTestVar.RetryQuestion, platform::MsgType::Confirmation, platform::YesNo) !=
        platform::Button::Yes) {
        PrepareNewTest();
        return;
    }
    // Set before PrepareNewTest so the quick test is in force for the prepared unit.
    UnitTestVar.QuickTest = 1;
    PrepareNewTest();
    QStringList previous;
    QString error;
    // If the old report cannot be read, the message is shown and the memo is framed around an
    // empty old report.
    if (!platform::readTextLines(UnitTestVar.PreviousErrorReport, previous, &error))
        platform::prompts().showMessage(QStringLiteral("The earlier error report %1 could not be read: %2")
                                            .arg(UnitTestVar.PreviousErrorReport, error));
    // Header and blank, old lines, then blanks with the new header put before the last one, then
    // one more blank: old lines, "", "", ">>Neuer Fehlerbericht<<", "", "". This replaces the head
    // lines PrepareNewTest has just written into the memo.
    QStringList framed{QStringLiteral(">>Vorheriger Fehlerbericht<<"), QString()};
    framed += previous;
    framed << QString() << QString() << QString();
    framed.insert(framed.size() - 1, QStringLiteral(">>Neuer Fehlerbericht<<"));
    framed << QString();
    Memo_EC_HV_test->setPlainText(framed.join(QLatin1Char('\n')));
}

void TTestForm::ResetTestStates()
{
    // Every test index from 0 up to TestCount is set back to not run.
    for (int i = 0; i < TestCount; ++i)
        UnitTestVar.Results[size_t(i)] = StateNotRun;
}

void TTestForm::PrepareNewTest()
{
    // When the run refuses, none of the resets below happens.
    if (!Run.prepare())
        return; // a run under way keeps its unit
    ResetTestStates();
    resetUnit();
    // The EC and HV tests' own state starts empty for the new unit.
    m_ec = {};
    m_hv = {};
    but_PrintReport->setVisible(false);
    ButTestHalt->setVisible(true);
    ButTestHalt->setEnabled(true);
    PanelTestModeEnable->setVisible(true);
    // 1 enables the three test buttons and puts focus on the EC test.
    ResetResultLabels(1);
    // Serial number, device and person stay locked while this unit is under test.
    PanelUserInput->setEnabled(false);
    if (Host)
        Host->ClearGraph();
    DatalogLines.clear();
}

void TTestForm::resetUnit()
{
    // The report memo holds this unit's lines alone, from its head lines on.
    fillReportHead();
    UnitTestVar.RemoteDeviceId.clear();
    // Only when the host has a setpoint writer; without a host there is nothing to clear.
    if (TSetpointWriter *writer = Host ? Host->SetpointWriter() : nullptr) {
        writer->LoadedFile().clear(); // test 49 compares with this unit's setpoint file only
        writer->ResultLines().clear();
    }
    ClearMeasurements();
    CompareTries = 0;
    FuDipValue = 0;
    UnitTestVar.ClockWriteIndex = 0;
}

QString TTestForm::resultNamesProblem() const
{
    const QString folder = ResultFolder();
    const QString why = QStringLiteral("The result folder %1 or its files cannot be made: %2. Check the serial "
                                       "number, the device text and [Report] line 0 of the test spec file.");
    // With no root the folder is empty, so the message shows an empty path.
    if (folder.isEmpty())
        return why.arg(folder, QStringLiteral("the test spec file names no result root"));
    // The folder's name as the file system keeps it: Windows drops a trailing blank or dot.
    const QString unit = Edit_serienummer->text() + QLatin1Char('_') + Edit_gereat->text();
    if (unit.endsWith(QLatin1Char(' ')) || unit.endsWith(QLatin1Char('.')))
        return why.arg(folder, QStringLiteral("its name ends in a blank or a dot"));
    // The longest name the unit's files take, tried where they go; whatever this makes is removed again.
    QStringList made;
    // Collects each missing folder from the result folder up to the first one that exists,
    // outermost first, so the ones made for the check can be removed again.
    for (QString dir = folder; !QFileInfo::exists(dir); dir = QFileInfo(dir).path())
        made.prepend(dir);
    QString problem;
    if (!QDir().mkpath(folder)) {
        problem = QStringLiteral("the folder cannot be made");
    } else {
        // Each of the two names is tried in the folder; a file that already exists is left as it
        // is.
        const TestReport::TFileNames longest = TestReport::FileNames(ResultBaseName(), true, true);
        for (const QString &name : {longest.Report, longest.Datalog}) {
            const QString path = folder + QLatin1Char('/') + name;
            if (QFileInfo::exists(path))
                continue;
            QString why;
            if (!platform::canCreateFile(path, &why)) {
                problem = QStringLiteral("%1 cannot be written (%2)").arg(name, why);
                break;
            }
        }
    }
    // Innermost first, since QDir::rmdir only removes an empty folder; a folder that received
    // files meanwhile stays.
    for (auto it = made.crbegin(); it != made.crend(); ++it)
        QDir().rmdir(*it);
    return problem.isEmpty() ? QString() : why.arg(folder, problem);
}

void TTestForm::ResetResultLabels(quint8 Enable)
{
    // The controller's OK label is always reset. The HV and EC labels are reset only when that
    // test has not passed, so a passed test keeps its shown verdict.
    label_OK->setText(TestSpecs.Err_string);
    setFill(label_OK, TestSpec::Colour::Neutral);
    if (!UnitTestVar.HvPassed) {
        Label_OK_HV->setText(TestSpecs.Err_string);
        setFill(Label_OK_HV, TestSpec::Colour::Neutral);
        Label_HV_test_result->setText(TestSpec::At(HvSettings, 16));
    }
    if (!UnitTestVar.EcPassed) {
        Label_OK_EC->setText(TestSpecs.Err_string);
        setFill(Label_OK_EC, TestSpec::Colour::Neutral);
        Label_EC_test_result->setText(TestSpec::At(EcSettings, 15));
    }
    Label_test_result->setText(TestSpecs.Test_Not_Done_string);
    // Only 1 enables; any other value, 0 or 2 alike, disables the three buttons.
    const bool enable = Enable == 1;
    for (QPushButton *b : {Button_HV_TEST, Button_EC_TEST, Button_TEST})
        b->setEnabled(enable);
    if (enable)
        Button_EC_TEST->setFocus();
}

void TTestForm::LockTestButtons()
{
    ButTestHalt->setVisible(false);
    for (QPushButton *b : {Button_HV_TEST, Button_EC_TEST, Button_TEST})
        b->setEnabled(false);
}

void TTestForm::CountEnabledTests()
{
    // Counts the TestEnable entries TestSpec reads as true; the count of tests shown so far starts
    // again at 0.
    UnitTestVar.EnabledTestCount = int(std::count_if(TestSpecs.TestEnable.cbegin(), TestSpecs.TestEnable.cend(),
                                                     [](const QString &v) { return TestSpec::IsTrue(v); }));
    UnitTestVar.ShownTestCount = 0;
}

void TTestForm::ShowStartPopup()
{
    // The start pop-up is the stop pop-up with another header and the flap buttons hidden.
    ShowStopPopup();
    PanelTest_header->setText(TestSpecs.Starttest_string);
    KlappePanel->setVisible(false);
}

void TTestForm::ShowStopPopup()
{
    TestPopUpPanel->setVisible(true);
    PanelTest_header->setText(TestSpecs.Stoptest_string);
    // The buttons stay hidden, and the result shows "no result" in the failed colour until a test
    // fills it.
    ButPanel->setVisible(false);
    TestPanel_labInfo->clear();
    TestPanel_Result->setText(TestSpecs.Noresult_string);
    TestPanel_ExpextedValue->setText(TestSpecs.Noresult_string);
    setFill(TestPanel_Result, TestSpec::Colour::Failed);
}

void TTestForm::SetDeviceClock()
{
    const QDateTime t = now();
    // Years before 2000 are written as 0, later ones as their offset from 2000.
    const int year = t.date().year() >= 2000 ? t.date().year() - 2000 : 0;
    // Pairs of value and target, written in this order: hour, minute, day of week (Qt counts
    // Monday as 1), day, month, year.
    const int values[][2] = {{t.time().hour(), 452}, {t.time().minute(), 451}, {t.date().dayOfWeek(), 453},
                             {t.date().day(), 454},  {t.date().month(), 455},  {year, 456}};
    FailOnWriteError = 1;
    // Counts the writes that succeeded, so after a failure it is the index of the write that
    // failed.
    UnitTestVar.ClockWriteIndex = 0;
    for (const auto &write : values) {
        // A failed write ended the run: nothing is written after it.
        if (!WriteStep(write[0], write[1]))
            return;
        ++UnitTestVar.ClockWriteIndex;
    }
}

void TTestForm::StartWaitClock()
{
    // Counting starts from 0 on every start; StopWaitClock also hides the waiting warning.
    WaitSeconds = 0;
    TimerWarten->setEnabled(true);
}

void TTestForm::StopWaitClock()
{
    WaitSeconds = 0;
    TimerWarten->setEnabled(false);
    testpanel_labwarning->setVisible(false);
}

// ---- helpers

void TTestForm::setFill(QLabel *Label, TestSpec::Colour Colour)
{
    // The colour comes from the spec's label colours for the given state.
    Label->setStyleSheet(colourSheet(TestSpec::LabelColour(TestSpecs.LabelColours, Colour)));
}

void TTestForm::log(const QString &Line)
{
    Memo1->appendPlainText(Line);
}

QDateTime TTestForm::now() const
{
    // A clock set on the station takes the place of the system time, for the device clock and for
    // anything else that asks now().
    return Clock ? Clock() : QDateTime::currentDateTime();
}

QString TTestForm::programFolder() const
{
    // The host's data root when it gives one, otherwise the platform's program folder. The cfg and
    // log paths and relative result roots are built on it.
    const QString root = Host ? Host->DataRoot() : QString();
    return root.isEmpty() ? platform::ProgramFolder() : root;
}

QString TTestForm::specPath(const QString &UnitTestFile) const
{
    // Unit test files are looked for in the cfg folder under the program folder.
    return programFolder() + QStringLiteral("cfg/") + UnitTestFile;
}

bool TTestForm::testPageEnabled() const
{
    // Without a host the test page counts as off, so LoadTestSpec skips the tester values.
    return Host && Host->TestPageEnabled();
}

QString TTestForm::systemFile() const
{
    // The program has always found its system file before the station is made.
    const QString file = Host ? Host->SystemFile() : QString();
    // With no host, or an empty answer, the system file is searched for in the program folder.
    return file.isEmpty() ? platform::FindSystemFileIn(programFolder()) : file;
}
