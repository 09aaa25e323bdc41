#pragma once
// The program in production test mode against the simulated production unit on COM1: the port scan finds it, its
// profile loads and the station opens. The unit's time runs with the time scale.

#include "gui/station_rig.h"
#include "platform/timer.h"
#include "simcontroller.h"
#include "unit240model.h"

#include <QPushButton>
#include <memory>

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
        FormMain->StartLog(FormMain->TrafficButton, false, true);
        return QTest::qWaitFor([] { return FormMain->Logging && !TestForm->DatalogLines.isEmpty(); }, timeoutMs);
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
