#pragma once

#include "iphone/link/IPhoneReport.h"
#include "ui/iphone/IPhoneReportContentModel.h"

#include <QImage>
#include <QWidget>

namespace ui {

class MetricCard;

// The body of one wired check: the phone's header and seven cards in two rows. It keeps no state;
// a new report makes a new view.
class IPhoneReportContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 14;

    IPhoneReportContent(const iphone::IPhoneReport& report, bool redactOrganization, QWidget* parent = nullptr);

    const iphonecheck::ReportContentModel& model() const { return model_; }

private:
    MetricCard* makeCard(const iphonecheck::ReportCard& card, const QString& name);

    iphonecheck::ReportContentModel model_;
};

// The share picture of a report: the content with the organization hidden, padded 24 on a near-black
// plate 720 wide, drawn at twice the scale (1,440 pixels wide). A null image when nothing could be
// drawn.
QImage renderIPhoneShareImage(const iphone::IPhoneReport& report);

}  // namespace ui
