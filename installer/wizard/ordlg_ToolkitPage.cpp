// The shared layout of the toolkit's wizard pages (see the header).
#include "installer/wizard/ordlg_ToolkitPage.h"

#include <QPalette>
#include <QResizeEvent>

#include "platform/gui/AnsiText.h"

namespace {
// Builds the frame that pages derived from TToolkitPage stand in and refits it when the page
// changes size. The constructor makes the picture panel, the text area and the button panel at
// fixed coordinates, then just the buttons whose bits are set, so a button pointer may stay null
// and later code tests for that. Derived constructors fill TextArea through AddText and
// AddPlainText, and an UpdateDisplay calls ShowPreviousAndFocusNext or ShowFinishButtons to settle
// visibility and focus. AddButton and resizeEvent find the panels again by object name, so those
// names must match the ones set in the constructor.
constexpr int kClientWidth = 470;
constexpr int kImageWidth = 136;
constexpr int kBottomHeight = 41;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
}  // namespace

void SetButtonVisible(QWidget* button, bool visible) {
  if (button != nullptr) button->setVisible(visible);
}

TToolkitPage::TToolkitPage(QWidget* owner, TManagerType managerType, const char* objectName, const char* caption,
                           int order, unsigned buttons, int clientHeight)
    : TBaseInstallForm(owner, managerType) {
  Order = order;
  setObjectName(QString::fromLatin1(objectName));
  setWindowTitle(AnsiToQString(caption));
  // Without a dialog as parent the page becomes a fixed-size window of its own. Under a QDialog it
  // gets neither the flags nor the fixed size, so the container can stretch it and resizeEvent
  // refits the layout.
  if (parentWidget() == nullptr || qobject_cast<QDialog*>(parentWidget()) == nullptr) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(kClientWidth, clientHeight);
  }
  QFont f(QStringLiteral("Arial"));
  f.setPixelSize(11);
  setFont(f);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Qt::black);
  p.setColor(QPalette::Text, Qt::black);
  setPalette(p);

  auto* imagePanel = new QFrame(this);
  imagePanel->setObjectName(QStringLiteral("ImagePanel"));
  imagePanel->setGeometry(0, 0, kImageWidth, clientHeight - kBottomHeight);
  ThemeBitmapImage = new QLabel(imagePanel);
  ThemeBitmapImage->setObjectName(QStringLiteral("ThemeBitmap"));
  ThemeBitmapImage->setAlignment(Qt::AlignCenter);
  ThemeBitmapImage->setGeometry(imagePanel->rect().adjusted(8, 8, -8, -8));

  TextArea = new QWidget(this);
  TextArea->setObjectName(QStringLiteral("TextArea"));
  TextArea->setGeometry(kImageWidth, 0, kClientWidth - kImageWidth, clientHeight - kBottomHeight);

  auto* bottom = new QWidget(this);
  bottom->setObjectName(QStringLiteral("BottomPanel"));
  bottom->setGeometry(0, clientHeight - kBottomHeight, kClientWidth, kBottomHeight);
  auto* bevel = new QFrame(bottom);
  bevel->setObjectName(QStringLiteral("Bevel1"));
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  bevel->setGeometry(8, 0, kClientWidth - 16, 2);

  // Positions run from the right edge: Cancel at 470 - 8 - 75 = 387, Next at 387 - 10 - 75 = 302,
  // Previous at 302 - 75 = 227, touching Next.
  const int cancelLeft = kClientWidth - 8 - kButtonWidth;
  const int nextLeft = cancelLeft - 10 - kButtonWidth;
  const int previousLeft = nextLeft - kButtonWidth;
  if ((buttons & kPrevious) != 0U) {
    PreviousBtn = AddButton("PreviousBtn", "< Previous", 4, previousLeft);
    connect(PreviousBtn, &QPushButton::clicked, this, [this] { RunHandler([this] { Previous(); }); });
  }
  // Without a Cancel button, Next and Finish take its place at the right.
  const int forwardLeft = (buttons & kCancel) != 0U ? nextLeft : cancelLeft;
  // Previous was placed as if Cancel existed; without Cancel it follows the forward button to 387
  // - 75 = 312.
  if (PreviousBtn != nullptr && (buttons & kCancel) == 0U) PreviousBtn->move(forwardLeft - kButtonWidth, 9);
  if ((buttons & kNext) != 0U) {
    NextBtn = AddButton("NextBtn", "Next >", 5, forwardLeft);
    NextBtn->setDefault(true);
    connect(NextBtn, &QPushButton::clicked, this, [this] { RunHandler([this] { Next(); }); });
  }
  // Finish lies on the same spot as Next and runs the same virtual Next(), so a page that
  // overrides Next handles both buttons. ShowFinishButtons keeps one of them hidden.
  if ((buttons & kFinish) != 0U) {
    FinishBtn = AddButton("FinishBtn", "Finish", 72, forwardLeft);
    connect(FinishBtn, &QPushButton::clicked, this, [this] { RunHandler([this] { Next(); }); });
  }
  if ((buttons & kCancel) != 0U) {
    CancelBtn = AddButton("CancelBtn", "Cancel", 6, cancelLeft);
    SetCancelButton(CancelBtn);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { RunHandler([this] { Cancel(); }); });
  }
  // The picture is filled in place first; the label that shows it must already exist by then.
  AssignInstallThemeBitmap(&themeBitmap_);
  SetThemeBitmap(themeBitmap_);
}

