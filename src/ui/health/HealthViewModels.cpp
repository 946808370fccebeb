/*
 * Turns health report data into what the health views show: colours, item row models, the summary
 * line, the advice block, footnotes and the rows of the checking steps. Scores map to a colour
 * through HealthItem::level and then the palette. A missing score maps to gray, both for the tint
 * and, for rows, through a separate "无数据" badge.
 */
#include "ui/health/HealthViewModels.h"

#include "platform/Text.h"
#include "ui/Theme.h"

namespace ui {

namespace {
// The system gray of the dark appearance.
const QColor systemGray{142, 142, 147};
}  // namespace

QColor healthLevelColor(HealthItem::Level level)
{
    switch (level) {
    case HealthItem::Level::good: return color(Palette::green);
    case HealthItem::Level::attention: return color(Palette::yellow);
    case HealthItem::Level::action: return colors::systemRed;
    }
    // Reached only by a Level value outside the three cases above.
    return systemGray;
}

QColor healthScoreColor(std::optional<int> score)
{
    return score ? healthLevelColor(HealthItem::level(*score)) : systemGray;
}

HealthItemRowModel healthItemRowModel(const HealthItem& item)
{
    HealthItemRowModel m;
    m.tint = healthScoreColor(item.score);
    m.title = item.title;
    m.value = item.value;
    m.symbol = item.symbol;
    // An unscored item keeps scoreText empty and gets the "无数据" badge in the secondary colour
    // instead of a level word.
    if (item.score) {
        const auto level = HealthItem::level(*item.score);
        m.scoreText = QString::number(*item.score);
        m.badgeText = HealthItem::statusText(level);
        m.badgeColor = healthLevelColor(level);
    } else {
        m.badgeText = L("无数据");
        m.badgeColor = colors::secondaryText;
    }
    return m;
}

namespace {
QString allGoodText(const HealthReport& report)
{
    // The second wording is used when some items have no score, so the all-good line says that
    // they were not counted.
    return report.scoredItemCount() == int(report.items.size()) ? L("各项指标都很好，继续保持。")
                                                                 : L("有读数的项目状态良好，缺少数据的项目未计分。");
}
}  // namespace

QString healthSummaryLine(const HealthReport& report)
{
    const auto attention = report.attentionItems();
    // For example, two attention items give "有 2 项可以改善".
    if (!attention.empty()) return L("有 ") + QString::number(attention.size()) + L(" 项可以改善");
    return allGoodText(report);
}

HealthAdviceModel healthAdviceModel(const HealthReport& report)
{
    HealthAdviceModel m;
    m.attention = report.attentionItems();
    // allGoodText stays empty whenever there are attention items, so the view shows either the
    // list or the line.
    if (m.attention.empty()) m.allGoodText = allGoodText(report);
    return m;
}

std::optional<QString> healthRowFootnote(const HealthItem& item)
{
    // Scored items get no footnote; an unscored item shows its advice instead.
    if (item.score) return std::nullopt;
    return item.advice;
}

std::vector<HealthStepRowModel> healthStepRows(const QStringList& steps, int checkingIndex)
{
    std::vector<HealthStepRowModel> rows;
    for (int i = 0; i < steps.size(); ++i) {
        HealthStepRowModel row;
        row.text = L("检查") + steps[i];
        // With five steps and checkingIndex 2, steps 0 and 1 are done, 2 is running and 3 and 4
        // are ahead, and steps 0–2 are primary. An index past the end marks every step done.
        row.primary = i <= checkingIndex;
        row.icon = i < checkingIndex    ? HealthStepRowModel::Icon::done
                   : i == checkingIndex ? HealthStepRowModel::Icon::running
                                        : HealthStepRowModel::Icon::ahead;
        rows.push_back(row);
    }
    return rows;
}

QStringList healthCheckSteps()
{
    return {L("电池健康"), L("存储和硬盘"), L("发热"), L("内存"), L("处理器")};
}

}  // namespace ui
