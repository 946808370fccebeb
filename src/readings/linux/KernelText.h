#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Small parsers for the text formats of /proc and /sys that the memory and device readers share.
namespace linuxsys::procfs {

// The value of a "Key:   1234 kB" line (as in /proc/meminfo and /proc/<pid>/status) in bytes; absent
// when the key is missing, the number malformed or too large to count in bytes.
std::optional<uint64_t> kibibyteField(std::string_view text, std::string_view key);
// The same for the value of such a line, as colonField gives it ("1234 kB").
std::optional<uint64_t> kibibytes(std::string_view value);

// The value after "key" and a colon on the first line that has it, blanks trimmed (as in /proc/cpuinfo).
std::optional<std::string_view> colonField(std::string_view text, std::string_view key);

// The value after "key=" on the first line that has it (as in a uevent), untrimmed.
std::optional<std::string_view> equalsField(std::string_view text, std::string_view key);

// The next line of `rest`, without its line break; `rest` moves past it.
std::string_view nextLine(std::string_view& rest);

// The next word of `rest` (words are separated by spaces, tabs and line breaks); `rest` moves past it.
// Empty when no word is left.
std::string_view nextWord(std::string_view& rest);

// A cpu number written out whole, blanks around it allowed; absent when malformed, negative or 2^16 or more.
std::optional<int64_t> parseCpuNumber(std::string_view text);

// A kernel cpu list such as "0-3,8,10-11"; an empty text is an empty list; absent when malformed,
// when a number is 2^16 or more, or when the list names more cpus than that.
std::optional<std::vector<int64_t>> parseCpuList(std::string_view text);

}  // namespace linuxsys::procfs
