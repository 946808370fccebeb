#include "ui/iphone/IPhoneCheckArchiveView.h"
#include "ui/iphone/IPhoneReportPDFPreview.h"

#include "ui/kit/Confirmation.h"
#include "ui/kit/InfoRow.h"
#include "ui/kit/Paragraph.h"
#include "ui/kit/TextLabel.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace ui;
using namespace ui::iphonecheck;
using iphone::IPhoneCheckArchive;
using iphone::IPhoneCheckArchiveRecord;
using iphone::IPhoneCheckSnapshot;

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

IPhoneCheckSnapshot snapshot(double seconds, const QString& name)
{
    IPhoneCheckSnapshot s;
    s.date = Date{seconds};
    s.modelName = name;
    s.modelCode = QStringLiteral("iPhone14,5");
    s.cycleCount = qint64(seconds);
    return s;
}

class ArchiveViewTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString url = dir.path() + QStringLiteral("/iPhoneChecks/archive-v1.json");
    IPhoneCheckArchive archive{url};
    std::vector<ReportPair> previews;

    void SetUp() override { archive.load(); }

    // Newest first: "C" (300), "B" (200), "A" (100).
    void addThree()
    {
        ASSERT_TRUE(archive.add(snapshot(100, QStringLiteral("iPhone A")), QString()));
        ASSERT_TRUE(archive.add(snapshot(200, QStringLiteral("iPhone B")), QString()));
        ASSERT_TRUE(archive.add(snapshot(300, QStringLiteral("iPhone C")), QString()));
    }

    std::unique_ptr<IPhoneCheckArchiveView> open()
    {
        auto view = std::make_unique<IPhoneCheckArchiveView>(archive, [this](QWidget*, const ReportPair& pair) { previews.push_back(pair); });
        view->show();
        return view;
    }

    QUuid idOf(int index) const { return archive.records().at(index).id; }

    static QStringList columnTexts(QWidget* view)
    {
        QStringList texts;
        QWidget* report = view->findChild<QWidget*>(QStringLiteral("archive.report"));
        for (QWidget* w : report->findChildren<QWidget*>()) {
            if (auto* label = qobject_cast<TextLabel*>(w)) texts << label->text();
            else if (auto* paragraph = qobject_cast<Paragraph*>(w)) texts << paragraph->text();
        }
        return texts;
    }
};

}  // namespace

TEST_F(ArchiveViewTest, EmptyArchiveShowsOnlyTheEmptyView)
{
    auto view = open();
    auto* body = view->findChild<QWidget*>(QStringLiteral("archive.empty"));
    ASSERT_TRUE(body);
    EXPECT_TRUE(body->isVisible());
    EXPECT_FALSE(view->findChild<QListWidget*>(QStringLiteral("archive.list"))->isVisible());
    EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("archive.detail")));
    EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("archive.error"))->isVisible());
    EXPECT_TRUE(view->findChild<QPushButton*>(QStringLiteral("archive.done"))->isVisible());
}

TEST_F(ArchiveViewTest, OneRecordShowsTheHintInsteadOfThePicker)
{
    ASSERT_TRUE(archive.add(snapshot(100, QStringLiteral("iPhone A")), QString()));
    auto view = open();
    EXPECT_EQ(view->selection().selection, idOf(0));
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("archive.pickerHint")));
    EXPECT_FALSE(view->findChild<QComboBox*>(QStringLiteral("archive.picker")));
}

