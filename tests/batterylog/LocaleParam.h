#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <string>

// Runs a suite once in the C locale and once in a decimal-comma locale set after the application
// object exists (which is when Qt has already taken the user's locale).
class UnderLocale : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        saved_ = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, GetParam())) GTEST_SKIP() << "locale not installed: " << GetParam();
    }
    void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

private:
    std::string saved_;
};

inline std::string localeName(const ::testing::TestParamInfo<const char*>& info)
{
    std::string name = info.param;
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

#define KESTROVA_UNDER_LOCALES(suite) \
    INSTANTIATE_TEST_SUITE_P(Locales, suite, ::testing::Values("C.UTF-8", "de_DE.UTF-8"), localeName)
