/*
 * Exercises the health-check report page and its sheet with GoogleTest and the Qt test helpers.
 * Each test builds a HealthReportPage around a factory lambda that counts or shapes the report it
 * returns. Most use short step timings, show the page, then wait with waitForResult until the
 * report and, unless told otherwise, its share picture exist. Assertions find widgets in
 * page.body() by object name and check their texts. The tests depend on the page calling the
 * factory only after its last step and producing the picture only after a further share delay.
 */
#include "ui/health/HealthCheckSheet.h"
#include "ui/health/HealthReportPage.h"
#include "ui/kit/TextLabel.h"

#include <QDialog>
#include <QImageReader>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Kind = HealthItem::Kind;

// fromUtf8 decodes the literal's bytes as UTF-8, so the Chinese expected texts compare equal
// whatever the execution character set is.
QString u8(const char* s) { return QString::fromUtf8(s); }

// The title is the kind's raw value, and the symbol and value are fixed placeholders. Advice is
// assigned only for a non-null pointer, so omitting it leaves the field at its default.
HealthItem item(Kind kind, std::optional<int> score, const char* advice = nullptr)
{
    HealthItem i;
    i.kind = kind;
    i.title = HealthItem::rawValue(kind);
    i.symbol = QStringLiteral("cpu");
    i.value = QStringLiteral("value");
    i.score = score;
    if (advice) i.advice = u8(advice);
    return i;
}

// The date defaults to 0. The recheck test passes the factory's call count here so that each run's
// report can be told apart by its date.
HealthReport reportWith(std::vector<HealthItem> items, double date = 0)
{
    HealthReport r;
    r.date = Date{date};
    r.deviceName = QStringLiteral("Test Machine · Test CPU");
    r.systemVersion = QStringLiteral("Debian 12");
    r.items = std::move(items);
    return r;
}

// Five-millisecond steps and share delay keep all six step signals and the picture well inside
// waitForResult's 5-second limit.
const ui::HealthCheckTiming fast{5, 5};

// Waits until the page has a report and (unless told otherwise) its picture.
void waitForResult(ui::HealthReportPage& page, bool image = true)
{
    // Polls for up to 5000 ms while processing events, so the page's timers can fire. With image
    // false, only the report is awaited.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.report() && (!image || !page.shareImage().isNull()); }, 5000));
}

// Returns an empty string when the allGood box or its label is missing, so comparing against
// QString() asserts that the box is absent.
QString allGoodText(const ui::HealthReportPage& page)
{
    auto* box = page.body()->findChild<QWidget*>(QStringLiteral("allGood"));
    if (!box) return {};
    auto* label = box->findChild<ui::TextLabel*>();
    return label ? label->text() : QString();
}

}  // namespace

TEST(HealthPage, ProductionTimings)
{
    const ui::HealthCheckTiming timing;
    EXPECT_EQ(timing.stepMs, 300);
    EXPECT_EQ(timing.shareDelayMs, 350);
    ui::HealthReportPage page([] { return HealthReport{}; });
    EXPECT_EQ(page.steps().size(), 5);  // six passes: index 0 through 5
    EXPECT_EQ(page.steps(), (QStringList{u8("电池健康"), u8("存储和硬盘"), u8("发热"), u8("内存"), u8("处理器")}));
}

