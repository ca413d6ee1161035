// What a screen says to a reader, and what carries the words.
#include "flow/screen.h"

#include <gtest/gtest.h>

namespace fu {
namespace {

Screen Showing(Scene scene, int frame = 0, Strip strip = Strip::None) {
    Screen screen;
    screen.scene = scene;
    screen.frame = frame;
    screen.strip = strip;
    return screen;
}

TEST(ScreenWords, TheFailureLineThenTheStripThenTheScene) {
    struct Row {
        const char* name;
        Screen screen;
        const char* words;
        WordsCarrier carrier;
    };
    Screen failure = Showing(Scene::Failure, 0, Strip::Failure);
    failure.failure = FailureReason::NoAnswer;
    failure.failureWords = "The controller did not answer.\nUnplug it.";
    for (const Row& row : {
             Row{"background alone", Showing(Scene::Blank), "Firmware Update",
                 WordsCarrier::Window},
             Row{"an animation frame", Showing(Scene::PlugIn, 2),
                 "Press and hold the Reset button (underside) while connecting the USB.",
                 WordsCarrier::Window},
             Row{"a strip over a scene", Showing(Scene::Updating, 0, Strip::Updating),
                 "Updating... Do not remove the controller !", WordsCarrier::Strip},
             Row{"a failure", failure, "The controller did not answer.\nUnplug it.",
                 WordsCarrier::FailureLine},
         }) {
        SCOPED_TRACE(row.name);
        Screen screen = row.screen;
        SetWords(screen);
        EXPECT_EQ(screen.words, row.words);
        EXPECT_EQ(screen.wordsCarrier, row.carrier);
    }
}

TEST(ScreenWords, NotAllowedSaysWhatToDo) {
    Screen screen = Showing(Scene::NotAllowed);
    SetWords(screen);
    EXPECT_TRUE(screen.words.starts_with(
        "The controller is plugged in, but this account may not use it. Install "));
    EXPECT_NE(screen.words.find("60-firmware-updater.rules"), std::string::npos);
    EXPECT_EQ(screen.wordsCarrier, WordsCarrier::Scene);
}

TEST(ScreenWords, EveryFrameIsDescribed) {
    for (Scene scene :
         {Scene::Blank, Scene::PlugIn, Scene::ApplicationRunning, Scene::BootloaderReady,
          Scene::Updating, Scene::Success, Scene::Failure, Scene::NotAllowed}) {
        EXPECT_FALSE(SceneWords(scene).empty());
        for (int frame = 0; frame < FrameCount(scene); ++frame) {
            EXPECT_FALSE(SceneFrameDescription(scene, frame).empty())
                << static_cast<int>(scene) << " frame " << frame;
        }
        EXPECT_TRUE(SceneFrameDescription(scene, FrameCount(scene)).empty());
    }
}

}  // namespace
}  // namespace fu
