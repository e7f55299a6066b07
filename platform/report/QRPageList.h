// The pages a report produces: for each page its size and a display list of text runs
// and lines, in hundredths of a millimetre from the page's top left corner. The preview,
// the printer, the PDF output, the saved report file and the export filters all work
// from this one list, so what is previewed is what is printed, saved and exported.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/report/QRTypes.h"

// One text run: Text (Windows-1252 bytes) drawn in the box (X, Y, Width, Height) with
// the font and alignment, clipped to the box; WordWrap breaks it into lines inside the
// box. A text that shows a numeric field value carries that value (IsNumber), so that
// export filters can write it as a number.
struct TQRTextItem {
  std::int32_t X = 0, Y = 0, Width = 0, Height = 0;
  TQRAlignment Alignment = taLeftJustify;
  bool WordWrap = false;
  TQRFont Font;
  std::string Text;
  bool IsNumber = false;
  double Number = 0;
  bool operator==(const TQRTextItem&) const = default;
};

// One straight line from (X1, Y1) to (X2, Y2), PenWidth thick.
struct TQRLineItem {
  std::int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  std::int32_t PenWidth = 26;  // one screen pixel
  bool operator==(const TQRLineItem&) const = default;
};

// One page: its size and orientation, and the texts and lines in drawing order (the
// lines of a band before its texts).
struct TQRPage {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  TQRPaperSize PaperSize = Letter;
  TQROrientation Orientation = poPortrait;
  std::vector<TQRTextItem> Texts;
  std::vector<TQRLineItem> Lines;
  bool operator==(const TQRPage&) const = default;
};

// The pages of one report run, numbered from 1.
class TQRPageList {
 public:
  int PageCount() const { return static_cast<int>(pages_.size()); }
  // REQUIRES 1 <= number <= PageCount() (EQRError otherwise).
  const TQRPage& Page(int number) const;
  TQRPage& AddPage() { return pages_.emplace_back(); }
  void Clear() { pages_.clear(); }
  const std::vector<TQRPage>& Pages() const { return pages_; }
  bool operator==(const TQRPageList&) const = default;

 private:
  std::vector<TQRPage> pages_;
};
