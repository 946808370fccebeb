#include "PageGeometry.h"
#include "TestEnvironment.h"

#include "batterylog/MacBatteryImport.h"
#include "monitor/Executors.h"
#include "ui/batterylog/MacBatteryImportView.h"
#include "ui/kit/Kit.h"
#include "testing/ManualExecutor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPushButton>

using namespace ui;

namespace {

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

class FakeDialogs : public BatteryLogDialogs {
public:
    void chooseFile(QWidget*, std::function<void(Pick)> done) override { pendingPick = std::move(done); }
    void chooseSavePath(QWidget*, const QString& name, std::function<void(QString)> done) override
    {
        suggested = name;
        pendingSave = std::move(done);
    }
    void showExportFailed(QWidget*) override { ++failedAlerts; }

    std::function<void(Pick)> pendingPick;
    std::function<void(QString)> pendingSave;
    QString suggested;
    int failedAlerts = 0;
};

BatteryHealthRecord record(int64_t cycles, std::optional<int> percent, bool inferred)
{
    BatteryHealthRecord r;
    r.cycleCount = cycles;
    r.maximumCapacityPercent = percent;
    r.averageTemperature = 30;
    r.recordedAt = Date::fromUnix(1700000000);
    r.importedAt = Date::fromUnix(1800000000);
    r.inferredDate = inferred;
    if (inferred) r.recordedAt = r.importedAt;
    return r;
}

}  // namespace

TEST(BatteryLogPageModel, StatesOfTheModel)
{
    struct Case {
        const char* name;
        bool importing, record, comparison;
        std::optional<QString> error;
        BatteryLogPage page;
    };
    BatteryLogPage empty;
    empty.firstCardTitle = u("日志中的电池数据");
    empty.compareButtonText = u("对比另一份日志…");
    BatteryLogPage importing = empty;
    importing.chooseRowEnabled = importing.resultButtonsEnabled = false;
    importing.progressVisible = true;
    BatteryLogPage failed = empty;
    failed.notice = u("无法读取这个文件");
    BatteryLogPage one = empty;
    one.clearVisible = one.resultsVisible = true;
    BatteryLogPage failedWithRecord = one;
    failedWithRecord.notice = u("无法读取这个文件");
    failedWithRecord.keptReportCaptionVisible = true;
    BatteryLogPage two = one;
    two.firstCardTitle = u("日志 1");
    two.secondCardVisible = two.removeComparisonVisible = two.sameDeviceCaptionVisible = true;
    two.compareButtonText = u("更换对比日志…");
    BatteryLogPage twoImporting = two;
    twoImporting.chooseRowEnabled = twoImporting.resultButtonsEnabled = false;
    twoImporting.progressVisible = true;

    const Case cases[] = {
        {"no record", false, false, false, {}, empty},
        {"importing", true, false, false, {}, importing},
        {"failure", false, false, false, u("无法读取这个文件"), failed},
        {"failure with record", false, true, false, u("无法读取这个文件"), failedWithRecord},
        {"one record", false, true, false, {}, one},
        {"two records", false, true, true, {}, two},
        {"importing with two", true, true, true, {}, twoImporting},
    };
    for (const Case& c : cases) EXPECT_EQ(batteryLogPage(c.importing, c.record, c.comparison, c.error), c.page) << c.name;
}

TEST(BatteryLogPageModel, CardShowsCapacityRowsAndTheInferredTimeNote)
{
    const BatteryLogCardModel full = batteryLogCard(u("日志 1"), record(812, 87, false));
    EXPECT_EQ(full.bigValue, u("87%"));
    EXPECT_EQ(full.rows.back().label, u("记录时间"));
    EXPECT_FALSE(full.inferredDateCaptionVisible);
    const BatteryLogCardModel bare = batteryLogCard(u("日志 1"), record(812, std::nullopt, true));
    EXPECT_FALSE(bare.bigValue);
    EXPECT_TRUE(bare.inferredDateCaptionVisible);
    for (const auto& row : bare.rows) EXPECT_NE(row.label, u("记录时间"));
}

class BatteryLogTab : public ::testing::Test {
protected:
    void SetUp() override
    {
        model = std::make_unique<MacBatteryImport>(executor, [this](const QUrl& location) -> MacBatteryImport::ReadResult {
            if (location.fileName() == QLatin1String("bad")) return u("无法读取这个文件");
            return record(location.fileName().toLongLong(), 87, false);
        });
        dialogs = std::make_shared<FakeDialogs>();
        view = std::make_unique<MacBatteryImportView>(*model, dialogs);
        view->resize(900, 1000);
        view->show();
    }

