#include "Model_text.h"

#include <atomic>

#include "Language.h"

namespace {
std::atomic<TModelTextLookup> gLookup{nullptr};
}

void SetModelTextLookup(TModelTextLookup lookup) { gLookup.store(lookup, std::memory_order_release); }

std::string ModelText(const std::string& key, const std::string& defaultText) {
    TModelTextLookup lookup = gLookup.load(std::memory_order_acquire);
    if (lookup) return lookup(key, defaultText);
    if (gLanguage) return gLanguage->GetText(key, defaultText);
    return defaultText;
}

std::string GetWeekdayName(int dayIndex) {
    static const char* const kKeys[7] = {"Common/DayMoText", "Common/DayTuText", "Common/DayWeText",
                                         "Common/DayThText", "Common/DayFrText", "Common/DaySaText",
                                         "Common/DaySuText"};
    static const char* const kDefaults[7] = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
    if (dayIndex < 0 || dayIndex > 6) return "??";
    return ModelText(kKeys[dayIndex], kDefaults[dayIndex]);
}
