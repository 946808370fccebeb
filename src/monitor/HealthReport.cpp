#include "monitor/HealthReport.h"

HealthReport HealthReport::build(const HealthInput& input, Date date)
{
    return HealthReport{date, input.deviceName, input.systemVersion, {}};
}
