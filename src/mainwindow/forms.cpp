#include "forms.h"

#include "closedialog.h"
#include "datetimeform.h"
#include "formmain.h"
#include "formmain_toolhost.h"
#include "hamegwattform.h"
#include "infodialog.h"
#include "inputdialog.h"
#include "languagedialog.h"
#include "loadsetpoints.h"
#include "metrahitwattmeter.h"
#include "piview.h"
#include "setupdialog.h"
#include "splashscreen.h"
#include "startup.h"
#include "tools/betriebnametool.h"
#include "tools/betriebsstunden.h"
#include "tools/servicebericht.h"
#include "tools/testform.h"
#include "tools/wartungpopup.h"
#include "tools/wartungtool.h"

#include <QGuiApplication>
#include <QScreen>

TSplashscreen *Splashscreen = nullptr;
Tlanguagedialog *languagedialog = nullptr;
TFormClosedialog *FormClosedialog = nullptr;
Tdatetimeform *datetimeform = nullptr;
TInfoDialogForm *InfoDialogForm = nullptr;
TBetriebnametool *Betriebnametool = nullptr;
TInputDialog *InputDialog = nullptr;

TUnitOwnerList Tools;

namespace {
template <typename T> void freeWindow(T *&window)
{
    delete window;
    window = nullptr;
}
} // namespace

void CreateFirstWindowGroup()
{
    // TFormMain, Tlanguagedialog, TFormClosedialog, Tdatetimeform, TWartungPopupForm, TBetriebsStundenForm,
    // TServiceberichtForm, TInfoDialogForm, TBetriebnametool, TTestForm, TWartungtool, TPIViewForm:
    // each is added here, in this order, as it is built.
    FormMain = new TFormMain();
    // Not a window: what the tools ask of the program, made before the first of them.
    MainToolHost = new TFormMainToolHost();
    languagedialog = new Tlanguagedialog();
    FormClosedialog = new TFormClosedialog();
    datetimeform = new Tdatetimeform();
    WartungPopupForm = new TWartungPopupForm();
    BetriebsStundenForm = new TBetriebsStundenForm(MainToolHost);
    ServiceberichtForm = new TServiceberichtForm(MainToolHost);
    InfoDialogForm = new TInfoDialogForm();
    Betriebnametool = new TBetriebnametool(MainToolHost);
    TestForm = new TTestForm(MainToolHost);
    Wartungtool = new TWartungtool(MainToolHost);
    PIViewForm = new TPIViewForm();
    Tools.Add(QStringLiteral("production test"), TestForm);
    Tools.Add(QStringLiteral("commissioning tool"), &Betriebnametool->Owner());
    Tools.Add(QStringLiteral("maintenance tool"), Wartungtool);
    Tools.Add(QStringLiteral("firmware programmer"), PIViewForm);
}

void CreateSecondWindowGroup()
{
    // TInputDialog, TSetupForm, THamegWattform, TLoadSetpoints: added here, in this order, as they are built.
    InputDialog = new TInputDialog();
    SetupForm = new TSetupForm();
    HamegWattform = new THamegWattform();
    LoadSetpoints = new TLoadSetpoints();
}

QString CurrentDataRoot()
{
    return Splashscreen ? Splashscreen->CurrentInifilesPath.DataRoot : QString();
}

QWidget *ApplicationMainWindow()
{
    return FormMain;
}

void CentreOnMainWindow(QWidget &window)
{
    const QWidget *main = ApplicationMainWindow();
    QRect area;
    if (main && main->isVisible())
        area = main->frameGeometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
}

bool ToolsAgreeToBusAction(const TBusAction &Action)
{
    return Tools.AgreeToBusAction(Action);
}

bool ToolsAgreeToProgramEnd()
{
    const TUnitOwnerList::EndOutcome outcome = Tools.AgreeToProgramEnd();
    // A restart belongs to the end it came with: refused, the next ordinary end must not start the program again.
    // An end only put off keeps it: the tool asks for the end again itself, and the restart waits for that.
    if (outcome == TUnitOwnerList::EndOutcome::Refused)
        DropRestartRequest();
    return outcome == TUnitOwnerList::EndOutcome::Agreed;
}

void FreeWindows()
{
    Tools.Clear();
    freeWindow(LoadSetpoints);
    freeWindow(HamegWattform);
    freeWindow(SetupForm);
    freeWindow(InputDialog);
    freeWindow(PIViewForm);
    freeWindow(Wartungtool);
    freeWindow(TestForm);
    freeWindow(Betriebnametool);
    freeWindow(InfoDialogForm);
    freeWindow(ServiceberichtForm);
    freeWindow(BetriebsStundenForm);
    freeWindow(WartungPopupForm);
    freeWindow(datetimeform);
    freeWindow(FormClosedialog);
    freeWindow(languagedialog);
    freeWindow(MainToolHost);
    freeWindow(FormMain);
    freeWindow(Splashscreen);
    freeWindow(MetrahitWattmeter);
}
