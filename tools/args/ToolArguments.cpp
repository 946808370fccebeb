/*
 * Builds command-line options whose `take` callbacks check a value and store it through a
 * reference the caller keeps. `parse` walks argv, matches each option by its exact name, hands it
 * the next argument when it takes one, and collects everything else as operands. Every refusal
 * prints the program's short name, a sentence and the usage, then exits with status 2; --help
 * prints the usage and exits 0. Numbers are read with `from_chars`, so the whole argument must be
 * the number. Filesystem queries use the `error_code` overloads, so a failing query reads as false
 * instead of throwing.
 */
#include "ToolArguments.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace toolargs {

namespace fs = std::filesystem;

namespace {

// Reads a whole decimal number; false (and `value` untouched) for anything else, NaN and the infinities included.
template <typename T>
bool readNumber(const std::string& s, T& value)
{
    // `parsed` is a scratch value, so `value` is written only when the whole string is a good
    // number.
    T parsed{};
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), parsed);
    // `end` must reach the string's end. For example, "12x" stops at the 'x' and is refused, and
    // so is "5 ".
    if (s.empty() || error != std::errc() || end != s.data() + s.size()) return false;
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

std::string shown(int n) { return std::to_string(n); }
std::string shown(double n)
{
    char text[32];
    // Whole values below 1e15 print without decimals (1.0 gives "1"); others go through %g (2.5
    // gives "2.5", 1e20 gives "1e+20").
    std::snprintf(text, sizeof text, std::floor(n) == n && std::abs(n) < 1e15 ? "%.0f" : "%g", n);
    return text;
}

// "a whole number from 0 to 10", "a number of at least 1", "a number": what a ranged option takes.
template <typename T>
std::string range(const char* kind, T minimum, T maximum)
{
    std::string what = kind;
    // A bound equal to the type's extreme counts as no bound. For example, minimum 1 with the int
    // maximum gives "a whole number of at least 1".
    const bool low = minimum != std::numeric_limits<T>::lowest(), high = maximum != std::numeric_limits<T>::max();
    if (low && high) return what + " from " + shown(minimum) + " to " + shown(maximum);
    if (low) return what + " of at least " + shown(minimum);
    if (high) return what + " of at most " + shown(maximum);
    return what;
}

template <typename T>
Option ranged(std::string name, T& value, T minimum, T maximum, const char* kind)
{
    // `value` is captured by reference, so the caller's variable must outlive the Option until
    // `parse` has run. `kind` is kept as a pointer and is only ever given a string literal.
    return {std::move(name), true, [&value, minimum, maximum, kind](const std::string& v) -> std::string {
                T read{};
                // `value` changes only for a number within range. For example, "11" against 0 to
                // 10 answers "takes a whole number from 0 to 10, not 11".
                if (!readNumber(v, read) || read < minimum || read > maximum)
                    return "takes " + range(kind, minimum, maximum) + ", not " + v;
                value = read;
                return {};
            }};
}

// Why `folder` can't take new files, or "".
std::string unwritableFolder(const fs::path& folder)
{
    std::error_code error;
    // A bare file name has an empty parent path, which means the current folder.
    const fs::path shownName = folder.empty() ? fs::path(".") : folder;
    if (!fs::exists(shownName, error)) return "the folder " + shownName.string() + " does not exist";
    if (!fs::is_directory(shownName, error)) return shownName.string() + " is not a folder";
    // Making an entry in a folder needs both write and search permission on it.
    if (::access(shownName.c_str(), W_OK | X_OK) != 0)
        return "the folder " + shownName.string() + " is not writable (" + std::strerror(errno) + ")";
    return {};
}

// A GNU C library variable: the last component of the name the program was started with.
const char* program() { return program_invocation_short_name; }

}  // namespace

int numberOperand(const std::vector<std::string>& operands, std::size_t index, int fallback, int minimum,
                  const std::string& usage)
{
    // A missing operand gives `fallback`, which is not checked against `minimum`.
    if (index >= operands.size()) return fallback;
    int value = 0;
    // `refuse` never returns, so reaching the return means the operand was read and is at least
    // `minimum`.
    if (!readNumber(operands[index], value) || value < minimum)
        refuse("takes " + range("a whole number", minimum, std::numeric_limits<int>::max()) + ", not " +
                   operands[index],
               usage);
    return value;
}

double numberOperand(const std::vector<std::string>& operands, std::size_t index, double fallback, double minimum,
                     const std::string& usage)
{
    if (index >= operands.size()) return fallback;
    double value = 0;
    // NaN and the infinities fail `readNumber`, so only finite values reach the `minimum` test.
    if (!readNumber(operands[index], value) || value < minimum)
        refuse("takes " + range("a number", minimum, std::numeric_limits<double>::max()) + ", not " +
                   operands[index],
               usage);
    return value;
}

Option flag(std::string name, bool& on)
{
    // A switch ignores its argument; `parse` passes an empty string for it.
    return {std::move(name), false, [&on](const std::string&) {
                on = true;
                return std::string();
            }};
}

Option text(std::string name, std::string& value)
{
    return {std::move(name), true, [&value](const std::string& v) {
                value = v;
                return std::string();
            }};
}

