// The station's safety tester link: the EC and HV test buttons, the tester's port and its answers, and the two
// tests' state machines, one step per tick of their one-second timers. What needs no window (commands per model,
// reading the answers, the result blocks and decisions) is in testerlink.cpp.

#include "tools/testform.h"

#include "link/apptools.h"
#include "platform/prompts.h"
#include "platform/serialcomm.h"
#include "platform/serialports.h"
#include "platform/timer.h"
#include "tools/testerlink.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

constexpr int TesterBaud = 9600;
constexpr int TesterTick = 1000;
constexpr int StepLimit = 60; // the bars' range; the poll times out once the count passes it
constexpr int TesterPassed = 99;
constexpr int TesterFailed = 100;
const QString ComError = QStringLiteral("COM Fehler!");

// The HV list has one line more than the EC list before its status texts (the voltage limits): the HV test's
// label for an EC line number is one line further down.
int labelLine(bool Hv, int EcLine)
{
    return Hv ? EcLine + 1 : EcLine;
}

} // namespace

void TTestForm::connectTester()
{
    connect(Button_EC_TEST, &QPushButton::clicked, this, &TTestForm::Button_EC_TESTClick);
    connect(Button_HV_TEST, &QPushButton::clicked, this, &TTestForm::Button_HV_TESTClick);
    connect(VaComm1, &platform::SerialComm::rxChar, this, &TTestForm::VaComm1RxChar);
    connect(Timer_RX, &platform::Timer::OnTimer, this, &TTestForm::Timer_RXTimer);
    connect(Timer_EC_test, &platform::Timer::OnTimer, this, &TTestForm::Timer_EC_testTimer);
    connect(Timer_HV_test, &platform::Timer::OnTimer, this, &TTestForm::Timer_HV_testTimer);
}

void TTestForm::Button_EC_TESTClick()
{
    startTesterTest(false);
}

void TTestForm::Button_HV_TESTClick()
{
    startTesterTest(true);
}

void TTestForm::startTesterTest(bool Hv)
{
    // Only for a prepared unit whose controller test is not under way, and one test at a time.
    if (!Run.safetyTestMayStart() || EcState != 0 || HvState != 0)
        return;
    m_testerHv = Hv;
    if (Hv) {
        UnitTestVar.HvPassed = 0;
        HvConfigTries = 0;
    } else {
        UnitTestVar.EcPassed = 0;
    }
    testerTimer(Hv)->setInterval(TesterTick);
    testerTimer(Hv)->setEnabled(true);
    ResetResultLabels(0);
    // The start labels before the port opens: a failure there ends the test on a tick while its box is shown.
    testerResultLabel(Hv)->setText(TestSpec::At(testerSettings(Hv), labelLine(Hv, 16)));
    testerOkLabel(Hv)->setText(TestSpecs.Err_string);
    setFill(testerOkLabel(Hv), TestSpec::Colour::Failed);
    (Hv ? m_hvSteps : m_ecSteps) = 0;
    testerBar(Hv)->setValue(0);
    // Until it decides, the unit's report counts it as a test that did not end.
    testerUndecided(QStringLiteral("stopped before it ended"));
    // What the test spec file's load told as wrong fails the test before the tester applies anything to the unit.
    const QString unusable = unusableSpec(Hv);
    if (!unusable.isEmpty()) {
        testerTrace(Hv)->clear();
        traceTester(unusable);
        testerUndecided(unusable);
        testerState(Hv) = TesterFailed;
        return;
    }
    OpenTesterPort();
}

