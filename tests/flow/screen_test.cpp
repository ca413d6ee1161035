// What a screen says to a reader.
#include "flow/screen.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace fu {
namespace {

// Leaves words empty; a test calls SetWords to derive them from the fields set here.
Screen Showing(Scene scene, int frame = 0, Strip strip = Strip::None) {
    Screen screen;
    screen.scene = scene;
    screen.frame = frame;
    screen.strip = strip;
    return screen;
}

// Each row pins which part speaks when several are present: a strip silences the scene beneath it,
// and a failure adds its own words after the strip's. The line break in failureWords must come out
// as a space.
TEST(ScreenWords, TheFailureThenTheStripThenTheScene) {
    struct Row {
        const char* name;
        Screen screen;
        const char* words;
    };
    Screen failure = Showing(Scene::Failure, 0, Strip::Failure);
    failure.failure = FailureReason::NoAnswer;
    failure.failureWords = "The controller did not answer.\nUnplug it.";
    for (const Row& row : {
             // Only SetWords is silent here; SceneWords still has a text for Blank, as
             // EveryFrameIsDescribed demands.
             Row{"background alone: nothing to tell", Showing(Scene::Blank), ""},
             Row{"an animation frame", Showing(Scene::PlugIn, 2),
                 "Press and hold the Reset button on the underside of the controller while "
                 "connecting the USB."},
             Row{"a strip over a scene", Showing(Scene::BootloaderReady, 0, Strip::Updating),
                 "Updating. Do not remove the controller."},
             Row{"a failure", failure, "Update failed. The controller did not answer. Unplug it."},
         }) {
        SCOPED_TRACE(row.name);
        // A copy, since the rows are const and SetWords writes into the screen.
        Screen screen = row.screen;
        SetWords(screen);
        EXPECT_EQ(screen.words, row.words);
    }
}

// What speech-dispatcher reads out at Orca's default punctuation level ("most"): "dot dot dot",
// "exclamation", "left paren", "dash", "line" for an underscore. Every screen the window can
// show, as its words are told.
TEST(ScreenWords, HoldNoPunctuationAReaderSpellsOut) {
    // Eight scenes under six strips give 48 screens, including pairs the flow may not show. All
    // are at frame 0 and without a failure, so failureWords are not covered here.
    std::vector<Screen> screens;
    for (Scene scene :
         {Scene::Blank, Scene::PlugIn, Scene::ApplicationRunning, Scene::BootloaderReady,
          Scene::Updating, Scene::Success, Scene::Failure, Scene::NotAllowed}) {
        for (Strip strip : {Strip::None, Strip::PlugIn, Strip::Ready, Strip::Updating,
                            Strip::Success, Strip::Failure}) {
            screens.push_back(Showing(scene, 0, strip));
        }
    }
    for (Screen& screen : screens) {
        SetWords(screen);
        // A single full stop passes, as only three in a row match, but one hyphen inside a word
        // fails. Empty words pass too.
        for (std::string_view mark : {"...", "!", "(", ")", "_", "-", "\n"}) {
            EXPECT_EQ(screen.words.find(mark), std::string::npos)
                << screen.words << " holds " << mark;
        }
    }
    // A firmware name carries underscores, so its spoken form must put spaces in their place.
    const std::string firmware = FirmwareSpokenDescription("Quenrath_KRV210K0_V12_F858");
    EXPECT_EQ(firmware, "Firmware Quenrath KRV210K0 V12 F858");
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
        // The index just past the last frame must give nothing, which ties FrameCount to the
        // descriptions: adding a description without raising the count fails here, and raising the
        // count alone fails in the loop above.
        EXPECT_TRUE(SceneFrameDescription(scene, FrameCount(scene)).empty());
    }
}

}  // namespace
}  // namespace fu
