#include "ui/form_design.h"

namespace fu {
namespace {

constexpr QRect FullWindow{0, 0, 640, 480};
constexpr const char* Instruction =
    "Press and hold the Reset button (underside) while connecting the USB.";
constexpr const char* ApplicationRunning =
    "The controller is running its application. Press and hold the Reset button (underside) "
    "while connecting the USB.";

}  // namespace

const std::array<PictureDesign, PictureCount> PictureDesigns{{
    {1, PictureGroup::Background, FullWindow, "Firmware Update",
     "Dark blue background with light curved streaks and the title Firmware Update"},
    {2, PictureGroup::Screen, FullWindow, Instruction,
     "A computer's USB ports and the controller's receiver with its Reset button underneath"},
    {3, PictureGroup::Screen, FullWindow, Instruction,
     "A yellow arrow points at the receiver's Reset button"},
    {4, PictureGroup::Screen, FullWindow, Instruction, "The Reset button lit yellow: held down"},
    {5, PictureGroup::Screen, FullWindow, Instruction,
     "With Reset held, the receiver goes up into a USB port"},
    {6, PictureGroup::Screen, FullWindow, "Ready to update firmware",
     "A computer and the receiver, four empty bars between them"},
    {7, PictureGroup::Screen, FullWindow, "Updating",
     "A computer and the receiver, one of four bars green"},
    {8, PictureGroup::Screen, FullWindow, "Updating",
     "A computer and the receiver, two of four bars green"},
    {9, PictureGroup::Screen, FullWindow, "Updating",
     "A computer and the receiver, three of four bars green"},
    {10, PictureGroup::Screen, FullWindow, "Updating",
     "A computer and the receiver, all four bars green"},
    {11, PictureGroup::Screen, FullWindow, "Update successful",
     "The receiver with a large green tick"},
    {12, PictureGroup::Screen, FullWindow, "Update Failed", "The receiver with a large red cross"},
    {13, PictureGroup::Strip, QRect(104, 424, 449, 38), "Plug in the controller",
     "Plug in the controller and switch it to update mode"},
    {14, PictureGroup::Strip, QRect(0, 415, 640, 36), "Ready to update firmware",
     "Ready to update firmware"},
    {15, PictureGroup::Strip, QRect(160, 420, 366, 43),
     "Updating... Do not remove the controller !", "Updating... Do not remove the controller !"},
    {16, PictureGroup::Strip, QRect(200, 395, 242, 55), "Update successful", "Update successful"},
    {17, PictureGroup::Strip, QRect(232, 407, 184, 55), "Update Failed", "Update Failed"},
    {18, PictureGroup::Screen, FullWindow, ApplicationRunning,
     "The receiver is running its application: four green bars, and a label Reset button "
     "(underside) pointing at its Reset button"},
    {19, PictureGroup::Screen, FullWindow, ApplicationRunning,
     "The receiver is running its application: four green bars, and a label Reset button "
     "(underside) pointing at its Reset button"},
}};

FormTimings FormTimings::ScaledDown(int divisor) const {
    FormTimings scaled = *this;
    for (auto* interval : {&scaled.timer1Interval, &scaled.noDeviceFrame, &scaled.applicationFrame,
                           &scaled.timer2Interval, &scaled.timer3Interval, &scaled.resultPause}) {
        *interval /= divisor;
    }
    return scaled;
}

}  // namespace fu
