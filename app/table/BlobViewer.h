// The field viewer: one memo, formatted-memo or graphic field of the current record
// shown large in a modal window, where it can be edited, copied, pasted, saved or the
// edit cancelled. Closing with an unsaved change asks whether to save it.
#pragma once

#include <QDialog>
#include <string>

#include "platform/gui/ModalForm.h"

class QPushButton;
class QScrollArea;
class QStackedWidget;
class TDBImage;
class TDBRichEdit;
class TDataSource;
class TField;

// The text of the refusal of a field the viewer cannot show.
inline constexpr const char* SNotViewerField = " is not a valid field to display in this viewer";

class TBlobForm : public QDialog, public TModalForm {
 public:
  explicit TBlobForm(QWidget* parent = nullptr);

  // Shows Field of DataSource's dataset: a graphic field on the image page, a memo
  // (plain text) or formatted memo (formatted text) on the text page. Any other field
  // raises Exception "<display name> is not a valid field to display in this viewer".
  void SetupViewer(TDataSource* DataSource, TField* Field);

  std::string FormName() const override { return "BlobForm"; }
  TModalResult ExecuteModal() override;
  // How the window was closed (mrNone while it is open).
  TModalResult ModalResult() const { return modalResult_; }

  void CopyBtnClick();
  void PasteBtnClick();
  void SaveBtnClick();
  void CancelBtnClick();
  void CloseBtnClick();
  // The close request: true when the window may close (after saving or dropping an
  // unsaved change as the user answered).
  bool FormCloseQuery();

  QStackedWidget* PageControl1;
  QWidget *ImageSheet, *MemoSheet;
  QScrollArea* ScrollBox1;
  TDBImage* DBImage1;
  TDBRichEdit* DBRichEdit1;
  QWidget* Panel1;
  QPushButton *CopyBtn, *PasteBtn, *SaveBtn, *CancelBtn, *CloseBtn;

 protected:
  void done(int result) override;

 private:
  bool Editing() const;
  void UpdateSaveBtn();
  void CloseWith(TModalResult result);

  TDataSource* dataSource_ = nullptr;
  TField* field_ = nullptr;
  TModalResult modalResult_ = mrNone;
  TModalResult closing_ = mrNone;
};
