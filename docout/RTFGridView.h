// The windowed side of the RTF table document: what the writer needs of a data grid on
// the screen, and the screen's page-setup dialog.
#pragma once

#include "docout/cvRTFGrid.h"

class TDBGrid;

// The grid's data set, its columns (field and pixel width), its font size in points and
// the pixel width of "#" in its font.
TRTFGrid RTFGridOf(TDBGrid& grid);
// The screen's horizontal pixels per inch.
int ScreenPixelsPerInch();
// Makes TPageSetupDialog show the screen's page-setup dialog (once is enough).
void InstallPageSetupDialog();
