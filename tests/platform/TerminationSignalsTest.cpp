#include "platform/TerminationSignals.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

namespace {

void (*handlerOf(int signalNumber))(int)
{
    struct sigaction now = {};
    sigaction(signalNumber, nullptr, &now);
    return now.sa_handler;
}

}  // namespace

// Each signal that asks the program to end arrives as one event on the loop, however often it came.
TEST(TerminationSignals, EachEndRequestArrivesOnTheEventLoop)
{
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        platform::TerminationSignals watching;
        ASSERT_TRUE(watching.isWatching());
        QSignalSpy received(&watching, &platform::TerminationSignals::received);
        ASSERT_EQ(::raise(signalNumber), 0);
        ASSERT_EQ(::raise(signalNumber), 0);
        EXPECT_TRUE(received.isEmpty());  // nothing runs inside the handler
        QTRY_COMPARE(received.size(), 1);
        EXPECT_EQ(received.at(0).at(0).toInt(), signalNumber);
    }
}

// A signal ignored before (nohup, a script's background job) stays ignored; the others get their
// earlier handling back when the watching ends; a second watcher takes nothing.
TEST(TerminationSignals, KeepsWhatWasThereBefore)
{
    ::signal(SIGHUP, SIG_IGN);
    {
        platform::TerminationSignals watching;
        ASSERT_TRUE(watching.isWatching());
        EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
        EXPECT_NE(handlerOf(SIGTERM), SIG_DFL);
        platform::TerminationSignals second;
        EXPECT_FALSE(second.isWatching());
        // Both wait in the pipe together, and the request is named after the last that came.
        QSignalSpy received(&watching, &platform::TerminationSignals::received);
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_EQ(::raise(SIGHUP), 0);
        QTRY_COMPARE(received.size(), 1);
        EXPECT_EQ(received.at(0).at(0).toInt(), SIGTERM);
    }
    EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
    EXPECT_EQ(handlerOf(SIGTERM), SIG_DFL);
    EXPECT_EQ(handlerOf(SIGINT), SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
    platform::TerminationSignals again;
    EXPECT_TRUE(again.isWatching());
}
