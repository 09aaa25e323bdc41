#include "forms.h"

#include "closedialog.h"
#include "datetimeform.h"
#include "formmain.h"
#include "infodialog.h"
#include "inputdialog.h"
#include "languagedialog.h"
#include "loadsetpoints.h"
#include "piview.h"
#include "splashscreen.h"
#include "tools/testform.h"

TSplashscreen *Splashscreen = nullptr;
Tlanguagedialog *languagedialog = nullptr;
TFormClosedialog *FormClosedialog = nullptr;
Tdatetimeform *datetimeform = nullptr;
TInfoDialogForm *InfoDialogForm = nullptr;
TInputDialog *InputDialog = nullptr;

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
    languagedialog = new Tlanguagedialog();
    FormClosedialog = new TFormClosedialog();
    datetimeform = new Tdatetimeform();
    // TWartungPopupForm, TBetriebsStundenForm, TServiceberichtForm
    InfoDialogForm = new TInfoDialogForm();
    // TBetriebnametool
    TestForm = new TTestForm();
    // TWartungtool
    PIViewForm = new TPIViewForm();
}

void CreateSecondWindowGroup()
{
    // TInputDialog, TSetupForm, THamegWattform, TLoadSetpoints: added here, in this order, as they are built.
    InputDialog = new TInputDialog();
    // TSetupForm, THamegWattform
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

void FreeWindows()
{
    freeWindow(LoadSetpoints);
    freeWindow(InputDialog);
    freeWindow(PIViewForm);
    freeWindow(TestForm);
    freeWindow(InfoDialogForm);
    freeWindow(datetimeform);
    freeWindow(FormClosedialog);
    freeWindow(languagedialog);
    freeWindow(FormMain);
    freeWindow(Splashscreen);
}
