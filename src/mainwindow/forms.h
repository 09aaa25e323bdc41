#pragma once
// The program's windows: each is made once at start-up, in a fixed order, and lives until the program ends.
// Windows reach each other through these instances.

#include "tools/unitowner.h"

#include <QString>

class QWidget;
class TBetriebnametool;
class TFormClosedialog;
class TInfoDialogForm;
class TInputDialog;
class TPIViewForm;
class Tdatetimeform;
class Tlanguagedialog;
class TSplashscreen;

extern TSplashscreen *Splashscreen;
extern Tlanguagedialog *languagedialog;
extern TFormClosedialog *FormClosedialog;
extern Tdatetimeform *datetimeform;
extern TInfoDialogForm *InfoDialogForm;
extern TBetriebnametool *Betriebnametool;
extern TInputDialog *InputDialog;
extern TPIViewForm *PIViewForm;

// The windows created before the second progress text, and those after it, in their creation order.
void CreateFirstWindowGroup();
void CreateSecondWindowGroup();
// The data root of the running program (the start-up window's paths); empty before it exists.
QString CurrentDataRoot();
// The application's main window; null while the program has none.
QWidget *ApplicationMainWindow();
// Moves a window over the middle of the main window, or of the screen while the main window is not shown.
void CentreOnMainWindow(QWidget &window);
// Whoever may hold a unit (the station, commissioning, maintenance, the PC tool's firmware start), in the order they
// are asked and get the datalog lines; empty before the tools are made and after they are freed.
extern TUnitOwnerList Tools;
// Asks every tool whether the program may end now; false when one refused or put it off.
bool ToolsAgreeToProgramEnd();
// Asks every tool whether Action of the main window may take the bus now; false when one refused. Every such
// action asks here.
bool ToolsAgreeToBusAction(const TBusAction &Action);
// Frees every window, the start-up window last, then the Metrahit meter.
void FreeWindows();
