#pragma once
#include <QString>

namespace listening {

// Failures of building, reading and saving the listening report.
enum class ReportError { empty, tooLarge, unreadable, saveFailed };
QString message(ReportError error);

}  // namespace listening
