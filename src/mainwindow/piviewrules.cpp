/*
 * Turns an editor's shown value into an optional whole number and the values of a datalog line
 * into an options page and a map of shown or hidden controls. Evaluate applies rule groups in a
 * fixed order: the bypass pictures, the user mode and the heater pictures, the sensor panels by
 * hardware variant, the CO2 mode editors on variant 2, and the UserSelect2 panel. Input that is
 * empty or not handled leaves the controls in question unset, and unset controls keep their state.
 */
#include "piviewrules.h"

#include "link/apptools.h"

#include <QString>

namespace PIViewRules {

std::optional<int> ShownWhole(const QString &ValueText)
{
    if (ValueText.trimmed().isEmpty())
        return std::nullopt;
    // Any non-blank text goes through AppTools::WholeOr with 0 as the fallback.
    return AppTools::WholeOr(ValueText, 0);
}

TResult Evaluate(const TInputs &in)
{
    TResult out;
    // Starting from the current page means an unknown or empty user mode keeps the page.
    out.ActivePage = in.ActivePage;
    // The rules run in this order; a later one overrides what an earlier one set.
    const auto set = [&out](std::initializer_list<TControl> controls, bool shown) {
        for (TControl c : controls)
            out.Visible[c] = shown;
    };
    using C = TControl;

    // An empty bypass value, or one other than 0 and 1, changes neither picture.
    if (in.Bypass == 0) {
        set({C::BypassClosed}, true);
        set({C::BypassOpen}, false);
    } else if (in.Bypass == 1) {
        set({C::BypassClosed}, false);
        set({C::BypassOpen}, true);
    }

    // Mode numbers are not page numbers: mode 3 gives HeaterEPage (3), mode 4 gives FirePage (2).
    // The heater pictures follow the page that results, known or kept.
    switch (in.UserMode.value_or(0)) {
    case 1:
        out.ActivePage = NormalPage;
        break;
    case 2:
        out.ActivePage = HeaterWPage;
        break;
    case 3:
        out.ActivePage = HeaterEPage;
        break;
    case 4:
        out.ActivePage = FirePage;
        break;
    default:
        break;
    }
    set({C::HeaterPictures}, out.ActivePage == HeaterWPage || out.ActivePage == HeaterEPage);

    const std::initializer_list<TControl> vocPanels = {C::VOCPanel, C::VOCSensorPanel};
    const std::initializer_list<TControl> co2Panels = {C::CO2SensorPanel, C::CO2Panel};
    // Variant 2 reads Sensor26 and never shows the VOC panels; every other variant reads Sensor13:
    // 0 none, 1 VOC, 2 CO2.
    if (in.HardwareVariant == 2) {
        if (in.Sensor26 == 0) {
            set(vocPanels, false);
            set(co2Panels, false);
        } else if (in.Sensor26 == 1) {
            set(vocPanels, false);
            set(co2Panels, true);
        }
    } else if (in.Sensor13 == 0) {
        set(vocPanels, false);
        set(co2Panels, false);
    } else if (in.Sensor13 == 1) {
        set(vocPanels, true);
        set(co2Panels, false);
    } else if (in.Sensor13 == 2) {
        set(co2Panels, true);
        set(vocPanels, false);
    }

    // Overrides the sensor rule above: e.g. with variant 2, Sensor26 1 and mode 0, the CO2 sensor
    // panel shown above ends hidden.
    if (in.HardwareVariant == 2 && in.CO2Mode115) {
        // An empty Sensor26 counts as no sensor fitted.
        const bool fitted = in.Sensor26.value_or(0) == 1;
        // Either Editor119 or Editor27 is shown, chosen by Austria117. In mode 3 it runs after
        // Editor27 is shown, so Austria117 1 hides Editor27 again.
        const auto pairRule = [&] {
            set({C::Editor118}, true);
            const bool austria = in.Austria117.value_or(0) == 1;
            set({C::Editor119}, austria);
            set({C::Editor27}, !austria);
        };
        switch (*in.CO2Mode115) {
        // Mode 0 touches only these two controls; the other editors keep their state.
        case 0:
            set({C::CO2SensorPanel, C::Editor117}, false);
            break;
        case 1:
            set({C::CO2SensorPanel, C::Editor26}, true);
            set({C::Editor114, C::Editor116}, fitted);
            set({C::Editor27, C::Editor118, C::Editor119, C::Editor117}, false);
            break;
        case 2:
        case 3:
            set({C::CO2SensorPanel, C::Editor26}, true);
            if (fitted) {
                const bool mode3 = *in.CO2Mode115 == 3;
                set({C::Editor114, C::Editor116}, mode3);
                if (mode3)
                    set({C::Editor27}, true);
                pairRule();
            } else {
                set({C::Editor27, C::Editor114, C::Editor116, C::Editor118, C::Editor119}, false);
            }
            set({C::Editor117}, true);
            break;
        default:
            break;
        }
    }

    // An empty UserSelect2 leaves the panel as it is.
    if (in.UserSelect2)
        set({C::UserSelect2Panel}, *in.UserSelect2 == 1);
    return out;
}

} // namespace PIViewRules
