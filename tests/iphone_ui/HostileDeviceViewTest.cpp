#include "FakeIPhone.h"
#include "HostileText.h"
#include "TestEnvironment.h"
#include "iphone/link/IPhoneReader.h"
#include "testing/ManualExecutor.h"
#include "ui/iphone/IPhoneCheckView.h"
#include "ui/kit/Paragraph.h"
#include "ui/kit/TextLabel.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

using namespace ui;
using namespace iphone;
using fakeiphone::FakeIPhone;
using fakeiphone::hostileText;
using fakeiphone::steersOrControls;
using platform::PlistDict;

namespace {



// The check tab over the fake phone, the read itself real and run on the test's thread.
struct Tab {
    std::unique_ptr<FakeIPhone> device;
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::unique_ptr<IPhoneInspector> inspector;
    QString folder;
    std::unique_ptr<IPhoneCheckArchive> archive;
    std::unique_ptr<IPhoneCheckView> view;

    explicit Tab(FakeIPhone::Scenario scenario)
    {
        static int n = 0;
        folder = testenv::scratchDir() + QStringLiteral("/h%1").arg(++n);
        QDir().mkpath(folder);
        device = std::make_unique<FakeIPhone>(folder, std::move(scenario));
        IPhoneInspector::Dependencies d;
        const QString socket = device->socketPath();
        d.listDevices = [socket] {
            USBMux::Endpoint endpoint;
            endpoint.path = socket;
            return USBMux::listDevices(endpoint);
        };
        d.read = [socket](const USBMux::Device& device) {
            IPhoneReader::ReadOptions options;
            options.endpoint.path = socket;
            return IPhoneReader::read(device, options);
        };
        d.executor = executor;
        d.sleep = [](double, QObject*, std::function<void()>) {};
        inspector = std::make_unique<IPhoneInspector>(std::move(d));
        archive = std::make_unique<IPhoneCheckArchive>(folder + QStringLiteral("/archive-v1.json"));
        archive->load();
        view = std::make_unique<IPhoneCheckView>(*inspector, *archive, [](QWidget*, const iphonecheck::ReportPair&) {});
        view->resize(900, 720);
        view->show();
        while (executor->runNext()) QApplication::processEvents();
        QApplication::processEvents();
    }

    QStringList shownTexts() const
    {
        QStringList all;
        for (auto* label : view->findChildren<TextLabel*>())
            if (label->isVisibleTo(view.get())) all << label->text();
        for (auto* paragraph : view->findChildren<Paragraph*>())
            if (paragraph->isVisibleTo(view.get())) all << paragraph->text();
        return all;
    }
};

}  // namespace

// A phone that names itself, its parts and its owner with as much of marks, accents and control
// characters as its replies can carry, or refuses with such an error: the tab shows short, clean lines that stay inside it.
TEST(HostileDeviceView, ShowsShortCleanLinesInsideTheWindow)
{
    const QString hostile = hostileText();
    FakeIPhone::Scenario named = FakeIPhone::typical();
    named.binaryReplies = true;
    for (const char* key : {"ProductType", "ProductVersion", "ModelNumber", "HardwareModel", "BasebandVersion"})
        named.values.set(QLatin1String(key), hostile);
    named.cloudConfiguration = PlistDict{{"IsSupervised", true}, {"OrganizationName", hostile}};
    FakeIPhone::Scenario refusing = FakeIPhone::typical();
    refusing.binaryReplies = true;
    refusing.sessionError = hostile;
    FakeIPhone::Scenario relayRefusing = FakeIPhone::typical();
    relayRefusing.binaryReplies = true;
    relayRefusing.services[QStringLiteral("com.apple.mobile.diagnostics_relay")] = {FakeIPhone::Service::Start::refused, false, hostile};
    FakeIPhone::Scenario refusingUnbroken = FakeIPhone::typical();
    refusingUnbroken.sessionError = QString(64 << 10, QLatin1Char('W'));

    struct Case { const char* name; FakeIPhone::Scenario scenario; const char* pane; };
    const Case cases[] = {
        {"hostile names", named, "cabledCheck.ready"},
        {"hostile session error", refusing, "cabledCheck.failed"},
        {"hostile relay error", relayRefusing, "cabledCheck.failed"},
        {"an unbroken error", refusingUnbroken, "cabledCheck.failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tab tab(c.scenario);
        QWidget* pane = tab.view->findChild<QWidget*>(QLatin1String(c.pane));
        ASSERT_TRUE(pane && pane->isVisibleTo(tab.view.get()));
        const QStringList texts = tab.shownTexts();
        bool sawDeviceText = false;
        for (const QString& text : texts) {
            EXPECT_LE(text.size(), 4096);
            for (QChar ch : text) EXPECT_FALSE(steersOrControls(ch)) << "U+" << std::hex << int(ch.unicode());
            sawDeviceText = sawDeviceText || text.startsWith(QChar(QChar::ReplacementCharacter)) || text.startsWith(QLatin1Char('W'));
        }
        EXPECT_TRUE(sawDeviceText);
        // Nothing runs past the window's edge, however the text breaks.
        for (QWidget* w : pane->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(tab.view.get()) || !(qobject_cast<TextLabel*>(w) || qobject_cast<Paragraph*>(w))) continue;
            const QRect inView(w->mapTo(tab.view.get(), QPoint(0, 0)), w->size());
            EXPECT_LE(inView.right(), tab.view->width()) << w->objectName().toStdString();
            // A label squeezed below what it needs cuts its text off unseen.
            if (auto* label = qobject_cast<TextLabel*>(w); label && !label->wordWrap()) {
                EXPECT_GE(label->width(), label->minimumSizeHint().width()) << label->text().left(12).toStdString();
            }
        }
        if (auto* message = tab.view->findChild<Paragraph*>(QStringLiteral("cabledCheck.guideMessage"))) {
            const QStringList lines = message->shownLines();
            EXPECT_GT(lines.size(), 1);
            for (const QString& line : lines)
                EXPECT_LE(message->fontMetrics().horizontalAdvance(line), message->width()) << line.toStdString();
        }
    }
}
