#include "platform/Quiet.h"

#include <QtGlobal>
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Runs `f` with standard error sent to a temporary file and returns what reached it.
template <typename F>
std::string stderrOf(F f)
{
    std::fflush(stderr);
    char path[] = "/tmp/kestrova-stderr-XXXXXX";
    const int file = ::mkstemp(path);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(file, STDERR_FILENO);
    f();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::string text;
    char buffer[256];
    ::lseek(file, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(file, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    ::close(file);
    ::unlink(path);
    return text;
}

TEST(Quiet, EveryKindOfMessageIsDropped)
{
    // Without the handler Qt writes warnings to standard error, so the capture itself is checked first.
    const QtMessageHandler before = qInstallMessageHandler(nullptr);
    EXPECT_FALSE(stderrOf([] { qWarning("loud"); }).empty());

    platform::installQuietMessageHandler();
    EXPECT_EQ(stderrOf([] {
                  qDebug("debug");
                  qInfo("info");
                  qWarning("warning");
                  qCritical("critical");
              }),
              "");
    qInstallMessageHandler(before);
}

// A fatal message is the one thing the program prints: its reason, whole, on one line; or, where the
// caller knows the cause better, the caller's line and a plain failure status instead of an abort.
TEST(QuietDeathTest, AFatalMessageReachesStandardErrorOnOneLine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            platform::installQuietMessageHandler();
            qFatal("the disk went away\n\nwhile writing");
        },
        "^the disk went away while writing\n$");
    EXPECT_EXIT(
        {
            platform::installQuietMessageHandler();
            platform::setFatalExplanation("needs a display");
            qFatal("could not load the platform plugin");
        },
        ::testing::ExitedWithCode(1), "^needs a display\n$");
}

}  // namespace
