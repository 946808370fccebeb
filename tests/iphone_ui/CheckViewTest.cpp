#include "IcuOracle.h"
#include "testing/ManualExecutor.h"
#include "testing/FakeClock.h"
#include "ui/iphone/IPhoneCheckView.h"

#include "ui/iphone/IPhoneCheckArchiveView.h"
#include "ui/iphone/IPhoneReportContent.h"
#include "ui/kit/Paragraph.h"
#include "ui/kit/TextLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ui;
using namespace iphone;

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

// The dashboard's inspector with its blocking work held in a queue, over a made-up phone.
struct Phone {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    platform::FakeClock clock;
    DeviceResult<QList<USBMux::Device>> devices = QList<USBMux::Device>{};
    DeviceResult<IPhoneReport> outcome = IPhoneReport{};
    int reads = 0;
    std::unique_ptr<IPhoneInspector> inspector;

    Phone()
    {
        IPhoneInspector::Dependencies d;
        d.listDevices = [this] { return devices; };
        d.read = [this](const USBMux::Device&) {
            ++reads;
            return outcome;
        };
        d.executor = executor;
        d.clock = &clock;
        d.sleep = [](double, QObject*, std::function<void()>) {};  // one poll per test step
        inspector = std::make_unique<IPhoneInspector>(std::move(d));
    }

    void plugIn(DeviceResult<IPhoneReport> result)
    {
        devices = QList<USBMux::Device>{{1, QStringLiteral("UDID-1")}};
        outcome = std::move(result);
    }
    void settle()
    {
        while (executor->runNext()) QApplication::processEvents();
        QApplication::processEvents();
    }
};

IPhoneReport report(double readAt, std::optional<QString> organization = std::nullopt)
{
    IPhoneReport r;
    r.productName = QStringLiteral("iPhone 13");
    r.productType = QStringLiteral("iPhone14,5");
    r.iosVersion = QStringLiteral("17.5");
    r.managingOrganization = std::move(organization);
    r.designCapacity = 3000;
    r.fullChargeCapacity = 2700;
    r.readAt = Date{readAt};
    return r;
}

class CheckViewTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    IPhoneCheckArchive archive{dir.path() + QStringLiteral("/archive-v1.json")};
    Phone phone;
    std::vector<ui::iphonecheck::ReportPair> previews;
    std::unique_ptr<IPhoneCheckView> view;

    void SetUp() override { archive.load(); }

    void openTab()
    {
        view = std::make_unique<IPhoneCheckView>(*phone.inspector, archive,
                                                 [this](QWidget*, const ui::iphonecheck::ReportPair& pair) { previews.push_back(pair); });
        view->resize(900, 900);
        view->show();
        phone.settle();
    }
    template <class T = QWidget>
    T* find(const char* name) const
    {
        return view->findChild<T*>(QString::fromLatin1(name));
    }
    bool shown(const char* name) const
    {
        QWidget* w = find(name);
        return w && w->isVisibleTo(view.get());
    }
    QStringList texts(const char* name) const
    {
        QStringList all;
        if (QWidget* w = find(name))
            for (auto* label : w->findChildren<TextLabel*>()) all << label->text();
        if (QWidget* w = find(name))
            for (auto* paragraph : w->findChildren<Paragraph*>()) all << paragraph->text();
        return all;
    }
    void save(const QString& label)
    {
        view->startSave();
        auto* field = find<QLineEdit>("cabledCheck.saveField");
        ASSERT_TRUE(field);
        EXPECT_TRUE(field->text().isEmpty());
        field->setText(label);
        find<QPushButton>("cabledCheck.saveConfirm")->click();
    }
};

}  // namespace

TEST_F(CheckViewTest, NoPhoneShowsTheGuide)
{
    openTab();
    EXPECT_TRUE(phone.inspector->isRunning());
    ASSERT_TRUE(shown("cabledCheck.guide"));
    const QStringList guide = texts("cabledCheck.guide");
    EXPECT_TRUE(guide.contains(u("用数据线把 iPhone 连到这台 Mac")));
    EXPECT_TRUE(guide.contains(u("用数据线连接（只用 Wi‑Fi 连着读不到）")));
    EXPECT_TRUE(guide.contains(u("解锁 iPhone")));
    EXPECT_TRUE(guide.filter(QStringLiteral("usbmuxd")).size() == 1);
    EXPECT_TRUE(guide.filter(u("全程只读")).size() == 1);
    EXPECT_FALSE(find("cabledCheck.guideMessage"));
    EXPECT_FALSE(find("cabledCheck.save"));
    EXPECT_TRUE(shown("cabledCheck.archive"));
    EXPECT_FALSE(shown("cabledCheck.archiveError"));
}

