#pragma once
// Translated texts the data model shows: weekday names and season letters.
// The model asks the program's text lookup through this one function, so it
// can be used (and tested) without a language file; the built-in English text
// is the answer until a lookup is installed.

#include <string>

// A text lookup: key ("Common/DayMoText") and English default in, text out.
// It is called from any thread and must not throw.
using TModelTextLookup = std::string (*)(const std::string& key, const std::string& defaultText);

// Installs the lookup (nullptr: the English defaults). Thread-safe.
void SetModelTextLookup(TModelTextLookup lookup);

// The translated text of a key, or the default.
std::string ModelText(const std::string& key, const std::string& defaultText);

// Short weekday name for a day index 0 (Monday) to 6 (Sunday): "Mo" .. "Su";
// any other index gives "??".
std::string GetWeekdayName(int dayIndex);
