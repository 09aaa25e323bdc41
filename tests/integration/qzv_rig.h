#pragma once
// The commissioning unit on a pseudo-terminal (korvel-sim's qzv model, seeded, no live drift) behind COM1, the main
// window with its profile and the commissioning tool opened.

#include "gui/commissioning_rig.h"
#include "qzvmodel.h"
#include "simcontroller.h"

#include <QPair>
#include <QPlainTextEdit>
#include <QVector>

class QzvRig
{
public:
    // Starts the controller and the windows; false (with why) when either fails.
    bool begin(QString &why)
    {
        if (!controller.start(&why) || !controller.loadProfile(rig.qzvProfile(), &why))
            return false;
        sim::QzvModel::seed(controller, 1);
        rig.set("SerialPorts", "COM1", controller.portPath());
        form = rig.startWithProfile();
        tool = form ? rig.openTool() : nullptr;
        if (!tool)
            why = QStringLiteral("the commissioning tool did not open");
        return tool != nullptr;
    }

    // Register and value of every function-6 write from transaction number first on, in order.
    QVector<QPair<int, int>> writesFrom(int first) const
    {
        QVector<QPair<int, int>> writes;
        for (const sim::Transaction &t : controller.transactions()) {
            if (t.number >= first && t.function == 6 && t.ok())
                writes.append({t.start, int(t.written.value(0))});
        }
        return writes;
    }
    int nextTransaction() const { return controller.nextTransactionNumber(); }
    QString memo() const { return tool ? tool->infomemo->toPlainText() : QString(); }
    QStringList failures() { return rig.script->failures(); }

    // Declared first: the controller outlives the windows that talk to it.
    sim::SimController controller;
    CommissioningRig rig;
    TFormMain *form = nullptr;
    TBetriebnametool *tool = nullptr;
};
