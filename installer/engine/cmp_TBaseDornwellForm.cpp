// The translated base form and the translation walk over widgets (see the header).
#include "installer/engine/cmp_TBaseDornwellForm.h"

#include <iconv.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <algorithm>
#include <vector>

#include "platform/core/Font.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/AnsiText.h"

namespace {

std::vector<TBaseDornwellForm*> gForms;

// The text as the translator stores it, translated from source, back as Qt text. Blank
// texts stay as they are.
QString Tr(const TTranslator& t, TDnwlLanguage source, const QString& text) {
  const std::string ansi = QStringToAnsi(text);
  if (Trim(ansi).empty()) return text;
  return AnsiToQString(t.TranslateString(source, ansi));
}

std::vector<std::string> SplitLines(const QString& text) {
  std::vector<std::string> lines;
  if (text.isEmpty()) return lines;
  for (const QString& line : text.split(QLatin1Char('\n'))) lines.push_back(QStringToAnsi(line));
  return lines;
}

QString JoinLines(const std::vector<std::string>& lines) {
  QStringList out;
  for (const std::string& l : lines) out << AnsiToQString(l);
  return out.join(QLatin1Char('\n'));
}

// Translates the texts that widget itself holds; false when its GLID says it is done.
void TranslateOwnTexts(TTranslator& t, TDnwlLanguage source, QWidget* w) {
  auto byGlid = [&](std::int32_t glid, auto* control) {
    if (glid > 0) {
      control->setText(AnsiToQString(t.TranslateByGLID(glid, QStringToAnsi(control->text()))));
    }
    return glid != 0;
  };
  if (auto* l = dynamic_cast<TTranslateLabel*>(w); l != nullptr && byGlid(l->GLID, l)) return;
  if (auto* b = dynamic_cast<TTranslateBitBtn*>(w); b != nullptr && byGlid(b->GLID, b)) return;

  if (!w->windowTitle().isEmpty()) w->setWindowTitle(Tr(t, source, w->windowTitle()));
  if (!w->toolTip().isEmpty()) w->setToolTip(Tr(t, source, w->toolTip()));
  if (auto* label = qobject_cast<QLabel*>(w)) {
    label->setText(Tr(t, source, label->text()));
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    button->setText(Tr(t, source, button->text()));
  } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
    group->setTitle(Tr(t, source, group->title()));
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    edit->setText(Tr(t, source, edit->text()));
  } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
    memo->setPlainText(JoinLines(t.TranslateLines(source, SplitLines(memo->toPlainText()))));
  } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
    QTreeWidgetItem* header = tree->headerItem();
    for (int i = 0; header != nullptr && i < header->columnCount(); ++i) {
      header->setText(i, Tr(t, source, header->text(i)));
    }
  } else if (auto* list = qobject_cast<QListWidget*>(w)) {
    for (int i = 0; i < list->count(); ++i) list->item(i)->setText(Tr(t, source, list->item(i)->text()));
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    for (int i = 0; i < combo->count(); ++i) combo->setItemText(i, Tr(t, source, combo->itemText(i)));
  }
}

// Where a label keeps its AutoSize.
constexpr char kAutoSizeProperty[] = "AutoSize";

// The realignment of a control after its children were translated: every child lying
// below an auto-sized label that grew (it starts at or under the label's old bottom and
// shares columns with it) moves down by as much as the label grew, so a longer text
// never covers the control under it and the gaps stay as they were.
void MoveBelowGrownLabels(const std::vector<std::pair<QWidget*, QRect>>& children) {
  std::vector<int> shift(children.size(), 0);
  for (const auto& [grown, box] : children) {
    auto* label = qobject_cast<QLabel*>(grown);
    if (label == nullptr || !LabelAutoSize(label)) continue;
    const int growth = label->height() - box.height();
    if (growth <= 0) continue;
    for (std::size_t i = 0; i < children.size(); ++i) {
      const QRect& other = children[i].second;
      const bool below = other.top() > box.bottom();
      const bool sharesColumns = other.left() <= box.right() && box.left() <= other.right();
      if (below && sharesColumns) shift[i] += growth;
    }
  }
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (shift[i] == 0) continue;
    QWidget* child = children[i].first;
    child->move(child->x(), children[i].second.top() + shift[i]);
  }
}

