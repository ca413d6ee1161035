/*
 * Marks the picture controls a screen needs by comparing addresses within PictureDesigns, so a
 * scene or strip without a picture marks nothing and the background stays unmarked.
 */
#include "win32/screen_controls.h"

namespace fu {

ScreenControls VisibleControls(const Screen& screen) {
    ScreenControls controls;
    const PictureDesign* scene = ScenePicture(screen.scene, screen.frame);
    const PictureDesign* strip = StripPicture(screen.strip);
    for (std::size_t i = 0; i < PictureDesigns.size(); ++i) {
        const PictureDesign* design = &PictureDesigns[i];
        controls.pictures[i] =
            design->role != PictureRole::Background && (design == scene || design == strip);
    }
    return controls;
}

}  // namespace fu
