#pragma once
// The maintenance checklist's fixed tables: step names, result texts and bits. No widget and no link here.

#include <QString>

#include <utility>

namespace WartungSteps {

constexpr int StepCount = 34;

// Result bits; the same values are the pop-up's button mask bits.
enum TResultBit : int
{
    Geprueft = 1,
    Gewechselt = 2,
    GeprueftGereinigt = 4,
    Manuelle = 8,
    Ok = 16,
    Abbrechen = 32,
    OkAuto = 64,
    FahrenRunter = 128,
    FahrenAuf = 256,
    SliderButtons = 512, // mask only: the five slider buttons
    Description = 1024,  // mask only: the description label
    HoursStored = 2048,
    ReportStored = 4096,
    SliderPosition = 8192,
    TestNeuStarten = 16384
};

// Step names by step number (pop-up titles, list lines, PDF report).
extern const char *const StepNames[StepCount];

// Result bits 1..64 with their texts, lowest bit first.
constexpr int ResultTextCount = 7;
extern const std::pair<int, const char *> ResultTexts[ResultTextCount];

// The name of a step; empty outside 0..33.
QString StepName(int Step);

// The text of the lowest of the bits 1..64 set in a step's result; "nicht durchgeführt" for no result (the step did
// not run in this visit), "Geprüft" for the windows' 2048 and 4096.
QString ResultText(int Bits);

// One row of the step table.
struct TStepRow
{
    int Mask = 0;          // the pop-up's buttons while the step ticks
    int Next = 0;          // the step after it; -1 for none
    int OptionalNext = -1; // taken instead of Next when datalog field 290 reads 1; -1: no choice
    bool Forced = false;   // the step forces outputs: they are reset before the next step
    int SensorField = -1;  // the datalog field a sensor step watches
};
// The row of a step; an empty row outside 0..33.
TStepRow StepRow(int Step);

// The datalog field whose value 1 takes the optional steps.
constexpr int OptionField = 290;

} // namespace WartungSteps
