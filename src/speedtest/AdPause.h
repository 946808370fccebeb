#pragma once

#include <QObject>
#include <QSet>
#include <QUuid>

namespace speedtest {

// The identifiers of the views that say they are busy right now. Nothing reads it yet; it is kept
// current and observable. UI thread only.
class AdPause : public QObject {
    Q_OBJECT
public:
    static AdPause& shared();

    const QSet<QUuid>& reasons() const { return reasons_; }
    void setActive(bool active, const QUuid& id);
    void remove(const QUuid& id);

signals:
    void reasonsChanged();  // at every call, also when the set stays the same

private:
    QSet<QUuid> reasons_;
};

// What a view does to take part: one identifier for as long as the view object lives, reported when
// it is shown, when its busy flag changes while shown, and withdrawn when it is hidden.
class AdPauseModifier {
public:
    explicit AdPauseModifier(AdPause& registry = AdPause::shared()) : registry_(registry) {}

    const QUuid& id() const { return id_; }
    void shown(bool active);
    void activeChanged(bool active);
    void hidden();

private:
    AdPause& registry_;
    QUuid id_ = QUuid::createUuid();
    bool visible_ = false;
    bool active_ = false;
};

}  // namespace speedtest
