#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A folder's entry with its inode number: a name that comes back as a new file (a device plugged in
// again) comes back with a new number.
struct DirEntry {
    std::string name;
    uint64_t inode = 0;

    bool operator==(const DirEntry&) const = default;
};

// Reads the kernel's files (/proc, /sys, /dev, /etc, /run) under one root, so tests can point every
// reader at a fixture tree. A missing or unreadable file is an absent value, never an error.
class SysFs {
public:
    explicit SysFs(std::string root = "/");

    // The machine's own tree.
    static const SysFs& system();

    const std::string& root() const { return root_; }
    // The real path of a kernel path such as "/proc/stat".
    std::string path(std::string_view kernelPath) const;

    // Whole file as bytes, with one trailing newline removed (other blanks kept: SMC type texts end
    // in spaces). Reads at most `limit` bytes; a longer file is absent.
    std::optional<std::string> readText(std::string_view kernelPath, size_t limit = 4u << 20) const;
    // The file's text with white space trimmed, parsed whole as a decimal integer.
    std::optional<int64_t> readInt(std::string_view kernelPath) const;
    std::optional<uint64_t> readUInt(std::string_view kernelPath) const;
    // Names in a folder (no "." or ".."), sorted; empty when the folder is missing.
    std::vector<std::string> list(std::string_view kernelPath) const;
    // The same names with their inode numbers, sorted by name.
    std::vector<DirEntry> entries(std::string_view kernelPath) const;
    // The target of a symbolic link as stored.
    std::optional<std::string> readLink(std::string_view kernelPath) const;
    // The link's resolved path as a kernel path (root removed); absent when it leads nowhere or
    // outside the root.
    std::optional<std::string> resolve(std::string_view kernelPath) const;
    bool exists(std::string_view kernelPath) const;
    bool isDirectory(std::string_view kernelPath) const;

private:
    std::string root_;
};

// The entries of an open folder from its current position (no "." or ".."), sorted by name.
std::vector<DirEntry> readEntries(int fd);

// Integer parsing shared by the readers: the whole text (after trimming white space) must be a number.
std::optional<int64_t> parseInt(std::string_view text);
std::optional<uint64_t> parseUInt(std::string_view text);

}  // namespace platform
