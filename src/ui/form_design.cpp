/*
 * Holds the data of the form's numbered pictures and shortens its timings on request. Each row of
 * the table joins a picture's number and group with its rectangle, which At looks up in
 * PictureRects, and with two texts: the message it carries and a description of what is drawn.
 * ScaledDown works on a copy and leaves the timings it is called on unchanged.
 */
#include "ui/form_design.h"

namespace fu {
namespace {

// Picture numbers start at 1 and the rectangles at index 0, so At(13) reads PictureRects[12]; the
// number must be at least 1.
constexpr QRect At(int number) {
    return ToQRect(PictureRects[static_cast<std::size_t>(number - 1)]);
}
constexpr const char* Instruction =
    "Press and hold the Reset button (underside) while connecting the USB.";
// Repeats the wording of Instruction in its own literal, so a change to that sentence has to be
// made in both.
constexpr const char* ApplicationRunning =
    "The controller is running its application. Press and hold the Reset button (underside) "
    "while connecting the USB.";

}  // namespace

// Row n sits at index n - 1. Pictures 7 to 10 share the message Updating and differ in the number
// of green bars described.
const std::array<PictureDesign, PictureCount> PictureDesigns{{
    {1, PictureGroup::Background, At(1), "Firmware Update",
     "Dark blue background with light curved streaks and the title Firmware Update"},
    {2, PictureGroup::Screen, At(2), Instruction,
     "A computer's USB ports and the controller's receiver with its Reset button underneath"},
    {3, PictureGroup::Screen, At(3), Instruction,
     "A yellow arrow points at the receiver's Reset button"},
    {4, PictureGroup::Screen, At(4), Instruction, "The Reset button lit yellow: held down"},
    {5, PictureGroup::Screen, At(5), Instruction,
     "With Reset held, the receiver goes up into a USB port"},
    {6, PictureGroup::Screen, At(6), "Ready to update firmware",
     "A computer and the receiver, four empty bars between them"},
    {7, PictureGroup::Screen, At(7), "Updating",
     "A computer and the receiver, one of four bars green"},
    {8, PictureGroup::Screen, At(8), "Updating",
     "A computer and the receiver, two of four bars green"},
    {9, PictureGroup::Screen, At(9), "Updating",
     "A computer and the receiver, three of four bars green"},
    {10, PictureGroup::Screen, At(10), "Updating",
     "A computer and the receiver, all four bars green"},
    {11, PictureGroup::Screen, At(11), "Update successful", "The receiver with a large green tick"},
    {12, PictureGroup::Screen, At(12), "Update Failed", "The receiver with a large red cross"},
    {13, PictureGroup::Strip, At(13), "Plug in the controller",
     "Plug in the controller and switch it to update mode"},
    {14, PictureGroup::Strip, At(14), "Ready to update firmware", "Ready to update firmware"},
    {15, PictureGroup::Strip, At(15), "Updating... Do not remove the controller !",
     "Updating... Do not remove the controller !"},
    {16, PictureGroup::Strip, At(16), "Update successful", "Update successful"},
    {17, PictureGroup::Strip, At(17), "Update Failed", "Update Failed"},
    {18, PictureGroup::Screen, At(18), ApplicationRunning,
     "The receiver is running its application: four green bars, and a label Reset button "
     "(underside) pointing at its Reset button"},
    {19, PictureGroup::Screen, At(19), ApplicationRunning,
     "The receiver is running its application: four green bars, and a label Reset button "
     "(underside) pointing at its Reset button"},
}};

FormTimings FormTimings::ScaledDown(int divisor) const {
    FormTimings scaled = *this;
    // One divisor for all keeps their proportions, apart from rounding: at 10, an interval of 200
    // becomes 20. The divisor must not be 0, and an interval left out of this list would keep its
    // full length.
    for (auto* interval : {&scaled.timer1Interval, &scaled.noDeviceFrame, &scaled.applicationFrame,
                           &scaled.timer2Interval, &scaled.timer3Interval, &scaled.resultPause,
                           &scaled.readerTurn}) {
        *interval /= divisor;
    }
    return scaled;
}

}  // namespace fu
