#pragma once
// Korvel on a copy of the sample folder, connected by its port scan to the simulated maintenance demo unit (model
// 820) on COM1, with scripted prompts. The unit's live model is kept so tests can drive it. With viaLink, COM1 is a
// symbolic link to the unit's port, which a test can point at another one (a port that goes and comes back).

#include "gui/connect_rig.h"
#include "link/busaction.h"
#include "simcontroller.h"
#include "tools/wartungpopup.h"
#include "tools/wartungtool.h"
#include "unit820model.h"

#include <QElapsedTimer>
#include <QFile>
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
        if (viaLink && !QFile::link(sim.portPath(), portLink()))
            return fail(QStringLiteral("cannot link the port"));
        if (!rig.set("SerialPorts", "COM1", viaLink ? portLink() : sim.portPath()))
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

    QString portLink() const { return rig.root + QStringLiteral("ttyCOM1"); }
    // COM1 leads to unit's port from now on.
    bool pointPortAt(const sim::SimController &unit)
    {
        QFile::remove(portLink());
        return QFile::link(unit.portPath(), portLink());
    }

    bool viaLink = false;

    // Declared in this order: the program lets go of the port before the unit goes.
    sim::SimController sim;
    std::shared_ptr<sim::Unit820Model> model;
    ConnectRig rig;
    TFormMain *form = nullptr;
};

// Answers the pop-up's first steps with the button it offers until the checklist is at step until.
inline bool driveTo(int until)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        if (Wartungtool->CurrentStep == until)
            return true;
        TWartungPopupForm &p = *WartungPopupForm;
        for (QPushButton *b : {p.GeprueftBtn, p.GewechseltBtn, p.GereinigtBtn, p.OKBtn}) {
            if (p.isVisible() && !b->isHidden() && b->isEnabled()) {
                const int step = Wartungtool->CurrentStep;
                b->click();
                if (!QTest::qWaitFor([&] { return !b->isEnabled() || Wartungtool->CurrentStep != step; }, 5000))
                    return false;
                break;
            }
        }
        QTest::qWait(2);
    }
    return false;
}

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
