#pragma once
// What the PC-tool window shows and hides for the values of a datalog line: the bypass pictures, the user mode's
// options page, the heater pictures and the air-quality sensor panels. No widgets: the window applies the result.

#include <QMap>
#include <optional>

namespace PIViewRules {

// The controls the rules show or hide.
enum class TControl
{
    BypassClosed,
    BypassOpen,
    HeaterPictures, // VarmefladeImg, T7Editor, T7Image
    VOCPanel,
    VOCSensorPanel,
    CO2SensorPanel,
    CO2Panel,
    UserSelect2Panel,
    Editor26,
    Editor27,
    Editor114,
    Editor116,
    Editor117,
    Editor118,
    Editor119
};

// The pages of MainOptions, in their order.
enum TOptionsPage
{
    NormalPage = 0,
    HeaterWPage = 1,
    FirePage = 2,
    HeaterEPage = 3
};

// The editors' shown values as whole numbers; empty where an editor shows no value (nothing known, nothing
// changes by it).
struct TInputs
{
    int HardwareVariant = 1;
    int ActivePage = NormalPage;
    std::optional<int> Bypass;      // SDViewEditor69
    std::optional<int> UserMode;    // SDViewEditor08
    std::optional<int> Sensor26;    // SDViewEditor26 (variant 2: CO2 sensor fitted)
    std::optional<int> Sensor13;    // SDViewEditor13 (variant 1: no sensor, VOC or CO2)
    std::optional<int> CO2Mode115;  // SDViewEditor115 (variant 2: CO2 function mode)
    std::optional<int> Austria117;  // SDViewEditor117 (variant 2: mode Austria)
    std::optional<int> UserSelect2; // SDViewEditor12
};

struct TResult
{
    int ActivePage = NormalPage;
    // Shown (true) or hidden (false); a control that is not listed keeps its state.
    QMap<TControl, bool> Visible;
};

TResult Evaluate(const TInputs &Inputs);

// An editor's shown value as the rules read it: a whole number, 0 when it is none; empty for an empty text.
std::optional<int> ShownWhole(const QString &ValueText);

} // namespace PIViewRules
