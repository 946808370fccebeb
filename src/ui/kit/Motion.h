#pragma once

namespace ui {

// The reduce-motion accessibility setting: when on, views skip pulses and animated changes (the
// timing of the work itself stays). The desktop offers no common switch for it, so it is off unless
// KESTROVA_REDUCE_MOTION=1 is set or a caller turns it on.
bool reduceMotion();
void setReduceMotion(bool on);

}  // namespace ui
