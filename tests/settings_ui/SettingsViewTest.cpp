#include "LoopbackHosts.h"
#include "TestEnvironment.h"

#include "platform/LoginItem.h"
#include "platform/Settings.h"
#include "ui/kit/TextLabel.h"
#include "ui/settings/MacSettingsView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

MenuBarItem item(MenuBarItem::Case c) { return MenuBarItem{c}; }

struct FakeLoginItem : platform::LoginItem {
    platform::LoginItemStatus current = platform::LoginItemStatus::notRegistered;
    platform::LoginItemStatus afterRegister = platform::LoginItemStatus::enabled;
    int registers = 0;
    platform::LoginItemStatus status() const override { return current; }
    std::optional<QString> registerItem() override
    {
        ++registers;
        current = afterRegister;
        return std::nullopt;
    }
    std::optional<QString> unregisterItem() override
    {
        current = platform::LoginItemStatus::notRegistered;
        return std::nullopt;
    }
};

struct Page {
    platform::Settings settings{testenv::scratchDir() + "/" + QUuid::createUuid().toString(QUuid::Id128) + ".conf"};
    FakeLoginItem login;
    std::function<void(bool)> answer;
    int tests = 0;
    std::unique_ptr<ui::MacSettingsView> view;

    explicit Page(platform::LoginItem* loginItem = nullptr, update::UpdateViewOptions update = {})
    {
        ui::SettingsServices s;
        s.loginItem = loginItem ? loginItem : &login;
        s.askNotifications = [this](QObject*, std::function<void(bool)> done) { answer = std::move(done); };
        s.sendTestNotification = [this] { ++tests; };
        s.build.version = QStringLiteral("1.0.0");
        s.update = std::move(update);
        view = std::make_unique<ui::MacSettingsView>(settings, std::move(s));
    }
    template <typename T> T* find(const QString& name) const { return view->findChild<T*>(name); }
};

}  // namespace

TEST(SettingsModel, MenuBarItemsStayCanonical)
{
    EXPECT_EQ(ui::menuBarItemsWith(QStringLiteral("temperature,cpu"), item(MenuBarItem::gpu), true),
              QStringLiteral("cpu,gpu,temperature"));
    EXPECT_EQ(ui::menuBarItemsWith(QStringLiteral("cpu,cpu,memory"), item(MenuBarItem::memory), false), QStringLiteral("cpu"));
    EXPECT_EQ(ui::menuBarItemsWith(QStringLiteral("cpu"), item(MenuBarItem::cpu), false), QString());
    EXPECT_TRUE(ui::isMenuBarItemShown(QStringLiteral("memory,cpu,cpu"), item(MenuBarItem::cpu)));
    EXPECT_FALSE(ui::isMenuBarItemShown(QString(), item(MenuBarItem::cpu)));
}

TEST(SettingsModel, ThresholdPickerKeepsAStrangeStoredValue)
{
    const auto usual = ui::thresholdPicker({85, 90, 95, 100}, u8("°C"), 95);
    EXPECT_EQ(usual.texts, (QStringList{u8("85°C"), u8("90°C"), u8("95°C"), u8("100°C")}));
    EXPECT_EQ(usual.current, 2);
    const auto odd = ui::thresholdPicker({70, 80, 90, 95}, QStringLiteral("%"), 87.5);
    EXPECT_EQ(odd.texts, (QStringList{"70%", "80%", "87.5%", "90%", "95%"}));
    EXPECT_EQ(odd.current, 2);
}