TEST_F(ArchiveViewTest, OpensOnTheNewestAsASingleReportAndCompares)
{
    addThree();
    auto view = open();
    EXPECT_EQ(view->selection(), (ArchiveSelection{idOf(0), std::nullopt}));
    auto* list = view->findChild<QListWidget*>(QStringLiteral("archive.list"));
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentRow(), 0);
    auto* picker = view->findChild<QComboBox*>(QStringLiteral("archive.picker"));
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->currentText(), u("单份报告"));
    EXPECT_TRUE(picker->itemText(1).startsWith(QStringLiteral("iPhone B · ")));
    EXPECT_EQ(view->findChildren<InfoRow*>().size(), 18);

    // Select the middle record, then compare it with the newer one: the newer goes right.
    list->setCurrentRow(1);
    EXPECT_EQ(view->selection().selection, idOf(1));
    picker = view->findChild<QComboBox*>(QStringLiteral("archive.picker"));
    ASSERT_EQ(picker->itemText(1).left(8), QStringLiteral("iPhone C"));
    picker->setCurrentIndex(1);
    emit picker->activated(1);
    QStringList texts = columnTexts(view.get());
    ASSERT_GE(texts.size(), 6);
    EXPECT_EQ(texts.mid(0, 2), (QStringList{u("较早记录"), QStringLiteral("iPhone B")}));
    EXPECT_EQ(texts.mid(3, 2), (QStringList{u("较新记录"), QStringLiteral("iPhone C")}));
    // Cycles 200 → 300: the later value is drawn in blue.
    auto* cycles = view->findChild<QWidget*>(QStringLiteral("archive.row3"));
    EXPECT_EQ(cycles->findChild<TextLabel*>(QStringLiteral("later"))->color(), color(Palette::blue));
    EXPECT_EQ(cycles->findChild<TextLabel*>(QStringLiteral("later"))->text(), u("300 次"));

    view->previewReport();
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0].later.modelName, QStringLiteral("iPhone C"));
    EXPECT_EQ(previews[0].earlier->modelName, QStringLiteral("iPhone B"));

    // Comparing with an older record keeps the selected one on the right.
    picker = view->findChild<QComboBox*>(QStringLiteral("archive.picker"));
    emit picker->activated(2);
    texts = columnTexts(view.get());
    EXPECT_EQ(texts.mid(0, 2), (QStringList{u("较早记录"), QStringLiteral("iPhone A")}));
    EXPECT_EQ(texts.mid(3, 2), (QStringList{u("较新记录"), QStringLiteral("iPhone B")}));

    // Another record in the list: back to a single report.
    list->setCurrentRow(2);
    EXPECT_EQ(view->selection(), (ArchiveSelection{idOf(2), std::nullopt}));
    EXPECT_EQ(view->findChild<QComboBox*>(QStringLiteral("archive.picker"))->currentIndex(), 0);
}

TEST_F(ArchiveViewTest, DeletingTheSelectedRecord)
{
    addThree();
    auto view = open();
    view->setComparison(idOf(2));
    view->selectRecord(idOf(1));
    view->setComparison(idOf(2));
    view->startDelete();
    auto* box = view->findChild<ConfirmationDialog*>(QStringLiteral("archive.deleteDialog"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->confirmation().title, u("删除这份档案？"));
    box->findChild<QPushButton*>(QStringLiteral("archive.deleteConfirm"))->click();
    ASSERT_EQ(archive.records().size(), 2);
    EXPECT_EQ(archive.records().at(1).snapshot.modelName, QStringLiteral("iPhone A"));
    // The newest remaining record, as a single report.
    EXPECT_EQ(view->selection(), (ArchiveSelection{idOf(0), std::nullopt}));
    EXPECT_FALSE(view->deleting());

    // Cancelling deletes nothing.
    view->startDelete();
    for (auto* dialog : view->findChildren<ConfirmationDialog*>(QStringLiteral("archive.deleteDialog")))
        if (dialog->isVisible()) dialog->findChild<QPushButton*>(QStringLiteral("archive.deleteCancel"))->click();
    EXPECT_EQ(archive.records().size(), 2);

    view->confirmDelete();  // nothing asked: nothing happens
    EXPECT_EQ(archive.records().size(), 2);
    for (int i = 0; i < 2; ++i) {
        view->startDelete();
        view->confirmDelete();
    }
    EXPECT_TRUE(archive.records().isEmpty());
    EXPECT_EQ(view->selection(), ArchiveSelection{});
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("archive.empty"))->isVisible());
}

TEST_F(ArchiveViewTest, Renaming)
{
    ASSERT_TRUE(archive.add(snapshot(100, QStringLiteral("iPhone A")), u("旧名字")));
    auto view = open();
    auto titles = [&] {
        auto* list = view->findChild<QListWidget*>(QStringLiteral("archive.list"));
        return QStringList{list->itemWidget(list->item(0))->findChild<Paragraph*>(QStringLiteral("archive.rowTitle"))->text(),
                           view->findChild<Paragraph*>(QStringLiteral("archive.title"))->text()};
    };
    EXPECT_EQ(titles(), (QStringList{u("旧名字"), u("旧名字")}));

    // Cancel: nothing changes, and the next dialog starts from the label again.
    view->startRename();
    auto* field = view->findChild<QLineEdit*>(QStringLiteral("archive.renameField"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), u("旧名字"));
    EXPECT_EQ(field->placeholderText(), u("档案名称（可选）"));
    field->setText(u("打了一半"));
    view->findChild<QPushButton*>(QStringLiteral("archive.renameCancel"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view->renaming());
    EXPECT_EQ(archive.records().at(0).label, u("旧名字"));
    view->startRename();
    field = view->findChild<QLineEdit*>(QStringLiteral("archive.renameField"));
    EXPECT_EQ(field->text(), u("旧名字"));

    // Only spaces remove the label: the model's name shows instead.
    field->setText(QStringLiteral("   \u3000 "));
    view->findChild<QPushButton*>(QStringLiteral("archive.renameSave"))->click();
    EXPECT_EQ(archive.records().at(0).label, std::nullopt);
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("iPhone A"), QStringLiteral("iPhone A")}));
    EXPECT_EQ(view->selection().selection, idOf(0));
}

