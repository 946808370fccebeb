#include "speedtest/ByteCounter.h"

#include <gtest/gtest.h>

using namespace speedtest;
using net::HttpError;
using net::HttpMethod;
using net::HttpResponse;
using net::HttpTask;

namespace {

HttpResponse answer(int status, const char* mime = "application/octet-stream")
{
    HttpResponse r;
    r.status = status;
    r.mimeType = mime;
    r.contentType = mime;
    return r;
}

TEST(ByteCounterTest, LiveRateIsTheLastSecondsWindow)
{
    net::FakeBootClock clock;
    ByteCounter c(clock);
    EXPECT_EQ(c.snapshot().rate, 0);
    c.add(1000);
    EXPECT_EQ(c.snapshot().rate, 0);  // one count is no rate
    clock.advance(0.5);
    c.add(1000);
    EXPECT_DOUBLE_EQ(c.snapshot().rate, 2000);
    clock.advance(0.75);
    c.add(3000);  // drops the first sample (1.25 s old)
    EXPECT_DOUBLE_EQ(c.snapshot().rate, 3000 / 0.75);
    EXPECT_EQ(c.snapshot().total, 5000);
    clock.advance(1.01);
    EXPECT_EQ(c.snapshot().rate, 0);  // nothing counted for over a second
    EXPECT_EQ(c.snapshot().total, 5000);
}

TEST(ByteCounterTest, LimitedReservationsStopAtTheBudget)
{
    ByteCounter c;
    EXPECT_FALSE(c.reserve(4'000'000, 64'000'000, false));  // no hook, no request
    c.setOnFinish([] {});
    int granted = 0;
    while (c.reserve(4'000'000, 64'000'000, false)) ++granted;
    EXPECT_EQ(granted, 16);
    EXPECT_EQ(c.reserved(), 64'000'000);
    EXPECT_FALSE(c.budgetSpent(64'000'000));
    for (int i = 0; i < 16; ++i) c.complete(HttpTask{std::uint64_t(i + 1), HttpMethod::get}, std::nullopt, HttpError::connect);
    EXPECT_EQ(c.active(), 0);
    EXPECT_TRUE(c.budgetSpent(64'000'000));
    c.complete(HttpTask{99, HttpMethod::get}, std::nullopt, HttpError::connect);
    EXPECT_EQ(c.active(), 0);  // never below zero

    ByteCounter free;
    free.setOnFinish([] {});
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(free.reserve(25'000'000, 0, true));
    EXPECT_EQ(free.reserved(), 0);
}

TEST(ByteCounterTest, OnlyExactOctetStreamAnswersAreCountedAndAccepted)
{
    struct Case {
        HttpResponse response;
        bool counted;
    };
    const Case cases[] = {
        {answer(200), true},
        {answer(206), false},
        {answer(200, "text/plain"), false},
        {answer(200, ""), false},
        {answer(301, ""), false},
    };
    for (const auto& k : cases) {
        ByteCounter c;
        c.receive(HttpTask{1, HttpMethod::get}, k.response, 100);
        EXPECT_EQ(c.snapshot().total, k.counted ? 100 : 0) << k.response.status << k.response.mimeType;
        EXPECT_EQ(ByteCounter::accepts(k.response, false), k.counted);
    }
    ByteCounter c;
    c.receive(HttpTask{1, HttpMethod::post}, answer(200), 100);
    EXPECT_EQ(c.snapshot().total, 0);  // answers to uploads never count
    EXPECT_TRUE(ByteCounter::accepts(answer(204, ""), true));
    EXPECT_FALSE(ByteCounter::accepts(answer(403, ""), true));
    EXPECT_FALSE(ByteCounter::accepts(std::nullopt, true));
}

TEST(ByteCounterTest, CompletionsDriveTheHookAndTheUploadOutcome)
{
    ByteCounter c;
    int calls = 0;
    c.setOnFinish([&] { ++calls; });
    EXPECT_FALSE(c.uploadMeasurable());
    c.sent(HttpTask{1, HttpMethod::post}, 500);
    EXPECT_EQ(c.snapshot().total, 500);
    EXPECT_TRUE(c.uploadMeasurable());  // still sending, nothing rejected
    c.complete(HttpTask{1, HttpMethod::post}, answer(403, ""), HttpError::none);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(c.uploadMeasurable());
    c.complete(HttpTask{2, HttpMethod::post}, std::nullopt, HttpError::cancelled);  // ours: ignored
    c.complete(HttpTask{3, HttpMethod::post}, answer(200, ""), HttpError::none);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(c.uploadMeasurable());
    c.complete(HttpTask{4, HttpMethod::get}, answer(200), HttpError::tooLarge);
    EXPECT_EQ(calls, 1);
    c.setOnFinish(nullptr);
    c.complete(HttpTask{5, HttpMethod::get}, answer(200), HttpError::none);
    EXPECT_EQ(calls, 1);
}

}  // namespace
