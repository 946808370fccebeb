#pragma once

#include <functional>
#include <limits>
#include <string>
#include <vector>

// The command line of the developer programs: every program answers --help and refuses what it does not know,
// and a value it cannot use, with a sentence that says why.
namespace toolargs {

// One option: a switch, or an option that takes the argument after it as its value.
struct Option {
    std::string name;
    bool takesValue = false;
    // Takes the value ("" for a switch); answers why the value is refused, or "" when it is taken.
    std::function<std::string(const std::string&)> take;
};

Option flag(std::string name, bool& on);
Option text(std::string name, std::string& value);
// A whole number from `minimum` to `maximum`.
Option number(std::string name, int& value, int minimum = std::numeric_limits<int>::min(),
              int maximum = std::numeric_limits<int>::max());
// A finite number from `minimum` to `maximum`: NaN and the infinities are refused whatever the range.
Option number(std::string name, double& value, double minimum = std::numeric_limits<double>::lowest(),
              double maximum = std::numeric_limits<double>::max());
// A numeric IPv4 address a socket of this machine can be bound to, tried before it is taken.
Option listenAddress(std::string name, std::string& value);
// A file the program will write: its folder must exist and be writable, and the name no folder, device or pipe.
Option outputFile(std::string name, std::string& value);
// A folder the program will read: it must exist and be a folder.
Option inputFolder(std::string name, std::string& value);
// A folder the program will make if need be and write into: it, or the nearest folder above it that exists,
// must be a writable folder.
Option outputFolder(std::string name, std::string& value);

// Reads argv[1…] against `options`. --help or -h prints `usage` to standard output and exits 0. An unknown option,
// an option without its value or with a value it refuses, and more than `maxOperands` operands print a sentence
// and `usage` to standard error and exit 2. Returns the operands (the arguments that are no option) in order.
std::vector<std::string> parse(int argc, char** argv, const std::vector<Option>& options, const std::string& usage,
                               std::size_t maxOperands = 0);

// Operand `index` of `parse`'s answer as a number of at least `minimum` (a finite one for the double), or
// `fallback` when there are fewer operands; anything else there refuses the command line with `usage`.
int numberOperand(const std::vector<std::string>& operands, std::size_t index, int fallback, int minimum,
                  const std::string& usage);
double numberOperand(const std::vector<std::string>& operands, std::size_t index, double fallback, double minimum,
                     const std::string& usage);

// Prints `why` (a sentence, after the program's name) and `usage` to standard error and exits 2: for what a
// program finds wrong after the parse.
[[noreturn]] void refuse(const std::string& why, const std::string& usage);

// Prints `why` (a sentence, after the program's name) to standard error: for a failure that is no usage
// error, after which the program ends with status 1.
void complain(const std::string& why);

}  // namespace toolargs
