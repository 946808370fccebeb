#pragma once

#include <QString>

// A 0…1 fraction as a percentage with `decimals` decimals ("%.Nf%%" in the POSIX locale).
QString percentText(double fraction, int decimals);
// Bytes per second in steps of 1024: "512 B/s", "1.5 KB/s", "4.7 GB/s".
QString rateText(double bytesPerSecond);
// The system thermal state as a word.
QString thermalStateLabel(int state);

struct PaletteColor {
    double red, green, blue;
    bool operator==(const PaletteColor&) const = default;
};

// The six shared accent colours (sRGB, opaque). The UI turns them into QColor.
namespace Palette {
inline constexpr PaletteColor green{0.2, 0.85, 0.6};
inline constexpr PaletteColor purple{0.62, 0.48, 1.0};
inline constexpr PaletteColor blue{0.25, 0.65, 1.0};
inline constexpr PaletteColor orange{1.0, 0.55, 0.3};
inline constexpr PaletteColor yellow{1.0, 0.78, 0.25};
inline constexpr PaletteColor pink{1.0, 0.42, 0.62};
}  // namespace Palette
