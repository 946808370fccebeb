#pragma once

#include "batterylog/BatteryHealthRecord.h"
#include "platform/pdf/TextPdf.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// The battery report saved from the battery-log tab: one or two records as plain text on A4 pages.
// Its rows are also what the tab's cards show, so both use the same figures in the same words.
struct BatteryLogPDF {
    BatteryHealthRecord record;
    std::optional<BatteryHealthRecord> comparison;

    struct Row {
        QString label;
        QString value;
        bool operator==(const Row&) const = default;
    };

    // "Kestrova-Battery-Report"; the save panel adds ".pdf".
    static QString suggestedFileName();

    static std::vector<Row> rows(const BatteryHealthRecord& record);
    static void block(const BatteryHealthRecord& record, const QString& heading, platform::FormattedText& text);

    platform::FormattedText formattedText() const;
    // The PDF's bytes; fails only when the page writer fails.
    std::optional<QByteArray> makeDocument() const;
};
