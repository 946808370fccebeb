#pragma once

#include <QObject>
#include <QUuid>
#include <optional>

class MacMonitor;

// The two-way binding of the history tab to the focused event's id, which lives in the monitor
// (a notification click sets it). The tab reads and writes it here and redraws on `changed`.
class HistoryEventBinding : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual std::optional<QUuid> value() const = 0;
    virtual void setValue(std::optional<QUuid> id) = 0;

signals:
    void changed();
};

// Bound to the monitor's `historyEventID`.
class MonitorEventBinding final : public HistoryEventBinding {
    Q_OBJECT
public:
    explicit MonitorEventBinding(MacMonitor& monitor, QObject* parent = nullptr);
    std::optional<QUuid> value() const override;
    void setValue(std::optional<QUuid> id) override;

private:
    MacMonitor& monitor_;
};

// A value of its own, for tests and pictures.
class StoredEventBinding final : public HistoryEventBinding {
    Q_OBJECT
public:
    using HistoryEventBinding::HistoryEventBinding;
    std::optional<QUuid> value() const override { return value_; }
    void setValue(std::optional<QUuid> id) override;

private:
    std::optional<QUuid> value_;
};
