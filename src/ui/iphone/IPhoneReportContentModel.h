#pragma once

#include "iphone/link/IPhoneReport.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace ui::iphonecheck {

// The colours the report names. The palette's orange tints a card only; dots and warnings use the
// system's orange.
enum class Tone { green, blue, purple, yellow, paletteOrange, orange, red, secondary };

QColor toneColor(Tone tone);

struct ReportRow {
    QString label;
    QString value;
    std::optional<Tone> dot;
    bool operator==(const ReportRow&) const = default;
};

// A short text under the rows (caption size), or the only content of a card that read nothing
// (footnote size).
struct ReportNote {
    QString text;
    Tone color = Tone::secondary;
    bool footnote = false;
    bool operator==(const ReportNote&) const = default;
};

// The battery's health as a large percentage over a one-segment bar.
struct HealthGauge {
    QString value;
    QString caption;
    double fraction = 0;  // of the bar, 0…1
    Tone color = Tone::green;
    bool operator==(const HealthGauge&) const = default;
};

struct ReportCard {
    QString title;
    QString symbol;
    Tone tint = Tone::blue;
    std::optional<HealthGauge> health;
    std::vector<ReportRow> rows;
    std::vector<ReportNote> notes;
    bool operator==(const ReportCard&) const = default;
};

// Everything the report body shows, as texts and colours.
struct ReportContentModel {
    QString productName;
    QString systemText;               // "iOS 17.5" or "系统版本未读取"
    std::optional<QString> readDate;  // the share picture only
    ReportCard battery, supervision, stability, cameras, storage, device, chip;
    bool byline = false;  // "霁岩" under the cards, the share picture only
    bool operator==(const ReportContentModel&) const = default;

    // Every text it holds, header first, for searching.
    QStringList texts() const;
};

// `redactOrganization` is for the share picture: the organization's name is hidden and the read date
// and byline are added.
ReportContentModel reportContent(const iphone::IPhoneReport& report, bool redactOrganization);

// What kind of charger a name describes, or the name itself; none without a name.
std::optional<QString> chargerKind(const std::optional<QString>& chargerName);
QString organizationText(const iphone::IPhoneReport& report, bool redactOrganization);

}  // namespace ui::iphonecheck
