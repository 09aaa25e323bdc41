#pragma once
// The main window on a copy of the sample folder with the commissioning unit's profile loaded (no controller behind
// it unless the test maps COM1), and the commissioning tool opened as F10 opens it.

#include "gui/connect_rig.h"
#include "tools/betriebnametool.h"

#include <QTabWidget>

class CommissioningRig : public ConnectRig
{
public:
    CommissioningRig() { set("Port", "PortScan", QStringLiteral("false")); }

    QString qzvProfile() const { return profile(QStringLiteral("qzv_english.pls")); }

    // The windows, with the profile loaded as the profile dialog loads it.
    TFormMain *startWithProfile()
    {
        script->answerOpenFile(qzvProfile());
        TFormMain *form = start();
        if (!form)
            return nullptr;
        form->ConnectDevice();
        return form->ProfileLoaded ? form : nullptr;
    }

    // F10: the tool prepared and shown.
    TBetriebnametool *openTool()
    {
        if (!FormMain || !Betriebnametool)
            return nullptr;
        FormMain->Inbreibnametool1Click();
        return Betriebnametool->isVisible() ? Betriebnametool : nullptr;
    }

    static QStringList visibleTabs(const QTabWidget *tabs)
    {
        QStringList names;
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->isTabVisible(i))
                names << tabs->widget(i)->objectName();
        }
        return names;
    }
};
