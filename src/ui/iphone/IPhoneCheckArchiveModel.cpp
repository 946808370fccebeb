#include "ui/iphone/IPhoneCheckArchiveModel.h"

#include "platform/DateText.h"
#include "platform/Text.h"

namespace ui::iphonecheck {

ArchiveSelection syncSelection(ArchiveSelection current, const QList<QUuid>& ids)
{
    ArchiveSelection next = current;
    if (!next.selection || !ids.contains(*next.selection)) {
        next.selection = ids.isEmpty() ? std::nullopt : std::optional(ids.first());
    }
    if (next.comparison && !ids.contains(*next.comparison)) next.comparison.reset();
    if (next.selection != current.selection) next.comparison.reset();
    return next;
}

ArchiveSelection select(ArchiveSelection current, const std::optional<QUuid>& id)
{
    if (id == current.selection) return current;
    return ArchiveSelection{id, std::nullopt};
}

QString recordTitle(const IPhoneCheckArchiveRecord& record) { return record.label.value_or(record.snapshot.modelName); }

QString recordDateText(Date date) { return platform::dateText(date, platform::DateStyle::dateTime); }

const IPhoneCheckArchiveRecord* findRecord(const QList<IPhoneCheckArchiveRecord>& records, const std::optional<QUuid>& id)
{
    if (!id) return nullptr;
    for (const IPhoneCheckArchiveRecord& record : records)
        if (record.id == *id) return &record;
    return nullptr;
}

const IPhoneCheckArchiveRecord* comparisonRecord(const QList<IPhoneCheckArchiveRecord>& records, const ArchiveSelection& s)
{
    if (!s.comparison || s.comparison == s.selection) return nullptr;
    return findRecord(records, s.comparison);
}

ReportPair reportPair(const IPhoneCheckSnapshot& selected, const IPhoneCheckSnapshot* compared)
{
    if (!compared) return {selected, std::nullopt};
    if (compared->date > selected.date) return {*compared, selected};
    return {selected, *compared};
}

std::vector<PickerOption> comparisonOptions(const QList<IPhoneCheckArchiveRecord>& records, const std::optional<QUuid>& selected)
{
    std::vector<PickerOption> options{{L("单份报告"), std::nullopt}};
    for (const IPhoneCheckArchiveRecord& record : records) {
        if (record.id == selected) continue;
        options.push_back({recordTitle(record) + QStringLiteral(" · ") + recordDateText(record.snapshot.date), record.id});
    }
    return options;
}

bool rowChanged(IPhoneSnapshotField field, const IPhoneCheckSnapshot& earlier, const IPhoneCheckSnapshot& later)
{
    if (earlier.modelCode != later.modelCode) return false;
    const auto before = iphone::text(field, earlier);
    const auto after = iphone::text(field, later);
    return before && after && *before != *after;
}

namespace {

SnapshotHeading heading(const IPhoneCheckSnapshot& snapshot) { return {snapshot.modelName, recordDateText(snapshot.date)}; }

ArchiveDetail detail(const QList<IPhoneCheckArchiveRecord>& records, const IPhoneCheckArchiveRecord& selected,
                     const ArchiveSelection& s)
{
    ArchiveDetail d;
    d.title = recordTitle(selected);
    const IPhoneCheckArchiveRecord* compared = comparisonRecord(records, s);
    if (records.size() < 2) {
        d.pickerHint = L("保存两份档案后，可以手动选择对比。");
    } else {
        d.options = comparisonOptions(records, selected.id);
        for (size_t i = 0; i < d.options.size(); ++i)
            if (compared && d.options[i].id == compared->id) d.currentOption = int(i);
    }
    d.pair = reportPair(selected.snapshot, compared ? &compared->snapshot : nullptr);
    d.comparing = d.pair.earlier.has_value();
    d.later = heading(d.pair.later);
    if (d.pair.earlier) {
        d.earlier = heading(*d.pair.earlier);
        d.differentModels = d.pair.earlier->modelCode != d.pair.later.modelCode;
    }
    const QString notRead = L("未读取");
    for (IPhoneSnapshotField field : iphone::allSnapshotFields) {
        DetailRow row;
        row.title = iphone::title(field);
        row.later = iphone::text(field, d.pair.later).value_or(notRead);
        if (d.pair.earlier) {
            row.earlier = iphone::text(field, *d.pair.earlier).value_or(notRead);
            row.changed = rowChanged(field, *d.pair.earlier, d.pair.later);
        }
        d.rows.push_back(row);
    }
    return d;
}

}  // namespace

ArchiveWindowModel archiveWindow(const QList<IPhoneCheckArchiveRecord>& records, const std::optional<QString>& error,
                                 const ArchiveSelection& selection)
{
    ArchiveWindowModel model;
    model.error = error;
    model.empty = records.isEmpty();
    for (const IPhoneCheckArchiveRecord& record : records)
        model.list.push_back({record.id, recordTitle(record), recordDateText(record.snapshot.date)});
    if (const IPhoneCheckArchiveRecord* selected = findRecord(records, selection.selection))
        model.detail = detail(records, *selected, selection);
    return model;
}

}  // namespace ui::iphonecheck
