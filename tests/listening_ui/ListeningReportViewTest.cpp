/*
 * Drives ListeningReportView through its store and dialogs, replacing both ends with test doubles.
 * The store's builder is a Worker the test releases or watches for a stop, and FakeDialogs records
 * choosers and alerts and hands their callbacks back to the test. Each test checks which named
 * child widgets are visible and enabled across loading, importing, cancelling, clearing and
 * resizing. Each test gets its own temporary directory, so a report saved by saveReport is what a
 * new view loads. Because the import runs while the test keeps polling, waits use the QTRY macros.
 */
#include "ReportFixtures.h"

#include "listening/ListeningReportStore.h"
#include "ui/listening/ListeningChart.h"
#include "ui/listening/ListeningReportView.h"

#include <QAbstractButton>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace ui::listening;
using listening::ListeningReportStore;
using fixtures::u;

namespace {

// confirmClear answers at once with confirm. chooseExport and showAlert only store their
// callbacks, so the test decides when a file is picked or an alert closes.
class FakeDialogs : public ListeningDialogs {
public:
    void chooseExport(QWidget*, std::function<void(Pick)> done) override { pickers.push_back(std::move(done)); }
    void confirmClear(QWidget*, std::function<void(bool)> answered) override { answered(confirm); }
    void showAlert(QWidget*, const QString& message, std::function<void()> closed) override
    {
        alerts << message;
        closeAlert = std::move(closed);
    }
    // Pending chooser callbacks; pick answers the most recent one.
    std::vector<std::function<void(Pick)>> pickers;
    bool confirm = true;
    QStringList alerts;
    std::function<void()> closeAlert;
};

// A builder that waits until it is told to finish or is stopped, and says which.
struct Worker {
    // Atomics, because the builder runs while the test reads and sets these; started counts
    // builder calls.
    std::atomic<int> started{0};
    std::atomic<bool> release{false};
    std::atomic<bool> sawStop{false};
    // Defaults to the fixture report; reset it to make the builder return error instead.
    std::optional<listening::ListeningReport> result = fixtures::report();
    QString error;

    ListeningReportStore::Builder builder()
    {
        return [this](const QString&, std::stop_token stop) {
            ++started;
            ListeningReportStore::BuildOutcome out;
            // The ten-second cap keeps a test that never releases from hanging; when it runs out,
            // the builder finishes as if released.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!release && std::chrono::steady_clock::now() < until) {
                // Checked every 2 ms loop; a stop returns a cancelled outcome without a report.
                if (stop.stop_requested()) {
                    sawStop = true;
                    out.cancelled = true;
                    return out;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            if (result) {
                out.report = result;
                out.bytes = *result->encode();
            } else {
                out.error = error;
            }
            return out;
        };
    }
};

class ListeningTab : public ::testing::Test {
protected:
    // Fails the test early if the temporary directory could not be created.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    ListeningReportView* makeView()
    {
        auto* store = new ListeningReportStore(dir.path());
        store->setBuilder(worker.builder());
        auto* view = new ListeningReportView(dialogs, store);
        // At 1000 by 900 the view lays the chart and list side by side.
        view->resize(1000, 900);
        view->show();
        return view;
    }
    void saveReport(const listening::ListeningReport& r)
    {
        // A separate store on the same directory, so the file exists before the view under test
        // starts reading; save must return an empty result.
        ListeningReportStore store(dir.path());
        ASSERT_FALSE(store.save(*r.encode()));
    }
    static bool shown(QWidget* view, const char* name)
    {
        // False both when no child has that object name and when it is hidden.
        auto* w = view->findChild<QWidget*>(QString::fromLatin1(name));
        return w && w->isVisible();
    }
    static void pick(FakeDialogs& d, const QString& path)
    {
        ASSERT_FALSE(d.pickers.empty());
        auto done = d.pickers.back();
        d.pickers.pop_back();
        // Answers the chooser with a path and no failure flag.
        done(ListeningDialogs::Pick{path, false});
    }

