// Encoding and checked decoding of the report file.
#include "platform/report/QRReportFile.h"

#include <zlib.h>

#include <cmath>
#include <cstring>

#include "platform/core/FileStream.h"

namespace {

// Turns a page list and its title into one byte buffer and back, and moves such buffers to and
// from disk. Writer appends little-endian fields to a vector, and EncodeReportFile closes the
// buffer with a CRC-32 of what precedes it. DecodeReportFile tests the signature, version and
// checksum before it parses the pages through Reader, which checks the bytes left before it reads
// and reports trouble through Damaged. Both sides must handle the fields in the same order,
// because nothing in the bytes marks where a field begins.
constexpr char kSignature[8] = {'S', 'V', 'Q', 'R', 'P', 'T', 0x1A, 0x00};

// Bits of a text item's flags byte, shared by encoder and decoder; changing a value changes how
// existing files read.
enum : std::uint8_t { kWordWrap = 1, kNumber = 2, kBold = 4, kItalic = 8, kUnderline = 16 };

class Writer {
 public:
  void Bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  }
  void U8(std::uint8_t v) { out.push_back(v); }
  // The low byte goes first whatever the machine's own byte order: 0x1234 is stored as 34 12.
  void U16(std::uint16_t v) { U8(v & 0xFF), U8(v >> 8); }
  void U32(std::uint32_t v) { U16(v & 0xFFFF), U16(v >> 16); }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void F64(double v) {
    std::uint64_t bits;
    // Copying the bytes gives the bit pattern of the double without converting its value.
    std::memcpy(&bits, &v, 8);
    U32(static_cast<std::uint32_t>(bits)), U32(static_cast<std::uint32_t>(bits >> 32));
  }
  void Text8(const std::string& s, std::size_t max, const char* what) {
    // The limit also protects the one-byte length below: with a max above 255 the cast could cut
    // the length short and the decoder would lose its place.
    if (s.size() > max) throw EQRError(std::string("The report cannot be saved: a ") + what + " is too long");
    U8(static_cast<std::uint8_t>(s.size()));
    Bytes(s.data(), s.size());
  }
  void Text16(const std::string& s, std::size_t max, const char* what) {
    if (s.size() > max) throw EQRError(std::string("The report cannot be saved: a ") + what + " is too long");
    U16(static_cast<std::uint16_t>(s.size()));
    Bytes(s.data(), s.size());
  }
  std::vector<std::uint8_t> out;
};

[[noreturn]] void Damaged(const std::string& why) { throw EQRError("The report file is damaged (" + why + ")"); }

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
  void Need(std::size_t n) {
    // Compares with the bytes that remain instead of advancing p_ first, so a huge n cannot carry
    // the pointer past the buffer.
    if (static_cast<std::size_t>(end_ - p_) < n) Damaged("it ends too early");
  }
  std::uint8_t U8() {
    Need(1);
    return *p_++;
  }
  std::uint16_t U16() {
    // Read in a statement of its own because the operands of | have no fixed order of evaluation;
    // in one expression the two bytes could be swapped.
    const std::uint16_t lo = U8();
    return static_cast<std::uint16_t>(lo | (U8() << 8));
  }
  std::uint32_t U32() {
    const std::uint32_t lo = U16();
    return lo | (static_cast<std::uint32_t>(U16()) << 16);
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  double F64() {
    const std::uint64_t lo = U32();
    const std::uint64_t bits = lo | (static_cast<std::uint64_t>(U32()) << 32);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }
  std::string Text(std::size_t length, std::size_t max, const char* what) {
    if (length > max) Damaged(std::string(what) + " too long");
    Need(length);
    std::string s(reinterpret_cast<const char*>(p_), length);
    p_ += length;
    return s;
  }
  // A count of items at least minBytes each, within max and within what is left.
  std::uint32_t Count(std::uint32_t max, std::size_t minBytes, const char* what) {
    const std::uint32_t n = U32();
    // Dividing the bytes left avoids a product that could overflow. With 100 bytes left and 18 per
    // item, a count of 5 passes and 6 is refused, before the caller allocates anything for it.
    if (n > max || static_cast<std::size_t>(end_ - p_) / minBytes < n) Damaged(std::string("bad ") + what + " count");
    return n;
  }
  bool AtEnd() const { return p_ == end_; }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

void CheckExtent(std::int32_t v, std::int32_t lo, std::int32_t hi, const char* what) {
  if (v < lo || v > hi) Damaged(std::string(what) + " out of range");
}

}  // namespace

