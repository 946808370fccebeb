#include "ToolArguments.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace toolargs {

namespace {

// Reads a whole decimal number; false (and `value` untouched) for anything else.
template <typename T>
bool readNumber(const std::string& s, T& value)
{
    T parsed{};
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), parsed);
    if (s.empty() || error != std::errc() || end != s.data() + s.size()) return false;
    value = parsed;
    return true;
}

}  // namespace

int numberOperand(const std::vector<std::string>& operands, std::size_t index, int fallback, int minimum,
                  const std::string& usage)
{
    if (index >= operands.size()) return fallback;
    int value = 0;
    if (!readNumber(operands[index], value) || value < minimum) refuse(usage);
    return value;
}

double numberOperand(const std::vector<std::string>& operands, std::size_t index, double fallback, double minimum,
                     const std::string& usage)
{
    if (index >= operands.size()) return fallback;
    double value = 0;
    if (!readNumber(operands[index], value) || !(value >= minimum)) refuse(usage);
    return value;
}

Option flag(std::string name, bool& on)
{
    return {std::move(name), false, [&on](const std::string&) { return on = true; }};
}

Option text(std::string name, std::string& value)
{
    return {std::move(name), true, [&value](const std::string& v) {
                value = v;
                return true;
            }};
}

Option number(std::string name, int& value, int minimum)
{
    return {std::move(name), true, [&value, minimum](const std::string& v) {
                int read = 0;
                if (!readNumber(v, read) || read < minimum) return false;
                value = read;
                return true;
            }};
}

Option number(std::string name, double& value)
{
    return {std::move(name), true, [&value](const std::string& v) { return readNumber(v, value); }};
}

void refuse(const std::string& usage)
{
    std::fputs(usage.c_str(), stderr);
    std::exit(2);
}

std::vector<std::string> parse(int argc, char** argv, const std::vector<Option>& options, const std::string& usage,
                               std::size_t maxOperands)
{
    const std::string program = argc > 0 ? std::string(argv[0]).substr(std::string(argv[0]).rfind('/') + 1) : "";
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(usage.c_str(), stdout);
            std::exit(0);
        }
        if (a.size() < 2 || a[0] != '-') {
            operands.push_back(a);
            if (operands.size() > maxOperands) {
                std::fprintf(stderr, "%s: unexpected argument %s\n", program.c_str(), a.c_str());
                refuse(usage);
            }
            continue;
        }
        const Option* option = nullptr;
        for (const Option& o : options)
            if (o.name == a) option = &o;
        if (!option) {
            std::fprintf(stderr, "%s: unknown option %s\n", program.c_str(), a.c_str());
            refuse(usage);
        }
        if (option->takesValue && i + 1 >= argc) refuse(usage);
        if (!option->take(option->takesValue ? std::string(argv[++i]) : std::string())) {
            std::fprintf(stderr, "%s: %s does not take %s\n", program.c_str(), a.c_str(), argv[i]);
            refuse(usage);
        }
    }
    return operands;
}

}  // namespace toolargs