    QTemporaryDir dir;
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    Worker worker;
};

}  // namespace

TEST_F(ListeningTab, FirstVisitReadsThenOffersTheImport)
{
    std::unique_ptr<ListeningReportView> view(makeView());
    // Right after construction, before the store's first read has finished.
    EXPECT_TRUE(shown(view.get(), "listening.loading"));
    QTRY_VERIFY(shown(view.get(), "listening.empty"));
    EXPECT_FALSE(shown(view.get(), "listening.loading"));
    EXPECT_FALSE(shown(view.get(), "listening.menu"));
    EXPECT_FALSE(shown(view.get(), "listening.report"));
    EXPECT_TRUE(view->findChild<QPushButton*>(QStringLiteral("listening.import"))->isEnabled());
    EXPECT_TRUE(dialogs->alerts.isEmpty());
}

TEST_F(ListeningTab, AnImportDisablesTheControlsIgnoresAnotherFileAndShowsTheReport)
{
    std::unique_ptr<ListeningReportView> view(makeView());
    QTRY_VERIFY(shown(view.get(), "listening.empty"));
    auto* importButton = view->findChild<QPushButton*>(QStringLiteral("listening.import"));
    importButton->click();
    pick(*dialogs, u("/exports/a.zip"));
    EXPECT_TRUE(view->importTask());
    EXPECT_TRUE(shown(view.get(), "listening.importing"));
    EXPECT_FALSE(importButton->isEnabled());
    // Waits until the builder has actually started.
    QTRY_COMPARE(worker.started.load(), 1);

    // A second file while the first is read is dropped; the import goes on.
    view->chooseFile();
    pick(*dialogs, u("/exports/b.zip"));
    worker.release = true;
    QTRY_VERIFY(!view->importTask());
    EXPECT_EQ(worker.started.load(), 1);
    EXPECT_TRUE(shown(view.get(), "listening.report"));
    EXPECT_FALSE(shown(view.get(), "listening.importing"));
    EXPECT_TRUE(shown(view.get(), "listening.menu"));
    EXPECT_TRUE(view->findChild<QToolButton*>(QStringLiteral("listening.menu"))->isEnabled());
    EXPECT_TRUE(shown(view.get(), "listening.headphones.1"));
    EXPECT_TRUE(dialogs->alerts.isEmpty());
}

TEST_F(ListeningTab, CancellingTheChooserShowsNothingAndAFailedChoiceAlerts)
{
    std::unique_ptr<ListeningReportView> view(makeView());
    QTRY_VERIFY(shown(view.get(), "listening.empty"));
    view->chooseFile();
    // An empty Pick is a cancelled chooser: no alert and no import.
    dialogs->pickers.back()(ListeningDialogs::Pick{});
    EXPECT_TRUE(dialogs->alerts.isEmpty());
    EXPECT_FALSE(view->importTask());

    view->chooseFile();
    // No path with the failure flag set is a choice that could not be opened, which raises exactly
    // one alert.
    dialogs->pickers.back()(ListeningDialogs::Pick{std::nullopt, true});
    ASSERT_EQ(dialogs->alerts.size(), 1);
    EXPECT_EQ(dialogs->alerts[0], u("无法打开这个文件。请确认文件已完整传到这台 Mac 后重试。"));
    // Closing the alert clears the tab's own error.
    dialogs->closeAlert();
    EXPECT_FALSE(view->localError());
}

TEST_F(ListeningTab, TheStoresFailureComesBeforeTheTabsOwnAndOkClearsBoth)
{
    // The builder fails immediately with this message once an import starts.
    worker.result.reset();
    worker.error = u("导出文件里没有耳机音量记录。");
    worker.release = true;
    std::unique_ptr<ListeningReportView> view(makeView());
    QTRY_VERIFY(shown(view.get(), "listening.empty"));
    // The tab's own failure is up, its alert still open, when the import fails too.
    view->chooseFile();
    dialogs->pickers.back()(ListeningDialogs::Pick{std::nullopt, true});
    // An import is started while the tab's own alert is still open; the page then shows the
    // store's failure, and a single close clears both.
    view->handlePickedFile(ListeningDialogs::Pick{u("/exports/a.zip"), false});
    QTRY_VERIFY(!view->importTask());
    EXPECT_EQ(view->pageState().alertMessage, worker.error);
    dialogs->closeAlert();
    EXPECT_FALSE(view->localError());
    EXPECT_FALSE(view->store().error());
    EXPECT_FALSE(view->pageState().alertMessage);
}

TEST_F(ListeningTab, LeavingTheTabStopsTheImportAndComingBackShowsTheSavedReport)
{
    // This importedAt tells the saved report apart from the default fixture report an import would
    // produce.
    saveReport(fixtures::report(700000000));
    {
        std::unique_ptr<ListeningReportView> view(makeView());
        QTRY_VERIFY(shown(view.get(), "listening.report"));
        view->handlePickedFile(ListeningDialogs::Pick{u("/exports/a.zip"), false});
        QTRY_COMPARE(worker.started.load(), 1);
        // Hiding alone must stop the running builder.
        view->hide();  // the dashboard drops the page: hidden, then deleted
        QTRY_VERIFY(worker.sawStop.load());
    }
    worker.sawStop = false;
    worker.started = 0;
    {
        std::unique_ptr<ListeningReportView> view(makeView());
        QTRY_VERIFY(shown(view.get(), "listening.report"));
        EXPECT_EQ(view->store().report()->importedAt, Date{700000000});
        view->handlePickedFile(ListeningDialogs::Pick{u("/exports/a.zip"), false});
        QTRY_COMPARE(worker.started.load(), 1);
    }  // deleted while the worker runs
    QTRY_VERIFY(worker.sawStop.load());
    EXPECT_TRUE(dialogs->alerts.isEmpty());
}

TEST_F(ListeningTab, TheCancelButtonStopsTheImportWithoutAMessage)
{
    saveReport(fixtures::report(700000000));
    std::unique_ptr<ListeningReportView> view(makeView());
    QTRY_VERIFY(shown(view.get(), "listening.report"));
    view->handlePickedFile(ListeningDialogs::Pick{u("/exports/a.zip"), false});
    QTRY_COMPARE(worker.started.load(), 1);
    view->findChild<QPushButton*>(QStringLiteral("listening.cancelImport"))->click();
    QTRY_VERIFY(!view->importTask());
    EXPECT_TRUE(worker.sawStop.load());
    EXPECT_FALSE(shown(view.get(), "listening.importing"));
    // A cancelled import leaves the saved report in place.
    EXPECT_EQ(view->store().report()->importedAt, Date{700000000});
    EXPECT_TRUE(dialogs->alerts.isEmpty());
}

TEST_F(ListeningTab, TheFilterReturnsToAllHeadphonesWhenTheReportChanges)
{
    saveReport(fixtures::report(700000000));
    std::unique_ptr<ListeningReportView> view(makeView());
    QTRY_VERIFY(shown(view.get(), "listening.report"));

    // Choosing a row shows that headphone; the chart starts again without a chosen day.
    view->chart()->setSelection(29);
    view->findChild<QAbstractButton*>(QStringLiteral("listening.headphones.1"))->click();
    QTRY_COMPARE(view->selectedDevice(), std::optional<int>(1));
    EXPECT_FALSE(view->chart()->selection());
    EXPECT_EQ(view->chart()->view().readoutValue, u("40分钟"));
    EXPECT_TRUE(view->findChild<QAbstractButton*>(QStringLiteral("listening.headphones.1"))->isChecked());
    // The same row again: all headphones.
    view->findChild<QAbstractButton*>(QStringLiteral("listening.headphones.1"))->click();
    QTRY_COMPARE(view->selectedDevice(), std::optional<int>());

    // A new import while a headphone is shown.
    view->toggleDevice(0);
    worker.release = true;
    view->handlePickedFile(ListeningDialogs::Pick{u("/exports/a.zip"), false});
    QTRY_VERIFY(!view->importTask());
    EXPECT_EQ(view->store().report()->importedAt, fixtures::report().importedAt);
    EXPECT_EQ(view->selectedDevice(), std::nullopt);

    // Clearing while a headphone is shown.
    view->toggleDevice(1);
    // confirm is still true, so the clear goes ahead and removes report.json.
    view->askToClear();
    EXPECT_EQ(view->selectedDevice(), std::nullopt);
    EXPECT_TRUE(shown(view.get(), "listening.empty"));
    EXPECT_FALSE(shown(view.get(), "listening.menu"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("report.json"))));
}