std::vector<std::uint8_t> EncodeReportFile(const TQRPageList& pages, const std::string& title) {
  // Loading applies the same count limits, so a file written beyond them could not be read back.
  if (static_cast<std::uint32_t>(pages.PageCount()) > kMaxReportPages) {
    throw EQRError("The report cannot be saved: it has more than " + std::to_string(kMaxReportPages) + " pages");
  }
  Writer w;
  w.Bytes(kSignature, sizeof kSignature);
  w.U16(kReportFileVersion);
  w.Text16(title, kMaxReportText, "title");
  w.U32(static_cast<std::uint32_t>(pages.PageCount()));
  for (const TQRPage& page : pages.Pages()) {
    if (page.Lines.size() > kMaxPageItems || page.Texts.size() > kMaxPageItems) {
      throw EQRError("The report cannot be saved: a page holds too many items");
    }
    w.I32(page.Width);
    w.I32(page.Height);
    w.U8(static_cast<std::uint8_t>(page.PaperSize));
    w.U8(static_cast<std::uint8_t>(page.Orientation));
    w.U32(static_cast<std::uint32_t>(page.Lines.size()));
    for (const TQRLineItem& line : page.Lines) {
      w.I32(line.X1), w.I32(line.Y1), w.I32(line.X2), w.I32(line.Y2), w.I32(line.PenWidth);
    }
    w.U32(static_cast<std::uint32_t>(page.Texts.size()));
    for (const TQRTextItem& text : page.Texts) {
      w.I32(text.X), w.I32(text.Y), w.I32(text.Width), w.I32(text.Height);
      w.U8(static_cast<std::uint8_t>(text.Alignment));
      // Bold text that carries a number gets 4 + 2 = 6.
      w.U8(static_cast<std::uint8_t>((text.WordWrap ? kWordWrap : 0) | (text.IsNumber ? kNumber : 0) |
                                     (text.Font.Bold ? kBold : 0) | (text.Font.Italic ? kItalic : 0) |
                                     (text.Font.Underline ? kUnderline : 0)));
      w.Text8(text.Font.Name, 64, "font name");
      // Kept as whole hundredths: 9.75 points are stored as 975 and come back as 9.75.
      w.I32(static_cast<std::int32_t>(std::lround(text.Font.Size * 100)));
      w.Text16(text.Text, kMaxReportText, "text");
      // Present only when kNumber is set, so the decoder must read the flags before it can tell
      // whether eight more bytes follow.
      if (text.IsNumber) w.F64(text.Number);
    }
  }
  const uLong crc = crc32(0L, w.out.data(), static_cast<uInt>(w.out.size()));
  w.U32(static_cast<std::uint32_t>(crc));
  // A member of a local object is not moved out implicitly; without std::move the whole buffer
  // would be copied.
  return std::move(w.out);
}

