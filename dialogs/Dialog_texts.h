#pragma once
// Texts of the dialogs: the lookup through the active language with the
// English default of the shared table, the same for keys of the dialogs'
// own messages (whose defaults are given here), and the label form
// ("text" + ":"). No widget header: the dialog logic uses it too.

#include <string>
#include <initializer_list>
#include <string_view>

// The translated text of a key of the shared default table.
std::string DlgText(std::string_view key);
// The translated text of a key, else def (for keys that only the dialogs use).
std::string DlgText(std::string_view key, std::string_view def);
// A label caption: the translated text followed by ":".
std::string DlgLabel(std::string_view key);

// Replaces "%1", "%2", ... in a text by the arguments in order.
std::string DlgFormat(std::string text, std::initializer_list<std::string> args);
