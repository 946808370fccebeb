#include "history/HistoryChartCatalogue.h"

#include "platform/Text.h"

#include <algorithm>
#include <cmath>

namespace history {

namespace {

using Value = std::optional<double>;

template <class Field>
bool anyHas(const HistoryChartContext& context, Field field)
{
    const auto& records = context.records();
    return std::any_of(records.begin(), records.end(), [&](const HistoryRecord& r) { return (r.*field).has_value(); });
}

Value levelAsNumber(const std::optional<int64_t>& level)
{
    if (!level) return std::nullopt;
    return double(*level);
}

QStringList pressureLevels() { return {L("正常"), L("偏高"), L("紧张")}; }
QStringList thermalLevels() { return {L("正常"), L("微热"), L("较热"), L("过热")}; }

HistoryTrendChart single(const QString& title, PaletteColor tint, std::function<Value(const HistoryRecord&)> value,
                         HistoryChartScale scale, const HistoryChartContext& context, bool expanded = false)
{
    return makeChart(title, context, std::move(scale), {{title, tint, std::move(value)}}, expanded);
}

HistoryTrendChart cpuChart(const HistoryChartContext& context, bool expanded)
{
    return single(QStringLiteral("CPU"), Palette::green, [](const HistoryRecord& r) -> Value { return r.cpu; },
                  HistoryChartScale::percent(), context, expanded);
}

}  // namespace

HistoryTrendChart makeChart(QString title, const HistoryChartContext& context, HistoryChartScale scale,
                            std::vector<HistoryTrendChart::Series> series, bool expanded)
{
    HistoryTrendChart chart;
    chart.title = std::move(title);
    chart.context = context;
    chart.scale = std::move(scale);
    chart.series = std::move(series);
    chart.expanded = expanded;
    chart.samples.reserve(chart.series.size());
    for (const auto& s : chart.series) chart.samples.push_back(HistoryTrendChart::makeSamples(s, context));
    chart.yDomain = yDomainFor(chart.scale, chart.samples, context);
    return chart;
}

ValueRange yDomainFor(const HistoryChartScale& scale, const std::vector<std::vector<HistoryTrendChart::Sample>>& samples,
                      const HistoryChartContext& context)
{
    using Kind = HistoryChartScale::Kind;
    if (scale.kind == Kind::percent) return {0, 1};
    if (scale.kind == Kind::levels) return {-0.15, double(scale.levels.size() - 1) + 0.15};

    std::optional<double> lo, hi;
    auto take = [&](double v) {
        lo = lo ? std::min(*lo, v) : v;
        hi = hi ? std::max(*hi, v) : v;
    };
    for (const auto& list : samples)
        for (const auto& sample : list) take(sample.value);
    if (scale.kind == Kind::speed) {
        const double top = std::max(1024.0, hi.value_or(1024.0));
        const double step = 0.5 * std::pow(10.0, std::floor(std::log10(top)));
        return {0, std::ceil(top / step) * step};
    }
    if (context.threshold && std::isfinite(*context.threshold)) take(*context.threshold);
    if (context.eventValue && std::isfinite(*context.eventValue)) take(*context.eventValue);
    if (!lo) return {0, 1};
    const double pad = std::max(1.0, 0.12 * (*hi - *lo));
    double lower = std::floor(*lo - pad);
    if (lower < 0 && *lo >= 0) lower = 0;
    return {lower, std::ceil(*hi + pad)};
}

std::vector<HistoryTrendChart> trendCharts(std::optional<AlertKind> focusedKind, const HistoryChartContext& context)
{
    std::vector<HistoryTrendChart> charts;
    const auto percent = HistoryChartScale::percent();
    if (focusedKind != AlertKind::cpu) charts.push_back(cpuChart(context, false));
    charts.push_back(single(L("内存"), Palette::purple, [](const HistoryRecord& r) -> Value { return r.memory; },
                            percent, context));
    if (anyHas(context, &HistoryRecord::gpu))
        charts.push_back(single(QStringLiteral("GPU"), Palette::pink, [](const HistoryRecord& r) { return r.gpu; },
                                percent, context));
    if (focusedKind != AlertKind::temperature && anyHas(context, &HistoryRecord::temperature))
        charts.push_back(single(L("CPU 温度"), Palette::yellow, [](const HistoryRecord& r) { return r.temperature; },
                                HistoryChartScale::number(QStringLiteral("°C")), context));
    if (anyHas(context, &HistoryRecord::power))
        charts.push_back(single(L("整机功耗"), Palette::orange, [](const HistoryRecord& r) { return r.power; },
                                HistoryChartScale::number(QStringLiteral(" W")), context));
    if (anyHas(context, &HistoryRecord::battery))
        charts.push_back(single(L("电量"), Palette::green, [](const HistoryRecord& r) { return r.battery; }, percent,
                                context));
    charts.push_back(makeChart(L("网速"), context, HistoryChartScale::speed(),
                               {{L("下载"), Palette::blue, [](const HistoryRecord& r) -> Value { return r.down; }},
                                {L("上传"), Palette::orange, [](const HistoryRecord& r) -> Value { return r.up; }}},
                               false));
    charts.push_back(
        makeChart(L("硬盘读写"), context, HistoryChartScale::speed(),
                  {{L("读取"), Palette::blue, [](const HistoryRecord& r) -> Value { return r.diskRead; }},
                   {L("写入"), Palette::orange, [](const HistoryRecord& r) -> Value { return r.diskWrite; }}},
                  false));
    return charts;
}

std::optional<EventChart> eventChart(const MacAlertEvent& event, const HistoryChartContext& context)
{
    switch (event.kind) {
    case AlertKind::cpu: return EventChart{std::nullopt, cpuChart(context, true)};
    case AlertKind::memory:
        if (!anyHas(context, &HistoryRecord::pressureLevel)) return std::nullopt;
        return EventChart{std::nullopt, single(L("内存压力"), Palette::purple,
                                               [](const HistoryRecord& r) { return levelAsNumber(r.pressureLevel); },
                                               HistoryChartScale::levelNames(pressureLevels()), context, true)};
    case AlertKind::storage:
        if (!anyHas(context, &HistoryRecord::storageFreeFraction)) return std::nullopt;
        return EventChart{std::nullopt, single(L("可用存储比例"), Palette::yellow,
                                               [](const HistoryRecord& r) { return r.storageFreeFraction; },
                                               HistoryChartScale::percent(), context, true)};
    case AlertKind::thermal:
        if (!anyHas(context, &HistoryRecord::thermalLevel)) return std::nullopt;
        return EventChart{std::nullopt, single(L("发热状态"), Palette::yellow,
                                               [](const HistoryRecord& r) { return levelAsNumber(r.thermalLevel); },
                                               HistoryChartScale::levelNames(thermalLevels()), context, true)};
    case AlertKind::temperature: {
        if (anyHas(context, &HistoryRecord::peakTemperature)) {
            HistoryChartContext withAlert = context;
            withAlert.threshold = event.threshold;
            withAlert.eventValue = event.cpuTemperature;
            return EventChart{std::nullopt, single(L("每分钟 CPU 峰值温度"), Palette::yellow,
                                                   [](const HistoryRecord& r) { return r.peakTemperature; },
                                                   HistoryChartScale::number(QStringLiteral("°C")), withAlert, true)};
        }
        if (anyHas(context, &HistoryRecord::temperature))
            return EventChart{L("旧记录只有分钟平均温度。告警依据的是传感器最高读数。"),
                              single(L("CPU 平均温度"), Palette::yellow,
                                     [](const HistoryRecord& r) { return r.temperature; },
                                     HistoryChartScale::number(QStringLiteral("°C")), context, true)};
        return std::nullopt;
    }
    }
    return std::nullopt;
}

}  // namespace history
