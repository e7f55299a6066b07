// The wizard window (see the header).
#include "installer/wizard/dlgcmp_TBaseContainer.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "installer/engine/cmp_TTranslator.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/AnsiText.h"

// Hosts one wizard run as a modal window. BuildPages creates the current dialog manager's pages as
// children of the window and sorts them; the show event then opens the first page that is not
// skipped, and NextPage and PreviousPage walk the list from tabIndex_. The pages stay visible at
// the same geometry, and the current one is enabled and raised above the others. SetModalResult,
// done and closeEvent ask MayClose before they let the window end. A failure stored by Fail is
// raised again only when the caller calls RethrowFailure after the modal run.
TBaseFormContainer::TBaseFormContainer(QWidget* owner) : TModalDialog(owner) {
  setObjectName(QStringLiteral("BaseFormContainer"));
  setWindowTitle(QStringLiteral("BaseFormContainer"));
  // A dialog border without border icons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  QFont f(QStringLiteral("Arial"));
  f.setPointSize(8);
  setFont(f);
  SetWidgetFontCharset(this, 0);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Qt::black);
  setPalette(p);
  DisplayPanel = new QWidget(this);
  DisplayPanel->setObjectName(QStringLiteral("DisplayPanel"));
  Tabs = new QTabBar(this);
  Tabs->setObjectName(QStringLiteral("Tabs"));
  Tabs->setVisible(false);
  resize(478, 395);
  DisplayPanel->setGeometry(rect());
  initialising_ = false;
  finished_ = false;
}

TBaseFormContainer::~TBaseFormContainer() = default;

int TBaseFormContainer::BuildPages() {
  TDialogManager* current = CurrentDialogManager();
  if (current == nullptr) throw Exception(TranslateText("The current dialog manager is not defined"));
  pages_.clear();
  for (int e = 0; e < PageClassCount(); ++e) {
    TBIFEntry* entry = PageClassEntry(e);
    TCustomBaseInstallDlg* dialog = entry->dialog;
    // An entry with a dialog is filtered before its form is created. One without a dialog can be
    // judged only afterwards, by the DM that the form found in its constructor.
    if (dialog != nullptr && (dialog->DialogManager() != current || !dialog->IsEnabled())) continue;
    TBaseDornwellForm* form = entry->formClass.create(this);
    auto* page = dynamic_cast<TBaseInstallForm*>(form);
    if (page == nullptr || (dialog == nullptr && page->DM != current)) {
      delete form;
      continue;
    }
    page->DC = dialog;
    if (dialog != nullptr) {
      page->Container = dialog->Container();
      page->Order = dialog->Order;
      dialog->SetForm(page);
      dialog->AssignDialogProperties();
    }
    {
      // The first tab added to a QTabBar becomes current and emits currentChanged, which the
      // blocker holds back.
      const QSignalBlocker block(Tabs);
      Tabs->addTab(QString());
    }
    page->setGeometry(DisplayPanel->geometry());
    page->TranslateForm();
    page->show();
    pages_.push_back(page);
  }
  // An exchange sort, as the pages have always been ordered (equal orders may swap).
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    // With orders A2, B2, C1, the first pass swaps A with C and gives C1, B2, A2, so the two equal
    // pages change places.
    for (std::size_t j = i + 1; j < pages_.size(); ++j) {
      if (pages_[i]->Order > pages_[j]->Order) std::swap(pages_[i], pages_[j]);
    }
  }
  return PageCount();
}

bool TBaseFormContainer::ShowPage(int index, bool backward) {
  if (index < 0 || index >= PageCount()) return false;
  TBaseInstallForm* page = pages_[static_cast<std::size_t>(index)];
  // Running off either end returns false and leaves tabIndex_ as it was, which NextPage relies on.
  if (page->Skip()) return backward ? ShowPage(index - 1, backward) : ShowPage(index + 1, false);
  // Set before PageShown, whose UpdateDisplay may ask IsFirst or IsLast about the current page.
  tabIndex_ = index;
  {
    const QSignalBlocker block(Tabs);
    Tabs->setCurrentIndex(index);
  }
  // The page in front takes the keys; those behind it must not (a focused or
  // shortcut button of a hidden page would act on the wizard from behind).
  page->setEnabled(true);
  for (TBaseInstallForm* other : pages_) {
    if (other != page) other->setEnabled(false);
  }
  setWindowTitle(page->windowTitle());
  page->PageShown();
  return true;
}

