#pragma once
// The program in production test mode against the simulated production unit on COM1: the port scan finds it, its
// profile loads and the station opens. The unit's time runs with the time scale.

#include "gui/station_rig.h"
#include "link/busaction.h"
#include "platform/timer.h"
#include "simcontroller.h"
#include "unit240model.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <memory>

// Presses OK wherever the pop-up asks for it, as the operator does for the confirmed tests.
class StationOperator : public QObject
{
public:
    StationOperator()
    {
        connect(&m_timer, &QTimer::timeout, this, [] {
            TTestForm *f = TestForm;
            if (f && f->TestRunning() && !f->ButPanel->isHidden() && !f->TestPopUpPanel->isHidden() &&
                f->UnitTestVar.OkPressed == 0 && !f->TestPanel_labInfo->text().isEmpty())
                f->TestPanel_ButOkClick();
        });
        m_timer.start(20);
    }

private:
    QTimer m_timer;
};

class StationSimRig : public StationRig
{
public:
    ~StationSimRig()
    {
        FreeWindows(); // the link lets go of the port before the controller goes
        controller.stop();
    }

    // The controller and the windows; logging is not started.
    TTestForm *startWithController(QString *error = nullptr)
    {
        if (!controller.start(error) || !controller.loadProfile(profilePath(), error))
            return nullptr;
        sim::Unit240Model::seed(controller, 1);
        model = std::make_shared<sim::Unit240Model>();
        controller.setLiveModel(1, model);
        controller.setLiveRunning(true, 20, 1.0 / platform::timeScale());
        set("SerialPorts", "COM1", controller.portPath());
        if (!start())
            return nullptr;
        return TestForm;
    }

    // F5 in production test mode: the scan finds the unit, its profile loads, the station opens and logging runs;
    // true once the station holds a datalog line.
    bool connectAndLog(int timeoutMs = 30000)
    {
        FormMain->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        return QTest::qWaitFor([] { return FormMain->Logging && !TestForm->DatalogLines.isEmpty(); }, timeoutMs);
    }

    // The unit found, logging, the station prepared for serial: decoded as after Enter in the serial field (the
    // focus on the person), its device text confirmed, and retry answering the quick-test question when asked.
    bool prepareUnit(const QString &serial, const QDateTime &moment, platform::Button retry = platform::Button::None)
    {
        QString error;
        if (!startWithController(&error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        if (!connectAndLog())
            return false;
        return prepareNext(serial, moment, retry);
    }
    // The same on the unit already found and logging: the station prepared for the next unit.
    bool prepareNext(const QString &serial, const QDateTime &moment, platform::Button retry = platform::Button::None)
    {
        TestForm->Clock = [moment] { return moment; };
        script->answerQuestion(platform::Button::Ok, QStringLiteral("Bitte Geräteangaben prüfen:"));
        if (retry != platform::Button::None)
            script->answerQuestion(retry, QStringLiteral("Fehlerbericht"));
        TestForm->Edit_person->setFocus();
        TestForm->Edit_serienummer->setText(serial);
        TestForm->DecodeSerialNumber(serial);
        TestForm->Edit_person->setText(QStringLiteral("Ann Meyer"));
        TestForm->butStartTestClick();
        return TestForm->UnitPrepared();
    }

    // The unit's EC and HV tests passed (the tester's own tests run them against the simulated tester).
    static void passSafetyTests()
    {
        TestForm->SetSafetyOutcome(TTestForm::TSafetyTest::Ec, true);
        TestForm->SetSafetyOutcome(TTestForm::TSafetyTest::Hv, true);
    }

    // The controller test from its button to the end of the done sequence, OK pressed where asked.
    bool runControllerTest(int timeoutMs = 120000)
    {
        StationOperator op;
        TestForm->Button_TESTClick();
        if (QTest::qWaitFor([] { return !TestForm->TestRunning(); }, timeoutMs))
            return true;
        const QStringList log = TestForm->Memo1->toPlainText().split(QLatin1Char('\n'));
        qWarning("stalled in test %d state %d: %s / %s / %s; run log ends: %s", TestForm->CurrentTest,
                 TestForm->StepState, qPrintable(TestForm->PanelTest_header->text()),
                 qPrintable(TestForm->TestPanel_ExpextedValue->text()), qPrintable(TestForm->TestPanel_Result->text()),
                 qPrintable(log.mid(log.size() - 12).join(QStringLiteral(" | "))));
        return false;
    }

    // Only these tests enabled in the test spec file (before the windows are made).
    void enableOnly(const QList<int> &tests)
    {
        QByteArray spec = testsupport::readFile(specPath());
        const int start = spec.indexOf("[TestEnable]");
        for (int t = 1; t <= 50; ++t) {
            const QByteArray key = "T" + QByteArray::number(t) + "=";
            const int at = spec.indexOf("\r\n" + key, start) + 2;
            const int end = spec.indexOf("\r\n", at);
            spec.replace(at, end - at, key + (tests.contains(t) ? "TRUE" : "FALSE"));
        }
        testsupport::writeFile(specPath(), spec);
    }

    QString resultFolder(const QString &serial, const QString &device) const
    {
        return root + QStringLiteral("Testreports/") + serial + QLatin1Char('_') + device;
    }
    QStringList systemLogFiles(const QString &pattern) const
    {
        return QDir(root + QStringLiteral("log/systemlog")).entryList({pattern}, QDir::Files);
    }

    // The values written to a register since transaction number from, in order.
    QList<int> writesTo(int reg, int from = 0) const
    {
        QList<int> values;
        for (const sim::Transaction &t : controller.transactions()) {
            if (t.number >= from && t.function == 6 && t.start == reg && t.ok())
                values << t.written.value(0);
        }
        return values;
    }
    // The registers written since transaction number from, in order.
    QList<int> writtenRegisters(int from = 0) const
    {
        QList<int> regs;
        for (const sim::Transaction &t : controller.transactions()) {
            if (t.number >= from && t.function == 6 && t.ok())
                regs << t.start;
        }
        return regs;
    }

    sim::SimController controller;
    std::shared_ptr<sim::Unit240Model> model;
};
