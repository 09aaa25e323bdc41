/*
 * Centres a window on the program's main window through the host or, with no host, on the primary
 * screen's free area.
 */
#include "wartunghost.h"

#include "tools/toolhost.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace WartungHost {

void Centre(TToolHost *Host, QWidget &Window)
{
    if (Host) {
        Host->CentreOnMainWindow(Window);
        return;
    }
    // With no primary screen the window is left where it is.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        Window.move(screen->availableGeometry().center() - QPoint(Window.width() / 2, Window.height() / 2));
}

} // namespace WartungHost