bool IsImage(const QWidget* w) {
  const auto* label = qobject_cast<const QLabel*>(w);
  return label != nullptr && !label->pixmap().isNull();
}

void ApplyFontRule(QWidget* w, const TLanguage& language) {
  TFont font;
  const QFont current = w->font();
  font.SetName(QStringToAnsi(current.family()));
  if (current.pointSize() > 0) font.SetSize(current.pointSize());
  font.SetCharset(WidgetFontCharset(w));
  ApplyLanguageFontTo(font, language);
  QFont result = current;
  result.setFamily(FaceNameToQt(font.Name(), font.Charset()));
  result.setPointSize(font.Size());
  if (language.FontOverride()) {
    result.setBold(font.Style().Contains(fsBold));
    result.setItalic(font.Style().Contains(fsItalic));
    result.setUnderline(font.Style().Contains(fsUnderline));
    result.setStrikeOut(font.Style().Contains(fsStrikeOut));
  }
  w->setFont(result);
  SetWidgetFontCharset(w, font.Charset());
}

void ApplyFontTree(QWidget* w, const TLanguage& language) {
  ApplyFontRule(w, language);
  for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!child->isWindow()) ApplyFontTree(child, language);
  }
}

// Runs body with the global translator's target set to language, restoring it after.
template <class Body>
auto WithTarget(TTranslator& t, TDnwlLanguage language, Body&& body) {
  const TDnwlLanguage saved = t.TranslateIntoLanguage();
  t.SetTranslateIntoLanguage(language);
  try {
    auto result = body();
    t.SetTranslateIntoLanguage(saved);
    return result;
  } catch (...) {
    t.SetTranslateIntoLanguage(saved);
    throw;
  }
}

}  // namespace

TDnwlLanguage TranslateWidgetTree(TTranslator& translator, TDnwlLanguage source, QWidget* widget) {
  if (widget == nullptr) return source;
  // A control is hidden while its texts change, and a label does not size itself
  // meanwhile; both come back afterwards, also when the walk fails.
  const bool wasHidden = widget->isHidden();
  const bool hide = !widget->isWindow() && !IsImage(widget);
  auto* label = qobject_cast<QLabel*>(widget);
  const bool autoSize = label != nullptr && LabelAutoSize(label);
  if (hide) widget->setVisible(false);
  if (autoSize) label->setProperty(kAutoSizeProperty, false);
  struct Restore {
    QWidget* w;
    bool hide, wasHidden;
    QLabel* autoSizeLabel;
    ~Restore() {
      if (autoSizeLabel != nullptr) SetLabelAutoSize(autoSizeLabel, true);
      if (hide) w->setVisible(!wasHidden);
    }
  } restore{widget, hide, wasHidden, autoSize ? label : nullptr};
  TranslateOwnTexts(translator, source, widget);
  std::vector<std::pair<QWidget*, QRect>> children;
  for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!child->isWindow()) children.emplace_back(child, child->geometry());
  }
  for (const auto& [child, box] : children) TranslateWidgetTree(translator, source, child);
  if (label == nullptr) MoveBelowGrownLabels(children);
  const TLanguage* current = translator.CurrentLanguage();
  return current != nullptr && !current->StringEntries().empty() ? translator.TranslateIntoLanguage() : source;
}

bool LabelAutoSize(const QLabel* label) { return label->property(kAutoSizeProperty).toBool(); }

void SetLabelAutoSize(QLabel* label, bool on) {
  label->setProperty(kAutoSizeProperty, on);
  if (!on) return;
  if (label->wordWrap()) {
    const int height = label->heightForWidth(label->width());
    if (height > 0) label->resize(label->width(), height);
  } else {
    label->resize(label->sizeHint());
  }
}

void ApplyLanguageFontToWidgets(TTranslator& translator, QWidget* widget, bool force) {
  if (widget == nullptr) return;
  const TLanguage* language = translator.FontLanguage(force);
  if (language == nullptr) return;
  ApplyFontTree(widget, *language);
}

