#pragma once

#include "readings/StorageReading.h"

#include <QWidget>

namespace ui {

class InfoRow;
class SegmentedBar;
class TextLabel;

// What the storage breakdown shows for one reading.
struct StorageBreakdownModel {
    QString availableText;  // the available size, large
    QString availableWord;  // "可用" or "可用（含可清除）"
    QString totalText;      // "共 …"
    double usedFraction = 0;
    double purgeableFraction = 0;
    QString usedText;  // "… （n%）" without spaces
    bool showsPurgeable = false;
    QString purgeableText;
    QString freeText;  // available less purgeable, never below 0
    bool operator==(const StorageBreakdownModel&) const = default;
};

StorageBreakdownModel storageBreakdownModel(const StorageReading& storage);

// The volume's available, used and purgeable sizes over a two-segment bar.
class StorageBreakdown : public QWidget {
    Q_OBJECT
public:
    explicit StorageBreakdown(const StorageReading& storage, QWidget* parent = nullptr);
    void setStorage(const StorageReading& storage);

private:
    void show(const StorageBreakdownModel& m);

    TextLabel* available_;
    TextLabel* word_;
    TextLabel* total_;
    SegmentedBar* bar_;
    InfoRow* used_;
    InfoRow* purgeable_;
    InfoRow* free_;
};

}  // namespace ui