TEST(SettingsView, FreshUserDefaults)
{
    Page p;
    for (const char* key : {"alerts.enabled", "alerts.cpu", "alerts.memory", "alerts.storage", "alerts.thermal",
                            "alerts.temperature", "alerts.accessory", "menubar.showIcons"})
        EXPECT_TRUE(p.find<QCheckBox>(QString::fromLatin1(key))->isChecked()) << key;
    EXPECT_EQ(p.find<QComboBox>(QStringLiteral("alerts.cpuThreshold"))->currentText(), QStringLiteral("90%"));
    EXPECT_EQ(p.find<QComboBox>(QStringLiteral("alerts.storageThreshold"))->currentText(), QStringLiteral("10%"));
    EXPECT_EQ(p.find<QComboBox>(QStringLiteral("alerts.temperatureThreshold"))->currentText(), u8("95°C"));
    for (const MenuBarItem& i : MenuBarItem::allCases) {
        const bool on = i.value == MenuBarItem::cpu || i.value == MenuBarItem::memory || i.value == MenuBarItem::temperature;
        EXPECT_EQ(p.find<QCheckBox>(QStringLiteral("menubar.") + i.rawValue())->isChecked(), on) << i.rawValue().toStdString();
    }
    EXPECT_TRUE(p.find<QWidget>(QStringLiteral("versionRow")));
    EXPECT_FALSE(p.find<QWidget>(QStringLiteral("filingRow")));
}

TEST(SettingsView, MenuBarSwitchesWriteTheCanonicalList)
{
    Page p;
    p.settings.setValue(QStringLiteral("menubar.items"), QStringLiteral("temperature,cpu"));
    p.find<QCheckBox>(QStringLiteral("menubar.gpu"))->click();
    EXPECT_EQ(p.settings.stringValue(QStringLiteral("menubar.items")), QStringLiteral("cpu,gpu,temperature"));
    for (const char* name : {"menubar.cpu", "menubar.gpu", "menubar.temperature"})
        p.find<QCheckBox>(QString::fromLatin1(name))->click();
    EXPECT_EQ(p.settings.stringValue(QStringLiteral("menubar.items")), QString());
    EXPECT_TRUE(p.settings.contains(QStringLiteral("menubar.items")));
}

TEST(SettingsView, ButtonsShareOneTypeStyle)
{
    Page p;
    p.view->show();
    const QFont font = p.find<QPushButton>(QStringLiteral("testNotification"))->font();
    EXPECT_EQ(QFontInfo(p.find<QPushButton>(QStringLiteral("checkForUpdate"))->font()).pixelSize(), QFontInfo(font).pixelSize());
    const auto buttons = p.view->findChildren<QPushButton*>();
    EXPECT_GE(buttons.size(), 3);  // the login-items, update and test buttons at least
    for (const QPushButton* button : buttons) EXPECT_EQ(button->font(), font) << button->text().toStdString();
}

TEST(SettingsView, AlertsOffDisablesTheKindsButNotTheTest)
{
    Page p;
    p.view->show();
    p.find<QCheckBox>(QStringLiteral("alerts.enabled"))->click();
    EXPECT_FALSE(p.settings.boolValue(QStringLiteral("alerts.enabled")));
    EXPECT_FALSE(p.find<QWidget>(QStringLiteral("alertKinds"))->isEnabled());
    auto* test = p.find<QPushButton>(QStringLiteral("testNotification"));
    EXPECT_TRUE(test->isEnabled());
    test->click();
    EXPECT_EQ(p.tests, 1);

    // A kind switched off hides its picker and keeps the stored threshold.
    p.settings.setValue(QStringLiteral("alerts.cpuThreshold"), 87.0);
    p.settings.setValue(QStringLiteral("alerts.cpu"), false);
    auto* picker = p.find<QComboBox>(QStringLiteral("alerts.cpuThreshold"));
    EXPECT_FALSE(picker->isVisibleTo(p.view.get()));
    EXPECT_EQ(p.settings.doubleValue(QStringLiteral("alerts.cpuThreshold")), 87.0);
    p.settings.setValue(QStringLiteral("alerts.cpu"), true);
    EXPECT_TRUE(picker->isVisibleTo(p.view.get()));
    EXPECT_EQ(picker->currentText(), QStringLiteral("87%"));
}

TEST(SettingsView, LoginItemNeedingApprovalTurnsTheSwitchBack)
{
    Page p;
    p.view->show();
    p.login.afterRegister = platform::LoginItemStatus::requiresApproval;
    auto* launch = p.find<QCheckBox>(QStringLiteral("launchAtLogin"));
    launch->click();
    EXPECT_FALSE(launch->isChecked());
    EXPECT_TRUE(p.find<QWidget>(QStringLiteral("approvalRow"))->isVisible());
    launch->click();
    EXPECT_EQ(p.login.registers, 2);
}

