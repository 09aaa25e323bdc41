// The setpoint tree and grid of the main window.
#include "formmain.h"

void TFormMain::RefreshSetpointValues(const QString &) {}
void TFormMain::BuildSetpointTree() {}
void TFormMain::LayoutSetpointGrid() {}
