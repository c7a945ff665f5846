/*
 * Holds two process-wide atomics: an optional text lookup that ModelText consults before
 * gLanguage, and the cached decimal separator, where 0 means not yet read. GetDecimalSeparator
 * reads the locale on first use and caches the code point. SetDecimalSeparator can override or
 * clear it at any time.
 */
#include "Model_text.h"

#include <langinfo.h>
#include <locale.h>

#include <atomic>

#include "Language.h"
#include "Text_codec.h"

namespace {

std::atomic<TModelTextLookup> gLookup{nullptr};

std::atomic<char32_t> gSeparator{0};

char32_t LocaleSeparator() {
    // An empty locale name takes LC_NUMERIC from the environment; if no locale can be made, the
    // separator is ','.
    locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return ',';
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    // The radix text belongs to loc, so it is decoded before freelocale. A separator of more than
    // one code point falls back to ','.
    std::u32string sep = textcodec::DecodeUtf8(radix ? radix : "");
    freelocale(loc);
    return sep.size() == 1 ? sep[0] : ',';
}

}  // namespace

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

std::string GetDecimalSeparator() {
    char32_t sep = gSeparator.load(std::memory_order_acquire);
    if (sep == 0) {
        sep = LocaleSeparator();
        char32_t expected = 0;
        // Another thread may have filled it meanwhile; either answer is the same.
        if (!gSeparator.compare_exchange_strong(expected, sep, std::memory_order_acq_rel)) sep = expected;
    }
    std::string out;
    textcodec::AppendUtf8(out, sep);
    return out;
}

void SetDecimalSeparator(char32_t separator) { gSeparator.store(separator, std::memory_order_release); }
