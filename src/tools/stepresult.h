#pragma once
// The result bits the maintenance tool's step pop-up, hours window and report window report back: one receiver
// variable in each of their units, which the maintenance tool sets when it is created.

#include <functional>

using TStepResultEvent = std::function<void(int Bits)>;