// The connected lambda checks that made is still 0 at every step, which proves the report is built
// only after index 5. The final 30 ms wait, six times the fast step, checks that no later timer
// builds a second report.
TEST(HealthPage, StepsThenOneReportThenThePicture)
{
    int made = 0;
    ui::HealthReportPage page([&] { ++made; return reportWith({item(Kind::battery, 100)}); }, nullptr, fast);
    std::vector<int> trace;
    QObject::connect(&page, &ui::HealthReportPage::checkingIndexChanged, [&](int i) {
        trace.push_back(i);
        EXPECT_EQ(made, 0);
    });
    page.resize(560, 700);
    page.show();
    waitForResult(page);
    EXPECT_EQ(trace, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(made, 1);
    // The picture is 1170 pixels wide regardless of the 560-pixel page width.
    EXPECT_EQ(page.shareImage().width(), 1170);
    EXPECT_TRUE(page.body()->findChild<QPushButton*>(QStringLiteral("share")));
    QTest::qWait(30);
    EXPECT_EQ(made, 1);
}

TEST(HealthPage, ClosingDuringTheStepsNeverMakesAReport)
{
    int made = 0;
    // With 20 ms steps, the 30 ms wait ends mid-run. Deleting the page must stop its pending
    // timers, and the 200 ms wait outlasts the remaining steps and the share delay.
    auto* page = new ui::HealthReportPage([&] { ++made; return HealthReport{}; }, nullptr, ui::HealthCheckTiming{20, 5});
    page->show();
    QTest::qWait(30);
    delete page;
    QTest::qWait(200);
    EXPECT_EQ(made, 0);
}

// A 150 ms share delay keeps the first run's picture pending when recheck is clicked. The click
// must clear the report, reset the index to 0 and raise checkID to 1, so the first run's delayed
// render is dropped. Since the factory stamps each report's date with its call count, rendered
// holding only 2 shows the renderer ran once, for the second report.
TEST(HealthPage, RecheckWhileThePictureIsPendingNeverShowsTheFirstRunsPicture)
{
    int made = 0;
    std::vector<double> rendered;
    ui::HealthReportPage page([&] { ++made; return reportWith({item(Kind::cpu, 100)}, made); }, nullptr,
                              ui::HealthCheckTiming{5, 150});
    // The renderer records the date of the report it was given and returns a 30×30 red image, so a
    // non-null shareImage can only come from this renderer.
    page.setRenderCard([&](const HealthReport& r) {
        rendered.push_back(r.date.seconds);
        QImage image(30, 30, QImage::Format_ARGB32);
        image.fill(Qt::red);
        return image;
    });
    page.show();
    waitForResult(page, false);
    EXPECT_TRUE(page.shareImage().isNull());
    page.body()->findChild<QPushButton*>(QStringLiteral("recheck"))->click();
    EXPECT_FALSE(page.report());
    EXPECT_EQ(page.checkingIndex(), 0);
    EXPECT_EQ(page.checkID(), 1);
    waitForResult(page);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(rendered, std::vector<double>{2});
}

// A renderer that returns a null QImage must leave shareImage null and keep the sharePending
// placeholder, with no share button offered.
TEST(HealthPage, AFailedRenderLeavesThePlaceholder)
{
    ui::HealthReportPage page([] { return reportWith({item(Kind::cpu, 100)}); }, nullptr, fast);
    int renders = 0;
    page.setRenderCard([&](const HealthReport&) { ++renders; return QImage(); });
    page.show();
    waitForResult(page, false);
    // Waits until the renderer has actually run once, then 20 ms more so that anything following
    // the failed render has settled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return renders == 1; }, 2000));
    QTest::qWait(20);
    EXPECT_TRUE(page.shareImage().isNull());
    auto* pending = page.body()->findChild<QWidget*>(QStringLiteral("sharePending"));
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->findChild<ui::TextLabel*>()->text(), u8("正在生成分享图…"));
    EXPECT_FALSE(page.body()->findChild<QPushButton*>(QStringLiteral("share")));
}

