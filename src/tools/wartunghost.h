#pragma once
// What the maintenance tool and its windows ask of the host where having no program behind them still has an
// answer.

class QWidget;
class TToolHost;

namespace WartungHost {

// Centres Window on the main window; with no program, on the screen.
void Centre(TToolHost *Host, QWidget &Window);

} // namespace WartungHost
