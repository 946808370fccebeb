#pragma once

#include "history/HistoryChartCatalogue.h"
#include "ui/history/DialogPresenter.h"

#include <QString>
#include <functional>
#include <vector>

namespace historyui {

// Records every dialog and answers when the test says so.
class FakeDialogs final : public ui::DialogPresenter {
public:
    struct Request {
        QString title;
        QString message;
        std::function<void()> accepted;
        std::function<void()> closed;
    };
    std::vector<Request> shown;

    void confirm(QWidget*, const QString& title, const QString& message, const QString&,
                 std::function<void()> accepted, std::function<void()> closed) override
    {
        shown.push_back({title, message, std::move(accepted), std::move(closed)});
    }
    void alert(QWidget*, const QString& title, const QString&, std::function<void()> closed) override
    {
        shown.push_back({title, {}, {}, std::move(closed)});
    }
    // The last dialog's destructive button, or its dismissal.
    void choose()
    {
        Request r = shown.back();
        if (r.closed) r.closed();
        if (r.accepted) r.accepted();
    }
    void dismiss()
    {
        if (shown.back().closed) shown.back().closed();
    }
};

inline std::vector<HistoryRecord> minuteRecords(Date start, int count, double cpu = 0.5)
{
    std::vector<HistoryRecord> out;
    for (int i = 0; i < count; ++i) {
        HistoryRecord r;
        r.time = start + 60.0 * i;
        r.cpu = cpu;
        r.memory = 0.5;
        out.push_back(r);
    }
    return out;
}

}  // namespace historyui
