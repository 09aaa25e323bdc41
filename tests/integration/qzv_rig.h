#pragma once
// The commissioning unit on a pseudo-terminal (korvel-sim's qzv model, seeded, no live drift) behind COM1, the main
// window with its profile and the commissioning tool opened.

#include "gui/commissioning_rig.h"
#include "link/busaction.h"
#include "qzvmodel.h"
#include "simcontroller.h"

#include <QPair>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVector>

class QzvRig
{
public:
    static constexpr int LineWaitMs = 60000;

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
    // The start as the installer sees it: logging on, the first datalog line, then "Inbetriebnahme starten", page 1.
    // The start's own wait for a line is the program's, shortened by the time scale; a busy machine may need longer
    // for the first whole cycle, so the rig waits for the line itself.
    bool start(QString &why)
    {
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        if (!QTest::qWaitFor([&] { return tool->HasDatalogLine(); }, LineWaitMs)) {
            why = QStringLiteral("no datalog line came");
            return false;
        }
        tool->but_startINBTClick();
        if (!failures().isEmpty())
            why = failures().join(QLatin1Char('\n'));
        else if (tool->Steppage->currentWidget() != tool->Einregulerung || !form->Logging)
            why = QStringLiteral("the start did not reach page 1 with logging on");
        return why.isEmpty();
    }
    // The unit found, the tool opened and started: page 1, logging on.
    bool started(QString &why) { return begin(why) && start(why); }
    // Started, and "Starten" of the air balancing pressed: the unit in mode 9.
    bool balancing(QString &why)
    {
        if (!started(why))
            return false;
        tool->but_einregulerung_an->click();
        if (tool->Run.balancingOn() && controller.holding(1, 0) == 9)
            return true;
        why = QStringLiteral("the balancing did not start");
        return false;
    }
    // Waits until Count more datalog lines came: every tick and every pending write had its turn meanwhile.
    bool moreLines(int Count)
    {
        const qsizetype wanted = tool->DatalogLines.size() + Count;
        return QTest::qWaitFor([&] { return tool->DatalogLines.size() >= wanted; }, LineWaitMs);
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
