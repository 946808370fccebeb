#pragma once

namespace platform {

// The program prints nothing but its fatal errors: every other Qt message is dropped, a fatal one
// reaches standard error as one line with its reason before the program aborts.
void installQuietMessageHandler();

// While set (not null), a fatal message is told as `line` instead and the program exits with status 1:
// for a failure whose cause the caller knows better than the library's message, such as a display that
// cannot be reached. The text must outlive its use.
void setFatalExplanation(const char* line);

}  // namespace platform
