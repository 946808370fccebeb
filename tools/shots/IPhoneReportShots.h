#pragma once

#include <QString>

// Pictures of the iPhone report's preview in each state, and the pages of a single and a comparison report.
bool saveIPhoneReportShots(const QString& out);
