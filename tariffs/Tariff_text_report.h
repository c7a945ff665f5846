#pragma once
// The tariff editor's text report: the page caption, the parameter table as
// shown, for each schedule (active, then passive) its name, seasons, weeks
// and day profiles, and at the end the special days, drawn as plain-text
// tables ruled with "+", "-", "=" and "|". The file is UTF-16 little-endian
// with a byte-order mark and CR LF after every line.

#include <functional>
#include <string>
#include <vector>

#include "Tariff_report.h"

// The report's lines. Shows each schedule and day profile in turn and leaves
// the editor on the active schedule. progress, when given, gets the number of
// parameter lines written before each one.
std::vector<std::u16string> BuildTariffTextReport(TTariffEditor& editor, const std::string& pageCaption,
                                                  const TValueListSnapshot& values,
                                                  const std::function<void(int)>& progress = {});

// The file's bytes: FF FE, then every line in UTF-16LE followed by CR LF.
std::string EncodeTextReport(const std::vector<std::u16string>& lines);

// Builds the report and writes it atomically (a temporary file renamed over
// the name) and owner-only like every report; a failure leaves no file, is
// logged in red and gives false.
bool SaveTariffTextReport(TTariffEditor& editor, const std::string& pageCaption, const TValueListSnapshot& values,
                          const std::string& fileName, const std::function<void(int)>& progress = {});
