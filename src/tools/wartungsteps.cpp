#include "wartungsteps.h"

namespace WartungSteps {

QString StepName(int Step)
{
    static const char *const names[StepCount] = {"StartState",
                                                 "Anlage",
                                                 "Filter",
                                                 "Wärmetauscher",
                                                 "Fühler (Position & Sauberkeit & EWR)",
                                                 "Ventilatoren",
                                                 "PTC-NHF",
                                                 "Abluftventile",
                                                 "Raumthermostate",
                                                 "Fühler Frischluft T3",
                                                 "Fühler Zuluft T1",
                                                 "Fühler Fortluft T4",
                                                 "Fühler Abluft T7",
                                                 "Fühler vor Verdampfer T5",
                                                 "Fühler Kondensator T10",
                                                 "Fühler Verdampfer T6",
                                                 "Fühler vor Kondensator T12",
                                                 "Fühler nach Vorwärme T8",
                                                 "Fühler Kompressor T13",
                                                 "E-Ventil Vorwärme",
                                                 "E-Ventil Kühlen Zuluftseite",
                                                 "E-Ventil Heizen Fortluftseite",
                                                 "Magnetventil Abtau",
                                                 "4-Wege-Ventil Kühlung",
                                                 "Bypass Position",
                                                 "Schieber Position",
                                                 "Zuluftventilator (bei der Vorwärme) läuft",
                                                 "Abluftventilator",
                                                 "Frontplatte schließen",
                                                 "Wärmepumpe Heizen",
                                                 "Wärmepumpe Vorwärme",
                                                 "Wärmepumpe Kühlen",
                                                 "Betriebsstunde",
                                                 "Servicebericht"};
    return Step >= 0 && Step < StepCount ? QString::fromUtf8(names[Step]) : QString();
}

} // namespace WartungSteps
