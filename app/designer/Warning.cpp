// The warning list of a Paradox design conversion.
#include "app/designer/Warning.h"

#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Builds a fixed-size window with a titled list box and a default OK button; the list starts empty
// for the caller to fill, and running the window modally turns its dialog result into the
// application's modal result.
TBDEWarningForm::TBDEWarningForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("BDEWarningForm"));
  setWindowTitle(QStringLiteral("Paradox table conversion warning list"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(339, 249);
  GroupBox1 = new QGroupBox(QStringLiteral("Field conversion warnings "), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(8, 8, 323, 196);
  auto* layout = new QVBoxLayout(GroupBox1);
  LB1 = new QListWidget(GroupBox1);
  LB1->setObjectName(QStringLiteral("LB1"));
  layout->addWidget(LB1);
  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  OKBtn->setGeometry(132, 214, 75, 25);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
}

// Escape and the title bar's close button reject the dialog, so both give mrCancel; OK is wired to
// accept.
TModalResult TBDEWarningForm::ExecuteModal() { return exec() == QDialog::Accepted ? mrOk : mrCancel; }
