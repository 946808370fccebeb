#include "listening/Cancellation.h"
#include "listening/ListeningReport.h"
#include "listening/ReportError.h"
#include "listening/WidthFolding.h"
#include "platform/Text.h"

#include <QDateTime>
#include <QHash>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace listening {

QString message(ReportError error)
{
    switch (error) {
    case ReportError::empty:
        return L("未找到有聆听时长的耳机音量记录。");
    case ReportError::tooLarge:
        return L("导出中的聆听记录跨度异常，无法生成报告。");
    case ReportError::unreadable:
        return L("无法读取本机聆听报告。请重试，或清除报告后重新导入。");
    case ReportError::saveFailed:
        return L("无法保存聆听报告，请检查剩余存储空间后重试。");
    }
    return {};
}

namespace {

constexpr double distantPast = -std::numeric_limits<double>::infinity();

struct DayTotals {
    double duration = 0;
    double measured = 0;
    double energy = 0;
};

// Cuts instants into the calendar days of one time zone, remembering the last day it cut, and counts the
// day entries all the builders of one report may still make.
class DayClock {
public:
    DayClock(const QTimeZone& zone, int budget, const std::stop_token& stop)
        : zone_(zone), remainingBuckets(budget), stop_(stop)
    {
    }

    struct Interval {
        double start, end;
    };

    Interval dayInterval(double d)
    {
        if (cached_ && cached_->start <= d && d < cached_->end)
            return *cached_;
        // Outside what the calendar can cut (and never the distant past).
        if (!std::isfinite(d) || std::fabs(d) > 1e13)
            throw ReportError::tooLarge;
        const qint64 unix = static_cast<qint64>(std::floor(d + Date::unixOffset));
        QDate day = QDateTime::fromSecsSinceEpoch(unix, zone_).date();
        for (int attempt = 0; attempt < 3 && day.isValid(); ++attempt) {
            const QDateTime start = day.startOfDay(zone_), end = day.addDays(1).startOfDay(zone_);
            if (!start.isValid() || !end.isValid())
                break;
            const Interval i{static_cast<double>(start.toSecsSinceEpoch()) - Date::unixOffset,
                             static_cast<double>(end.toSecsSinceEpoch()) - Date::unixOffset};
            if (d < i.start) {
                day = day.addDays(-1);
                continue;
            }
            if (!(i.end > d)) {
                day = day.addDays(1);
                continue;
            }
            cached_ = i;
            return i;
        }
        throw ReportError::tooLarge;
    }

    void takeBucket()
    {
        if (remainingBuckets <= 0)
            throw ReportError::tooLarge;
        --remainingBuckets;
        if (remainingBuckets % 256 == 0)
            throwIfCancelled(stop_);
    }

private:
    QTimeZone zone_;
    std::optional<Interval> cached_;
    int remainingBuckets;
    const std::stop_token& stop_;
};

class SummaryBuilder {
public:
    void add(double s, double e, double rate, bool noLevel, DayClock& clock)
    {
        const double from = std::max(s, durationEnd_);
        const double measuredFrom = std::max(s, measuredEnd_);
        const bool level = !noLevel && std::isfinite(rate) && rate > 0;
        if (!level)
            rate = 0;
        double cursor = level ? std::min(from, measuredFrom) : from;
        while (cursor < e) {
            const DayClock::Interval day = clock.dayInterval(cursor);
            const double segmentEnd = std::min(e, day.end);
            auto it = days_.find(day.start);
            if (it == days_.end()) {
                clock.takeBucket();
                it = days_.emplace(day.start, DayTotals{}).first;
            }
            DayTotals& totals = it->second;
            const double counted = segmentEnd - std::max(from, cursor);
            if (counted > 0)
                totals.duration += counted;
            if (level) {
                const double p = segmentEnd - std::max(measuredFrom, cursor);
                if (p > 0) {
                    totals.measured += p;
                    totals.energy += p * rate;
                }
            }
            cursor = segmentEnd;
        }
        durationEnd_ = std::max(durationEnd_, e);
        if (level)
            measuredEnd_ = std::max(measuredEnd_, e);
    }

    std::optional<ListeningSummary> summary() const
    {
        if (days_.empty())
            return std::nullopt;
        ListeningSummary s;
        s.firstRecord = Date{days_.begin()->first};
        double measured = 0, energy = 0;
        s.days.reserve(days_.size());
        for (const auto& [start, t] : days_) {
            ListeningDay day{Date{start}, t.duration, std::nullopt};
            if (t.measured > 0)
                day.averageDecibels = 10 * std::log10(t.energy / t.measured);
            s.duration += t.duration;
            measured += t.measured;
            energy += t.energy;
            s.days.push_back(day);
        }
        if (measured > 0)
            s.averageDecibels = 10 * std::log10(energy / measured);
        return s;
    }

private:
    double durationEnd_ = distantPast;
    double measuredEnd_ = distantPast;
    std::map<double, DayTotals> days_;
};

// Full case folding (ß → ss), which QString::toCaseFolded, folding one character to one, does not do.
QString foldCase(const QString& text)
{
    // No character folds to more than three.
    QString folded(text.size() * 3, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strFoldCase(reinterpret_cast<UChar*>(folded.data()), int32_t(folded.size()),
                                         reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()),
                                         U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status))
        return text.toCaseFolded();
    folded.truncate(length);
    return folded;
}

