#pragma once
// The message boxes of the dialogs: an error box with an OK button and a
// Yes/No question. They show QMessageBox until something else is installed:
// the main window may route them to its own message box, and tests replace
// them to answer without a window.

#include <functional>
#include <string>

class QWidget;

using TDialogErrorBox = std::function<void(QWidget* parent, const std::string& caption, const std::string& text)>;
using TDialogQuestionBox = std::function<bool(QWidget* parent, const std::string& caption, const std::string& text)>;

// Shows an error (the caption is the box's title).
void ShowDialogError(QWidget* parent, const std::string& caption, const std::string& text);
// Asks a question; true for Yes.
bool AskDialogQuestion(QWidget* parent, const std::string& caption, const std::string& text);

// Installs other boxes; an empty function restores the QMessageBox one.
void SetDialogErrorBox(TDialogErrorBox box);
void SetDialogQuestionBox(TDialogQuestionBox box);
