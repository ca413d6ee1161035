/*
 * Answers which picture controls a screen needs by asking PicturesShown.
 */
#include "win32/screen_controls.h"

namespace fu {

ScreenControls VisibleControls(const Screen& screen) {
    return {PicturesShown(screen)};
}

}  // namespace fu
