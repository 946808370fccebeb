#include "monitor/History.h"

#include <algorithm>

void History::append(double value, Date date)
{
    if (maximumAge) {
        const Date cutoff = date - *maximumAge;
        std::erase_if(samples, [&](const Sample& s) { return s.date < cutoff; });
    }
    samples.push_back(Sample{nextID, value, date});
    ++nextID;
    if (samples.size() > size_t(std::max(capacity, 0)))
        samples.erase(samples.begin(), samples.begin() + qsizetype(samples.size() - size_t(std::max(capacity, 0))));
}

double History::peak() const
{
    if (samples.empty()) return 0;
    double best = samples.front().value;
    for (const Sample& s : samples)
        if (s.value > best) best = s.value;
    return best;
}
