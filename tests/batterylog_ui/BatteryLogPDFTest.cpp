#include "batterylog/LocaleParam.h"
#include "PdfTools.h"

#include "batterylog/BatteryLogPDF.h"

#include <gtest/gtest.h>

namespace {

BatteryHealthRecord fullRecord()
{
    BatteryHealthRecord r;
    r.cycleCount = 812;
    r.maximumCapacityPercent = 87;
    r.currentCapacity = 3012;
    r.averageTemperature = 35;
    r.maximumTemperature = 35.04;
    r.operatingHours = 9876;
    r.recordedAt = Date::fromUnix(1700000000);
    r.importedAt = Date::fromUnix(1800000000);
    r.inferredDate = false;
    return r;
}

BatteryHealthRecord onlyCycles()
{
    BatteryHealthRecord r;
    r.cycleCount = 812;
    r.recordedAt = r.importedAt = Date::fromUnix(1800000000);
    r.inferredDate = true;
    return r;
}

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

QStringList paragraphs(const BatteryLogPDF& report)
{
    QStringList texts;
    for (const auto& p : report.formattedText().paragraphs) texts << p.text;
    return texts;
}

}  // namespace

class BatteryReport : public UnderLocale {};

TEST_P(BatteryReport, RowsFollowTheFieldsPresent)
{
    using Rows = std::vector<BatteryLogPDF::Row>;
    EXPECT_EQ(BatteryLogPDF::rows(fullRecord()),
              (Rows{{u("循环次数"), u("812 次")},
                    {u("当前满电容量"), u("3012 mAh")},
                    {u("日志平均温度"), u("35.0 °C")},
                    {u("日志最高温度"), u("35.0 °C")},
                    {u("累计使用时长"), u("9876 小时")},
                    {u("记录时间"), u("2023年11月14日 22:13")}}));
    EXPECT_EQ(BatteryLogPDF::rows(onlyCycles()), (Rows{{u("循环次数"), u("812 次")}}));
    BatteryHealthRecord unknownInference = onlyCycles();
    unknownInference.inferredDate.reset();  // absent reads as false: the time is shown
    EXPECT_EQ(BatteryLogPDF::rows(unknownInference).back().label, u("记录时间"));
}

TEST_P(BatteryReport, ParagraphsOfOneAndTwoLogs)
{
    EXPECT_EQ(paragraphs(BatteryLogPDF{onlyCycles(), std::nullopt}),
              (QStringList{u("霁岩电池分析报告"), u("日志 1"), u("循环次数  ·  812 次"), u("日志没有可靠的记录时间，请以原文件日期为参考。"),
                           QString(), u("报告仅含所选日志中的电池数据。")}));
    const QStringList two = paragraphs(BatteryLogPDF{fullRecord(), onlyCycles()});
    EXPECT_EQ(two.mid(1, 8), (QStringList{u("日志 1"), u("最大容量  ·  87%"), u("循环次数  ·  812 次"), u("当前满电容量  ·  3012 mAh"),
                                          u("日志平均温度  ·  35.0 °C"), u("日志最高温度  ·  35.0 °C"), u("累计使用时长  ·  9876 小时"),
                                          u("记录时间  ·  ") + u("2023年11月14日 22:13")}));
    EXPECT_EQ(two.mid(10), (QStringList{u("日志 2"), u("循环次数  ·  812 次"), u("日志没有可靠的记录时间，请以原文件日期为参考。"), QString(),
                                        u("请确认两份日志来自同一台设备，再比较电池变化。"), u("报告仅含所选日志中的电池数据。")}));

    const auto text = BatteryLogPDF{fullRecord(), std::nullopt}.formattedText();
    EXPECT_TRUE(text.paragraphs[0].bold);
    EXPECT_EQ(text.paragraphs[0].pointSize, 24);
    EXPECT_EQ(text.paragraphs[0].spacingAfter, 16);
    EXPECT_EQ(text.paragraphs[1].pointSize, 16);
    EXPECT_EQ(text.paragraphs.back().pointSize, 11);
    for (const auto& p : text.paragraphs) EXPECT_EQ(p.lineSpacing, 3);
}

TEST_P(BatteryReport, DocumentHoldsTheFiguresAsText)
{
    const auto pdf = BatteryLogPDF{fullRecord(), onlyCycles()}.makeDocument();
    ASSERT_TRUE(pdf);
    // poppler gives each run of spaces as one.
    const QString words = popplerOutput(QStringLiteral("pdftotext"), *pdf).simplified();
    for (const char* expected : {"霁岩电池分析报告", "日志 1", "日志 2", "循环次数  ·  812 次", "最大容量  ·  87%", "35.0 °C", "3012 mAh",
                                 "累计使用时长  ·  9876 小时"})
        EXPECT_TRUE(words.contains(u(expected).simplified())) << expected << "\n" << words.toStdString();
    EXPECT_TRUE(popplerOutput(QStringLiteral("pdfinfo"), *pdf).contains(QStringLiteral("595 x 842 pts")));
}

KESTROVA_UNDER_LOCALES(BatteryReport);
