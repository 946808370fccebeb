// Every confirmation of the program, opened through its own view: the safe button is the default, and
// neither Return (wherever the focus is) nor Escape destroys anything; and every question, those that
// ask for a name too, puts its buttons in the one order.
#include "TestEnvironment.h"
#include "history/HistoryEventBinding.h"
#include "history_ui/HistoryUiFixtures.h"
#include "iphone/check/IPhoneCheckArchive.h"
#include "listening/ListeningReportStore.h"
#include "listening_ui/ReportFixtures.h"
#include "monitor/HistoryStore.h"
#include "platform/Settings.h"
#include "speedtest/SpeedTestHistory.h"
#include "testing/FakeClock.h"
#include "testing/ManualExecutor.h"
#include "ui/history/DialogPresenter.h"
#include "ui/history/HistoryTab.h"
#include "ui/iphone/IPhoneCheckArchiveView.h"
#include "ui/iphone/IPhoneCheckView.h"
#include "ui/kit/Confirmation.h"
#include "ui/listening/ListeningDialogs.h"
#include "ui/listening/ListeningReportView.h"
#include "ui/speedtest/SpeedTestHistoryPanel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// One confirmation: what opens it, and how much of what it would destroy is there.
struct Case {
    const char* name;
    QString title;
    std::function<void()> ask;
    std::function<size_t()> kept;
    std::function<bool()> ready = [] { return true; };  // the view has read its data
};

enum class Key { returnOnDialog, returnOnAction, escape };

class Confirmations : public ::testing::TestWithParam<std::tuple<int, Key>> {
protected:
    QTemporaryDir dir;
    platform::FakeClock clock{Date{820'000'000}};
    std::unique_ptr<HistoryStore> store;
    StoredEventBinding binding;
    std::unique_ptr<ui::HistoryTab> historyTab;
    std::unique_ptr<platform::Settings> settings;
    std::unique_ptr<speedtest::SpeedTestHistory> speedHistory;
    std::unique_ptr<ui::speedtab::SpeedTestHistoryPanel> speedPanel;
    std::unique_ptr<iphone::IPhoneCheckArchive> archive;
    std::unique_ptr<ui::IPhoneCheckArchiveView> archiveView;
    std::unique_ptr<ui::listening::ListeningReportView> listeningView;
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::unique_ptr<iphone::IPhoneInspector> inspector;
    std::unique_ptr<ui::IPhoneCheckView> checkView;

    void openArchive()
    {
        archive = std::make_unique<iphone::IPhoneCheckArchive>(dir.filePath(QStringLiteral("archive-v1.json")));
        archive->load();
        iphone::IPhoneCheckSnapshot snapshot;
        snapshot.date = Date{100};
        snapshot.modelName = QStringLiteral("iPhone A");
        EXPECT_TRUE(archive->add(snapshot, QString()));
    }

    Case make(int index)
    {
        switch (index) {
        case 0:
        case 1: {
            QFile file(dir.filePath(QStringLiteral("history.jsonl")));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            for (const HistoryRecord& r : historyui::minuteRecords(clock.now() - 1800, 30)) file.write(*encodeHistoryLine(r));
            file.close();
            store = std::make_unique<HistoryStore>(dir.path(), clock, -1);
            MacAlertEvent event;
            event.id = QUuid::createUuid();
            event.triggeredAt = clock.now() - 600;
            event.observedDuration = 75;
            store->recordEvent(event);
            historyTab = std::make_unique<ui::HistoryTab>(*store, binding, clock, std::make_shared<ui::MessageBoxPresenter>());
            historyTab->show();
            if (index == 0)
                return {"history", QStringLiteral("清除全部历史数据？"), [this] { historyTab->askClearHistory(); },
                        [this] { return store->records().size(); }};
            return {"events", QStringLiteral("清除全部异常事件？"), [this] { historyTab->askClearEvents(); },
                    [this] { return store->events().size(); }};
        }
        case 2: {
            settings = std::make_unique<platform::Settings>(dir.filePath(QStringLiteral("settings.ini")));
            speedHistory = std::make_unique<speedtest::SpeedTestHistory>(*settings);
            speedtest::SpeedTestRecord record;
            record.id = QUuid::createUuid();
            record.download = 2e6;
            record.route = speedtest::NetworkTestRoute::international;
            speedHistory->add(record);
            speedPanel = std::make_unique<ui::speedtab::SpeedTestHistoryPanel>(
                *speedHistory, speedtest::NetworkTestRoute::international, [](const speedtest::SpeedTestRecord&) {});
            speedPanel->show();
            return {"speed test records", QStringLiteral("清除这条线路的测速记录？"),
                    [this] { speedPanel->findChild<QPushButton*>(QStringLiteral("clear"))->click(); },
                    [this] { return speedHistory->records().size(); }};
        }
        case 3:
        case 5: {
            openArchive();
            archiveView = std::make_unique<ui::IPhoneCheckArchiveView>(*archive, [](QWidget*, const auto&) {});
            archiveView->show();
            archiveView->selectRecord(archive->records().at(0).id);
            if (index == 5)
                return {"archive rename", QStringLiteral("重命名档案"), [this] { archiveView->startRename(); },
                        [this] { return size_t(archive->records().size()); }};
            return {"archive record", QStringLiteral("删除这份档案？"), [this] { archiveView->startDelete(); },
                    [this] { return size_t(archive->records().size()); }};
        }
        case 6: {
            openArchive();
            iphone::IPhoneInspector::Dependencies d;
            d.listDevices = [] { return iphone::DeviceResult<QList<iphone::USBMux::Device>>(QList<iphone::USBMux::Device>{{1, "UDID-1"}}); };
            d.read = [](const iphone::USBMux::Device&) {
                iphone::IPhoneReport report;
                report.productName = QStringLiteral("iPhone 13");
                report.readAt = Date{1000};
                return iphone::DeviceResult<iphone::IPhoneReport>(report);
            };
            d.executor = executor;
            d.clock = &clock;
            d.sleep = [](double, QObject*, std::function<void()>) {};
            inspector = std::make_unique<iphone::IPhoneInspector>(std::move(d));
            checkView = std::make_unique<ui::IPhoneCheckView>(*inspector, *archive, [](QWidget*, const auto&) {});
            checkView->show();
            return {"save to archive", QStringLiteral("保存到档案"), [this] { checkView->startSave(); },
                    [this] { return size_t(archive->records().size()); },
                    [this] {
                        while (executor->runNext()) QCoreApplication::processEvents();
                        return checkView->pendingSave() || checkView->findChild<QPushButton*>(QStringLiteral("cabledCheck.save"));
                    }};
        }
        case 4: {
            {
                listening::ListeningReportStore saved(dir.path());
                EXPECT_FALSE(saved.save(*fixtures::report().encode()));
            }
            listeningView = std::make_unique<ui::listening::ListeningReportView>(
                std::make_shared<ui::listening::SystemListeningDialogs>(), new listening::ListeningReportStore(dir.path()));
            listeningView->show();
            return {"listening report", QStringLiteral("清除这台设备上的聆听报告？"), [this] { listeningView->askToClear(); },
                    [this] {
                        return size_t(listeningView->store().report().has_value()) +
                               size_t(QDir(dir.path()).exists(QStringLiteral("report.json")));
                    },
                    [this] { return listeningView->store().report().has_value(); }};
        }
        }
        ADD_FAILURE() << "no confirmation " << index;
        return {};
    }
};

