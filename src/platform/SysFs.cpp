/*
 * Builds every path by prefixing root_ to a kernel path, opens it with plain system calls and
 * reports failure as an absent value or an empty list. Text reads are capped and lose one trailing
 * newline. Integer reads parse that text whole. Folder listings come from getdents64 and are
 * sorted by name. resolve maps a real path back into the root's namespace.
 */
#include "platform/SysFs.h"

#include "platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

SysFs::SysFs(std::string root)
{
    // Trailing slashes are trimmed, so "/tmp/fix///" becomes "/tmp/fix"; an empty or all-slash
    // root becomes "/".
    size_t end = root.find_last_not_of('/');
    root_ = end == std::string::npos ? std::string(1, '/') : root.substr(0, end + 1);
}

const SysFs& SysFs::system()
{
    static const SysFs fs("/");
    return fs;
}

std::string SysFs::path(std::string_view kernelPath) const
{
    // Under root "/" nothing is prefixed; under "/tmp/fix", "/proc/stat" becomes
    // "/tmp/fix/proc/stat", and "proc" gets a slash put before it.
    std::string out = root_ == "/" ? std::string() : root_;
    if (kernelPath.empty() || kernelPath.front() != '/') out.push_back('/');
    out.append(kernelPath);
    return out;
}

std::optional<std::string> SysFs::readText(std::string_view kernelPath, size_t limit) const
{
    // O_NOCTTY keeps a terminal under /dev from becoming the controlling terminal.
    int fd = ::open(path(kernelPath).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    std::string out;
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buf, size_t(n));
        // Checked after each chunk: a file of exactly `limit` bytes passes, and one byte more is
        // refused.
        if (out.size() > limit) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    // Only one newline goes; "42\n\n" keeps the second.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::optional<int64_t> parseInt(std::string_view text)
{
    text = trimSpace(text);
    if (text.empty()) return std::nullopt;
    // from_chars takes no leading '+', so it is dropped here; the end-pointer check refuses
    // trailing text such as "12kB", and an out-of-range number is refused through ec.
    if (text.front() == '+') text.remove_prefix(1);
    int64_t v = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<uint64_t> parseUInt(std::string_view text)
{
    text = trimSpace(text);
    // A negative text is absent rather than wrapped to a large unsigned value.
    if (text.empty() || text.front() == '-') return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1);
    uint64_t v = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<int64_t> SysFs::readInt(std::string_view kernelPath) const
{
    // 4096 bytes is ample for one number, and a longer file is absent.
    auto t = readText(kernelPath, 4096);
    if (!t) return std::nullopt;
    return parseInt(*t);
}

std::optional<uint64_t> SysFs::readUInt(std::string_view kernelPath) const
{
    auto t = readText(kernelPath, 4096);
    if (!t) return std::nullopt;
    return parseUInt(*t);
}

std::vector<DirEntry> readEntries(int fd)
{
    // Straight from the kernel: opendir would also stat the folder, a cost paid on every sample.
    std::vector<DirEntry> out;
    // Aligned so each record in the buffer can be read as a dirent64.
    alignas(dirent64) char buf[16384];
    for (;;) {
        const ssize_t n = ::getdents64(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // Zero is the end of the folder; any other error ends the listing with what was read so
        // far.
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const dirent64*>(buf + at);
            at += e->d_reclen;
            std::string_view name(e->d_name);
            if (name != "." && name != "..") out.push_back({std::string(name), uint64_t(e->d_ino)});
        }
    }
    // Sorted so the result does not depend on the order the kernel returns.
    std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return out;
}

std::vector<DirEntry> SysFs::entries(std::string_view kernelPath) const
{
    const int fd = ::open(path(kernelPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {};
    auto out = readEntries(fd);
    ::close(fd);
    return out;
}

std::vector<std::string> SysFs::list(std::string_view kernelPath) const
{
    std::vector<std::string> names;
    for (auto& e : entries(kernelPath)) names.push_back(std::move(e.name));
    return names;
}

std::optional<std::string> SysFs::readLink(std::string_view kernelPath) const
{
    char buf[PATH_MAX];
    ssize_t n = ::readlink(path(kernelPath).c_str(), buf, sizeof buf);
    // readlink adds no terminator; a result that fills the whole buffer may be cut short, so it is
    // treated as absent.
    if (n < 0 || size_t(n) >= sizeof buf) return std::nullopt;
    return std::string(buf, size_t(n));
}

std::optional<std::string> SysFs::resolve(std::string_view kernelPath) const
{
    char* real = ::realpath(path(kernelPath).c_str(), nullptr);
    if (!real) return std::nullopt;
    std::string r(real);
    std::free(real);
    if (root_ == "/") return r;
    char* realRoot = ::realpath(root_.c_str(), nullptr);
    if (!realRoot) return std::nullopt;
    std::string rr(realRoot);
    std::free(realRoot);
    if (r == rr) return std::string("/");
    // A '/' must follow the root, so "/tmp/fix2/x" is not taken as inside "/tmp/fix";
    // "/tmp/fix/sys/x" gives "/sys/x".
    if (r.compare(0, rr.size(), rr) != 0 || r.size() <= rr.size() || r[rr.size()] != '/') return std::nullopt;
    return r.substr(rr.size());
}

bool SysFs::exists(std::string_view kernelPath) const
{
    // stat follows links, so a dangling link does not exist.
    struct stat st;
    return ::stat(path(kernelPath).c_str(), &st) == 0;
}

bool SysFs::isDirectory(std::string_view kernelPath) const
{
    struct stat st;
    return ::stat(path(kernelPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform
