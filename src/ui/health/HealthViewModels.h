#pragma once

#include "health/HealthReport.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace ui {

// The score colour of every health view: gray without a score, then green, yellow, red.
QColor healthScoreColor(std::optional<int> score);
QColor healthLevelColor(HealthItem::Level level);

// What one item row shows.
struct HealthItemRowModel {
    QColor tint;            // symbol and tile (the tile at 15 %)
    QString title;
    QString value;
    QString symbol;
    QString scoreText;      // empty without a score
    QString badgeText;      // the level word, or "无数据"
    QColor badgeColor;
    bool operator==(const HealthItemRowModel&) const = default;
};
HealthItemRowModel healthItemRowModel(const HealthItem& item);

// The line under the verdict on the share card.
QString healthSummaryLine(const HealthReport& report);

// The page's advice block: the attention list, or one line when it is empty.
struct HealthAdviceModel {
    std::vector<HealthItem> attention;  // shown as the section "建议" when not empty
    QString allGoodText;                // shown instead when the list is empty
    bool operator==(const HealthAdviceModel&) const = default;
};
HealthAdviceModel healthAdviceModel(const HealthReport& report);

// The advice shown under an item's row in "检查项目": only an unscored item's.
std::optional<QString> healthRowFootnote(const HealthItem& item);

// One row of the checking view's step list.
struct HealthStepRowModel {
    enum class Icon { done, running, ahead };
    QString text;
    Icon icon = Icon::ahead;
    bool primary = false;  // primary colour, else secondary
    bool operator==(const HealthStepRowModel&) const = default;
};
std::vector<HealthStepRowModel> healthStepRows(const QStringList& steps, int checkingIndex);

// The step titles of the check, in order.
QStringList healthCheckSteps();

}  // namespace ui
