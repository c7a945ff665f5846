#pragma once
// Texts of the communication layer's error messages, looked up by key
// ("Group/NameText"). Until the program-wide text lookup is linked in, the
// built-in English defaults are returned.

#include <string>

std::string CommText(const std::string& key);