// What names that show alike have in common: every space a plain one, width and full case folded,
// canonically composed. Decomposed before folding, or a mark that folds to a letter (U+0345) would
// fold apart from the same text with its marks in another order; what comes out folds to itself.
QString groupKey(const QString& shownName)
{
    QString key = foldWidth(shownName);
    for (QChar& c : key) {
        if (c.isSpace())
            c = u' ';
    }
    return foldCase(key.normalized(QString::NormalizationForm_D)).normalized(QString::NormalizationForm_C);
}

// Ordinary comparison of texts: Unicode scalar values of the composed forms, no collation.
bool nameLess(const std::optional<QString>& a, const std::optional<QString>& b)
{
    const QList<uint> x = a.value_or(QString()).normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> y = b.value_or(QString()).normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

struct Order {
    double start, end, level;
    uint32_t index;
};

}  // namespace

ListeningReport ListeningReport::build(std::vector<ListeningSample> samples, const QTimeZone& zone, Date now,
                                       std::stop_token stop, int dayBudget)
{
    DayClock clock(zone, dayBudget, stop);
    SummaryBuilder all;
    // Groups by key; a raw name is folded into its key once and then finds its group directly.
    std::vector<SummaryBuilder> groups(1);     // [0]: the records without a name
    std::vector<std::optional<QString>> names(1);  // display name first met, per group
    QHash<QString, size_t> groupOfKey{{QString(), 0}};
    QHash<QString, size_t> groupOfName;

    // The sample order: earlier start, then later end, then the louder; ties keep the export's order.
    std::vector<Order> order;
    order.reserve(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        const ListeningSample& s = samples[i];
        order.push_back({s.start.seconds, s.end.seconds,
                         s.decibels ? *s.decibels : -std::numeric_limits<double>::infinity(), uint32_t(i)});
    }
    uint64_t comparisons = 0;
    std::stable_sort(order.begin(), order.end(), [&](const Order& a, const Order& b) {
        if (++comparisons % 16384 == 0)
            throwIfCancelled(stop);
        if (a.start != b.start)
            return a.start < b.start;
        if (a.end != b.end)
            return a.end > b.end;
        return a.level > b.level;
    });

    for (size_t i = 0; i < order.size(); ++i) {
        if (i % 512 == 0)
            throwIfCancelled(stop);
        const ListeningSample& s = samples[order[i].index];
        if (!(s.end > s.start))
            continue;
        size_t group = 0;
        if (s.headphones) {
            const auto known = groupOfName.constFind(*s.headphones);
            if (known != groupOfName.cend()) {
                group = *known;
            } else if (const std::optional<QString> display = headphoneNameLine(s.headphones)) {
                // Grouped by the name as the tab shows it: names that show alike are one headphone to
                // the user, and one that shows nothing joins the records without a name.
                const QString key = groupKey(*display);
                const auto existing = groupOfKey.constFind(key);
                if (existing != groupOfKey.cend()) {
                    group = *existing;
                } else {
                    group = groups.size();
                    groups.emplace_back();
                    names.push_back(display);
                    groupOfKey.insert(key, group);
                }
                groupOfName.insert(*s.headphones, group);
            } else {
                groupOfName.insert(*s.headphones, 0);
            }
        }
        const bool noLevel = !s.decibels;
        const double rate = s.decibels ? std::pow(10.0, *s.decibels / 10) : 0;
        all.add(s.start.seconds, s.end.seconds, rate, noLevel, clock);
        groups[group].add(s.start.seconds, s.end.seconds, rate, noLevel, clock);
    }

    std::optional<ListeningSummary> total = all.summary();
    if (!total)
        throw ReportError::empty;
    std::vector<ListeningDevice> devices;
    for (size_t g = 0; g < groups.size(); ++g) {
        if (std::optional<ListeningSummary> summary = groups[g].summary())
            devices.push_back({names[g], std::move(*summary)});
    }
    // Sorted through indices: moving the devices themselves about is needless work.
    std::vector<size_t> byOrder(devices.size());
    for (size_t i = 0; i < byOrder.size(); ++i)
        byOrder[i] = i;
    std::sort(byOrder.begin(), byOrder.end(), [&](size_t x, size_t y) {
        const ListeningDevice& a = devices[x];
        const ListeningDevice& b = devices[y];
        if (a.summary.duration != b.summary.duration)
            return a.summary.duration > b.summary.duration;
        return nameLess(a.name, b.name);
    });
    std::vector<ListeningDevice> sorted;
    sorted.reserve(devices.size());
    for (size_t i : byOrder)
        sorted.push_back(std::move(devices[i]));

    ListeningReport report;
    report.importedAt = now;
    report.timeZoneIdentifier = QString::fromUtf8(zone.id());
    report.all = std::move(*total);
    report.devices = std::move(sorted);
    return report;
}

}  // namespace listening