// The guide's footnote takes two balanced lines that part between words ("型号号码" stays whole).
TEST_F(CheckViewTest, TheGuidesFootnoteBreaksBetweenWords)
{
    openTab();
    Paragraph* footnote = nullptr;
    for (auto* paragraph : find("cabledCheck.guide")->findChildren<Paragraph*>())
        if (paragraph->text().contains(u("全程只读"))) footnote = paragraph;
    ASSERT_TRUE(footnote);
    const QStringList lines = footnote->shownLines();
    ASSERT_EQ(lines.size(), 2) << lines.join(u'/').toStdString();
    EXPECT_EQ(lines.join(QString()), footnote->text());
    EXPECT_TRUE(testenv::isWordBoundary(footnote->text(), lines[0].size())) << lines.join(u'/').toStdString();
}

TEST_F(CheckViewTest, FailureShowsTheSentenceAndReadsAgainOnlyWhenIdle)
{
    phone.plugIn(DeviceError(ReaderFailure{ReaderFailure::Kind::locked, {}}));
    openTab();
    ASSERT_TRUE(shown("cabledCheck.failed"));
    auto* message = find<Paragraph>("cabledCheck.guideMessage");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), u("iPhone 锁着屏，请解锁后再试"));
    EXPECT_EQ(texts("cabledCheck.failed").first(), u("暂时读不到"));
    EXPECT_EQ(phone.reads, 1);

    // "重新读取" while a poll runs changes nothing; once idle it reads the phone again.
    phone.inspector->check();
    ASSERT_TRUE(phone.inspector->checking());
    find<QPushButton>("cabledCheck.reread")->click();
    phone.settle();
    EXPECT_EQ(phone.reads, 1);
    phone.outcome = report(500);
    find<QPushButton>("cabledCheck.reread")->click();
    phone.settle();
    EXPECT_EQ(phone.reads, 2);
    EXPECT_TRUE(shown("cabledCheck.ready"));
}

