// The MasterFields property editor and the master-detail link designer it opens.
//
// TLinkDesForm is the window of the link designer: it shows a TLinkDesModel
// (LinkDesModel.h) and passes the user's choices to it. Its controls carry their
// component names as object names: IndexCB, DetLB, MastLB, JoinLB, AddBtn, DeleteBtn,
// ClearBtn, CancelBtn and BitBtn5 (OK). An error of a command (the refused link order
// on OK among them) is shown through the designer and the window stays open.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "component/design/LinkDesModel.h"
#include "platform/design/PropertyEditor.h"
#include "platform/gui/ModalForm.h"

class QComboBox;
class QListWidget;
class QPushButton;
class TDesigner;
class TField;
class TSandrovel;

inline constexpr const char* SLinkDesCaption = "Master-detail link designer";
inline constexpr const char* SNoMasterSource = "No Master Source has been set";
inline constexpr const char* SMasterSourceNoDataSet = "The MasterSource has no DataSet";

class TLinkDesForm : public QDialog, public TModalForm {
 public:
  // REQUIRES designer to outlive the form.
  explicit TLinkDesForm(TDesigner& designer, QWidget* parent = nullptr);

  // Starts the session (TLinkDesModel::InitForm) and shows its state.
  void InitForm(const std::vector<TField*>& masterFields, const std::vector<TField*>& detailFields,
                TSandrovel& dataset);

  const TLinkDesModel& Model() const { return model_; }
  bool OkPressed() const { return model_.OkPressed(); }
  // The MasterFields text built on OK.
  const std::string& Result() const { return model_.Result(); }
  // mrOk once closed through OK, mrCancel once closed otherwise, mrNone while open.
  TModalResult ModalResult() const { return modalResult_; }

  std::string FormName() const override { return "LinkDesForm"; }
  TModalResult ExecuteModal() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  // Runs a command; an error goes to the designer, the window stays as it is.
  template <typename Body>
  void Run(Body&& body);
  // Shows the model's lists, selections and button enabling.
  void Refresh();
  // Enables "&Add", "&Delete" and "&Clear" as the model says.
  void UpdateButtons();
  void OkClick();

  TDesigner& designer_;
  TLinkDesModel model_;
  TModalResult modalResult_ = mrNone;
  bool refreshing_ = false;
  QComboBox* indexCB_;
  QListWidget* detLB_;
  QListWidget* mastLB_;
  QListWidget* joinLB_;
  QPushButton* addBtn_;
  QPushButton* deleteBtn_;
  QPushButton* clearBtn_;
  QPushButton* cancelBtn_;
  QPushButton* okBtn_;
};

// MasterFields of a TSandrovel: Edit opens the link designer on the dataset's current
// pairing and, when it closes through OK, takes its result as the new value.
class TMasterFieldsProperty : public TStringProperty {
 public:
  using TStringProperty::TStringProperty;
  TPropertyAttributes GetAttributes() override { return {paDialog}; }
  // Raises Exception "No Master Source has been set" or "The MasterSource has no
  // DataSet" before any window opens; what the dataset raises while it reports its
  // link fields (a closed detail, a master without the named fields) passes through.
  void Edit() override;
};