TEST(SettingsView, AFailedRegistrationShowsWhyAndTheRealStatus)
{
    QTemporaryDir home;
    QFile blocker(home.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    platform::AutostartLoginItem login(home.filePath(QStringLiteral("file/autostart")), QStringLiteral("/usr/bin/kestrova"));
    Page p(&login);
    p.view->show();
    auto* launch = p.find<QCheckBox>(QStringLiteral("launchAtLogin"));
    launch->click();
    EXPECT_FALSE(launch->isChecked());
    auto* error = p.find<ui::TextLabel>(QStringLiteral("loginItemError"));
    EXPECT_TRUE(error->isVisible());
    EXPECT_TRUE(error->text().startsWith(u8("设置失败：")));
}

TEST(SettingsView, NotificationWarningOnlyOnADefiniteNo)
{
    Page p;
    p.view->show();
    auto* warning = p.find<QWidget>(QStringLiteral("notificationWarning"));
    EXPECT_FALSE(warning->isVisible());  // not answered yet
    ASSERT_TRUE(p.answer);
    p.answer(false);
    EXPECT_TRUE(warning->isVisible());
    p.view->hide();
    p.view->show();
    p.answer(true);
    EXPECT_FALSE(warning->isVisible());
}

namespace {

const bool curlReady = (net::HttpSession::globalInit(), true);

TEST(SettingsView, UpdateSectionChecksOnlyWhenAskedAndShowsTheOutcome)
{
    ASSERT_TRUE(curlReady);
    speedserver::LoopbackHosts hosts({"maker.test"});
    auto& server = hosts.host("maker.test");
    update::UpdateViewOptions options;
    auto config = std::make_shared<net::HttpTestConfig>();
    config->caPem = hosts.caPem();
    config->connectTo = hosts.connectTo();
    options.fetch.test = config;
    options.manifestUrl = QStringLiteral("https://maker.test/downloads/kestrova/latest.json");
    options.version = QStringLiteral("1.2.0");
    options.build = QStringLiteral("5");

    struct Case {
        std::optional<std::string> manifest;  // none: the site answers 404
        const char* outcome;
        bool link;
    };
    const Case cases[] = {
        {R"({"release":{"version":"1.3","build":"1","minimumMacOS":"14.0"}})", "查看新版本 1.3", true},
        {R"({"release":{"version":"1.2","build":"5","minimumMacOS":"14.0"}})", "你正在使用最新的官网版。", false},
        {R"({"release":null})", "官网暂时没有可下载的版本。", false},
        {std::nullopt, "无法检查更新，请稍后再试。", false},
    };
    for (const Case& c : cases) {
        server.clearFaults();
        if (c.manifest) {
            speedserver::Faults answer;
            answer.document = *c.manifest;
            server.setFaults("/downloads/kestrova/latest.json", answer);
        }
        server.resetCounters();
        Page p(nullptr, options);
        p.view->show();
        auto* view = p.view->findChild<update::DirectUpdateView*>();
        ASSERT_TRUE(view);
        auto* text = p.find<ui::TextLabel>(QStringLiteral("updateOutcome"));
        auto* link = p.find<QPushButton>(QStringLiteral("updateOutcomeLink"));
        QTest::qWait(50);
        EXPECT_EQ(server.totalRequests(), 0) << "no check on opening";
        EXPECT_FALSE(text->isVisible() || link->isVisible());

        p.find<QPushButton>(QStringLiteral("checkForUpdate"))->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->loading(); }, 15000));
        EXPECT_EQ(server.totalRequests(), 1);
        EXPECT_EQ(link->isVisible(), c.link) << c.outcome;
        EXPECT_EQ(text->isVisible(), !c.link) << c.outcome;
        EXPECT_EQ(c.link ? link->text() : text->text(), u8(c.outcome));
    }
}

}  // namespace
