// The quick search and quick filter dialog: one small stay-on-top window, made once at
// program start and shown without waiting. A table window sets it up for one field of
// its table; it then searches for a record by that field's value (search mode) or
// restricts the table to a range of that field's values through the filter expression
// (filter mode), until it is closed or set up again. Typed entries are kept while it is
// set up for the same table and emptied for another.
#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class TDataSet;
class TField;

class TQDlgForm : public QWidget {
 public:
  explicit TQDlgForm(QWidget* parent = nullptr);
  ~TQDlgForm() override;

  // Sets the dialog up for Field of DataSet: Mode 0 searches, any other mode filters.
  // Entries are emptied when DataSet is not the one the dialog had. The caller shows it.
  void Setup(TField* Field, int Mode, TDataSet* DataSet);
  bool FilterMode() const;
  // A table closes: when the dialog works on DataSet it closes and forgets it, so it
  // never reaches a freed table.
  void DataSetClosing(TDataSet* DataSet);

  void ApplyBtnClick();
  void ClearBtnClick();

  TDataSet* DataSet() const { return dataSet_; }
  TField* Field() const { return field_; }

  QStackedWidget* PageControl1;
  QWidget *LocatePage, *FilterPage;
  QLineEdit *Edit1, *Edit2, *Edit3;
  QCheckBox *LocCICB, *LocPMCB, *FiltCICB, *FiltPMCB;
  QPushButton *ClearBtn, *CloseBtn, *ApplyBtn;

 private:
  void ApplySearch();
  void ApplyFilter();

  TDataSet* dataSet_ = nullptr;
  TField* field_ = nullptr;
};