TEST_F(ListeningTab, AFailedClearKeepsTheReportAndSaysSo)
{
    saveReport(fixtures::report(700000000));
    std::unique_ptr<ListeningReportView> view(makeView());
    QTRY_VERIFY(shown(view.get(), "listening.report"));
    // The file turned into a folder with something in it: it can't be removed.
    QFile::remove(dir.filePath(QStringLiteral("report.json")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("report.json/inside")));
    // A refused confirmation keeps the report and raises no alert.
    dialogs->confirm = false;
    view->askToClear();
    EXPECT_TRUE(shown(view.get(), "listening.report"));
    dialogs->confirm = true;
    // A confirmed clear that fails keeps the report and raises one alert.
    view->askToClear();
    EXPECT_TRUE(shown(view.get(), "listening.report"));
    ASSERT_EQ(dialogs->alerts.size(), 1);
    EXPECT_EQ(dialogs->alerts[0], u("清除失败，请重试。"));
}

TEST_F(ListeningTab, TheChartAndTheListStackInANarrowWindowAndKeepTheChosenDay)
{
    saveReport(fixtures::report(700000000));
    std::unique_ptr<ListeningReportView> view(makeView());
    QTRY_VERIFY(shown(view.get(), "listening.report"));
    QTRY_VERIFY(view->sideBySide());
    ListeningChart* chart = view->chart();
    chart->setSelection(28);
    // At 520 wide the layout stacks, but the same chart widget stays with its chosen day.
    view->resize(520, 900);
    QTRY_VERIFY(!view->sideBySide());
    EXPECT_EQ(view->chart(), chart);
    EXPECT_EQ(chart->selection(), 28);

    // A click on the plot chooses the bar under it.
    ListeningChartPlot* plot = chart->plot();
    const QRectF area = plot->barArea();
    // 13/30 of the width is the edge between bars 12 and 13; one pixel to its right lands in bar
    // 13.
    const double x12 = area.left() + area.width() * (12.5 + 0.5) / 30;  // between bars 12 and 13
    QTest::mouseClick(plot, Qt::LeftButton, {}, QPoint(int(std::lround(x12)) + 1, plot->height() / 2));
    EXPECT_EQ(chart->view().selectedIndex, 13);
    // Show-total drops the chosen day.
    chart->findChild<QPushButton*>(QStringLiteral("listening.showTotal"))->click();
    EXPECT_FALSE(chart->selection());
}