void DecodeReportFile(const std::uint8_t* data, std::size_t size, TQRPageList& pages, std::string& title) {
  // The length test comes first, so memcmp does not read beyond a short buffer and an empty one is
  // turned away here.
  if (size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) {
    throw EQRError("This is not a report file");
  }
  // At least 14 bytes are needed: 8 of signature, 2 of version, 4 of checksum. A shorter size
  // could make the unsigned subtraction below wrap around.
  if (size < sizeof kSignature + 2 + 4) Damaged("it ends too early");
  // Stops short of the checksum, so those four bytes cannot be taken for page data and AtEnd means
  // the end of the last page.
  Reader r(data + sizeof kSignature, size - sizeof kSignature - 4);
  const std::uint16_t version = r.U16();
  // Tested ahead of the checksum, so a file of another version is reported as such and not as
  // damaged.
  if (version != kReportFileVersion) {
    throw EQRError("The report file has version " + std::to_string(version) + ", which this program cannot read");
  }
  Reader tail(data + size - 4, 4);
  if (tail.U32() != static_cast<std::uint32_t>(crc32(0L, data, static_cast<uInt>(size - 4)))) Damaged("bad checksum");

  // Filled in place of the caller's list, which an exception further down therefore leaves as it
  // was.
  TQRPageList result;
  std::string name = r.Text(r.U16(), kMaxReportText, "title");
  // 18 bytes is a page without items: two extents and two counts of 4 bytes, plus two single
  // bytes.
  const std::uint32_t pageCount = r.Count(kMaxReportPages, 18, "page");
  for (std::uint32_t i = 0; i < pageCount; ++i) {
    TQRPage& page = result.AddPage();
    page.Width = r.I32();
    page.Height = r.I32();
    CheckExtent(page.Width, 1, kMaxPageExtent, "page width");
    CheckExtent(page.Height, 1, kMaxPageExtent, "page height");
    const std::uint8_t paper = r.U8();
    const std::uint8_t orientation = r.U8();
    // Tested as a raw byte before the cast; 27 (Custom) is the highest value accepted.
    if (paper >= kQRPaperSizeCount) Damaged("bad paper size");
    if (orientation > poLandscape) Damaged("bad orientation");
    page.PaperSize = static_cast<TQRPaperSize>(paper);
    page.Orientation = static_cast<TQROrientation>(orientation);
    const std::int32_t w = page.Width, h = page.Height;
    const std::uint32_t lines = r.Count(kMaxPageItems, 20, "line");
    page.Lines.resize(lines);
    for (TQRLineItem& line : page.Lines) {
      line.X1 = r.I32(), line.Y1 = r.I32(), line.X2 = r.I32(), line.Y2 = r.I32(), line.PenWidth = r.I32();
      // Items may overhang the page by its own extent on either side: at a width of 21000, X may
      // run from -21000 to 42000. The page extent checked above keeps 2 * w within 32 bits.
      CheckExtent(line.X1, -w, 2 * w, "line");
      CheckExtent(line.X2, -w, 2 * w, "line");
      CheckExtent(line.Y1, -h, 2 * h, "line");
      CheckExtent(line.Y2, -h, 2 * h, "line");
      CheckExtent(line.PenWidth, 0, 1000, "pen width");
    }
    const std::uint32_t texts = r.Count(kMaxPageItems, 26, "text");
    page.Texts.resize(texts);
    for (TQRTextItem& text : page.Texts) {
      text.X = r.I32(), text.Y = r.I32(), text.Width = r.I32(), text.Height = r.I32();
      CheckExtent(text.X, -w, 2 * w, "text position");
      CheckExtent(text.Y, -h, 2 * h, "text position");
      CheckExtent(text.Width, 0, 2 * w, "text width");
      CheckExtent(text.Height, 0, 2 * h, "text height");
      const std::uint8_t alignment = r.U8();
      if (alignment > taCenter) Damaged("bad alignment");
      text.Alignment = static_cast<TQRAlignment>(alignment);
      const std::uint8_t flags = r.U8();
      if (flags & ~(kWordWrap | kNumber | kBold | kItalic | kUnderline)) Damaged("bad text flags");
      text.WordWrap = flags & kWordWrap;
      text.IsNumber = flags & kNumber;
      text.Font.Bold = flags & kBold;
      text.Font.Italic = flags & kItalic;
      text.Font.Underline = flags & kUnderline;
      text.Font.Name = r.Text(r.U8(), 64, "font name");
      const std::int32_t size100 = r.I32();
      CheckExtent(size100, 1, 100000, "font size");
      text.Font.Size = size100 / 100.0;
      text.Text = r.Text(r.U16(), kMaxReportText, "text");
      if (text.IsNumber) {
        text.Number = r.F64();
        if (!std::isfinite(text.Number)) Damaged("bad number");
      }
    }
  }
  if (!r.AtEnd()) Damaged("bytes after the last page");
  pages = std::move(result);
  title = std::move(name);
}

void SaveReportFile(const std::string& fileName, const TQRPageList& pages, const std::string& title) {
  // Encoding comes before the file is opened, so a report that exceeds a limit raises its error
  // without touching an existing file.
  const std::vector<std::uint8_t> bytes = EncodeReportFile(pages, title);
  TFileStream file(fileName, fmCreate);
  file.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

void LoadReportFile(const std::string& fileName, TQRPageList& pages, std::string& title) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  const std::int64_t size = file.Size();
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (size > kMaxReportFileBytes) Damaged("the file is too large");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  file.ReadBuffer(bytes.data(), size);
  DecodeReportFile(bytes.data(), bytes.size(), pages, title);
}