void TTestForm::OpenTesterPort()
{
    const bool hv = m_testerHv;
    TesterReply.clear();
    testerTrace(hv)->clear();
    traceTester(QStringLiteral("***** ") + TesterModel + QStringLiteral(" ******"));
    VaComm1->close();
    VaComm1->setBaudRate(TesterBaud);
    VaComm1->setDeviceName(platform::ResolveSerialPort(platform::AdapterPortName(TesterPort), systemFile()));
    TesterWriteOk = VaComm1->open();
    if (!TesterWriteOk && VaComm1->errorKind() == platform::SerialComm::OpenError::Held)
        traceTester(VaComm1->errorString()); // another program or port has the device: say who
    if (TesterWriteOk) {
        dropEarlierAnswer();
        TesterWriteOk = testerSend(TesterLink::IdentQuery);
    }
    if (TesterWriteOk) {
        traceTester(QStringLiteral("***** ") + TesterModel + QStringLiteral(" Init RX OK ******"));
        testerState(hv) = 1;
        return;
    }
    traceWriteError();
    testerUndecided(ComError);
    testerState(hv) = TesterFailed;
    showComError();
}

void TTestForm::VaComm1RxChar(int)
{
    // Restarted at every character: the answer is taken after 100 ms of quiet.
    Timer_RX->setEnabled(false);
    Timer_RX->setEnabled(true);
}

void TTestForm::Timer_RXTimer()
{
    Timer_RX->setEnabled(false);
    // Pieces of an answer that pauses inside form one answer until a state reads it.
    TesterReply += VaComm1->readAllText();
}

void TTestForm::Timer_EC_testTimer()
{
    testerTick(false);
}

void TTestForm::Timer_HV_testTimer()
{
    testerTick(true);
}

void TTestForm::testerTick(bool Hv)
{
    // The PX2400's pauses pump events: a tick that comes meanwhile must not run the step again.
    if (m_testerStepRunning)
        return;
    m_testerStepRunning = true;
    m_testerHv = Hv;
    m_comErrorDue = false;
    testerStep(Hv);
    m_testerStepRunning = false;
    // After the move to the failed state, so that ticks while the box is open end the test instead of repeating.
    if (m_comErrorDue)
        showComError();
}

