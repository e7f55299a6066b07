// The assistants' buttons and their Cancel/Prior/Next/Finish row.
#include "app/assistants/AssistantButtons.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QString>

#include "platform/gui/FormKit.h"

// Creates the four navigation buttons on the parent, lines them up at the end of the given layout
// and returns the pointers, through which the caller connects and enables them.
TAssistantButtonRow AddAssistantButtonRow(QBoxLayout& layout, QWidget* parent) {
  const TAssistantButtonRow row{PlainButton(parent, "CancelBtn", "Cancel"),
                                PlainButton(parent, "PriorBtn", "<< Prior"),
                                PlainButton(parent, "NextBtn", "Next >>"),
                                PlainButton(parent, "FinishBtn", "Finish")};
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(row.cancel);
  // The stretch takes the spare width, which keeps Cancel apart at the left edge.
  buttons->addStretch(1);
  buttons->addWidget(row.prior);
  buttons->addWidget(row.next);
  buttons->addWidget(row.finish);
  layout.addLayout(buttons);
  return row;
}
