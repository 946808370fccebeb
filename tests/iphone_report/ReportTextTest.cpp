#include "ReportFixtures.h"

#include "iphone/check/IPhoneReportPDF.h"
#include "platform/DateText.h"

#include <gtest/gtest.h>

using namespace iphone;
using platform::TextParagraph;

namespace {

struct Look {
    const char* text;
    bool bold;
    double size;
    double after;
};

void expectParagraphs(const platform::FormattedText& text, const std::vector<Look>& expected)
{
    ASSERT_EQ(text.paragraphs.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const TextParagraph& p = text.paragraphs[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(p.text, QString::fromUtf8(expected[i].text));
        EXPECT_EQ(p.bold, expected[i].bold);
        EXPECT_EQ(p.pointSize, expected[i].size);
        EXPECT_EQ(p.spacingAfter, expected[i].after);
        EXPECT_EQ(p.lineSpacing, 3);
        EXPECT_EQ(p.color, QColor(Qt::black));
    }
}

const Look closingNote{"结果通过数据线读取。未读取不代表正常。日志仅反映设备保留的记录，无法据此确认故障原因或零件是否原装。", false, 11, 6};
const Look hiddenNote{"档案名称和管理机构名称已隐藏。", false, 11, 6};

std::string dateOf(const IPhoneCheckSnapshot& s)
{
    return platform::dateText(s.date, platform::DateStyle::dateTime).toStdString();
}

}  // namespace

TEST(IPhoneReportText, SingleReportListsEveryRowAndNeverTheOrganizationsName)
{
    const IPhoneCheckSnapshot s = reportfixture::laterSnapshot();
    const std::string header = "iPhone 14 Pro · " + dateOf(s);
    EXPECT_EQ(dateOf(s), "2024年10月7日 03:20");
    expectParagraphs(IPhoneReportPDF::attributedText(IPhoneReportPDF::Request::single(s)),
                     {
                         {"霁岩有线验机报告", true, 24, 14},
                         {header.c_str(), true, 12, 14},
                         {"系统版本  ·  iOS 17.4.1", false, 12, 6},
                         {"型号号码  ·  MQ0F3CH/A", false, 12, 6},
                         {"电池健康度（当前满电容量 ÷ 设计容量）  ·  105%", false, 12, 6},
                         {"循环次数  ·  412 次", false, 12, 6},
                         {"设计容量  ·  3000 mAh", false, 12, 6},
                         {"当前满电容量  ·  3150 mAh", false, 12, 6},
                         {"容量  ·  128 GB", false, 12, 6},
                         {"闪存颗粒  ·  未读取", false, 12, 6},
                         {"激活状态  ·  已激活", false, 12, 6},
                         {"监管机  ·  否", false, 12, 6},
                         {"管理机构  ·  已读取，名称隐藏", false, 12, 6},
                         {"描述文件  ·  2 个", false, 12, 6},
                         {"已读取的摄像头模组  ·  3 个", false, 12, 6},
                         {"其中未识别的模组  ·  1 个", false, 12, 6},
                         {"死机重启（内核崩溃）  ·  3 次", false, 12, 6},
                         {"系统重置  ·  2 次", false, 12, 6},
                         {"App 闪退  ·  40 次", false, 12, 6},
                         {"最早的日志日期  ·  未读取", false, 12, 6},
                         closingNote,
                         hiddenNote,
                     });
}

TEST(IPhoneReportText, ComparisonPrintsBothValuesOfEveryRow)
{
    const IPhoneCheckSnapshot earlier = reportfixture::earlierSnapshot();
    const IPhoneCheckSnapshot later = reportfixture::laterSnapshot();
    const std::string older = "较早记录 · iPhone 14 Pro · " + dateOf(earlier);
    const std::string newer = "较新记录 · iPhone 14 Pro · " + dateOf(later);
    const auto text = IPhoneReportPDF::attributedText(IPhoneReportPDF::Request::comparison(earlier, later));
    std::vector<Look> expected{
        {"霁岩有线验机对比", true, 24, 14},
        {older.c_str(), true, 12, 6},
        {newer.c_str(), true, 12, 6},
        {"请确认两份记录来自同一台设备。未读取的字段不用于判断变化。", false, 11, 14},
    };
    const std::vector<std::pair<const char*, const char*>> rows{
        {"系统版本", "iOS 17.2   →   iOS 17.4.1"},
        {"型号号码", "MQ0F3CH/A   →   MQ0F3CH/A"},
        {"电池健康度（当前满电容量 ÷ 设计容量）", "未读取   →   105%"},
        {"循环次数", "398 次   →   412 次"},
        {"设计容量", "未读取   →   3000 mAh"},
        {"当前满电容量", "未读取   →   3150 mAh"},
        {"容量", "128 GB   →   128 GB"},
        {"闪存颗粒", "Kioxia   →   未读取"},
        {"激活状态", "已激活   →   已激活"},
        {"监管机", "否   →   否"},
        {"管理机构", "未读取   →   已读取，名称隐藏"},
        {"描述文件", "2 个   →   2 个"},
        {"已读取的摄像头模组", "3 个   →   3 个"},
        {"其中未识别的模组", "0 个   →   1 个"},
        {"死机重启（内核崩溃）", "1 次   →   3 次"},
        {"系统重置", "2 次   →   2 次"},
        {"App 闪退", "12 次   →   40 次"},
        {"最早的日志日期", "未读取   →   未读取"},
    };
    for (const auto& [title, values] : rows) {
        expected.push_back({title, true, 12, 2});
        expected.push_back({values, false, 12, 9});
    }
    expected.push_back(closingNote);
    expected.push_back(hiddenNote);
    expectParagraphs(text, expected);
}

TEST(IPhoneReportText, DifferentModelNoteOnlyWhenTheCodesDiffer)
{
    struct Case {
        const char* earlierCode;
        const char* laterCode;
        bool note;
    };
    for (const Case& c : {Case{"iPhone15,2", "iPhone15,2", false}, Case{"iPhone15,2", "iPhone15,3", true},
                          Case{"iPhone15,2", "iphone15,2", true}, Case{"", "iPhone15,2", true}}) {
        IPhoneCheckSnapshot earlier = reportfixture::earlierSnapshot();
        IPhoneCheckSnapshot later = reportfixture::laterSnapshot();
        earlier.modelCode = QString::fromUtf8(c.earlierCode);
        later.modelCode = QString::fromUtf8(c.laterCode);
        const auto text = IPhoneReportPDF::attributedText(IPhoneReportPDF::Request::comparison(earlier, later));
        ASSERT_GT(text.paragraphs.size(), 4u);
        const TextParagraph& fourth = text.paragraphs[3];
        if (c.note) {
            EXPECT_EQ(fourth.text, QString::fromUtf8("两份记录来自不同机型。")) << c.laterCode;
            EXPECT_EQ(fourth.pointSize, 11);
            EXPECT_FALSE(fourth.bold);
            EXPECT_EQ(fourth.spacingAfter, 6);
            EXPECT_EQ(text.paragraphs.size(), 4u + 1 + 36 + 2);
        } else {
            EXPECT_EQ(fourth.text, QString::fromUtf8("请确认两份记录来自同一台设备。未读取的字段不用于判断变化。"));
            EXPECT_EQ(text.paragraphs.size(), 4u + 36 + 2);
        }
    }
}

TEST(IPhoneReportText, EachRequestHasItsOwnId)
{
    const IPhoneCheckSnapshot s = reportfixture::laterSnapshot();
    const auto a = IPhoneReportPDF::Request::single(s);
    const auto b = IPhoneReportPDF::Request::single(s);
    EXPECT_FALSE(a.id.isNull());
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(IPhoneReportPDF::fileName(a.id), IPhoneReportPDF::fileName(b.id));
    const QString name = IPhoneReportPDF::fileName(QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}")));
    EXPECT_EQ(name, QStringLiteral("Kestrova-iPhone-0F8FAD5B-D9CB-469F-A165-70867728950E.pdf"));
}