Option number(std::string name, int& value, int minimum, int maximum)
{
    return ranged(std::move(name), value, minimum, maximum, "a whole number");
}

Option number(std::string name, double& value, double minimum, double maximum)
{
    return ranged(std::move(name), value, minimum, maximum, "a number");
}

Option listenAddress(std::string name, std::string& value)
{
    return {std::move(name), true, [&value](const std::string& v) -> std::string {
                sockaddr_in address{};
                address.sin_family = AF_INET;
                // With AF_INET, `inet_pton` accepts only the dotted four-number form, never a host
                // name.
                if (::inet_pton(AF_INET, v.c_str(), &address.sin_addr) != 1)
                    return "takes an IPv4 address such as 127.0.0.1, not " + v;
                // Port 0: any free port, so the trial says only whether the address is this machine's.
                const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                if (fd < 0) return std::string("cannot open a socket (") + std::strerror(errno) + ")";
                // Binding to the address, and then closing the socket, shows whether the address
                // belongs to this machine without keeping a listener open.
                const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
                // `errno` is saved before `close`, which may overwrite it.
                const int error = errno;
                ::close(fd);
                if (!bound) return "cannot listen on " + v + " (" + std::strerror(error) + ")";
                value = v;
                return {};
            }};
}

Option outputFile(std::string name, std::string& value)
{
    return {std::move(name), true, [&value](const std::string& v) -> std::string {
                if (v.empty()) return "takes the name of a file to write";
                const fs::path path(v);
                std::error_code error;
                // The checks run in order: a folder, an existing non-regular file, the parent
                // folder, then the file's own permission.
                if (fs::is_directory(path, error)) return "takes a file to write, and " + v + " is a folder";
                if (fs::exists(path, error) && !fs::is_regular_file(path, error))
                    return "takes a file to write, and " + v + " is no regular file";
                // For a name such as "out.txt" the parent path is empty, so `unwritableFolder`
                // checks ".".
                if (std::string why = unwritableFolder(path.parent_path()); !why.empty())
                    return "cannot write " + v + ": " + why;
                // An existing file must itself be writable; a new file needs only its folder.
                if (fs::exists(path, error) && ::access(path.c_str(), W_OK) != 0)
                    return "cannot write " + v + " (" + std::strerror(errno) + ")";
                value = v;
                return {};
            }};
}

Option inputFolder(std::string name, std::string& value)
{
    return {std::move(name), true, [&value](const std::string& v) -> std::string {
                if (v.empty()) return "takes the name of a folder to read";
                std::error_code error;
                if (!fs::exists(v, error)) return "takes a folder to read, and " + v + " does not exist";
                if (!fs::is_directory(v, error)) return "takes a folder to read, and " + v + " is not a folder";
                value = v;
                return {};
            }};
}

Option outputFolder(std::string name, std::string& value)
{
    return {std::move(name), true, [&value](const std::string& v) -> std::string {
                if (v.empty()) return "takes the name of a folder to write into";
                fs::path folder(v);
                std::error_code error;
                // The folders that are missing will be made inside the nearest one that exists.
                while (!folder.empty() && !fs::exists(folder, error) && folder != folder.parent_path())
                    folder = folder.parent_path();
                if (std::string why = unwritableFolder(folder); !why.empty()) return "cannot write into " + v + ": " + why;
                value = v;
                return {};
            }};
}

// `why` is given without its full stop, which the format adds.
void complain(const std::string& why) { std::fprintf(stderr, "%s: %s.\n", program(), why.c_str()); }

void refuse(const std::string& why, const std::string& usage)
{
    complain(why);
    std::fputs(usage.c_str(), stderr);
    // Status 2 marks a usage error, unlike the 1 that follows `complain`.
    std::exit(2);
}

std::vector<std::string> parse(int argc, char** argv, const std::vector<Option>& options, const std::string& usage,
                               std::size_t maxOperands)
{
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Help is honoured wherever it stands, unless an earlier argument has already been
        // refused.
        if (a == "--help" || a == "-h") {
            std::fputs(usage.c_str(), stdout);
            std::exit(0);
        }
        // A lone "-" and anything not starting with '-' are operands. A value taken by an option
        // is consumed below and never reaches this test, even when it begins with '-'.
        if (a.size() < 2 || a[0] != '-') {
            operands.push_back(a);
            // The test runs after the push, so with `maxOperands` 2 the third operand is refused;
            // with the default of 0, any operand is.
            if (operands.size() > maxOperands) refuse("unexpected argument " + a, usage);
            continue;
        }
        const Option* option = nullptr;
        // When two options share a name, the last one wins.
        for (const Option& o : options)
            if (o.name == a) option = &o;
        if (!option) refuse("unknown option " + a, usage);
        if (option->takesValue && i + 1 >= argc) refuse(a + " needs a value", usage);
        // `++i` consumes the value, so the loop resumes after it.
        if (const std::string why = option->take(option->takesValue ? std::string(argv[++i]) : std::string());
            !why.empty())
            refuse(a + " " + why, usage);
    }
    return operands;
}

}  // namespace toolargs
