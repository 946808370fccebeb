#include "ui/update/DirectUpdateView.h"

#include "platform/Text.h"
#include "ui/Theme.h"
#include "ui/kit/Navigator.h"
#include "ui/kit/TextLabel.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace update {

UpdateViewModel updateViewModel(bool checkOnOpen, const QString& version, bool loading,
                                const std::optional<UpdateResult>& result)
{
    UpdateViewModel m;
    m.showsVersion = checkOnOpen;
    m.version = version;
    m.buttonEnabled = !loading;
    m.showsProgress = loading;
    if (!result) return m;
    switch (result->kind) {
    case UpdateResult::available:
        if (result->requirement) {
            m.outcome = L("新版本 ") + result->version + L(" 需要 macOS ") + *result->requirement + L(" 或更新版本。");
        } else {
            m.outcome = L("查看新版本 ") + result->version;
            m.outcomeIsLink = true;
        }
        break;
    case UpdateResult::upToDate: m.outcome = L("你正在使用最新的官网版。"); break;
    case UpdateResult::noRelease: m.outcome = L("官网暂时没有可下载的版本。"); break;
    case UpdateResult::failed: m.outcome = L("无法检查更新，请稍后再试。"); break;
    }
    return m;
}

QString programVersion()
{
    const QString v = QStringLiteral(KESTROVA_VERSION);
    return v.isEmpty() ? QStringLiteral("0") : v;
}

QString programBuild()
{
    const QString b = QStringLiteral(KESTROVA_BUILD);
    return b.isEmpty() ? QStringLiteral("0") : b;
}

DirectUpdateView::DirectUpdateView(bool checkOnOpen, ui::Navigator& navigator, Options options, QWidget* parent)
    : QWidget(parent), checkOnOpen_(checkOnOpen), navigator_(navigator), options_(std::move(options))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    versionRow_ = new QWidget(this);
    auto* versionLine = new QHBoxLayout(versionRow_);
    versionLine->setContentsMargins(0, 0, 0, 0);
    versionLine->addWidget(new ui::TextLabel(L("当前版本"), ui::TextStyle::body, versionRow_));
    versionLine->addStretch(1);
    versionValue_ = new ui::TextLabel(QString(), ui::TextStyle::body, versionRow_);
    versionValue_->setColor(ui::colors::secondaryText);
    versionLine->addWidget(versionValue_);
    column->addWidget(versionRow_);

    auto* buttonLine = new QHBoxLayout;
    buttonLine->setSpacing(8);
    button_ = new QPushButton(L("检查更新"), this);
    button_->setObjectName(QStringLiteral("checkForUpdate"));
    connect(button_, &QPushButton::clicked, this, &DirectUpdateView::checkForUpdate);
    buttonLine->addWidget(button_);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedSize(48, 6);
    progress_->setAccessibleName(L("正在检查更新"));
    buttonLine->addWidget(progress_);
    buttonLine->addStretch(1);
    column->addLayout(buttonLine);

    outcomeText_ = new ui::TextLabel(QString(), ui::TextStyle::body, this);
    outcomeText_->setObjectName(QStringLiteral("updateOutcome"));
    outcomeText_->setWordWrap(true);
    column->addWidget(outcomeText_);
    outcomeLink_ = new QPushButton(this);
    outcomeLink_->setObjectName(QStringLiteral("updateOutcomeLink"));
    outcomeLink_->setFlat(true);
    outcomeLink_->setCursor(Qt::PointingHandCursor);
    outcomeLink_->setFont(ui::textFont(ui::TextStyle::body));
    outcomeLink_->setStyleSheet(QStringLiteral("QPushButton { color: #409CFF; border: none; padding: 0; text-align: left; }"));
    connect(outcomeLink_, &QPushButton::clicked, this,
            [this] { navigator_.openUrl(QUrl(options_.downloadPageUrl)); });
    column->addWidget(outcomeLink_, 0, Qt::AlignLeft);
    refresh();
}

void DirectUpdateView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (checkOnOpen_ && !checkedOnOpen_) {
        checkedOnOpen_ = true;
        checkForUpdate();
    }
}

void DirectUpdateView::checkForUpdate()
{
    if (loading_) return;
    loading_ = true;
    result_.reset();
    refresh();
    auto* fetcher = new ManifestFetcher(options_.fetch, this);
    fetcher_ = fetcher;
    fetcher->fetch(options_.manifestUrl, [this, fetcher](std::optional<ManifestAnswer> answer) {
        result_ = evaluate(answer, options_.manifestUrl, options_.version, options_.build, options_.systemAtLeast);
        loading_ = false;
        fetcher->deleteLater();
        refresh();
    });
}

void DirectUpdateView::showOutcome(const UpdateResult& result)
{
    checkedOnOpen_ = true;
    result_ = result;
    refresh();
}

void DirectUpdateView::refresh()
{
    const UpdateViewModel m = updateViewModel(checkOnOpen_, options_.version, loading_, result_);
    versionRow_->setVisible(m.showsVersion);
    versionValue_->setText(m.version);
    button_->setEnabled(m.buttonEnabled);
    progress_->setVisible(m.showsProgress);
    outcomeText_->setVisible(!m.outcome.isEmpty() && !m.outcomeIsLink);
    outcomeText_->setText(m.outcomeIsLink ? QString() : m.outcome);
    outcomeLink_->setVisible(m.outcomeIsLink);
    outcomeLink_->setText(m.outcomeIsLink ? m.outcome : QString());
}

}  // namespace update