TDnwlLanguage TranslateComponent(TDnwlLanguage source, QWidget* widget) {
  TTranslator* t = GlobalTranslator();
  return t != nullptr ? TranslateWidgetTree(*t, source, widget) : source;
}

TDnwlLanguage TranslateComponentInto(TDnwlLanguage source, TDnwlLanguage target, QWidget* widget) {
  TTranslator* t = GlobalTranslator();
  if (t == nullptr) return source;
  return WithTarget(*t, target, [&] { return TranslateWidgetTree(*t, source, widget); });
}

void ApplyLanguageFont(QWidget* widget, bool force) {
  if (TTranslator* t = GlobalTranslator()) ApplyLanguageFontToWidgets(*t, widget, force);
}

void ApplyLanguageFontFor(TDnwlLanguage language, QWidget* widget, bool force) {
  TTranslator* t = GlobalTranslator();
  if (t == nullptr) return;
  WithTarget(*t, language, [&] {
    ApplyLanguageFontToWidgets(*t, widget, force);
    return 0;
  });
}

int WidgetFontCharset(const QWidget* widget) {
  const QVariant v = widget->property("charset");
  return v.isValid() ? v.toInt() : 0;
}

void SetWidgetFontCharset(QWidget* widget, int charset) { widget->setProperty("charset", charset); }

QString FaceNameToQt(const std::string& faceName, int charset) {
  const char* codePage = charset == 128   ? "CP932"
                         : charset == 129 ? "CP949"
                         : charset == 134 ? "GBK"
                         : charset == 136 ? "BIG5"
                                          : nullptr;
  if (codePage == nullptr) return AnsiToQString(faceName);
  iconv_t cd = iconv_open("UTF-8", codePage);
  if (cd == reinterpret_cast<iconv_t>(-1)) return AnsiToQString(faceName);
  std::string in = faceName;
  std::string out(in.size() * 4 + 4, '\0');
  char* inPtr = in.data();
  char* outPtr = out.data();
  size_t inLeft = in.size();
  size_t outLeft = out.size();
  // A face name cut inside a character keeps what converted before the cut.
  iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return QString::fromUtf8(out);
}

void TModalDialog::SetModalResult(TModalResult result) {
  modalResult_ = result;
  if (result != mrNone && isVisible()) done(static_cast<int>(result));
}

void TModalDialog::done(int r) {
  modalResult_ = static_cast<TModalResult>(r);
  QDialog::done(r);
}

TModalResult TModalDialog::ShowModal() { return Dialogs().ShowModal(*this); }

void TModalDialog::keyPressEvent(QKeyEvent* event) {
  if (!event->matches(QKeySequence::Cancel)) {
    QDialog::keyPressEvent(event);
    return;
  }
  event->accept();
  QAbstractButton* cancel = CancelButton();
  if (cancel != nullptr && cancel->isVisible() && cancel->isEnabled()) cancel->click();
}

TModalResult TModalDialog::ExecuteModal() {
  modalResult_ = mrNone;
  const int r = exec();
  return modalResult_ != mrNone ? modalResult_ : static_cast<TModalResult>(r);
}

TBaseDornwellForm::TBaseDornwellForm(QWidget* owner) : TModalDialog(owner) {
  SetWidgetFontCharset(this, 0);
  gForms.push_back(this);
}

TBaseDornwellForm::~TBaseDornwellForm() { std::erase(gForms, this); }

void TBaseDornwellForm::Retranslate() { TranslateForm(); }

void TBaseDornwellForm::TranslateForm() {
  if (AutoSetFont) {
    if (OverrideMainTranslator) {
      ApplyLanguageFontFor(TranslateIntoLanguage, this, false);
    } else {
      ApplyLanguageFont(this, false);
    }
  }
  if (AutoTranslate) {
    SourceLanguage = OverrideMainTranslator ? TranslateComponentInto(SourceLanguage, TranslateIntoLanguage, this)
                                            : TranslateComponent(SourceLanguage, this);
  }
  QApplication::processEvents();
}

const std::vector<TBaseDornwellForm*>& DornwellForms() { return gForms; }
