#include "ui/iphone/ReportPreview.h"

#include "ui/iphone/IPhoneReportPDFPreview.h"

namespace ui {

OpenReportPreview systemReportPreview()
{
    return [](QWidget* parent, const iphonecheck::ReportPair& pair) {
        // Each press makes a new request, so each preview writes its own file.
        auto request = pair.earlier ? iphone::IPhoneReportPDF::Request::comparison(*pair.earlier, pair.later)
                                    : iphone::IPhoneReportPDF::Request::single(pair.later);
        IPhoneReportPDFPreview::open(std::move(request), parent);
    };
}

}  // namespace ui
