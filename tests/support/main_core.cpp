#include "TestEnvironment.h"
#include "platform/QtTranslation.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testenv::pinMachineSettings();
    testenv::isolateUserFolders();
    // A child under a locale starts as the program does.
    if (testenv::startedUnderLocale()) platform::readCLocaleAsChinese();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
