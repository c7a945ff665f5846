#pragma once
// Translated texts the data model shows: weekday names and season letters.
// They come from the program's text lookup (gLanguage) with the built-in
// English text as the default; tests can install a lookup of their own.
// Besides, the locale's decimal separator that numbers are shown and read with.

#include <string>

// A text lookup: key ("Common/DayMoText") and English default in, text out.
// It is called from any thread and must not throw.
using TModelTextLookup = std::string (*)(const std::string& key, const std::string& defaultText);

// Installs a lookup that replaces gLanguage (nullptr: back to gLanguage).
// Thread-safe.
void SetModelTextLookup(TModelTextLookup lookup);

// The translated text of a key: the installed lookup, else gLanguage, else
// the default.
std::string ModelText(const std::string& key, const std::string& defaultText);

// Short weekday name for a day index 0 (Monday) to 6 (Sunday): "Mo" .. "Su";
// any other index gives "??".
std::string GetWeekdayName(int dayIndex);

// The decimal separator of the user's locale (LC_ALL / LC_NUMERIC / LANG), as
// UTF-8; "," when it cannot be read or is longer than one character. It is
// computed once and may be read from any thread.
std::string GetDecimalSeparator();
// Sets the separator (tests, or a settings choice); 0 makes the next call ask
// the locale again.
void SetDecimalSeparator(char32_t separator);
