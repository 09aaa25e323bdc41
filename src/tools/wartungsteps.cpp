/*
 * Holds the checklist's fixed step data. For each step there is a name, and there is a table of
 * texts for a step's result bits. Each step also has a row: the pop-up's button mask, the next
 * step, an optional other next step, whether the step forces outputs, and the sensor field it
 * watches. Lookups outside 0..StepCount-1 return an empty name or a default row.
 */
#include "wartungsteps.h"

#include <utility>

namespace WartungSteps {

// Indexed by step number. The names are UTF-8 and some contain "&" or umlauts; StepName decodes
// them.
const char *const StepNames[StepCount] = {"StartState",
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

// Order matters here: ResultText takes the first entry whose bit is set, so Geprueft set together
// with Ok yields "Geprüft".
const std::pair<int, const char *> ResultTexts[ResultTextCount] = {{Geprueft, "Geprüft"},
                                                                   {Gewechselt, "Gewechselt"},
                                                                   {GeprueftGereinigt, "Geprüft und gereinigt"},
                                                                   {Manuelle, "Manuelle"},
                                                                   {Ok, "OK"},
                                                                   {Abbrechen, "Abbrechen"},
                                                                   {OkAuto, "OK Auto"}};

QString StepName(int Step)
{
    // Outside 0..StepCount-1 the name is empty.
    return Step >= 0 && Step < StepCount ? QString::fromUtf8(StepNames[Step]) : QString();
}

QString ResultText(int Bits)
{
    // Zero bits mean the step was not done.
    if (Bits == 0)
        return QStringLiteral("nicht durchgeführt");
    for (const auto &[bit, text] : ResultTexts) {
        if (Bits & bit)
            return QString::fromUtf8(text);
    }
    // Bits that are set but match none of the table's entries, such as only a drive bit, fall back
    // to "Geprüft".
    return QStringLiteral("Geprüft");
}

// Row 19 continues with 21 or, as its option, 20. Row 33 has next -1, which ends the chain. Steps
// 9 to 17 each watch a sensor field. Row 25's mask 1568 holds 512, the slider buttons, and 1024,
// the description.
TStepRow StepRow(int Step)
{
    // mask, next, optional next, forced outputs, watched sensor field
    static const TStepRow rows[StepCount] = {
        {0, 1, -1, false, -1},    {4, 2, -1, false, -1},      {3, 3, -1, false, -1},     {4, 5, -1, false, -1},
        {1, 9, -1, false, -1},    {1, 6, -1, false, -1},      {4, 7, -1, false, -1},     {4, 8, -1, false, -1},
        {1, 4, -1, false, -1},    {48, 17, -1, false, 103},   {48, 14, -1, false, 100},  {48, 15, -1, false, 102},
        {48, 10, -1, false, 101}, {48, 12, -1, false, 80},    {48, 16, -1, false, 84},   {48, 13, -1, false, 81},
        {48, 18, -1, false, 83},  {48, 11, -1, false, 82},    {48, 19, -1, false, -1},   {48, 21, 20, false, -1},
        {48, 21, -1, false, -1},  {48, 22, -1, false, -1},    {48, 24, 23, true, -1},    {48, 24, -1, true, -1},
        {1440, 25, -1, true, -1}, {1568, 26, -1, true, -1},   {48, 27, -1, true, -1},    {48, 28, -1, true, -1},
        {48, 29, -1, false, -1},  {17456, 30, -1, false, -1}, {1072, 32, 31, false, -1}, {1072, 32, -1, false, -1},
        {0, 33, -1, false, -1},   {0, -1, -1, false, -1}};
    // An out-of-range step gets a default-constructed row.
    return Step >= 0 && Step < StepCount ? rows[Step] : TStepRow{};
}

} // namespace WartungSteps
