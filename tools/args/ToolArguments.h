#pragma once

#include <functional>
#include <limits>
#include <string>
#include <vector>

// The command line of the developer programs: every program answers --help and refuses what it does not know.
namespace toolargs {

// One option: a switch, or an option that takes the argument after it as its value.
struct Option {
    std::string name;
    bool takesValue = false;
    // Takes the value ("" for a switch); false when the value is not one the option accepts.
    std::function<bool(const std::string&)> take;
};

Option flag(std::string name, bool& on);
Option text(std::string name, std::string& value);
// An option whose whole-number value below `minimum` is refused like any other bad value.
Option number(std::string name, int& value, int minimum = std::numeric_limits<int>::min());
Option number(std::string name, double& value);

// Reads argv[1…] against `options`. --help or -h prints `usage` to standard output and exits 0. An unknown option,
// an option without its value or with a value it refuses, and more than `maxOperands` operands print `usage` to
// standard error and exit 2. Returns the operands (the arguments that are no option) in order.
std::vector<std::string> parse(int argc, char** argv, const std::vector<Option>& options, const std::string& usage,
                               std::size_t maxOperands = 0);

// Operand `index` of `parse`'s answer as a number of at least `minimum`, or `fallback` when there are fewer
// operands; anything else there refuses the command line with `usage`.
int numberOperand(const std::vector<std::string>& operands, std::size_t index, int fallback, int minimum,
                  const std::string& usage);
double numberOperand(const std::vector<std::string>& operands, std::size_t index, double fallback, double minimum,
                     const std::string& usage);

// Prints `usage` to standard error and exits 2: for what a program finds wrong after the parse.
[[noreturn]] void refuse(const std::string& usage);

}  // namespace toolargs
