/*
 * Pulls values out of the line-based text the kernel writes under /proc and /sys. It works on
 * string_views into the caller's buffer, so nothing is copied and each result is valid only while
 * that buffer lives. nextLine and nextWord are cursors that consume their argument. The field
 * finders walk lines with nextLine and stop at the first match. Numbers are checked before use:
 * byte counts must not overflow when scaled from kibibytes, and cpu numbers and cpu lists share
 * one bound.
 */
#include "readings/linux/KernelText.h"

#include "platform/SysFs.h"
#include "platform/Text.h"

#include <algorithm>
#include <limits>

namespace linuxsys::procfs {

namespace {

// No kernel numbers a cpu past 2^16 (its own limit is 8192): a larger number is a broken file's.
constexpr int64_t cpuNumberLimit = int64_t(1) << 16;

// Calls `f(line)` for each line until it returns true.
template <typename F>
bool forEachLine(std::string_view text, F f)
{
    // nextLine always shrinks text, so the loop ends even when the last line has no line break.
    while (!text.empty())
        if (f(nextLine(text))) return true;
    return false;
}

}  // namespace

std::optional<std::string_view> colonField(std::string_view text, std::string_view key)
{
    std::optional<std::string_view> out;
    forEachLine(text, [&](std::string_view line) {
        size_t colon = line.find(':');
        // A line without a colon is skipped; the part before the colon is compared only after
        // trimBlanks, so padding between key and colon does not stop a match.
        if (colon == std::string_view::npos || platform::trimBlanks(line.substr(0, colon)) != key) return false;
        out = platform::trimSpace(line.substr(colon + 1));
        return true;
    });
    return out;
}

std::optional<std::string_view> equalsField(std::string_view text, std::string_view key)
{
    std::optional<std::string_view> out;
    forEachLine(text, [&](std::string_view line) {
        // The key must open the line and be followed directly by '=': "DEVTYPE=wlan" matches key
        // "DEVTYPE" but "DEVTYPE2=x" does not. The <= test also keeps line[key.size()] in range.
        if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != '=') return false;
        out = line.substr(key.size() + 1);
        return true;
    });
    return out;
}

std::optional<uint64_t> kibibyteField(std::string_view text, std::string_view key)
{
    auto value = colonField(text, key);
    return value ? kibibytes(*value) : std::nullopt;
}

std::optional<uint64_t> kibibytes(std::string_view v)
{
    if (v.size() >= 2 && v.substr(v.size() - 2) == "kB") v.remove_suffix(2);
    auto n = platform::parseUInt(v);
    // Dividing rather than multiplying keeps the test itself from overflowing; any count above
    // max/1024 would wrap when scaled to bytes.
    if (!n || *n > std::numeric_limits<uint64_t>::max() / 1024) return std::nullopt;
    return *n * 1024;
}

std::optional<int64_t> parseCpuNumber(std::string_view text)
{
    auto n = platform::parseInt(text);
    if (!n || *n < 0 || *n >= cpuNumberLimit) return std::nullopt;
    return n;
}

std::optional<std::vector<int64_t>> parseCpuList(std::string_view text)
{
    std::vector<int64_t> out;
    text = platform::trimSpace(text);
    while (!text.empty()) {
        size_t comma = text.find(',');
        std::string_view range = text.substr(0, comma);
        // With no comma left the last range is consumed, which ends the loop.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        size_t dash = range.find('-');
        auto first = parseCpuNumber(range.substr(0, dash));
        // A lone number is a range of one: "8" gives first = last = 8.
        auto last = dash == std::string_view::npos ? first : parseCpuNumber(range.substr(dash + 1));
        if (!first || !last || *last < *first) return std::nullopt;
        // Checks the size before expanding, counting cpus already listed. In "0-65535,0" the first
        // range fills 65536 entries, and the second is then rejected because 65536 + 0 reaches the
        // limit.
        if (out.size() + std::size_t(*last - *first) >= std::size_t(cpuNumberLimit)) return std::nullopt;
        for (int64_t c = *first; c <= *last; ++c) out.push_back(c);
    }
    return out;
}

std::string_view nextLine(std::string_view& rest)
{
    // Without a line break find gives npos, and min turns that into the end of rest.
    const size_t eol = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, eol);
    // eol + 1 steps over the '\n'; min keeps the step in range when the last line has none.
    rest.remove_prefix(std::min(eol + 1, rest.size()));
    return line;
}

std::string_view nextWord(std::string_view& rest)
{
    const size_t b = rest.find_first_not_of(" \t\n");
    if (b == std::string_view::npos) {
        rest = {};
        return {};
    }
    const size_t e = std::min(rest.find_first_of(" \t\n", b), rest.size());
    const std::string_view word = rest.substr(b, e - b);
    rest.remove_prefix(e);
    return word;
}

}  // namespace linuxsys::procfs
