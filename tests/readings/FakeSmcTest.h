#pragma once

#include "readings/smc/Smc.h"
#include "testing/SmcFake.h"

#include <gtest/gtest.h>
#include <memory>

// Every controller opened during the test talks to `fake`; the layer is closed and unhooked after it.
class FakeSmcTest : public ::testing::Test {
protected:
    void SetUp() override { smc::setOpener(smc::FakeBackend::opener(fake)); }
    void TearDown() override
    {
        smcClose();
        smc::setOpener(nullptr);
    }

    std::shared_ptr<smc::FakeBackend> fake = std::make_shared<smc::FakeBackend>();
};
