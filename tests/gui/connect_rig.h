#pragma once
// The main window on a private copy of the sample folder, with scripted prompts and a system file the test edits
// before the start.

#include "link/modbuspanel.h"
#include "mainwindow/formmain.h"
#include "mainwindow/forms.h"
#include "mainwindow/splashscreen.h"
#include "mainwindow/startup.h"
#include "platform/inifile.h"
#include "platform/timer.h"
#include "support/testsupport.h"

#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

class ConnectRig
{
public:
    ConnectRig() : root(testsupport::useSampleCopy(dir))
    {
        // Ports that exist only where the test maps them; fast time-outs.
        set("SerialPorts", "COM1", missingPort(1));
        set("SerialPorts", "COM2", missingPort(2));
        set("SerialPorts", "COM3", missingPort(3));
        set("CommInitModbus", "TimeOuttrans", "200");
    }
    ~ConnectRig()
    {
        FreeWindows();
        qunsetenv("KORVEL_ROOT");
    }
    ConnectRig(const ConnectRig &) = delete;
    ConnectRig &operator=(const ConnectRig &) = delete;

    QString systemFile() const { return root + QStringLiteral("cfg/system_demo.inn"); }
    QString profile(const QString &name = QStringLiteral("unit600_english.pls")) const
    {
        return root + QStringLiteral("profile/") + name;
    }
    QString missingPort(int n) const { return root + QStringLiteral("no-such-port-%1").arg(n); }

    bool set(const char *section, const char *key, const QString &value)
    {
        return platform::IniFile(systemFile()).writeString(QLatin1String(section), QLatin1String(key), value);
    }

    // The windows as the start creates them. Unless asked for, the start timer is switched off again, so the test
    // runs the start sequence or its steps itself.
    TFormMain *start(bool keepStartTimer = false)
    {
        if (!StartKorvel() || !FormMain)
            return nullptr;
        if (!keepStartTimer)
            FormMain->InitTimer->setEnabled(false);
        return FormMain;
    }

    // The windows on a controller at port, with the profile chosen in the profile dialog (no port scan); null when
    // the profile did not load.
    TFormMain *startOn(const QString &port, const QString &profilePath)
    {
        set("SerialPorts", "COM1", port);
        set("Port", "PortScan", QStringLiteral("false"));
        script->answerOpenFile(profilePath);
        TFormMain *form = start();
        if (!form)
            return nullptr;
        form->ConnectDevice();
        return form->ProfileLoaded ? form : nullptr;
    }

    QString eventLog() const { return FormMain ? FormMain->MemoEventLog->toPlainText() : QString(); }
    bool pinged() const
    {
        return FormMain && FormMain->ModbusPanel &&
               FormMain->ModbusPanel->DebugMemo().filter(QStringLiteral("Ping device:")).size() > 0;
    }
    // The [TestfileComport] text at position, from the sample's language file.
    QString comportMessage(int position) const
    {
        const QStringList lines = platform::IniFile(root + QStringLiteral("cfg/english.lng"))
                                      .readSectionValues(QStringLiteral("TestfileComport"));
        const QString line = lines.value(position);
        return line.mid(line.indexOf(QLatin1Char('=')) + 1);
    }

    QTemporaryDir dir;
    QString root;
    testsupport::ScopedPrompts script;
};