// Needs the panel named BottomPanel to exist already, because the new button takes it as parent
// and is positioned in its coordinates.
TTranslateBitBtn* TToolkitPage::AddButton(const char* objectName, const char* caption, int glid, int left) {
  auto* b = new TTranslateBitBtn(AnsiToQString(caption), findChild<QWidget*>(QStringLiteral("BottomPanel")));
  b->setObjectName(QString::fromLatin1(objectName));
  b->GLID = glid;
  // In a dialog a focused auto-default button takes over the default role; with this off, Enter
  // stays with the button marked by setDefault.
  b->setAutoDefault(false);
  b->setGeometry(left, 9, kButtonWidth, kButtonHeight);
  return b;
}

void TToolkitPage::PlaceText(QLabel* label, const char* objectName, int top, int height) {
  label->setObjectName(QString::fromLatin1(objectName));
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(12, top, TextArea->width() - 24, height);
  SetLabelAutoSize(label, true);
}

TTranslateLabel* TToolkitPage::AddText(const char* objectName, const char* text, int glid, int top, int height) {
  auto* label = new TTranslateLabel(AnsiToQString(text), TextArea);
  label->GLID = glid;
  PlaceText(label, objectName, top, height);
  return label;
}

QLabel* TToolkitPage::AddPlainText(const char* objectName, const char* text, int top, int height) {
  auto* label = new QLabel(AnsiToQString(text), TextArea);
  PlaceText(label, objectName, top, height);
  return label;
}

void TToolkitPage::SetThemeBitmap(const QPixmap& picture) {
  // The constructor and showEvent pass themeBitmap_ itself, which needs no copy, just a refresh of
  // the label.
  if (&picture != &themeBitmap_) themeBitmap_ = picture;
  ThemeBitmapImage->setPixmap(themeBitmap_);
}

void TToolkitPage::ShowPreviousAndFocusNext() {
  SetButtonVisible(PreviousBtn, !IsFirst());
  // A child counts as visible only when its ancestors are shown too, so a call before the page
  // appears leaves the focus alone.
  if (NextBtn != nullptr && NextBtn->isVisible() && isVisible()) NextBtn->setFocus();
}

void TToolkitPage::ShowFinishButtons(bool focusFinish) {
  SetButtonVisible(PreviousBtn, !IsFirst());
  const bool next = !IsLast();
  SetButtonVisible(NextBtn, next);
  SetButtonVisible(FinishBtn, !next);
  // No visibility test is needed here: Qt holds a focus request on a hidden widget until it is
  // shown. With focusFinish false, the last page leaves the focus where it was.
  if (next && NextBtn != nullptr) {
    NextBtn->setFocus();
  } else if (focusFinish && FinishBtn != nullptr) {
    FinishBtn->setFocus();
  }
}

void TToolkitPage::resizeEvent(QResizeEvent* event) {
  TBaseInstallForm::resizeEvent(event);
  auto* bottom = findChild<QWidget*>(QStringLiteral("BottomPanel"));
  auto* image = findChild<QWidget*>(QStringLiteral("ImagePanel"));
  if (bottom == nullptr || image == nullptr) return;
  // Must be taken before the panel is resized, or it would be 0 and the buttons would stay put.
  // Growing from 470 to 600 gives 130, which moves Cancel from 387 to 517; shrinking gives a
  // negative shift that brings it back.
  const int dx = width() - bottom->width();
  bottom->setGeometry(0, height() - kBottomHeight, width(), kBottomHeight);
  for (QWidget* child : bottom->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->objectName() == QLatin1String("Bevel1")) {
      child->resize(width() - 16, child->height());
    } else {
      child->move(child->x() + dx, child->y());
    }
  }
  image->resize(image->width(), height() - kBottomHeight);
  ThemeBitmapImage->setGeometry(image->rect().adjusted(8, 8, -8, -8));
  TextArea->resize(width() - kImageWidth, height() - kBottomHeight);
}

// ThemeBitmapPicture hands out a pointer to the stored picture, and a change made through it does
// not reach the label, so the label is refreshed at each showing.
void TToolkitPage::showEvent(QShowEvent* event) {
  TBaseInstallForm::showEvent(event);
  SetThemeBitmap(themeBitmap_);
}