QAbstractButton* TBaseFormContainer::CancelButton() const {
  TBaseInstallForm* page = CurrentPage();
  return page != nullptr ? page->CancelButton() : nullptr;
}

TBaseInstallForm* TBaseFormContainer::CurrentPage() const {
  return tabIndex_ >= 0 && tabIndex_ < PageCount() ? pages_[static_cast<std::size_t>(tabIndex_)] : nullptr;
}

void TBaseFormContainer::NextPage() {
  const int i = tabIndex_;
  // On page 1 with a skipped page 2, the forward search fails and the backward one lands on page 1
  // again. The unchanged index then means that the wizard is done.
  if (!ShowPage(i + 1, false)) ShowPage(i + 1, true);
  if (tabIndex_ == i) {
    // Must come before SetModalResult, because MayClose would otherwise drop mrOk.
    finished_ = true;
    SetModalResult(mrOk);
    close();
  }
}

bool TBaseFormContainer::PreviousPage() {
  const int i = tabIndex_;
  if (ShowPage(i - 1, true)) return true;
  return ShowPage(i - 1, false);
}

bool TBaseFormContainer::IsFirstPage() const {
  for (int i = 0; i < tabIndex_ && i < PageCount(); ++i) {
    if (!pages_[static_cast<std::size_t>(i)]->Skip()) return false;
  }
  return true;
}

bool TBaseFormContainer::IsLastPage() const { return tabIndex_ == PageCount() - 1; }

void TBaseFormContainer::PlaceWindow(TDornwellDialogPosition position, int leftOffset, int topOffset) {
  const TPlacement p = DialogPlacement(position, ScreenWidth(), ScreenHeight(), CaptionHeight(), width(), height(),
                                       leftOffset, topOffset, false);
  move(p.left, p.top);
}

void TBaseFormContainer::Fail(std::exception_ptr failure) {
  // Stored before closing, since a set failure_ also makes MayClose accept the close.
  failure_ = std::move(failure);
  QDialog::done(static_cast<int>(mrAbort));
}

void TBaseFormContainer::RethrowFailure() {
  if (failure_) {
    std::exception_ptr failure = failure_;
    // Cleared before the rethrow, so a second call raises nothing.
    failure_ = nullptr;
    std::rethrow_exception(failure);
  }
}

bool TBaseFormContainer::MayClose(TModalResult result) const {
  return finished_ || result == mrAbort || failure_ != nullptr;
}

void TBaseFormContainer::SetModalResult(TModalResult result) {
  // A result that may not end the wizard is dropped, as the refused close leaves none.
  if (result != mrNone && !MayClose(result)) return;
  TModalDialog::SetModalResult(result);
}

void TBaseFormContainer::done(int r) {
  // QDialog's accept and reject also end in done, so this check covers them too.
  if (!MayClose(static_cast<TModalResult>(r))) return;
  TModalDialog::done(r);
}

void TBaseFormContainer::closeEvent(QCloseEvent* event) {
  if (!MayClose(ModalResult())) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TBaseFormContainer::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A page's refresh may raise; it ends the wizard like a raising handler.
  try {
    // The first call shows page 0 unless it is skipped; the second then searches forward from it.
    if (!ShowPage(0, true)) ShowPage(0, false);
  } catch (...) {
    Fail(std::current_exception());
    return;
  }
  raise();
  activateWindow();
}

void TBaseFormContainer::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (initialising_) return;
  DisplayPanel->setGeometry(rect());
  // The pages are children of the window, not of DisplayPanel, so they don't follow its size by
  // themselves.
  for (TBaseInstallForm* page : pages_) page->setGeometry(DisplayPanel->geometry());
}