// The confirmations that destroy what is kept, and those that ask for a name.
constexpr int kDestroying = 5, kAll = 7;

ui::ConfirmationDialog* openConfirmation()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<ui::ConfirmationDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

TEST_P(Confirmations, TheSafeButtonAnswersReturnAndEscape)
{
    const auto [index, key] = GetParam();
    Case c = make(index);
    QTRY_VERIFY(c.ready());
    const size_t before = c.kept();
    ASSERT_GT(before, 0u) << c.name;

    c.ask();
    ui::ConfirmationDialog* dialog = openConfirmation();
    ASSERT_TRUE(dialog) << c.name;
    QPointer<ui::ConfirmationDialog> open = dialog;
    EXPECT_EQ(dialog->windowTitle(), c.title + QStringLiteral(" — 霁岩")) << c.name;
    ASSERT_TRUE(dialog->actionButton());
    EXPECT_TRUE(dialog->cancelButton()->isDefault()) << c.name;
    EXPECT_FALSE(dialog->actionButton()->isDefault()) << c.name;
    EXPECT_FALSE(dialog->actionButton()->autoDefault()) << c.name;

    switch (key) {
    case Key::returnOnDialog: QTest::keyClick(dialog, Qt::Key_Return); break;
    case Key::returnOnAction:
        dialog->actionButton()->setFocus();
        QTest::keyClick(dialog->actionButton(), Qt::Key_Return);
        break;
    case Key::escape: QTest::keyClick(dialog, Qt::Key_Escape); break;
    }
    QTRY_VERIFY(!open || !open->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(c.kept(), before) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Every, Confirmations,
                         ::testing::Combine(::testing::Range(0, kDestroying),
                                            ::testing::Values(Key::returnOnDialog, Key::returnOnAction, Key::escape)));

class ButtonOrder : public Confirmations {};

TEST_P(ButtonOrder, TheSafeButtonStandsLeftOfTheActionAtTheRightEdge)
{
    Case c = make(std::get<0>(GetParam()));
    QTRY_VERIFY(c.ready());
    c.ask();
    ui::ConfirmationDialog* dialog = openConfirmation();
    ASSERT_TRUE(dialog) << c.name;
    EXPECT_EQ(dialog->windowTitle(), c.title + QStringLiteral(" — 霁岩")) << c.name;
    QPushButton* cancel = dialog->cancelButton();
    QPushButton* action = dialog->actionButton();
    ASSERT_TRUE(action) << c.name;
    EXPECT_EQ(cancel->text(), QStringLiteral("取消")) << c.name;
    EXPECT_EQ(cancel->geometry().center().y(), action->geometry().center().y()) << c.name;
    EXPECT_LT(cancel->geometry().right(), action->geometry().left()) << c.name;
    EXPECT_GE(action->geometry().right(), dialog->width() - 40) << c.name;
    dialog->reject();
}

INSTANTIATE_TEST_SUITE_P(Every, ButtonOrder, ::testing::Combine(::testing::Range(0, kAll), ::testing::Values(Key::escape)));

}  // namespace
