// The design table against the form design's literal values, and the mapping from screens to
// pictures that every reader of the table relies on.
#include "design/design_table.h"

#include <gtest/gtest.h>

#include <set>

#include "flow/updater_flow.h"

namespace fu {
namespace {

using std::chrono::milliseconds;

// Holds the design table to literals written out here, then checks that ScenePicture and
// StripPicture lead into that table without gaps or overlaps. The literal tests compare pictures
// by index, so the expected rows must stand in the table's own order. The mapping test gathers the
// returned addresses of scenes and strips in one set, where a picture handed out twice or left out
// shows up. Rectangles are compared through Same, field by field.
bool Same(LayoutRect a, LayoutRect b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

TEST(DesignTable, PicturesAsDesigned) {
    struct Row {
        const char* designName;
        LayoutRect place;
        const char* file;
        const char* shows;  // the picture's widget name: its screen and frame
    };
    constexpr LayoutRect Whole{0, 0, 640, 480};
    const Row rows[] = {
        {"Image1", Whole, "background", "background"},
        {"Image2", Whole, "plug-in-1", "plugIn1"},
        {"Image3", Whole, "plug-in-2", "plugIn2"},
        {"Image4", Whole, "plug-in-3", "plugIn3"},
        {"Image5", Whole, "plug-in-4", "plugIn4"},
        {"Image6", Whole, "bootloader-ready", "bootloaderReady"},
        {"Image7", Whole, "updating-1", "updating1"},
        {"Image8", Whole, "updating-2", "updating2"},
        {"Image9", Whole, "updating-3", "updating3"},
        {"Image10", Whole, "updating-4", "updating4"},
        {"Image11", Whole, "success", "success"},
        {"Image12", Whole, "failure", "failure"},
        {"Image13", {104, 424, 449, 38}, "plug-in-strip", "plugInStrip"},
        {"Image14", {0, 415, 640, 36}, "ready-strip", "readyStrip"},
        {"Image15", {160, 420, 366, 43}, "updating-strip", "updatingStrip"},
        {"Image16", {200, 395, 242, 55}, "success-strip", "successStrip"},
        {"Image17", {232, 407, 184, 55}, "failure-strip", "failureStrip"},
        {"Image18", Whole, "application-running-1", "applicationRunning1"},
        {"Image19", Whole, "application-running-2", "applicationRunning2"},
        {"", Whole, "not-allowed", "notAllowed"},
    };
    // Fatal on purpose: the loop runs to the table's size but also indexes rows, so a longer table
    // would read past the end of rows.
    ASSERT_EQ(std::size(rows), PictureDesigns.size());
    for (std::size_t i = 0; i < PictureDesigns.size(); ++i) {
        const PictureDesign& design = PictureDesigns[i];
        SCOPED_TRACE(rows[i].shows);
        EXPECT_EQ(design.designName, rows[i].designName) << "painting order";
        EXPECT_TRUE(Same(design.place, rows[i].place));
        EXPECT_EQ(design.file, rows[i].file);
        EXPECT_EQ(design.name, rows[i].shows);
    }
}

TEST(DesignTable, WindowControlsAndTimersAsDesigned) {
    EXPECT_EQ(UpdaterWindowDesign.designName, "TForm1");
    EXPECT_EQ(UpdaterWindowDesign.width, 640);
    EXPECT_EQ(UpdaterWindowDesign.height, 480);
    EXPECT_EQ(UpdaterWindowDesign.left, 542);
    EXPECT_EQ(UpdaterWindowDesign.top, 315);
    EXPECT_EQ(UpdateButtonDesign.designName, "Button3");
    EXPECT_TRUE(Same(UpdateButtonDesign.place, {8, 424, 75, 25}));
    EXPECT_EQ(ProgressBarDesign.designName, "ProgressBar1");
    EXPECT_TRUE(Same(ProgressBarDesign.place, {128, 384, 481, 17}));
    EXPECT_EQ(ProgressBarMaximum, 550);

    // Each timer of the design does one job of the flow, at the designed interval.
    const FlowTimings designed;
    // The interval is a literal, while flowInterval comes from a default-constructed FlowTimings.
    // The table and the flow's defaults are thus both held to one number: for ResultDue, each must
    // give 5000 ms.
    const struct {
        FlowTimer timer;
        const char* designName;
        milliseconds interval;
        milliseconds flowInterval;
    } timers[] = {
        {FlowTimer::Animation, "Timer1", milliseconds(200), designed.firstAnimationFrame},
        {FlowTimer::ResultDue, "Timer3", milliseconds(5000), designed.resultDue},
        {FlowTimer::BackToDevice, "Timer2", milliseconds(4000), designed.backToDevice},
    };
    for (const auto& row : timers) {
        // The enumerator's value is the index into TimerDesigns, so reordering either one alone
        // fails here. The order of the rows above does not matter.
        const TimerDesign& design = TimerDesigns[static_cast<std::size_t>(row.timer)];
        EXPECT_EQ(design.designName, row.designName);
        EXPECT_EQ(design.interval, row.interval) << row.designName;
        EXPECT_EQ(row.flowInterval, row.interval) << row.designName;
    }
}

// Every frame of every scene and every strip has exactly one picture; the blank scene none.
TEST(DesignTable, EveryScreenPartHasItsPicture) {
    // Holds addresses, not names: two table entries count as different pictures even if their
    // contents were equal.
    std::set<const PictureDesign*> used;
    for (Scene scene : {Scene::PlugIn, Scene::ApplicationRunning, Scene::BootloaderReady,
                        Scene::Updating, Scene::Success, Scene::Failure, Scene::NotAllowed}) {
        for (int frame = 0; frame < FrameCount(scene); ++frame) {
            const PictureDesign* picture = ScenePicture(scene, frame);
            // Stops the test on null, since the message of the next check reads picture->name.
            ASSERT_NE(picture, nullptr) << static_cast<int>(scene) << " frame " << frame;
            // insert reports false when the address is already in the set, which means an earlier
            // frame returned the same picture.
            EXPECT_TRUE(used.insert(picture).second) << picture->name;
        }
        // Frames count from 0, so FrameCount is the first invalid index: a scene of four frames
        // has 0 to 3, and 4 must give null.
        EXPECT_EQ(ScenePicture(scene, FrameCount(scene)), nullptr);
    }
    for (Strip strip :
         {Strip::PlugIn, Strip::Ready, Strip::Updating, Strip::Success, Strip::Failure}) {
        const PictureDesign* picture = StripPicture(strip);
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(used.insert(picture).second) << picture->name;
    }
    EXPECT_EQ(ScenePicture(Scene::Blank, 0), nullptr);
    EXPECT_EQ(StripPicture(Strip::None), nullptr);
    // With 20 table entries, the scenes and strips must reach 19 different ones. A picture added
    // to the table but not mapped to a scene or strip fails here.
    EXPECT_EQ(used.size() + 1, PictureDesigns.size()) << "all but the background";
}

}  // namespace
}  // namespace fu
