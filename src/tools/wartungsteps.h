#pragma once
// The maintenance checklist's fixed tables: step names, result texts and bits. No widget and no link here.

#include <QString>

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

// The name of a step (pop-up title, list line, PDF); empty outside 0..33.
QString StepName(int Step);

} // namespace WartungSteps
