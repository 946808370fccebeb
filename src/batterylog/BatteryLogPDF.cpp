#include "batterylog/BatteryLogPDF.h"

#include "platform/DateText.h"
#include "platform/NumberFormat.h"
#include "platform/Text.h"


namespace {

const QString separator = QStringLiteral("  \u00B7  ");

platform::TextParagraph paragraph(const QString& text, bool bold, double size, double after)
{
    platform::TextParagraph p;
    p.text = text;
    p.bold = bold;
    p.pointSize = size;
    p.color = Qt::black;
    p.lineSpacing = 3;
    p.spacingAfter = after;
    return p;
}

}  // namespace

QString BatteryLogPDF::suggestedFileName()
{
    return QStringLiteral("Kestrova-Battery-Report");
}

std::vector<BatteryLogPDF::Row> BatteryLogPDF::rows(const BatteryHealthRecord& record)
{
    std::vector<Row> rows;
    rows.push_back({L("循环次数"), QString::number(record.cycleCount) + L(" 次")});
    if (record.currentCapacity) rows.push_back({L("当前满电容量"), QString::number(*record.currentCapacity) + QStringLiteral(" mAh")});
    if (record.averageTemperature)
        rows.push_back({L("日志平均温度"), platform::formatFixed(*record.averageTemperature, 1) + QStringLiteral(" °C")});
    if (record.maximumTemperature)
        rows.push_back({L("日志最高温度"), platform::formatFixed(*record.maximumTemperature, 1) + QStringLiteral(" °C")});
    if (record.operatingHours) rows.push_back({L("累计使用时长"), QString::number(*record.operatingHours) + L(" 小时")});
    if (!record.hasInferredDate()) rows.push_back({L("记录时间"), platform::dateText(record.recordedAt, platform::DateStyle::dateTime)});
    return rows;
}

void BatteryLogPDF::block(const BatteryHealthRecord& record, const QString& heading, platform::FormattedText& text)
{
    text.append(paragraph(heading, true, 16, 6));
    if (record.maximumCapacityPercent)
        text.append(paragraph(L("最大容量") + separator + QString::number(*record.maximumCapacityPercent) + QLatin1Char('%'), false, 12, 6));
    for (const Row& row : rows(record)) text.append(paragraph(row.label + separator + row.value, false, 12, 6));
    if (record.hasInferredDate()) text.append(paragraph(L("日志没有可靠的记录时间，请以原文件日期为参考。"), false, 11, 6));
    text.append(paragraph(QString(), false, 12, 6));
}

platform::FormattedText BatteryLogPDF::formattedText() const
{
    platform::FormattedText text;
    text.append(paragraph(L("霁岩电池分析报告"), true, 24, 16));
    block(record, L("日志 1"), text);
    if (comparison) {
        block(*comparison, L("日志 2"), text);
        text.append(paragraph(L("请确认两份日志来自同一台设备，再比较电池变化。"), false, 11, 6));
    }
    text.append(paragraph(L("报告仅含所选日志中的电池数据。"), false, 11, 6));
    return text;
}

std::optional<QByteArray> BatteryLogPDF::makeDocument() const
{
    return platform::renderTextPDF(formattedText());
}
