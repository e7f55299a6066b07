// The assistants' buttons and their Cancel/Prior/Next/Finish row.
#include "app/assistants/AssistantButtons.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QString>

QPushButton* AssistantButton(const char* name, const char* text, QWidget* parent) {
  auto* button = new QPushButton(QString::fromLatin1(text), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  return button;
}

TAssistantButtonRow AddAssistantButtonRow(QBoxLayout& layout, QWidget* parent) {
  const TAssistantButtonRow row{AssistantButton("CancelBtn", "Cancel", parent),
                                AssistantButton("PriorBtn", "<< Prior", parent),
                                AssistantButton("NextBtn", "Next >>", parent),
                                AssistantButton("FinishBtn", "Finish", parent)};
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(row.cancel);
  buttons->addStretch(1);
  buttons->addWidget(row.prior);
  buttons->addWidget(row.next);
  buttons->addWidget(row.finish);
  layout.addLayout(buttons);
  return row;
}