void TTestForm::testerStep(bool Hv)
{
    const bool px = TesterModel == TesterLink::PX2400;
    int &state = testerState(Hv);
    switch (state) {
    case 1:
        traceTester(QStringLiteral("Wait..."));
        state = 2;
        break;
    case 2: {
        traceTester(QStringLiteral("Test anlage name:"));
        traceTester(TesterReply);
        const QString fault = TesterLink::LinesFault(QStringLiteral("Identification"), TesterReply, 1);
        TesterIdent = TesterLink::IdentOf(TesterReply);
        TesterReply.clear();
        traceTester(TesterIdent);
        if (!fault.isEmpty())
            traceTester(fault);
        if (fault.isEmpty() && TesterIdent == TesterModel)
            state = 3;
        else
            failWithComError();
        break;
    }
    case 3:
        traceTester(Hv ? QStringLiteral("Send Config command...") : QStringLiteral("Send Config connamd..."));
        if (testerSendAll(Hv ? TesterLink::HvConfigCommands(TesterModel, HvTime, HvVoltage, HvImax)
                             : TesterLink::EcConfigCommands(TesterModel, EcTime, EcCurrent, EcMode)))
            state = 4;
        break;
    case 4: {
        traceTester(QStringLiteral("Config von tester"));
        traceTester(TesterReply);
        const TesterLink::ReadBack r = Hv ? TesterLink::HvReadBack(TesterModel, TesterReply, HvTime, HvVoltage, HvImax)
                                          : TesterLink::EcReadBack(TesterModel, TesterReply, EcTime, EcCurrent, EcMode);
        ReplyField1 = r.Field[0];
        ReplyField2 = r.Field[1];
        ReplyField3 = r.Field[2];
        ReplyField4 = r.Field[3];
        ReadBackTime = r.Time;
        ReadBackLevel = r.Level;
        ReadBackImax = r.Imax;
        for (const QString &field : {ReplyField1, ReplyField2, ReplyField3})
            traceTester(field);
        if (Hv)
            traceTester(ReplyField4);
        const QString fault =
            TesterLink::LinesFault(QStringLiteral("Read-back"), TesterReply, TesterLink::ReadBackCount(Hv));
        if (!fault.isEmpty())
            traceTester(fault);
        TesterReply.clear();
        if (r.Match) {
            state = 5;
            if (Hv && px)
                HvConfigTries = 0;
        } else if (Hv && px) {
            repeatHvConfig();
        } else {
            failWithComError();
        }
        break;
    }
    case 5:
        if (!testerSendAll({TesterLink::StatusQuery}))
            break;
        if (Hv)
            traceTester(QStringLiteral("Status ???"));
        state = 6;
        break;
    case 6: {
        if (!Hv)
            traceTester(QStringLiteral("Status ist OK"));
        traceTester(TesterReply);
        // A status with a line more or less is no status: the tester is not ready.
        const QString fault = TesterLink::LinesFault(QStringLiteral("Status"), TesterReply, 1);
        if (!fault.isEmpty())
            traceTester(fault);
        const bool ready = fault.isEmpty() && (Hv ? TesterLink::HvReadyOk(TesterModel, TesterReply)
                                                  : TesterLink::EcReadyOk(TesterModel, TesterReply));
        TesterReply.clear();
        if (ready) {
            if (Hv && px)
                traceTester(QStringLiteral("Status ist OK"));
            state = 7;
        } else if (Hv && px) {
            repeatHvConfig();
        } else {
            failWithComError();
        }
        break;
    }
    case 7:
        traceTester(QStringLiteral("Meas command.."));
        if (testerSendAll({Hv ? TesterLink::HvMeasureCommand(TesterModel) : TesterLink::EcMeasureCommand()}))
            state = 8;
        break;
    case 8:
        traceTester(QStringLiteral("STA command.."));
        if (!testerSendAll({TesterLink::StatusQuery}))
            break;
        countTesterStep(Hv);
        state = 9;
        break;
    case 9:
        pollTesterStatus(Hv);
        break;
    case 10:
    case 20: {
        traceTester(QStringLiteral("Read test result..."));
        if (testerSendAll(Hv ? TesterLink::HvReadCommands(TesterModel) : TesterLink::EcReadCommands()))
            state += 1;
        break;
    }
    case 11:
    case 21: {
        // 21 comes after a tester error: its block always fails.
        const bool testOk = state == 11;
        traceTester(TesterReply);
        const QString fault = TesterLink::ReadingsFault(TesterReply, Hv);
        ReplyField1 = TesterLink::ReplyLine(TesterReply, 0);
        ReplyField2 = TesterLink::ReplyLine(TesterReply, 1);
        ReplyField3 = TesterLink::ReplyLine(TesterReply, 2);
        TesterReply.clear();
        traceTester(ReplyField1);
        traceTester(ReplyField2);
        if (!Hv || !testOk)
            traceTester(ReplyField3);
        // A reading that did not come, a line nobody asked for among them, or a value no tester measures leaves
        // nothing to judge by position: the test ends without a decision.
        if (!fault.isEmpty()) {
            traceTester(fault);
            failWithComError();
            break;
        }
        if (Hv)
            AppendHvResult(testOk);
        else
            AppendEcResult(testOk);
        break;
    }
    case TesterPassed:
    case TesterFailed:
        endTesterTest(Hv, state == TesterPassed);
        break;
    default:
        break;
    }
}

