// The buttons of the statistics and new-table assistants: a push button that never takes
// Enter, and the row each assistant's window ends with (Cancel on the left; "<< Prior",
// "Next >>" and "Finish" on the right).
#pragma once

class QBoxLayout;
class QPushButton;
class QWidget;

// A push button on parent showing `text`, with `name` as its objectName; it is never the
// default button, so Enter in the assistant's fields does not press it.
QPushButton* AssistantButton(const char* name, const char* text, QWidget* parent);

struct TAssistantButtonRow {
  QPushButton* cancel;
  QPushButton* prior;
  QPushButton* next;
  QPushButton* finish;
};

// Adds the row CancelBtn, PriorBtn, NextBtn, FinishBtn at the end of layout, the buttons
// made on parent; the caller connects them.
TAssistantButtonRow AddAssistantButtonRow(QBoxLayout& layout, QWidget* parent);
