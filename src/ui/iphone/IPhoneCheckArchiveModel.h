#pragma once

#include "iphone/check/IPhoneCheckArchive.h"
#include "iphone/check/IPhoneCheckSnapshot.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

namespace ui::iphonecheck {

using iphone::IPhoneCheckArchiveRecord;
using iphone::IPhoneCheckSnapshot;
using iphone::IPhoneSnapshotField;

// What the archive window points at: the record on show and the one it is compared with.
struct ArchiveSelection {
    std::optional<QUuid> selection;
    std::optional<QUuid> comparison;
    bool operator==(const ArchiveSelection&) const = default;
};

// Keeps the selection on a record that still exists (else the newest) and drops a comparison whose
// record is gone. A changed selection always starts as a single report.
ArchiveSelection syncSelection(ArchiveSelection current, const QList<QUuid>& ids);
// The user picked another record in the list.
ArchiveSelection select(ArchiveSelection current, const std::optional<QUuid>& id);

// The label, or the model's name for a record without one.
QString recordTitle(const IPhoneCheckArchiveRecord& record);
// Year, abbreviated month, day, hour and minute in the user's locale.
QString recordDateText(Date date);

const IPhoneCheckArchiveRecord* findRecord(const QList<IPhoneCheckArchiveRecord>& records, const std::optional<QUuid>& id);
// The compared record; none when it is the selected one or is gone.
const IPhoneCheckArchiveRecord* comparisonRecord(const QList<IPhoneCheckArchiveRecord>& records, const ArchiveSelection& s);

// The two snapshots a detail shows, in time order: `earlier` is never dated after `later`.
struct ReportPair {
    IPhoneCheckSnapshot later;
    std::optional<IPhoneCheckSnapshot> earlier;
    bool operator==(const ReportPair&) const = default;
};
ReportPair reportPair(const IPhoneCheckSnapshot& selected, const IPhoneCheckSnapshot* compared);

struct PickerOption {
    QString text;
    std::optional<QUuid> id;  // none: "单份报告"
    bool operator==(const PickerOption&) const = default;
};
std::vector<PickerOption> comparisonOptions(const QList<IPhoneCheckArchiveRecord>& records, const std::optional<QUuid>& selected);

// A comparison row is highlighted only when both sides were read, their texts differ, and both
// snapshots come from the same model.
bool rowChanged(IPhoneSnapshotField field, const IPhoneCheckSnapshot& earlier, const IPhoneCheckSnapshot& later);

struct DetailRow {
    QString title;
    QString earlier;  // comparison only
    QString later;    // the value of a single report
    bool changed = false;
    bool operator==(const DetailRow&) const = default;
};

struct SnapshotHeading {
    QString modelName;
    QString date;
    bool operator==(const SnapshotHeading&) const = default;
};

// The right side of the window for the selected record.
struct ArchiveDetail {
    QString title;
    std::optional<QString> pickerHint;  // fewer than two records
    std::vector<PickerOption> options;  // empty while the hint shows
    int currentOption = 0;
    bool comparing = false;
    SnapshotHeading later;
    std::optional<SnapshotHeading> earlier;
    bool differentModels = false;
    std::vector<DetailRow> rows;  // all fields in their order
    ReportPair pair;
    bool operator==(const ArchiveDetail&) const = default;
};

struct ArchiveListRow {
    QUuid id;
    QString title;
    QString date;
    bool operator==(const ArchiveListRow&) const = default;
};

struct ArchiveWindowModel {
    std::optional<QString> error;  // the orange band
    bool empty = false;            // the empty-content view instead of list and detail
    std::vector<ArchiveListRow> list;
    std::optional<ArchiveDetail> detail;  // none: "选择一份验机档案"
    bool operator==(const ArchiveWindowModel&) const = default;
};

ArchiveWindowModel archiveWindow(const QList<IPhoneCheckArchiveRecord>& records, const std::optional<QString>& error,
                                 const ArchiveSelection& selection);

}  // namespace ui::iphonecheck