TEST_F(ArchiveViewTest, FailedWriteShowsTheBandUntilARetryReads)
{
    addThree();
    QFile file(url);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();
    auto view = open();
    auto* band = view->findChild<QWidget*>(QStringLiteral("archive.error"));
    EXPECT_FALSE(band->isVisible());

    // A folder where the file should be: the atomic replace fails (also for root).
    ASSERT_TRUE(QFile::remove(url));
    ASSERT_TRUE(QDir().mkpath(url + QStringLiteral("/inside")));
    view->startRename();
    view->confirmRename(u("新名字"));
    EXPECT_EQ(archive.records().size(), 3);
    EXPECT_EQ(archive.records().at(0).label, std::nullopt);
    EXPECT_TRUE(band->isVisible());
    EXPECT_TRUE(band->findChild<TextLabel*>()->text() == u("保存失败，现有记录未更改。请重试。"));
    EXPECT_EQ(view->findChild<QListWidget*>(QStringLiteral("archive.list"))->count(), 3);

    // The file back; "重试" reads it and the band goes.
    ASSERT_TRUE(QDir(url).removeRecursively());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(saved);
    file.close();
    view->findChild<QPushButton*>(QStringLiteral("archive.retry"))->click();
    EXPECT_FALSE(archive.error());
    EXPECT_FALSE(band->isVisible());
}

TEST_F(ArchiveViewTest, EscapeCloses)
{
    addThree();
    auto view = open();
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_FALSE(view->isVisible());
}

TEST_F(ArchiveViewTest, PreviewButtonOpensTheReportOfTheDetail)
{
    addThree();
    QWidget parent;
    IPhoneCheckArchiveView view(archive, systemReportPreview(), &parent);
    view.setComparison(idOf(2));
    view.previewReport();
    view.setComparison(std::nullopt);
    view.previewReport();
    const auto previews = view.findChildren<IPhoneReportPDFPreview*>();
    ASSERT_EQ(previews.size(), 2);
    EXPECT_EQ(previews[0]->request().later.modelName, QStringLiteral("iPhone C"));
    EXPECT_EQ(previews[0]->request().earlier->modelName, QStringLiteral("iPhone A"));
    EXPECT_FALSE(previews[1]->request().earlier);
    EXPECT_NE(previews[0]->request().id, previews[1]->request().id);
    for (auto* preview : previews) preview->reject();
}

// The longest label the archive keeps fills more than two lines of the list's row and of the
// heading at the window's smallest size: both stop at the second line with an ellipsis, and the row's title stays above its date,
// inside the row.
TEST_F(ArchiveViewTest, LongTitlesEndInAnEllipsisOnTheSecondLine)
{
    QString longLabel;
    while (longLabel.size() < 60) longLabel += u("二手 iPhone 13 验机：电池健康度与循环次数、闪存铠侠（Kioxia）");
    longLabel = longLabel.left(59) + u("末");
    ASSERT_TRUE(archive.add(snapshot(100, QStringLiteral("iPhone A")), longLabel));
    ASSERT_EQ(archive.records().front().label, longLabel);
    auto view = open();
    view->resize(view->minimumSize());
    QApplication::processEvents();

    auto* list = view->findChild<QListWidget*>(QStringLiteral("archive.list"));
    QWidget* row = list->itemWidget(list->item(0));
    auto* title = row->findChild<Paragraph*>(QStringLiteral("archive.rowTitle"));
    auto* date = row->findChild<TextLabel*>();
    ASSERT_TRUE(title && date);
    const QStringList rowLines = title->shownLines();
    ASSERT_EQ(rowLines.size(), 2);
    EXPECT_TRUE(rowLines.back().endsWith(u("…")));
    EXPECT_GE(title->height(), title->heightForWidth(title->width()));
    EXPECT_LE(title->geometry().bottom(), date->geometry().top());
    EXPECT_LE(date->geometry().bottom(), row->height() - 1);
    EXPECT_LE(row->height(), list->visualItemRect(list->item(0)).height());

    auto* heading = view->findChild<Paragraph*>(QStringLiteral("archive.title"));
    ASSERT_TRUE(heading);
    const QStringList headingLines = heading->shownLines();
    ASSERT_EQ(headingLines.size(), 2);
    EXPECT_TRUE(headingLines.back().endsWith(u("…")));
    EXPECT_GE(heading->height(), heading->heightForWidth(heading->width()));
}
