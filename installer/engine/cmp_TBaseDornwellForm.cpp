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
  const bool wasHidden = widget->isHidden();
  const bool hide = !widget->isWindow() && !IsImage(widget);
  if (hide) widget->setVisible(false);
  struct Restore {
    QWidget* w;
    bool hide, wasHidden;
    ~Restore() {
      if (hide) w->setVisible(!wasHidden);
    }
  } restore{widget, hide, wasHidden};
  TranslateOwnTexts(translator, source, widget);
  for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!child->isWindow()) TranslateWidgetTree(translator, source, child);
  }
  const TLanguage* current = translator.CurrentLanguage();
  return current != nullptr && !current->StringEntries().empty() ? translator.TranslateIntoLanguage() : source;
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
