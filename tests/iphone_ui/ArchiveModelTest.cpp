#include "ui/iphone/IPhoneCheckArchiveModel.h"

#include <gtest/gtest.h>

using namespace ui::iphonecheck;
using iphone::IPhoneCheckArchiveRecord;
using iphone::IPhoneCheckSnapshot;
using iphone::IPhoneSnapshotField;

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

IPhoneCheckSnapshot snapshot(double seconds, QString code = QStringLiteral("iPhone14,5"))
{
    IPhoneCheckSnapshot s;
    s.date = Date{seconds};
    s.modelName = QStringLiteral("iPhone 13");
    s.modelCode = std::move(code);
    return s;
}

IPhoneCheckArchiveRecord record(double seconds, std::optional<QString> label = std::nullopt)
{
    return {QUuid::createUuid(), std::move(label), snapshot(seconds)};
}

QUuid idA = QUuid::createUuid(), idB = QUuid::createUuid(), idC = QUuid::createUuid();

}  // namespace

TEST(ArchiveModel, SyncSelection)
{
    const struct {
        const char* name;
        ArchiveSelection before;
        QList<QUuid> ids;
        ArchiveSelection after;
    } cases[] = {
        {"opening selects the newest", {}, {idA, idB, idC}, {idA, std::nullopt}},
        {"a selection still there stays with its comparison", {idB, idC}, {idA, idB, idC}, {idB, idC}},
        {"a deleted selection moves to the newest and drops the comparison", {idB, idC}, {idA, idC}, {idA, std::nullopt}},
        {"a deleted comparison is dropped", {idA, idC}, {idA, idB}, {idA, std::nullopt}},
        {"the last record gone", {idA, std::nullopt}, {}, {std::nullopt, std::nullopt}},
        {"empty archive stays empty", {}, {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(syncSelection(c.before, c.ids), c.after) << c.name;
}

TEST(ArchiveModel, SelectingAnotherRecordEndsTheComparison)
{
    EXPECT_EQ(select({idA, idB}, idC), (ArchiveSelection{idC, std::nullopt}));
    EXPECT_EQ(select({idA, idB}, idA), (ArchiveSelection{idA, idB}));
}

TEST(ArchiveModel, RequestPutsTheLaterSnapshotLast)
{
    const IPhoneCheckSnapshot older = snapshot(100), newer = snapshot(200), same = snapshot(100);
    const struct {
        const char* name;
        const IPhoneCheckSnapshot* selected;
        const IPhoneCheckSnapshot* compared;
        const IPhoneCheckSnapshot* later;
        const IPhoneCheckSnapshot* earlier;
    } cases[] = {
        {"single", &older, nullptr, &older, nullptr},
        {"compared is later", &older, &newer, &newer, &older},
        {"compared is older", &newer, &older, &newer, &older},
        {"equal dates: the selected one is later", &older, &same, &older, &same},
    };
    for (const auto& c : cases) {
        IPhoneCheckSnapshot selected = *c.selected;
        selected.modelName = QStringLiteral("selected");
        std::optional<IPhoneCheckSnapshot> compared;
        if (c.compared) {
            compared = *c.compared;
            compared->modelName = QStringLiteral("compared");
        }
        const ReportPair pair = reportPair(selected, compared ? &*compared : nullptr);
        EXPECT_EQ(pair.later.date, c.later->date) << c.name;
        EXPECT_EQ(pair.later.modelName, c.later == c.selected ? QStringLiteral("selected") : QStringLiteral("compared")) << c.name;
        EXPECT_EQ(pair.earlier.has_value(), c.earlier != nullptr) << c.name;
        if (pair.earlier) {
            EXPECT_EQ(pair.earlier->modelName, c.earlier == c.selected ? QStringLiteral("selected") : QStringLiteral("compared")) << c.name;
        }
    }
}

TEST(ArchiveModel, PickerOptionsLeaveOutTheSelectedRecord)
{
    const QList<IPhoneCheckArchiveRecord> records{record(300, u("新机")), record(200), record(100, u("旧机"))};
    const auto options = comparisonOptions(records, records[1].id);
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0], (PickerOption{u("单份报告"), std::nullopt}));
    EXPECT_EQ(options[1].id, records[0].id);
    EXPECT_EQ(options[1].text, u("新机 · ") + recordDateText(Date{300}));
    EXPECT_EQ(options[2].id, records[2].id);
    EXPECT_TRUE(options[2].text.startsWith(u("旧机 · ")));
}

TEST(ArchiveModel, ChangeRule)
{
    IPhoneCheckSnapshot earlier = snapshot(100), later = snapshot(200);
    earlier.cycleCount = 100;
    later.cycleCount = 120;
    earlier.batteryHealth = 0.871;  // both print as 87%
    later.batteryHealth = 0.874;
    earlier.designCapacity = 3000;  // read on one side only
    later.profiles = 1;
    earlier.activated = true;
    later.activated = true;
    const struct {
        IPhoneSnapshotField field;
        bool changed;
    } cases[] = {
        {IPhoneSnapshotField::cycles, true},
        {IPhoneSnapshotField::batteryHealth, false},
        {IPhoneSnapshotField::designed, false},
        {IPhoneSnapshotField::profiles, false},
        {IPhoneSnapshotField::activated, false},
        {IPhoneSnapshotField::system, false},
    };
    for (const auto& c : cases) EXPECT_EQ(rowChanged(c.field, earlier, later), c.changed) << int(c.field);

    // Snapshots of different models highlight nothing, however their values differ.
    later.modelCode = QStringLiteral("iPhone15,2");
    for (IPhoneSnapshotField field : iphone::allSnapshotFields) EXPECT_FALSE(rowChanged(field, earlier, later));
}

TEST(ArchiveModel, WindowStates)
{
    // Empty.
    ArchiveWindowModel model = archiveWindow({}, std::nullopt, {});
    EXPECT_TRUE(model.empty);
    EXPECT_FALSE(model.detail);

    // One record: no picker, the hint.
    const QList<IPhoneCheckArchiveRecord> one{record(100, u("备用机"))};
    model = archiveWindow(one, u("保存失败，现有记录未更改。请重试。"), syncSelection({}, {one[0].id}));
    EXPECT_FALSE(model.empty);
    EXPECT_EQ(model.error, u("保存失败，现有记录未更改。请重试。"));
    ASSERT_EQ(model.list.size(), 1u);
    EXPECT_EQ(model.list[0].title, u("备用机"));
    ASSERT_TRUE(model.detail);
    EXPECT_EQ(model.detail->title, u("备用机"));
    EXPECT_EQ(model.detail->pickerHint, u("保存两份档案后，可以手动选择对比。"));
    EXPECT_TRUE(model.detail->options.empty());
    EXPECT_FALSE(model.detail->comparing);
    ASSERT_EQ(model.detail->rows.size(), 18u);
    EXPECT_EQ(model.detail->rows[0].title, u("系统版本"));
    EXPECT_EQ(model.detail->rows[0].later, u("未读取"));

    // Three records, comparing the newest with the oldest of another model.
    QList<IPhoneCheckArchiveRecord> three{record(300), record(200), record(100)};
    three[2].snapshot.modelCode = QStringLiteral("iPhone12,1");
    three[2].snapshot.cycleCount = 10;
    three[0].snapshot.cycleCount = 20;
    model = archiveWindow(three, std::nullopt, {three[0].id, three[2].id});
    ASSERT_TRUE(model.detail);
    EXPECT_FALSE(model.detail->pickerHint);
    EXPECT_EQ(model.detail->options.size(), 3u);
    EXPECT_EQ(model.detail->currentOption, 2);
    EXPECT_TRUE(model.detail->comparing);
    EXPECT_TRUE(model.detail->differentModels);
    EXPECT_EQ(model.detail->rows[3].earlier, u("10 次"));
    EXPECT_EQ(model.detail->rows[3].later, u("20 次"));
    EXPECT_FALSE(model.detail->rows[3].changed);

    // A comparison naming the selected record is a single report.
    model = archiveWindow(three, std::nullopt, {three[1].id, three[1].id});
    EXPECT_FALSE(model.detail->comparing);
    EXPECT_EQ(model.detail->currentOption, 0);
}
