// The window of every wizard: a dialog manager fills it with one page per registered
// page class of that manager, ordered by Order, shows the first page that is not
// skipped and runs it modally. Pages are child windows stacked on DisplayPanel; moving
// between pages brings another to the front. The wizard ends with mrOk after its last
// page and with mrAbort when a page cancels; any other close is refused. An exception
// raised by a page's handler ends the wizard too and is raised again by RethrowFailure.
// Keys reach only the page in front: the pages behind it are disabled (no focus, no
// shortcut), and Esc does what the current page's cancel button does, or nothing.
#pragma once

#include <QTabBar>
#include <exception>
#include <vector>

#include "installer/wizard/dlgcmp_TBaseDlg.h"

class TBaseFormContainer : public TModalDialog {
 public:
  explicit TBaseFormContainer(QWidget* owner = nullptr);
  ~TBaseFormContainer() override;

  QWidget* DisplayPanel = nullptr;
  QTabBar* Tabs = nullptr;

  // Shows the next page that is not skipped; after the last one ends with mrOk.
  virtual void NextPage();
  // Shows the previous page that is not skipped; false when there is none.
  virtual bool PreviousPage();
  // Places the window on the screen (centring cut towards zero).
  virtual void PlaceWindow(TDornwellDialogPosition position, int leftOffset, int topOffset);
  // Makes the pages of the current dialog manager, sorted by Order; returns how many.
  // Exception "The current dialog manager is not defined" without one.
  int BuildPages();
  // Shows the page at index, or the nearest one that is not skipped in the direction.
  bool ShowPage(int index, bool backward);
  bool IsFirstPage() const;
  bool IsLastPage() const;

  int PageCount() const { return static_cast<int>(pages_.size()); }
  TBaseInstallForm* Page(int index) const { return pages_.at(static_cast<std::size_t>(index)); }
  int TabIndex() const { return tabIndex_; }
  TBaseInstallForm* CurrentPage() const;

  // Ends the wizard with the exception being handled (a page's handler raised).
  void Fail(std::exception_ptr failure);
  // Raises the exception that ended the wizard, if any.
  void RethrowFailure();

  void SetModalResult(TModalResult result) override;
  // The current page's cancel button (null without a page or on a page without one).
  QAbstractButton* CancelButton() const override;

 protected:
  void done(int r) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool MayClose(TModalResult result) const;

  bool initialising_ = true;
  std::vector<TBaseInstallForm*> pages_;
  bool finished_ = false;
  int tabIndex_ = -1;
  std::exception_ptr failure_;
};
