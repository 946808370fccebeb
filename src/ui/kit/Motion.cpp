#include "ui/kit/Motion.h"

#include <QtGlobal>

namespace ui {

namespace {
bool& flag()
{
    static bool on = qEnvironmentVariableIntValue("KESTROVA_REDUCE_MOTION") == 1;
    return on;
}
}  // namespace

bool reduceMotion() { return flag(); }
void setReduceMotion(bool on) { flag() = on; }

}  // namespace ui