void TTestForm::pollTesterStatus(bool Hv)
{
    int &state = testerState(Hv);
    traceTester(QStringLiteral("STA"));
    traceTester(TesterReply);
    countTesterStep(Hv);
    // Until the answer to this query has come whole, no status is read and none asked again: an answer that came
    // after the next query could not be told apart from that one's.
    const QString fault = TesterLink::LinesFault(QStringLiteral("Status"), TesterReply, 1);
    if (TesterLink::LineCount(TesterReply) == 0) {
        traceTester(QStringLiteral("No status answer yet"));
    } else if (!fault.isEmpty()) {
        // Which of the lines answers the query cannot be told.
        TesterReply.clear();
        traceTester(fault);
        failWithComError();
        return;
    } else {
        ReplyPos = TesterLink::StatusOf(TesterReply);
        TesterReply.clear();
        const QStringList &settings = testerSettings(Hv);
        switch (TesterLink::ClassifyStatus(ReplyPos, Hv)) {
        case TesterLink::StatusKind::PressKey:
            traceTester(Hv ? QStringLiteral("Press 2X taste...") : QStringLiteral("Press taste..."));
            testerResultLabel(Hv)->setText(TestSpec::At(settings, labelLine(Hv, 17)));
            state = 8;
            break;
        case TesterLink::StatusKind::TestOk:
            traceTester(QStringLiteral("Test OK..."));
            testerResultLabel(Hv)->setText(TestSpec::At(settings, labelLine(Hv, 18)));
            state = 10;
            break;
        case TesterLink::StatusKind::Wait:
            traceTester(QStringLiteral("Wait for test..."));
            testerResultLabel(Hv)->setText(TestSpec::At(settings, labelLine(Hv, 20)));
            state = 8;
            break;
        case TesterLink::StatusKind::Error:
            traceTester(QStringLiteral("Fehler..."));
            testerResultLabel(Hv)->setText(TestSpec::At(settings, labelLine(Hv, 19)));
            state = 20;
            break;
        }
    }
    if ((Hv ? m_hvSteps : m_ecSteps) > StepLimit) {
        traceTester(QStringLiteral("Time out..."));
        testerUndecided(QStringLiteral("Time out..."));
        state = TesterFailed;
    }
}

void TTestForm::repeatHvConfig()
{
    if (HvConfigTries > 2) {
        failWithComError();
    } else {
        traceTester(QStringLiteral("Try one more time"));
        HvState = 3;
    }
    ++HvConfigTries;
}

void TTestForm::AppendEcResult(bool TestOk)
{
    const TesterLink::Result r = TesterLink::EcResult(EcSettings, blockHead(), {EcTime, EcCurrent, EcRmax, EcUmax},
                                                      ReplyField1, ReplyField2, ReplyField3, TestOk);
    MeasuredValue1 = r.Measured[0];
    MeasuredValue2 = r.Measured[1];
    MeasuredValue3 = r.Measured[2];
    MeasuredValue4 = r.Measured[3];
    ValError = r.ValError;
    for (const QString &line : r.Lines)
        Memo_EC_HV_test->appendPlainText(line);
    EcState = r.Passed ? TesterPassed : TesterFailed;
    SetSafetyOutcome(TSafetyTest::Ec, r.Passed);
}

void TTestForm::AppendHvResult(bool TestOk)
{
    const TesterLink::Result r = TesterLink::HvResult(
        HvSettings, blockHead(), {HvTime, HvVoltage, HvImax, HvUmin, HvUmax}, ReplyField1, ReplyField2, TestOk);
    MeasuredValue1 = r.Measured[0];
    MeasuredValue2 = r.Measured[1];
    MeasuredValue3 = r.Measured[2];
    ValError = r.ValError;
    for (const QString &line : r.Lines)
        Memo_EC_HV_test->appendPlainText(line);
    HvState = r.Passed ? TesterPassed : TesterFailed;
    SetSafetyOutcome(TSafetyTest::Hv, r.Passed);
}

void TTestForm::endTesterTest(bool Hv, bool Passed)
{
    VaComm1->close();
    testerTimer(Hv)->setEnabled(false);
    (Hv ? UnitTestVar.HvPassed : UnitTestVar.EcPassed) = Passed ? 1 : 0;
    testerBar(Hv)->setValue(0);
    if (Passed) {
        testerOkLabel(Hv)->setText(TestSpecs.Ok_string);
        setFill(testerOkLabel(Hv), TestSpec::Colour::Passed);
    }
    // The buttons open again only for the prepared unit.
    ResetResultLabels(Run.prepared() ? 1 : 0);
    testerResultLabel(Hv)->setText(TestSpec::At(testerSettings(Hv), labelLine(Hv, Passed ? 21 : 22)));
    testerState(Hv) = 0;
}

bool TTestForm::testerSend(const QString &Command)
{
    TesterWriteOk = VaComm1->writeText(Command + QLatin1Char('\n')) > 0;
    return TesterWriteOk;
}

