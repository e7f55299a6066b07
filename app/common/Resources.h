// The program's pictures, drawn in code: the eleven toolbar bitmaps ("BMPMAIN1" to
// "BMPMAIN11": open, new, print, view mode, cut, copy, paste, control panel, quick
// filter, quick search, help), the splash picture and the program icon. Toolbar bitmaps
// have a fuchsia background, their transparent colour.
#pragma once

#include <QPixmap>
#include <string>

// The bitmap of that resource name; a null pixmap for an unknown name.
QPixmap LoadBitmapResource(const std::string& name);
// The picture of the splash window (316 x 238 pixels).
QPixmap SplashPicture();
// The program icon (32 x 32 pixels).
QPixmap ProgramIcon();
