#pragma once
// The hints of the dialogs: a text shown under the mouse pointer while a
// modifier key is held (an empty text hides it), and tool tips. Both are
// plain text: a meter's or a file's text is never read as rich text. The
// hint goes to a tool tip until the main window installs its own hint
// window; tests install a recorder.

#include <QString>
#include <functional>
#include <string>

class QPoint;
class QWidget;

using TDialogHintWindow = std::function<void(QWidget* over, const QPoint& globalPos, const std::string& text)>;

// Shows the hint at the pointer (an empty text hides it).
void ShowDialogHint(QWidget* over, const QPoint& globalPos, const std::string& text);
// Installs another hint window; an empty function restores the tool tip.
void SetDialogHintWindow(TDialogHintWindow window);

// A tool tip that shows the text as it stands (escaped, no rich text), a
// carriage return ending a line; an empty text gives an empty tool tip.
QString PlainToolTip(const QString& text);
