#pragma once
// Korvel on a copy of the sample folder, connected by its port scan to the simulated maintenance demo unit (model
// 820) on COM1, with scripted prompts. The unit's live model is kept so tests can drive it.

#include "gui/connect_rig.h"
#include "link/busaction.h"
#include "simcontroller.h"
#include "unit820model.h"

#include <QPushButton>
#include <QTest>
#include <memory>

class WartungRig
{
public:
    static constexpr int WaitMs = 20000;

    // Starts the unit and the program; true once the port scan has loaded the unit's profile.
    bool start(QString *error = nullptr)
    {
        const auto fail = [error](const QString &what) {
            if (error)
                *error = what;
            return false;
        };
        QString simError;
        if (!sim.start(&simError))
            return fail(simError);
        sim.addNode(1);
        sim::Unit820Model::seed(sim, 1);
        model = std::make_shared<sim::Unit820Model>();
        sim.setLiveModel(1, model);
        sim.stepLive(0.1);
        if (!rig.set("SerialPorts", "COM1", sim.portPath()))
            return fail(QStringLiteral("cannot write the system file"));
        form = rig.start(true);
        if (!form)
            return fail(QStringLiteral("Korvel did not start"));
        if (!QTest::qWaitFor([this] { return form->ProfileLoaded; }, WaitMs))
            return fail(QStringLiteral("the unit's profile was not loaded"));
        if (form->ProfilePath != rig.profile(QStringLiteral("unit820_english.pls")))
            return fail(QStringLiteral("wrong profile ") + form->ProfilePath);
        return true;
    }

    // Lets the poll cycle run until the main window holds at least lines datalog lines.
    bool startLogging(int lines = 2)
    {
        const int wanted = form->HeldDatalog.LineCount() + lines;
        form->StartLog(TBusAction{QStringLiteral("Start logging")}, false, true);
        return QTest::qWaitFor([&] { return form->HeldDatalog.LineCount() >= wanted; }, WaitMs);
    }

    // The controller's log from transaction number first on.
    QVector<sim::Transaction> transactionsFrom(int first) const
    {
        QVector<sim::Transaction> list;
        for (const sim::Transaction &t : sim.transactions()) {
            if (t.number >= first)
                list << t;
        }
        return list;
    }

    QStringList failures() { return rig.script->failures(); }

    // Declared in this order: the program lets go of the port before the unit goes.
    sim::SimController sim;
    std::shared_ptr<sim::Unit820Model> model;
    ConnectRig rig;
    TFormMain *form = nullptr;
};

// One transaction in a few words, for comparing a log with what a transfer should send: "w438", "r20000x23",
// "m20000x7" (function 16), "i5x1" (function 4).
inline QString brief(const sim::Transaction &t)
{
    switch (t.function) {
    case 3:
        return QStringLiteral("r%1x%2").arg(t.start).arg(t.quantity);
    case 4:
        return QStringLiteral("i%1x%2").arg(t.start).arg(t.quantity);
    case 6:
        return QStringLiteral("w%1=%2").arg(t.start).arg(qint16(t.written.value(0)));
    case 16:
        return QStringLiteral("m%1x%2").arg(t.start).arg(t.quantity);
    default:
        return QStringLiteral("f%1").arg(t.function);
    }
}

inline QStringList briefs(const QVector<sim::Transaction> &list)
{
    QStringList out;
    for (const sim::Transaction &t : list)
        out << brief(t);
    return out;
}
