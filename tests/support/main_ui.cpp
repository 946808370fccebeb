#include "TestEnvironment.h"
#include "platform/QtTranslation.h"
#include "ui/kit/Typeface.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testenv::pinMachineSettings();
    testenv::isolateUserFolders();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A child under a locale starts as the program does.
    if (testenv::startedUnderLocale()) platform::readCLocaleAsChinese();
    QApplication app(argc, argv);
    ui::applyTypeface(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
