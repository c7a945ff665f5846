#pragma once
// Texts of the communication layer's error messages, looked up by key
// ("Group/NameText") in the active language, else the English default. The
// client compares whole messages with its own lookups of the same keys, so
// both must come from the same place.

#include <string>

std::string CommText(const std::string& key);
