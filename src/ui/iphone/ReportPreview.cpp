#include "ui/iphone/ReportPreview.h"

namespace ui {

OpenReportPreview systemReportPreview() { return {}; }

}  // namespace ui
