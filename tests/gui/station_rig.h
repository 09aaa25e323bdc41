#pragma once
// The program in production test mode on a private copy of the sample folder: the main window and the test
// station, and the unit240 profile that names the sample spec file, whose pages are loaded directly.

#include "gui/connect_rig.h"
#include "link/modbuspanel.h"
#include "platform/textfile.h"
#include "tools/testform.h"

#include <QLineEdit>
#include <QPlainTextEdit>

class StationRig : public ConnectRig
{
public:
    StationRig()
    {
        set("TestPage", "Enabled", QStringLiteral("true"));
        set("TestPage", "AutoShow", QStringLiteral("true"));
    }
    QString profilePath() const { return profile(QStringLiteral("unit240_english.pls")); }
    QString specPath() const { return root + QStringLiteral("cfg/unittest_unit240.ini"); }

    // The windows, and the station's spec loaded as a profile load does.
    TTestForm *open()
    {
        if (!start())
            return nullptr;
        FormMain->LoadProfilePages(profilePath());
        return TestForm;
    }

    // Fills the input strip.
    void enter(const QString &serial, const QString &device, const QString &person = QStringLiteral("Ann"))
    {
        TestForm->Edit_serienummer->setText(serial);
        TestForm->Edit_gereat->setText(device);
        TestForm->Edit_person->setText(person);
    }

    QStringList reportMemo() const { return TestForm->Memo_EC_HV_test->toPlainText().split(QLatin1Char('\n')); }
    QStringList runLog() const { return TestForm->Memo1->toPlainText().split(QLatin1Char('\n')); }
    QStringList fileLines(const QString &path) const
    {
        QStringList lines;
        platform::readTextLines(path, lines);
        return lines;
    }
};
