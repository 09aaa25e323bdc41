#pragma once
// The main window's actions that take the bus, each as the user reaches it (its menu entry or key, the logging
// button, the PC tool's menu). A test of an owner (a tool's run, the firmware programmer) runs them while the owner
// holds the unit: refused, each shows only the owner's refusal.

#include "mainwindow/formmain.h"
#include "mainwindow/forms.h"
#include "mainwindow/piview.h"
#include "mainwindow/setupdialog.h"

#include <QAction>
#include <QPushButton>
#include <QtTest>
#include <functional>

namespace busactions {

struct Action
{
    const char *name;
    std::function<void()> trigger;
};

inline void triggerAction(QObject *window, const char *name)
{
    QAction *action = window ? window->findChild<QAction *>(QLatin1String(name)) : nullptr;
    QVERIFY2(action, name);
    action->trigger();
}

// Every action of the main window that stops, restarts or reopens the link or changes what is polled, except the
// logging button (it stops logging: an owner may ask instead of refusing, see loggingButton) and the program's end.
inline QList<Action> refusedActions()
{
    return {
        {"Setup (F8)", [] { triggerAction(FormMain, "Setup1"); }},
        {"Ping", [] { SetupForm->ButPingClick(); }},
        {"Open profile (F2)", [] { triggerAction(FormMain, "OpenProfile2"); }},
        {"Open datalog file (F3)", [] { triggerAction(FormMain, "OpenDatalogfile1"); }},
        {"SD-card datalog", [] { triggerAction(FormMain, "SDCardDatalog1"); }},
        {"Save user datalog (F4)", [] { triggerAction(FormMain, "SaveUserDatalog1"); }},
        {"Show device error log", [] { triggerAction(FormMain, "Errorlog1"); }},
        {"Scan for device (F9)", [] { triggerAction(FormMain, "ScanForDevice1"); }},
        {"Change language", [] { triggerAction(FormMain, "Changelanguage1"); }},
        {"Save setpoints", [] { triggerAction(FormMain, "SaveSetpoints1"); }},
        {"Load setpoint from file", [] { triggerAction(FormMain, "LoadSetpoints1"); }},
        {"Export data to csv", [] { FormMain->Exportdatatocsv1->trigger(); }},
        {"PC tool", [] { triggerAction(FormMain, "PCTool1"); }},
        {"Config → Save", [] { triggerAction(PIViewForm, "ConfigSave"); }},
        {"Config → Load", [] { triggerAction(PIViewForm, "ConfigLoad"); }},
        {"Language", [] { triggerAction(PIViewForm, "Language"); }},
    };
}

// The logging button's ways in: the button, F5's menu entry, the PC tool's Start/Stop Log.
inline QList<Action> loggingButton()
{
    return {
        {"logging button", [] { FormMain->TrafficButton->click(); }},
        {"F5", [] { triggerAction(FormMain, "StartLog1"); }},
        {"Start/Stop Log", [] { triggerAction(PIViewForm, "StartStopLog"); }},
    };
}

// The rows of a test of the logging stop: each way in (column "way", an index into loggingButton()), answered yes
// and no (column "yes").
inline void loggingStopRows()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<bool>("yes");
    const QList<Action> ways = loggingButton();
    for (int i = 0; i < ways.size(); ++i) {
        QTest::addRow("%s, yes", ways.at(i).name) << i << true;
        QTest::addRow("%s, no", ways.at(i).name) << i << false;
    }
}

} // namespace busactions
