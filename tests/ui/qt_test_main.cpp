// GoogleTest's entry with the application object every widget test needs.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char* argv[]) {
    // Never a display: also when listed by the build's test discovery, outside the test preset.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
