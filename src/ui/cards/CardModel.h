#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace ui::cards {

// The colours a card's view model names; the widgets turn them into the theme's colours.
enum class Tone { primary, secondary, tertiary, green, yellow, red, purple, blue, orange, dim };

// One label/value row, with an optional coloured dot before the label.
struct RowModel {
    QString label;
    QString value;
    std::optional<Tone> dot;

    bool operator==(const RowModel&) const = default;
};

// A byte count of a double (drive counters are kept as doubles): whole bytes, held to the signed
// 64-bit range; anything not a number counts 0.
int64_t wholeBytes(double bytes);

}  // namespace ui::cards
