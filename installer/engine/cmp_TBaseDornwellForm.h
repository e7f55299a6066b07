// The base form of every installer page and dialog, and the translation of a window:
// the walk that puts the texts of a widget tree into the translator's target language
// and the language font rules applied to a widget and its children.
//
// The walk follows the translator's rules for components (see cmp_TTranslator.h) on the
// widgets that hold the texts: a window's title, hints, the text of labels, buttons and
// edits, group box titles; a plain-text memo is translated as a whole through the memo
// entries; list boxes and combo boxes item by item; a tree widget's column captions.
// A TTranslateLabel or TTranslateBitBtn with a positive GLID takes its caption by that
// id, and any GLID but 0 keeps the walk off its texts. Child windows (forms) are not
// entered; each child is hidden while its texts change and shown again afterwards.
// A label with AutoSize does not size itself while its text changes; afterwards it takes
// the size of its new text, and the controls below a label that grew move down with it.
//
// Fonts: Qt fonts carry no charset, so the charset a rule sets is kept with the widget
// (property "charset") and read back from there.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <cstdint>
#include <string>

#include "installer/engine/cmp_TTranslator.h"
#include "platform/gui/DialogService.h"
#include "platform/gui/ModalForm.h"

class TInstallContainer;
class QAbstractButton;
class QFont;
class QKeyEvent;

// A label whose caption comes from the translator by id (GLID > 0); GLID -1 leaves it
// untranslated, 0 translates it like any label.
class TTranslateLabel : public QLabel {
 public:
  using QLabel::QLabel;
  std::int32_t GLID = 0;
};

// The same for a button.
class TTranslateBitBtn : public QPushButton {
 public:
  using QPushButton::QPushButton;
  std::int32_t GLID = 0;
};

// A label's AutoSize (off unless set). Switching it on sizes the label to its text: a
// word-wrapped label keeps its width and takes the height of its lines, any other label
// takes its text's width and height. The translation walk sizes it again at its end; a
// text set by code in between keeps the label's box.
bool LabelAutoSize(const QLabel* label);
void SetLabelAutoSize(QLabel* label, bool on);

// Translates the texts of widget and its children (windows excepted) with translator
// from source; returns the language the texts are in afterwards: the target when the
// target language has string entries, else source. Null widget: source.
TDnwlLanguage TranslateWidgetTree(TTranslator& translator, TDnwlLanguage source, QWidget* widget);
// Applies the font of translator's font language (FontLanguage(force)) to widget and
// every child widget; nothing without a widget or a current language.
void ApplyLanguageFontToWidgets(TTranslator& translator, QWidget* widget, bool force);

// Over the global translator; each returns its input (does nothing) without one.
TDnwlLanguage TranslateComponent(TDnwlLanguage source, QWidget* widget);
// With the target language set for the call and restored afterwards, also on failure.
TDnwlLanguage TranslateComponentInto(TDnwlLanguage source, TDnwlLanguage target, QWidget* widget);
void ApplyLanguageFont(QWidget* widget, bool force);
void ApplyLanguageFontFor(TDnwlLanguage language, QWidget* widget, bool force);

// The charset kept with a widget's font (0 when none was set).
int WidgetFontCharset(const QWidget* widget);
void SetWidgetFontCharset(QWidget* widget, int charset);
// A face name in the code page of charset (the CJK faces of the rules) as Qt text.
QString FaceNameToQt(const std::string& faceName, int charset);

// A dialog with the class library's modal results, shown modally through the dialog
// service (ShowModal), so a test can answer it or drive it.
//
// Esc does what the form's cancel button does: it clicks that button while the button
// is shown and enabled, and does nothing on a form without one. It never closes or
// hides the form by itself.
class TModalDialog : public QDialog, public TModalForm {
 public:
  explicit TModalDialog(QWidget* owner = nullptr) : QDialog(owner) {}

  // The modal result: setting anything but mrNone ends a modal run of the dialog.
  TModalResult ModalResult() const { return modalResult_; }
  virtual void SetModalResult(TModalResult result);
  // Runs the dialog modally through the dialog service; returns its modal result.
  TModalResult ShowModal();

  // The button Esc clicks (null: none).
  virtual QAbstractButton* CancelButton() const { return cancelButton_; }
  void SetCancelButton(QAbstractButton* button) { cancelButton_ = button; }

  std::string FormName() const override { return objectName().toStdString(); }
  TModalResult ExecuteModal() override;

 protected:
  void done(int r) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TModalResult modalResult_ = mrNone;
  QPointer<QAbstractButton> cancelButton_;
};

class TBaseDornwellForm : public TModalDialog {
 public:
  explicit TBaseDornwellForm(QWidget* owner = nullptr);
  ~TBaseDornwellForm() override;

  bool AutoSetFont = true;
  bool AutoTranslate = true;
  // The install object whose dialog shows this form (set by the dialog component).
  TInstallContainer* Container = nullptr;
  // The language the form's texts are in now.
  TDnwlLanguage SourceLanguage = dnlEnglish;
  bool OverrideMainTranslator = false;
  TDnwlLanguage TranslateIntoLanguage = dnlUser;

  // Calls TranslateForm.
  virtual void Retranslate();
  // Refreshes buttons and contents; pages override it.
  virtual void UpdateDisplay() {}
  // Language font (AutoSetFont), then the texts (AutoTranslate) into the global
  // translator's target, or into TranslateIntoLanguage when OverrideMainTranslator is
  // on; then lets pending events run.
  virtual void TranslateForm();
};

// Every live installer form, in creation order.
const std::vector<TBaseDornwellForm*>& DornwellForms();
