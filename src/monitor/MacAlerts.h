#pragma once

#include "monitor/AlertSnapshot.h"
#include "monitor/MacAlertEvent.h"
#include "platform/Clock.h"
#include "platform/Date.h"
#include "platform/Settings.h"
#include "platform/notifications/Notifier.h"
#include "readings/AccessoryBattery.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// The alert engine: follows each kind's condition over time, fires an event when it has held long
// enough and its cooldown has passed, records it through `onEvent` and then posts the notification.
// Every setting is read again at each evaluation. Used on the UI thread only; nothing of its state
// is saved, so a condition that still holds after a relaunch fires again once it has lasted.
class MacAlerts : public QObject {
    Q_OBJECT
public:
    using Kind = AlertKind;

    // One condition that holds now.
    struct Observation {
        Date since;        // start of the uninterrupted stretch
        Date lastSample;   // latest evaluation in which it held
        double extreme = 0;    // worst value of the stretch
        double threshold = 0;  // what the stretch is measured against

        bool operator==(const Observation&) const = default;
    };

    struct Message {
        QString title;
        QString body;

        bool operator==(const Message&) const = default;
    };

    // The engine posts through `notifier` (the caller's; without one it posts nothing). `ownPid` is
    // the process the snapshots leave out of the top processes.
    MacAlerts(platform::Settings& settings, platform::Notifier* notifier,
              const platform::Clock& clock = platform::Clock::system(), int32_t ownPid = ownProcessId(),
              QObject* parent = nullptr);
    ~MacAlerts() override;

    // Registers the defaults of the alert settings (memory only; nothing is written).
    static void registerDefaults(platform::Settings& settings);

    // Builds the snapshot from the monitor's readings at the clock's current time and evaluates it.
    void evaluateReadings(const AlertReadings& readings);
    void evaluate(const AlertSnapshot& snapshot, Date now);
    // After every accessory refresh, also when the list did not change.
    void checkAccessories(const std::vector<AccessoryBattery>& accessories);
    void sendTestNotification();
    void post(const QString& identifier, const QString& title, const QString& body,
              const std::optional<QUuid>& eventID);

    static Message cpuMessage(const AlertSnapshot& snapshot, double thresholdFraction);
    static Message memoryMessage(const AlertSnapshot& snapshot);
    static Message storageMessage(double freeFraction);
    static Message thermalMessage(const AlertSnapshot& snapshot);
    static Message temperatureMessage(const AlertSnapshot& snapshot, double temperature, double threshold);
    static Message accessoryMessage(const AccessoryBattery& accessory);

    static QString identifier(Kind kind);

    const std::map<Kind, Observation>& conditions() const { return conditions_; }
    const std::map<Kind, Date>& lastSent() const { return lastSent_; }
    const QSet<QString>& lowAccessories() const { return lowAccessories_; }

    // Installed by the monitor. `onEvent` runs during `evaluate`, before the notification is
    // posted; `onOpen` runs on the UI thread when the user opens a notification, with the event's
    // identifier for an alert and none for the others.
    std::function<void(const std::optional<QUuid>&)> onOpen;
    std::function<void(const MacAlertEvent&)> onEvent;

private:
    void handleActivation(const QVariantMap& userInfo);

    platform::Settings& settings_;
    platform::Notifier* notifier_;
    const platform::Clock& clock_;
    int32_t ownPid_;
    std::map<Kind, Observation> conditions_;
    std::map<Kind, Date> lastSent_;
    QSet<QString> lowAccessories_;
};