TEST_F(CheckViewTest, ReadyReportSaveShareAndPreview)
{
    const QString organization = u("某某科技有限公司");
    phone.plugIn(report(1000, organization));
    openTab();
    ASSERT_TRUE(shown("cabledCheck.ready"));
    EXPECT_TRUE(shown("cabledCheck.reread"));
    EXPECT_TRUE(shown("cabledCheck.pdf"));
    auto* saveButton = find<QPushButton>("cabledCheck.save");
    EXPECT_EQ(saveButton->text(), u("保存到档案"));
    EXPECT_TRUE(saveButton->isEnabled());
    // The tab shows the organization's name; the share picture does not.
    EXPECT_TRUE(texts("cabledCheck.ready").contains(organization));

    // The share picture is drawn after the pane, 1,440 pixels wide, for this report only.
    QApplication::processEvents();
    ASSERT_FALSE(view->shareImage().isNull());
    EXPECT_EQ(view->shareImage().width(), 1440);
    EXPECT_EQ(view->shareImageDate(), Date{1000});
    EXPECT_TRUE(shown("cabledCheck.share"));
    const QStringList shared = IPhoneReportContent(report(1000, organization), true).model().texts();
    EXPECT_TRUE(shared.contains(u("已读取，名称隐藏")));
    EXPECT_FALSE(shared.join(u'|').contains(organization));
    view->copyShareImage();
    EXPECT_EQ(QApplication::clipboard()->image().width(), 1440);

    // "取消" saves nothing.
    view->startSave();
    find<QPushButton>("cabledCheck.saveCancel")->click();
    EXPECT_FALSE(view->pendingSave());
    EXPECT_TRUE(archive.records().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed dialog goes

    // An empty name saves a record without a label; the button turns and stays off.
    save(QString());
    ASSERT_EQ(archive.records().size(), 1);
    EXPECT_EQ(archive.records().at(0).label, std::nullopt);
    EXPECT_TRUE(archive.records().at(0).snapshot.organizationReported);
    EXPECT_EQ(saveButton->text(), u("已保存到档案"));
    EXPECT_FALSE(saveButton->isEnabled());

    // Each press of "预览 PDF 报告" asks for a single report.
    find<QPushButton>("cabledCheck.pdf")->click();
    find<QPushButton>("cabledCheck.pdf")->click();
    ASSERT_EQ(previews.size(), 2u);
    EXPECT_FALSE(previews[0].earlier);
    EXPECT_EQ(previews[0].later.date, Date{1000});

    // Deleting the record in the archive window turns the button back.
    view->openArchive();
    ASSERT_TRUE(view->archiveWindow());
    view->archiveWindow()->startDelete();
    view->archiveWindow()->confirmDelete();
    EXPECT_TRUE(archive.records().isEmpty());
    saveButton = find<QPushButton>("cabledCheck.save");
    EXPECT_EQ(saveButton->text(), u("保存到档案"));
    EXPECT_TRUE(saveButton->isEnabled());
    view->archiveWindow()->reject();

    // A new read of the phone: the old picture is not offered, a new one is drawn.
    save(u("第一次"));
    phone.outcome = report(2000);
    view->reread();
    ASSERT_TRUE(phone.executor->runNext());  // the listing
    QApplication::processEvents();
    EXPECT_TRUE(shown("cabledCheck.reading"));
    EXPECT_FALSE(find("cabledCheck.share"));
    phone.settle();
    ASSERT_TRUE(shown("cabledCheck.ready"));
    EXPECT_TRUE(find<QPushButton>("cabledCheck.save")->isEnabled());
    QApplication::processEvents();
    EXPECT_EQ(view->shareImageDate(), Date{2000});
}

TEST_F(CheckViewTest, FullArchiveShowsTheMessageAndRetryReads)
{
    for (int i = 0; i < IPhoneCheckArchive::maxRecords; ++i) {
        IPhoneCheckSnapshot s;
        s.date = Date{double(i)};
        s.modelName = QStringLiteral("iPhone");
        s.modelCode = QStringLiteral("iPhone14,5");
        ASSERT_TRUE(archive.add(s, QString()));
    }
    phone.plugIn(report(5000));
    openTab();
    save(QString());
    EXPECT_EQ(archive.records().size(), IPhoneCheckArchive::maxRecords);
    ASSERT_TRUE(shown("cabledCheck.archiveError"));
    EXPECT_TRUE(texts("cabledCheck.archiveError").contains(u("档案已满，请先删除不再需要的记录。")));
    EXPECT_EQ(find<QPushButton>("cabledCheck.save")->text(), u("保存到档案"));
    find<QPushButton>("cabledCheck.archiveRetry")->click();
    EXPECT_FALSE(shown("cabledCheck.archiveError"));
}

TEST_F(CheckViewTest, PollingRunsOnlyWhileTheTabIsShown)
{
    openTab();
    EXPECT_TRUE(phone.inspector->isRunning());
    view->hide();
    EXPECT_FALSE(phone.inspector->isRunning());
    view->show();
    EXPECT_TRUE(phone.inspector->isRunning());
    view.reset();
    EXPECT_FALSE(phone.inspector->isRunning());
    phone.settle();  // the poll the tab started ends without a trace
    EXPECT_EQ(phone.inspector->state().kind, IPhoneInspector::State::Kind::noDevice);

    // A report outlives the tab; a new tab starts with no picture and renders it again.
    phone.plugIn(report(700));
    phone.inspector->check();
    phone.settle();
    view = std::make_unique<IPhoneCheckView>(*phone.inspector, archive, nullptr);
    EXPECT_TRUE(shown("cabledCheck.ready"));
    EXPECT_TRUE(view->shareImage().isNull());
    view->show();
    QApplication::processEvents();
    EXPECT_FALSE(view->shareImage().isNull());

    // The inspector may go first, as the dashboard lets go of it: the tab must not touch it then.
    phone.inspector.reset();
    view->hide();
    view.reset();
}

// The report's buttons stay where the pointer found them: saving turns "保存到档案" into "已保存到档案"
// without moving "预览 PDF 报告" or the others, and so does the share button appearing beside them,
// at a wide and at a narrow window.
TEST_F(CheckViewTest, ButtonsKeepTheirPlaceWhenSavingAndSharing)
{
    phone.plugIn(report(1000));
    for (const int width : {900, 620}) {
        SCOPED_TRACE(width);
        view.reset();
        openTab();
        view->resize(width, 700);
        phone.settle();
        ASSERT_TRUE(shown("cabledCheck.ready"));
        auto geometries = [&] {
            QList<QRect> out;
            for (const char* name : {"cabledCheck.reread", "cabledCheck.pdf", "cabledCheck.save"}) {
                auto* button = find<QPushButton>(name);
                out << QRect(button->mapTo(view.get(), QPoint(0, 0)), button->size());
            }
            return out;
        };
        const bool shareShown = shown("cabledCheck.share");
        const QList<QRect> before = geometries();
        QApplication::processEvents();  // the share picture is drawn
        EXPECT_TRUE(shown("cabledCheck.share") || shareShown);
        EXPECT_EQ(geometries(), before);
        save(QString());
        phone.settle();
        ASSERT_EQ(find<QPushButton>("cabledCheck.save")->text(), u("已保存到档案"));
        EXPECT_EQ(geometries(), before);
        archive.remove(archive.records().at(0).id);
        phone.settle();
    }
}
