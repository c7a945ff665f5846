#pragma once
// Layout helpers shared by the dialogs: the bottom row with OK and Cancel
// spaced evenly (equal gaps left, between and right), and a label that
// enables and disables with its control.

class QHBoxLayout;
class QLabel;
class QPushButton;
class QDialog;
class QWidget;

// Makes OK (the default button, accepting) and Cancel (rejecting, Esc) in a
// row with three equal gaps.
QHBoxLayout* MakeButtonRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel);
// Enables or disables a control together with its label (label may be null).
void EnableWithLabel(QWidget* control, QLabel* label, bool enabled);
