#pragma once

#include "ui/iphone/IPhoneCheckArchiveModel.h"

#include <QWidget>
#include <functional>

namespace ui {

// Opens the PDF preview of one report, or of two side by side, over `parent`.
using OpenReportPreview = std::function<void(QWidget* parent, const iphonecheck::ReportPair& pair)>;

// The preview sheet of the program.
OpenReportPreview systemReportPreview();

}  // namespace ui
