#pragma once
// Layout helpers shared by the dialogs: the bottom row with OK and Cancel
// spaced evenly (equal gaps left, between and right), a label that enables
// and disables with its control, the flat tool buttons and the read-only
// description edit.

enum class TToolIcon;
class QHBoxLayout;
class QLineEdit;
class QToolButton;
class QLabel;
class QPushButton;
class QDialog;
class QWidget;

// Makes OK (the default button, accepting) and Cancel (rejecting, Esc) in a
// row with three equal gaps.
QHBoxLayout* MakeButtonRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel);
// Enables or disables a control together with its label (label may be null).
void EnableWithLabel(QWidget* control, QLabel* label, bool enabled);
// A flat tool button showing a painted picture, 23 by 22 pixels at the
// dialog's scale.
QToolButton* MakeToolButton(QWidget* parent, const char* name, TToolIcon icon, int scale);
// The size of such a button and of its icon at a scale.
void ScaleToolButton(QToolButton* button, int scale);
// A read-only edit in the button colour that shows an object's description.
QLineEdit* MakeDescriptionEdit(QWidget* parent, const char* name);
