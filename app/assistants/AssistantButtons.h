// The row of buttons each of the statistics and new-table assistants' windows ends with
// (Cancel on the left; "<< Prior", "Next >>" and "Finish" on the right). Their other
// buttons are the form kit's plain buttons (FormKit.h), which Enter does not press.
#pragma once

class QBoxLayout;
class QPushButton;
class QWidget;

struct TAssistantButtonRow {
  QPushButton* cancel;
  QPushButton* prior;
  QPushButton* next;
  QPushButton* finish;
};

// Adds the row CancelBtn, PriorBtn, NextBtn, FinishBtn at the end of layout, the buttons
// made on parent; the caller connects them.
TAssistantButtonRow AddAssistantButtonRow(QBoxLayout& layout, QWidget* parent);