TEST(HealthPage, AdviceSection)
{
    // Scores of 100 and 90 give the all-good line. Any null score, with or without advice,
    // switches to the text about unscored items.
    const struct {
        std::vector<HealthItem> items;
        const char* allGood;  // null: the section "建议" shows
    } cases[] = {
        {{item(Kind::battery, 100), item(Kind::cpu, 90)}, "各项指标都很好，继续保持。"},
        {{item(Kind::battery, std::nullopt, "这台 Mac 没有电池。"), item(Kind::cpu, 100)},
         "有读数的项目状态良好，缺少数据的项目未计分。"},
        {{item(Kind::battery, std::nullopt), item(Kind::cpu, std::nullopt)}, "有读数的项目状态良好，缺少数据的项目未计分。"},
        {{item(Kind::battery, 100, "当前电量只有 10%，记得充电。"), item(Kind::cpu, 70, "busy")}, nullptr},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh page. Its factory captures the case by reference, which stays
        // valid because the page is destroyed at the end of the loop body.
        ui::HealthReportPage page([&] { return reportWith(c.items); }, nullptr, fast);
        page.show();
        waitForResult(page);
        if (c.allGood) {
            EXPECT_EQ(allGoodText(page), u8(c.allGood));
            EXPECT_FALSE(page.body()->findChild<QWidget*>(QStringLiteral("advice")));
        } else {
            EXPECT_EQ(allGoodText(page), QString());
            auto* advice = page.body()->findChild<QWidget*>(QStringLiteral("advice"));
            ASSERT_TRUE(advice);
            QStringList texts;
            for (auto* label : advice->findChildren<ui::TextLabel*>()) texts << label->text();
            // Only the item on the attention list: the healthy battery's charge line is not shown.
            EXPECT_TRUE(texts.contains(QStringLiteral("busy")));
            EXPECT_FALSE(texts.contains(u8("当前电量只有 10%，记得充电。")));
        }
    }
}

// The unscored battery's advice is the only footnote label under the items. The scored cpu item's
// advice, busy, gets no footnote there.
TEST(HealthPage, AnUnscoredItemsAdviceShowsUnderItsRow)
{
    ui::HealthReportPage page([] {
        return reportWith({item(Kind::battery, std::nullopt, "这台 Mac 没有电池。"), item(Kind::cpu, 70, "busy")});
    }, nullptr, fast);
    page.show();
    waitForResult(page);
    auto* items = page.body()->findChild<QWidget*>(QStringLiteral("items"));
    ASSERT_TRUE(items);
    QStringList notes;
    for (auto* label : items->findChildren<ui::TextLabel*>(QStringLiteral("footnote"))) notes << label->text();
    EXPECT_EQ(notes, QStringList{u8("这台 Mac 没有电池。")});
}

TEST(HealthPage, SavesThePictureAsPng)
{
    QTemporaryDir dir;
    ui::HealthReportPage page([] { return reportWith({item(Kind::cpu, 100), item(Kind::memory, 60, "m")}); }, nullptr,
                              fast);
    QString suggested;
    const QString target = dir.filePath(QStringLiteral("report.png"));
    // The chooser is injected so no dialog opens. It records the suggested file name and returns a
    // path inside the temporary directory.
    page.setChooseSavePath([&](QWidget*, const QString& s) {
        suggested = s;
        return target;
    });
    page.show();
    waitForResult(page);
    ASSERT_TRUE(page.saveShareImage());
    EXPECT_TRUE(suggested.endsWith(u8("霁岩体检报告.png")));
    // QImageReader reads the saved file back, confirming PNG format and the full share width.
    QImageReader reader(target);
    EXPECT_EQ(reader.format(), QByteArray("png"));
    EXPECT_EQ(reader.size().width(), 1170);

    // An empty path from the chooser makes saveShareImage return false.
    page.setChooseSavePath([](QWidget*, const QString&) { return QString(); });
    EXPECT_FALSE(page.saveShareImage());
}

// fillHealthCheckSheet fills a plain QDialog with a minimum size of at least 520×640. Clicking its
// done button must emit finished exactly once and hide the dialog.
TEST(HealthPage, SheetDoneClosesIt)
{
    QDialog sheet;
    int made = 0;
    ui::fillHealthCheckSheet(&sheet, [&] { ++made; return HealthReport{}; }, fast);
    EXPECT_GE(sheet.minimumWidth(), 520);
    EXPECT_GE(sheet.minimumHeight(), 640);
    QSignalSpy finished(&sheet, &QDialog::finished);
    sheet.show();
    sheet.findChild<QPushButton*>(QStringLiteral("done"))->click();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(sheet.isVisible());
}