bool TTestForm::testerSendAll(const QList<TesterLink::Command> &Commands)
{
    const bool hv = m_testerHv;
    const int running = testerState(hv);
    dropEarlierAnswer();
    for (const TesterLink::Command &c : Commands) {
        if (!testerSend(c.Text)) {
            traceWriteError();
            failWithComError();
            return false;
        }
        if (c.PauseMs > 0) {
            platform::PumpWait(c.PauseMs);
            // The done sequence may have stopped the test meanwhile.
            if (testerState(hv) != running || !testerTimer(hv)->Enabled())
                return false;
        }
    }
    return true;
}

bool TTestForm::testerSendAll(const QStringList &Commands)
{
    QList<TesterLink::Command> list;
    for (const QString &c : Commands)
        list.append({c, 0});
    return testerSendAll(list);
}

void TTestForm::dropEarlierAnswer()
{
    // What the port still holds goes too, not only what Qt has read: it would come in as the answer.
    const QString early = TesterReply + VaComm1->discardInput();
    Timer_RX->setEnabled(false);
    TesterReply.clear();
    if (early.isEmpty())
        return;
    traceTester(QStringLiteral("Dropped, came before the command:"));
    traceTester(early);
}

void TTestForm::traceWriteError()
{
    traceTester(QStringLiteral("TX Fehler: ") + QString::asprintf("Port %d", testerPortNumber()));
}

void TTestForm::failWithComError()
{
    testerUndecided(ComError);
    testerState(m_testerHv) = TesterFailed;
    m_comErrorDue = true;
}

void TTestForm::showComError()
{
    platform::prompts().messageDlg(ComError, platform::MsgType::Error, platform::OkOnly);
}

void TTestForm::testerUndecided(const QString &Why)
{
    SetSafetyUndecided(m_testerHv ? TSafetyTest::Hv : TSafetyTest::Ec, Why);
}

void TTestForm::countTesterStep(bool Hv)
{
    int &steps = Hv ? m_hvSteps : m_ecSteps;
    ++steps;
    testerBar(Hv)->setValue(qMin(steps, StepLimit));
}

QString TTestForm::unusableSpec(bool Hv) const
{
    if (!TesterLink::IsKnownModel(TesterModel))
        return QStringLiteral("Unknown tester model \"%1\" (known: PX2400, VT6610)").arg(TesterModel);
    const QStringList &settings = testerSettings(Hv);
    int value = 0;
    for (int line : Hv ? QList<int>{12, 13} : QList<int>{11, 12}) {
        if (!AppTools::ReadWhole(TestSpec::At(settings, line), value))
            return QStringLiteral("Limit in line %1 is no whole number: \"%2\"")
                .arg(line)
                .arg(TestSpec::At(settings, line));
    }
    return {};
}

int TTestForm::testerPortNumber() const
{
    const QString digits = AppTools::DigitsOnly(TesterPort);
    return digits.isEmpty() ? 0 : qMax(0, AppTools::DigitsToIntDef(digits));
}

TesterLink::BlockHead TTestForm::blockHead() const
{
    return {Edit_person->text(), Edit_gereat->text(), Edit_serienummer->text(), now()};
}

void TTestForm::traceTester(const QString &Line)
{
    testerTrace(m_testerHv)->appendPlainText(Line);
}

int &TTestForm::testerState(bool Hv)
{
    return Hv ? HvState : EcState;
}

QPlainTextEdit *TTestForm::testerTrace(bool Hv) const
{
    return Hv ? Memo_HV : Memo_EC;
}

platform::Timer *TTestForm::testerTimer(bool Hv) const
{
    return Hv ? Timer_HV_test : Timer_EC_test;
}

QProgressBar *TTestForm::testerBar(bool Hv) const
{
    return Hv ? VrProgressBar_HV_test : VrProgressBar_EC_test;
}

QLabel *TTestForm::testerResultLabel(bool Hv) const
{
    return Hv ? Label_HV_test_result : Label_EC_test_result;
}

QLabel *TTestForm::testerOkLabel(bool Hv) const
{
    return Hv ? Label_OK_HV : Label_OK_EC;
}

const QStringList &TTestForm::testerSettings(bool Hv) const
{
    return Hv ? HvSettings : EcSettings;
}
