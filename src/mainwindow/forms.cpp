#include "forms.h"

#include "splashscreen.h"

TSplashscreen *Splashscreen = nullptr;

void CreateFirstWindowGroup()
{
    // TFormMain, Tlanguagedialog, TFormClosedialog, Tdatetimeform, TWartungPopupForm, TBetriebsStundenForm,
    // TServiceberichtForm, TInfoDialogForm, TBetriebnametool, TTestForm, TWartungtool, TPIViewForm:
    // each is added here, in this order, as it is built.
}

void CreateSecondWindowGroup()
{
    // TInputDialog, TSetupForm, THamegWattform, TLoadSetpoints: added here, in this order, as they are built.
}

QWidget *ApplicationMainWindow()
{
    return nullptr;
}

void FreeWindows()
{
    delete Splashscreen;
    Splashscreen = nullptr;
}