    template <typename T = QWidget>
    T* find(const char* name)
    {
        T* w = view->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    bool shown(const char* name) { return find(name)->isVisibleTo(view.get()); }

    void pick(const char* button, const char* file)
    {
        find<QPushButton>(button)->click();
        ASSERT_TRUE(dialogs->pendingPick);
        dialogs->pendingPick(BatteryLogDialogs::Pick{QUrl::fromLocalFile(QStringLiteral("/logs/") + QLatin1String(file)), std::nullopt});
    }
    void finishImport()
    {
        executor->runAll();
        QApplication::processEvents();
    }

    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::unique_ptr<MacBatteryImport> model;
    std::shared_ptr<FakeDialogs> dialogs;
    std::unique_ptr<MacBatteryImportView> view;
};

TEST_F(BatteryLogTab, WidgetsFollowTheStates)
{
    EXPECT_TRUE(shown("battery.choose"));
    EXPECT_FALSE(shown("battery.clear"));
    EXPECT_FALSE(shown("battery.notice"));
    EXPECT_FALSE(shown("battery.results"));
    EXPECT_TRUE(shown("battery.privacy"));

    pick("battery.choose", "bad");
    EXPECT_TRUE(shown("battery.progress"));
    EXPECT_FALSE(find("battery.choose")->isEnabled());
    finishImport();
    EXPECT_TRUE(shown("battery.notice"));
    EXPECT_FALSE(shown("battery.kept"));
    EXPECT_FALSE(shown("battery.progress"));

    pick("battery.choose", "812");
    finishImport();
    EXPECT_FALSE(shown("battery.notice"));
    EXPECT_TRUE(shown("battery.clear"));
    EXPECT_EQ(find<MetricCard>("battery.card1")->title(), u("日志中的电池数据"));
    EXPECT_EQ(find<QPushButton>("battery.compare")->text(), u("对比另一份日志…"));
    EXPECT_FALSE(shown("battery.removeComparison"));
    EXPECT_TRUE(shown("battery.export"));
    EXPECT_FALSE(shown("battery.sameDevice"));
    ASSERT_TRUE(find<MetricCard>("battery.card1")->findChild<BigValue*>());
    EXPECT_EQ(find<MetricCard>("battery.card1")->findChild<BigValue*>()->value(), u("87%"));
    EXPECT_EQ(find<MetricCard>("battery.card1")->findChildren<InfoRow*>().size(), 3);  // cycles, temperature, time

    pick("battery.compare", "900");
    EXPECT_FALSE(find("battery.export")->isEnabled());
    EXPECT_FALSE(find("battery.clear")->isEnabled());
    finishImport();
    EXPECT_EQ(find<MetricCard>("battery.card1")->title(), u("日志 1"));
    EXPECT_EQ(find<MetricCard>("battery.card2")->title(), u("日志 2"));
    EXPECT_EQ(find<QPushButton>("battery.compare")->text(), u("更换对比日志…"));
    EXPECT_TRUE(shown("battery.removeComparison"));
    EXPECT_TRUE(shown("battery.sameDevice"));

    pick("battery.compare", "bad");
    finishImport();
    EXPECT_TRUE(shown("battery.notice"));
    EXPECT_TRUE(shown("battery.kept"));
    EXPECT_TRUE(view->findChild<MetricCard*>(QStringLiteral("battery.card2")));

    find<QPushButton>("battery.removeComparison")->click();
    EXPECT_FALSE(shown("battery.notice"));
    EXPECT_FALSE(view->findChild<MetricCard*>(QStringLiteral("battery.card2")));
    find<QPushButton>("battery.clear")->click();
    EXPECT_FALSE(shown("battery.results"));
}

TEST_F(BatteryLogTab, CancelledComparisonChoiceIsResetByTheNextFirstChoice)
{
    pick("battery.choose", "812");
    finishImport();
    find<QPushButton>("battery.compare")->click();
    EXPECT_TRUE(view->choosingComparison());
    dialogs->pendingPick(BatteryLogDialogs::Pick{});  // cancelled
    EXPECT_TRUE(view->choosingComparison());
    EXPECT_FALSE(view->choosingFile());
    pick("battery.choose", "5");
    EXPECT_FALSE(view->choosingComparison());
    finishImport();
    EXPECT_EQ(model->record()->cycleCount, 5);
    EXPECT_FALSE(model->comparison());

    dialogs->pendingPick = nullptr;
    find<QPushButton>("battery.choose")->click();
    dialogs->pendingPick(BatteryLogDialogs::Pick{std::nullopt, u("无法打开")});
    EXPECT_EQ(model->errorMessage(), u("无法打开"));
    EXPECT_EQ(executor->posted(), 2u);  // no import for a failed choice
}

TEST_F(BatteryLogTab, ExportWritesAPdfOrShowsTheAlert)
{
    pick("battery.choose", "812");
    finishImport();
    find<QPushButton>("battery.export")->click();
    EXPECT_EQ(dialogs->suggested, u("Kestrova-Battery-Report"));
    const QString path = testenv::testPath(QStringLiteral(".pdf"));
    dialogs->pendingSave(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5) == "%PDF-");
    EXPECT_EQ(dialogs->failedAlerts, 0);

    find<QPushButton>("battery.export")->click();
    dialogs->pendingSave(QString());  // cancelled: nothing
    EXPECT_EQ(dialogs->failedAlerts, 0);

    find<QPushButton>("battery.export")->click();
    dialogs->pendingSave(testenv::testPath(QStringLiteral("-missing/report.pdf")));
    EXPECT_EQ(dialogs->failedAlerts, 1);
    EXPECT_TRUE(view->exportFailed());
}

// The page ends at its last block plus its inset of 24, however wide the window, not a band of empty
// page below it; a single card keeps to one of two columns, so its values stay near their labels.
TEST_F(BatteryLogTab, PageEndsAtItsLastBlockAndASingleCardKeepsAReadableMeasure)
{
    pick("battery.choose", "812");
    finishImport();
    for (const int width : {1400, 900, 700}) {
        SCOPED_TRACE(width);
        view->resize(width, 420);
        QApplication::processEvents();
        QWidget* content = view->content();
        ASSERT_GT(content->height(), view->viewport()->height());
        EXPECT_NEAR(content->height(), testenv::lastBlockBottom(content) + 24, 2);

        auto* card = find<MetricCard>("battery.card1");
        auto* results = find("battery.results");
        EXPECT_LE(card->width(), results->width() / 2);
        EXPECT_GE(card->width(), results->width() / 2 - 14);
    }
}
