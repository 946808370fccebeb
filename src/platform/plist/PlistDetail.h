#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Helpers shared by the readers and the writer of the XML form.
namespace platform::plistdetail {

// "YYYY-MM-DDTHH:MM:SSZ" <-> seconds since 2001-01-01 00:00:00 UTC (whole seconds in the text).
std::optional<double> parseIsoDate(std::string_view text);
std::string formatIsoDate(double secondsSince2001);

}  // namespace platform::plistdetail
