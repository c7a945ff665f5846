// Display texts of values, parsing values from text, byte lists, element
// names and value copies.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "Dlms_data_type.h"
#include "Language.h"
#include "TestHost.h"
#include "Logical_name.h"
#include "Model_test_util.h"
#include "Model_text.h"

namespace {

// Installs the given text lookup for as long as the object lives. The destructor sets the lookup
// to nullptr rather than restoring an earlier one, so nested scopes do not restore the outer
// lookup, and later tests start with no lookup.
class LookupScope {
public:
    explicit LookupScope(TModelTextLookup lookup) { SetModelTextLookup(lookup); }
    ~LookupScope() { SetModelTextLookup(nullptr); }
};

// Puts raw bytes into a value of the given tag without decoding them. A test can therefore show
// content of any length, including the 11-byte date-time and 2-byte time that display as "?".
TDLMSDataType WithBytes(int tag, const std::string& hex, int format = fmtPlain) {
    TDLMSDataType v = TDLMSDataType::Make(tag);
    v.Bytes = Hex(hex);
    v.Format = format;
    return v;
}

// Decodes a tag-prefixed encoding from position 0. The position reached is discarded, so trailing
// bytes go unchecked.
TDLMSDataType Decoded(const std::string& hex) {
    TBytes in = Hex(hex);
    TDLMSDataType v;
    size_t pos = 0;
    v.Decode(in, pos);
    return v;
}

// ------------------------------------------------------------------ display texts

TEST(ValueText, Forms) {
    // With a comma separator, floats show with ',' as their decimal mark. The table shows that
    // Float32 keeps about seven significant digits: 1234567 stays plain, while 12345678 becomes
    // "1,234568E7". Float64 keeps fifteen: 123456789012345 stays plain, while the sixteen-digit
    // case becomes "1,23456789012346E15". Exponents carry no '+', trailing zeros are dropped, and
    // NaN and negative infinity show as "NAN" and "-INF".
    SeparatorScope sep(',');
    struct Case {
        TDLMSDataType value;
        std::string text;
    };
    // Date-times show as day.month.year, weekday, time, then an optional hundredths field and a
    // season letter in brackets. Fields that are all FF show as x's, and values out of range show
    // as question marks. A content length other than the type's own length shows as a single "?".
    // The last byte picks the bracket: 00 gives [W], 80 gives [S], and FF gives no bracket. With
    // 81 a "?" also appears before the season. For dates the table pairs day FE with "-1" and day
    // FD with "-2", and month FD with "WS" and month FE with "SS". The year is not zero-padded (00
    // 05 shows as "5").
    const Case cases[] = {
        {WithBytes(dtDateTime, "07 E8 03 05 02 0C 1E 00 FF 80 00 00"), "05.03.2024 Tu 12:30:00 [W]"},
        {WithBytes(dtDateTime, "07 E8 03 05 02 0C 1E 00 FF 80 00 81"), "05.03.2024 Tu 12:30:00 ? [S]"},
        {WithBytes(dtDateTime, "07 E8 03 05 02 0C 1E 00 05 80 00 FF"), "05.03.2024 Tu 12:30:00:05"},
        {WithBytes(dtDateTime, "FF FF FF FF FF FF FF FF FF FF FF FF"), "xx.xx.xxxx xx xx:xx:xx"},
        {WithBytes(dtDateTime, "07 E8 03 05 02 0C 1E 00 FF 80 00"), "?"},
        {WithBytes(dtDateTime, "07 E8 0D 00 08 18 3C 3C 64 80 00 08"), "??.??.2024 ?? ??:??:??:?? ? [W]"},
        {WithBytes(dtDate, "07 E8 FD FE 07"), "-1.WS.2024 Su"},
        {WithBytes(dtDate, "07 E8 FE FD 01"), "-2.SS.2024 Mo"},
        {WithBytes(dtDate, "07 E8 03 00 02"), "??.03.2024 Tu"},
        {WithBytes(dtDate, "07 E8 03 20 02"), "??.03.2024 Tu"},
        {WithBytes(dtDate, "00 05 03 05 FF"), "05.03.5 xx"},
        {WithBytes(dtTime, "17 3B 3B 63"), "23:59:59:99"},
        {WithBytes(dtTime, "18 3B 3B 63"), "??:59:59:99"},
        {WithBytes(dtTime, "00 00 00 FF"), "00:00:00"},
        {WithBytes(dtTime, "00 00"), "?"},
        {WithBytes(dtOctetString, "01 00 01 08 00 FF", fmtLogicalName), "1-0:1.8.0*255"},
        {WithBytes(dtOctetString, "01 00 01 08 00 FF"), "<1,0,1,8,0,255>"},
        {WithBytes(dtOctetString, "01 00 01 08 00", fmtLogicalName), "<1,0,1,8,0>"},
        {WithBytes(dtOctetString, "41 42 43"), "ABC"},
        {WithBytes(dtOctetString, "7F"), "<127>"},
        {WithBytes(dtOctetString, "C0 E9 20"), "\u00C0\u00E9 "},
        {WithBytes(dtOctetString, ""), ""},
        {WithBytes(dtVisibleString, "41 42 00 43"), "AB"},
        {WithBytes(dtStringUtf8, "C3 A9 FF"), "\u00E9\uFFFD"},
        {TDLMSDataType::BitString(10, Hex("C0 40")), "11000000.01000000"},
        {TDLMSDataType::BitString(0, {}), ""},
        {Decoded("01 02 11 01 11 02"), "[1, 2]"},
        {Decoded("01 00"), "[]"},
        {Decoded("02 02 03 01 09 00"), "{true, }"},
        {Decoded("00"), "\u00AD"},
        {TDLMSDataType(), "??"},
        {TDLMSDataType::Make(7), "???"},
        {TDLMSDataType::Make(dtError), "???"},
        {Decoded("05 FF FF FF FE"), "-2"},
        {Decoded("06 FF FF FF FE"), "4294967294"},
        {Decoded("0F 80"), "-128"},
        {Decoded("10 80 00"), "-32768"},
        {Decoded("14 80 00 00 00 00 00 00 00"), "-9223372036854775808"},
        {Decoded("15 FF FF FF FF FF FF FF FF"), "18446744073709551615"},
        {Decoded("16 FF"), "255"},
        {TDLMSDataType::Float32(1.5f), "1,5"},
        {TDLMSDataType::Float32(100.0f), "100"},
        {TDLMSDataType::Float32(0.1f), "0,1"},
        {TDLMSDataType::Float32(1234567.0f), "1234567"},
        {TDLMSDataType::Float32(12345678.0f), "1,234568E7"},
        {TDLMSDataType::Float64(-0.25), "-0,25"},
        {TDLMSDataType::Float64(1e20), "1E20"},
        {TDLMSDataType::Float64(1.5e-10), "1,5E-10"},
        {TDLMSDataType::Float64(0.00001), "0,00001"},
        {TDLMSDataType::Float64(123456789012345.0), "123456789012345"},
        {TDLMSDataType::Float64(1234567890123456.0), "1,23456789012346E15"},
        {TDLMSDataType::Float64(0.0), "0"},
        {TDLMSDataType::Float64(NAN), "NAN"},
        {TDLMSDataType::Float64(-INFINITY), "-INF"},
    };
    // Octet strings of printable characters show as text, and bytes C0 and E9 show as single
    // Latin-1 characters. A single 7F turns the whole value into a decimal list. The logical-name
    // format applies only to exactly six bytes; five bytes fall back to the list form. Visible
    // strings stop at a zero byte. Invalid UTF-8 shows as U+FFFD. Bit strings show every bit of
    // every byte, in dot-separated groups of eight, not just the stated bit count. A null item
    // inside a structure shows as nothing, while a lone null shows as a soft hyphen.
    for (const auto& c : cases) {
        // Tags each case with its expected text, so a failure names the case that broke.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.value.ToText(), c.text);
    }
}

// ToText throws for these three tags. The message is "UnicodeString Error: " followed by the type
// name. ErrorOf returns the thrown message, or "(no exception)" when nothing is thrown.
TEST(ValueText, RefusedTypes) {
    const std::pair<int, const char*> cases[] = {
        {dtGeneralizedTime, "UnicodeString Error: GENERALIZED_TIME"},
        {dtBcd, "UnicodeString Error: BCD"},
        {dtCompactArray, "UnicodeString Error: COMPACT_ARRAY"},
    };
    for (const auto& [tag, message] : cases) {
        EXPECT_EQ(ErrorOf([&] { TDLMSDataType::Make(tag).ToText(); }), message);
        // An item that cannot be shown ends the text of its array.
        TDLMSDataType a = TDLMSDataType::Array({TDLMSDataType::Boolean(true), TDLMSDataType::Make(tag)});
        // The Boolean shown before the bad item does not prevent the throw, and the message names
        // the item's type, not ARRAY.
        EXPECT_EQ(ErrorOf([&] { a.ToText(); }), message);
    }
}

// A lookup that replaces only the Tuesday abbreviation and the two season letters. Every other key
// gets its default, so the rest of the output stays English.
std::string RussianDays(const std::string& key, const std::string& def) {
    if (key == "Common/DayTuText") return "Вт";
    if (key == "Common/SummerSeasonLetter") return "Л";
    if (key == "Common/WinterSeasonLetter") return "З";
    return def;
}

// Last byte 80 displays as the translated summer letter and 00 parses from the winter letter.
// Parsing matches translated weekdays and season letters regardless of letter case, including
// Cyrillic case. While a translation is active, the English "Tu" is refused.
TEST(ValueText, TranslatedWeekdaysAndSeasons) {
    LookupScope scope(&RussianDays);
    TDLMSDataType v = WithBytes(dtDateTime, "07 E8 03 05 02 0C 1E 00 FF 80 00 80");
    EXPECT_EQ(v.ToText(), "05.03.2024 Вт 12:30:00 [Л]");
    // and back, in another letter case
    TDLMSDataType p = TDLMSDataType::Make(dtDateTime);
    p.FromText("05.03.2024 вт 12:30:00 [л]");
    EXPECT_EQ(ToHex(p.Bytes), "07 E8 03 05 02 0C 1E 00 FF 80 00 80");
    p.FromText("05.03.2024 ВТ 12:30:00 [з]");
    EXPECT_EQ(ToHex(p.Bytes), "07 E8 03 05 02 0C 1E 00 FF 80 00 00");
    EXPECT_EQ(ErrorOf([&] { p.FromText("05.03.2024 Tu 12:30:00"); }), "Parse Error: DATETIME");
}

// Every key the data model looks up is a key of the program's default table
// with the same English text.
namespace {
// Every (key, default) pair handed to the lookup, including repeats. The vector is global, so the
// test clears it before recording.
std::vector<std::pair<std::string, std::string>> gLookedUp;
// Returns the default unchanged, so the code under test behaves as it does without a translation
// while its keys are recorded.
std::string Recording(const std::string& key, const std::string& def) {
    gLookedUp.emplace_back(key, def);
    return def;
}
}  // namespace

TEST(ValueText, EveryLookedUpKeyHasItsDefault) {
    gLookedUp.clear();
    {
        LookupScope scope(&Recording);
        // Asking for all seven weekdays covers the seven day keys. The two date-times end in 80
        // and 00, so each season letter is looked up once on display.
        for (int day = 0; day < 7; ++day) GetWeekdayName(day);
        WithBytes(dtDateTime, "07 E8 03 05 02 0C 1E 00 FF 80 00 80").ToText();
        WithBytes(dtDateTime, "07 E8 03 05 02 0C 1E 00 FF 80 00 00").ToText();
        TDLMSDataType p = TDLMSDataType::Make(dtDateTime);
        // Parsing "[S]" also consults the lookup. The set removes repeats, and the count of nine
        // means parsing may use no key outside the weekday and season keys.
        p.FromText("05.03.2024 Tu 12:30:00 [S]");
    }
    std::set<std::string> keys;
    for (const auto& [key, def] : gLookedUp) {
        keys.insert(key);
        // DefaultText is the program's built-in English table. A default passed at a call site
        // that differs from that table fails here, with the key named in the message.
        EXPECT_EQ(DefaultText(key), def) << key;
    }
    EXPECT_EQ(keys.size(), 9u);  // seven weekdays, two season letters
}

TEST(ValueText, TextsComeFromTheActiveLanguage) {
    TempDir dir;
    // The language file holds only Tuesday and the summer letter. TLanguage finds it through the
    // current directory, which ScopedCwd sets to the temporary folder.
    WriteTextFile(dir.file("de.xml"),
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                  "<doc app=\"ulvet-dlms\" id=\"language\" ver=\"1.0\" name=\"Deutsch\">"
                  "<Common><DayTuText text=\"Di\"/><SummerSeasonLetter text=\"So\"/></Common></doc>\n");
    ScopedCwd cwd(dir.path());
    TLanguage language("ulvet-dlms");
    language.Select("Deutsch", "", "");
    // The global is set directly and reset before any check. Otherwise it would outlive the local
    // language object and point at a destroyed one.
    gLanguage = &language;
    TDLMSDataType v = WithBytes(dtDateTime, "07 E8 03 05 02 0C 1E 00 FF 80 00 80");
    const std::string shown = v.ToText();
    TDLMSDataType back = TDLMSDataType::Make(dtDateTime);
    // Lower-case "di" is matched, and "[s]" parses to the summer byte 80 even though the active
    // summer letter is "So".
    back.FromText("05.03.2024 di 12:30:00 [s]");
    gLanguage = nullptr;
    EXPECT_EQ(shown, "05.03.2024 Di 12:30:00 [So]");
    EXPECT_EQ(ToHex(back.Bytes), "07 E8 03 05 02 0C 1E 00 FF 80 00 80");
}

// ElementNames points at a table owned elsewhere, and ElementCount gives its length.
// GetElementName returns "" for any index outside 0 to count-1, and for a value with no table.
TEST(ValueText, ElementNames) {
    static const char* const names[] = {"start_time", "script_logical_name", "script_selector"};
    TDLMSDataType v;
    v.ElementNames = names;
    v.ElementCount = 3;
    EXPECT_EQ(v.GetElementName(0), "start_time");
    EXPECT_EQ(v.GetElementName(2), "script_selector");
    EXPECT_EQ(v.GetElementName(-1), "");
    EXPECT_EQ(v.GetElementName(3), "");
    EXPECT_EQ(TDLMSDataType().GetElementName(0), "");
    // Copies share the static table.
    TDLMSDataType c(v);
    EXPECT_EQ(c.ElementNames, names);
}

TEST(ValueText, WeekdayNames) {
    const char* expected[] = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(GetWeekdayName(i), expected[i]);
    EXPECT_EQ(GetWeekdayName(-1), "??");
    EXPECT_EQ(GetWeekdayName(7), "??");
}

// ------------------------------------------------------------------ parsing

struct ParseCase {
    int tag;
    std::string text;
    std::string result;  // the value's encoding after parsing, or the error message
};

TEST(ValueParse, Table) {
    // A point separator makes "1.5" a valid float, while for integer types "1.5" is refused as
    // text. Spaces around numbers are trimmed. Out-of-range integers throw "Parse Error: " plus
    // the type name. Text that is not an integer at all throws the quoted "'…' is not a valid
    // integer value" message. "-0" is accepted for unsigned types.
    SeparatorScope sep('.');
    // Booleans accept true and false in any letter case. Otherwise they accept any integer within
    // the signed 32-bit range, where nonzero means true (7 and -2147483648 both give 01). A
    // Float32 beyond its range, such as 1e40, is refused as a float text.
    const ParseCase cases[] = {
        // integers: range-checked by type
        {dtUInt8, "255", "11 FF"},
        {dtUInt8, " 12 ", "11 0C"},
        {dtUInt8, "300", "Parse Error: UINT8"},
        {dtUInt8, "-1", "Parse Error: UINT8"},
        {dtUInt8, "-0", "11 00"},
        {dtUInt8, "abc", "'abc' is not a valid integer value"},
        {dtUInt8, "", "'' is not a valid integer value"},
        {dtUInt8, "1.5", "'1.5' is not a valid integer value"},
        {dtInt8, "-128", "0F 80"},
        {dtInt8, "-200", "Parse Error: INT8"},
        {dtInt8, "+127", "0F 7F"},
        {dtInt16, "-32769", "Parse Error: INT16"},
        {dtInt16, "-32768", "10 80 00"},
        {dtUInt16, "65535", "12 FF FF"},
        {dtUInt16, "65536", "Parse Error: UINT16"},
        {dtInt32, "2147483647", "05 7F FF FF FF"},
        {dtInt32, "2147483648", "Parse Error: INT32"},
        {dtInt32, "-2147483648", "05 80 00 00 00"},
        {dtUInt32, "4294967295", "06 FF FF FF FF"},
        {dtUInt32, "4294967296", "Parse Error: UINT32"},
        {dtUInt32, "-5", "Parse Error: UINT32"},
        {dtInt64, "-9223372036854775808", "14 80 00 00 00 00 00 00 00"},
        {dtInt64, "9223372036854775808", "Parse Error: INT64"},
        {dtUInt64, "18446744073709551615", "15 FF FF FF FF FF FF FF FF"},
        {dtUInt64, "18446744073709551616", "Parse Error: UINT64"},
        {dtUInt64, "99999999999999999999999", "Parse Error: UINT64"},
        {dtEnum, "255", "16 FF"},
        {dtEnum, "256", "Parse Error: ENUM"},
        {dtEnum, "-1", "Parse Error: ENUM"},
        // booleans
        {dtBoolean, " TRUE ", "03 01"},
        {dtBoolean, "False", "03 00"},
        {dtBoolean, "0", "03 00"},
        {dtBoolean, "7", "03 01"},
        {dtBoolean, "yes", "'yes' is not a valid integer value"},
        {dtBoolean, "-2147483648", "03 01"},
        {dtBoolean, "2147483648", "'2147483648' is not a valid integer value"},  // beyond 32 bits
        {dtBoolean, "4294967296", "'4294967296' is not a valid integer value"},
        // floats
        {dtFloat32, "1.5", "17 3F C0 00 00"},
        {dtFloat32, "1e40", "'1e40' is not a valid floating point value"},
        {dtFloat32, "x", "'x' is not a valid floating point value"},
        {dtFloat64, " -0.25 ", "18 BF D0 00 00 00 00 00 00"},
        {dtFloat64, "1E20", "18 44 15 AF 1D 78 B5 8C 40"},
        // strings
        {dtOctetString, "ABC", "09 03 41 42 43"},
        {dtOctetString, "<1,2,255>", "09 03 01 02 FF"},
        {dtOctetString, "[0aFF10]", "09 03 0A FF 10"},
        {dtOctetString, "<256>", "09 05 3C 32 35 36 3E"},
        {dtOctetString, "<1, 2>", "09 06 3C 31 2C 20 32 3E"},
        {dtOctetString, "[0A0]", "09 05 5B 30 41 30 5D"},
        {dtOctetString, "<1,2", "09 04 3C 31 2C 32"},
        {dtOctetString, "<>", "09 02 3C 3E"},
        {dtOctetString, "[]", "09 00"},
        {dtOctetString, "<1,,2>", "09 06 3C 31 2C 2C 32 3E"},
        {dtOctetString, "\u00E9", "09 01 E9"},
        {dtOctetString, "\u20AC", "09 01 3F"},
        {dtVisibleString, "A\u00E9", "0A 02 41 E9"},
        {dtStringUtf8, "\u00E9", "0C 02 C3 A9"},
        // dates and times
        {dtDateTime, "05.03.2024 Tu 12:30:00 [W]", "09 0C 07 E8 03 05 02 0C 1E 00 FF 80 00 00"},
        {dtDateTime, "05.03.2024 Tu 12:30:00:07 [S]", "09 0C 07 E8 03 05 02 0C 1E 00 07 80 00 80"},
        {dtDateTime, "xx.xx.xxxx xx xx:xx:xx", "09 0C FF FF FF FF FF FF FF FF FF 80 00 FF"},
        {dtDateTime, "05.03.2024 12:30", "09 0C 07 E8 03 05 FF 0C 1E FF FF 80 00 FF"},
        {dtDateTime, "  05.03.2024   12:30  ", "09 0C 07 E8 03 05 FF 0C 1E FF FF 80 00 FF"},
        {dtDateTime, "01.04.xxxx 00:00", "09 0C FF FF 04 01 FF 00 00 FF FF 80 00 FF"},
        {dtDateTime, "?.?.? ?? ?:?", "09 0C FF FF FF FF FF FF FF FF FF 80 00 FF"},
        {dtDateTime, "05.03.24 1:2", "09 0C 00 18 03 05 FF 01 02 FF FF 80 00 FF"},  // 12 characters
        {dtDateTime, "05.03.2024 Tu 12:30:00 ? [W]", "Parse Error: DATETIME"},
        {dtDateTime, "05.03.2024", "Parse Error: DATETIME"},
        {dtDateTime, "05.03.2024 Tu12:30", "Parse Error: DATETIME"},
        {dtDateTime, "05.03.2024 12:30 [X]", "Parse Error: DATETIME"},
        {dtDateTime, "05.03.2024 12:30 [W] x", "Parse Error: DATETIME"},
        {dtDateTime, "[0102030405060708090A0B0C]", "09 0C 01 02 03 04 05 06 07 08 09 0A 0B 0C"},
        {dtDateTime, "<1,2,3>", "Parse Error: DATETIME"},
        {dtDateTime, "abcdefghijkl", "Parse Error: DATETIME"},
        {dtDate, "-1.12.2024", "09 05 07 E8 0C FE FF"},
        {dtDate, "-2.12.2024 su", "09 05 07 E8 0C FD 07"},
        {dtDate, "05.03.2024 xx", "09 05 07 E8 03 05 FF"},
        {dtDate, "05.03.70000", "09 05 11 70 03 05 FF"},  // the low 16 bits of the year
        {dtDate, "01.SS.2024", "Parse Error: DATE"},
        {dtDate, "0.01.2024", "Parse Error: DATE"},
        {dtDate, "32.01.2024", "Parse Error: DATE"},
        {dtDate, "01.13.2024", "Parse Error: DATE"},
        {dtDate, "05.03.2024 Tu x", "Parse Error: DATE"},
        {dtDate, "-3.03.2024", "Parse Error: DATE"},
        {dtDate, "1:2:3", "Parse Error: DATE"},  // five characters are never raw bytes
        {dtTime, "23:59", "09 04 17 3B FF FF"},
        {dtTime, "9:30", "09 04 09 1E FF FF"},  // four characters: still a time
        {dtTime, "23:59:59:99", "09 04 17 3B 3B 63"},
        {dtTime, "xx:30", "09 04 FF 1E FF FF"},
        {dtTime, "<1,2,3,4>", "09 04 01 02 03 04"},
        {dtTime, "[0C1E0000]", "09 04 0C 1E 00 00"},
        {dtTime, "24:00:00", "Parse Error: TIME"},
        {dtTime, "23:60", "Parse Error: TIME"},
        {dtTime, "23:59:59:100", "Parse Error: TIME"},
        {dtTime, "23", "Parse Error: TIME"},
        {dtTime, "12:30:", "Parse Error: TIME"},
        {dtTime, "abcd", "Parse Error: TIME"},
        // types that are not typed in
        {dtNullData, "1", "Parse Error: NULLDATA"},
        {dtArray, "1", "Parse Error: ARRAY"},
        {dtStructure, "1", "Parse Error: STRUCTURE"},
        {dtBitString, "1", "Parse Error: BITSTRING"},
        {dtGeneralizedTime, "1", "Parse Error: GENERALIZED_TIME"},
        {dtBcd, "1", "Parse Error: BCD"},
        {dtCompactArray, "1", "Parse Error: COMPACT_ARRAY"},
        {dtDontCare, "1", "Parse Error: DONTCARE"},
        {7, "1", "Parse Error: DLMSDataType"},
    };
    // Octet strings accept "<…>" as comma-separated decimal bytes without spaces, each 255 or
    // less. They accept "[…]" as an even number of hex digits. Any other text, including a
    // malformed list, is stored character by character. Characters that fit one byte keep that
    // byte (é becomes E9); others become 3F ('?').
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.tag) + " \"" + c.text + "\"");
        // FromText chooses its parser by the tag that Make gave. Tags with no text form throw
        // "Parse Error: " plus the name, and an unknown tag such as 7 throws the generic
        // "DLMSDataType".
        TDLMSDataType v = TDLMSDataType::Make(c.tag);
        std::string result;
        try {
            // Date-times need at least a date and hh:mm. A missing weekday, seconds, hundredths or
            // season becomes FF, and "x" or "?" fields also become FF. Two-digit years are taken
            // as written (24 gives 00 18), and years beyond 16 bits keep their low 16 bits (70000
            // gives 11 70). Dates accept day -1 and -2 (FE and FD). Times need hour 0-23, minute
            // and second 0-59 and hundredths 0-99. A missing space after the weekday, a "?" status
            // marker, an unknown season letter or trailing text is refused. Raw bytes need a
            // bracket or list of exactly the type's length.
            v.FromText(c.text);
            TBytes out;
            // Parsed date, time and string values encode as tag 09 with a length byte. For
            // example, a date-time becomes 09 0C followed by its twelve bytes.
            v.Encode(out);
            result = ToHex(out);
        } catch (const Exception& e) {
            // Range errors and not-a-value errors both arrive as Exception, and the whole message
            // text is compared.
            result = e.Message();
        }
        EXPECT_EQ(result, c.result);
    }
}

// After a failed FromText the value still equals its earlier state under operator==. Parsing must
// therefore finish before any field is written.
TEST(ValueParse, FailedParseKeepsTheValue) {
    struct Case {
        int tag;
        std::string good;
        std::string bad;
    };
    const Case cases[] = {
        {dtUInt8, "12", "300"},
        {dtInt32, "-5", "x"},
        {dtDateTime, "05.03.2024 Tu 12:30:00 [W]", "05.03.2024"},
        {dtDate, "05.03.2024", "1:2:3"},
        {dtTime, "12:30", "9:3x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bad);
        TDLMSDataType v = TDLMSDataType::Make(c.tag);
        v.FromText(c.good);
        const TDLMSDataType before = v;
        EXPECT_NE(ErrorOf([&] { v.FromText(c.bad); }), "(no exception)");
        EXPECT_EQ(v, before);
    }
    // Tag 8 has no text form and gets the generic message. The value's tag reads dtDontCare
    // afterwards.
    TDLMSDataType unknown = TDLMSDataType::Make(8);
    EXPECT_EQ(ErrorOf([&] { unknown.FromText("1"); }), "Parse Error: DLMSDataType");
    EXPECT_EQ(unknown.TypeTag, dtDontCare);
}

// Parsing accepts both the active separator and a point, while ToText writes only the active
// separator.
TEST(ValueParse, FloatsUseTheDecimalSeparator) {
    SeparatorScope sep(',');
    TDLMSDataType v = TDLMSDataType::Make(dtFloat64);
    v.FromText("1,25");
    EXPECT_EQ(v.AsDouble(), 1.25);
    EXPECT_EQ(v.ToText(), "1,25");
    v.FromText("2.5");  // a point is understood too
    EXPECT_EQ(v.AsDouble(), 2.5);
}

// Each display form must parse back to an equal value. This covers FF-filled and hundredths
// date-times, a day-FE date, an octet string with 00 and 7F that displays as a list, Latin-1
// bytes, the extreme integers, and Float32 0.1, whose shown digits must be enough to rebuild the
// same float.
TEST(ValueParse, DisplayFormsParseBack) {
    SeparatorScope sep(',');
    const TDLMSDataType values[] = {
        WithBytes(dtDateTime, "07 E8 03 05 02 0C 1E 00 FF 80 00 80"),
        WithBytes(dtDateTime, "07 E8 03 05 02 0C 1E 00 05 80 00 FF"),
        WithBytes(dtDateTime, "FF FF FF FF FF FF FF FF FF 80 00 FF"),
        WithBytes(dtDate, "07 E8 0C FE 07"),
        WithBytes(dtTime, "17 3B 3B 63"),
        WithBytes(dtOctetString, "41 42 43"),
        WithBytes(dtOctetString, "00 7F 41"),
        WithBytes(dtOctetString, "C0 E9"),
        Decoded("10 80 00"),
        Decoded("15 FF FF FF FF FF FF FF FF"),
        Decoded("03 01"),
        TDLMSDataType::Float32(0.1f),
        TDLMSDataType::Float64(1.5e-10),
        TDLMSDataType::Float64(123.456),
    };
    for (const auto& v : values) {
        SCOPED_TRACE(v.ToText());
        // A fresh value of the same tag makes FromText use the parser that matches the tag ToText
        // used.
        TDLMSDataType back = TDLMSDataType::Make(v.TypeTag);
        back.FromText(v.ToText());
        EXPECT_EQ(back, v);
    }
}

// SetBytesFromText replaces the previous two bytes and returns the new byte count. Empty text and
// "[]" give 0. A malformed list form keeps its raw characters, so "<256>" counts 5.
TEST(ValueParse, SetBytesFromTextCounts) {
    const std::pair<const char*, int> cases[] = {
        {"<1,2,255>", 3}, {"[0aFF10]", 3}, {"<256>", 5}, {"<1, 2>", 6}, {"[0A0]", 5},
        {"<>", 2}, {"[]", 0}, {"", 0}, {"abc", 3},
    };
    for (const auto& [text, count] : cases) {
        TDLMSDataType v = TDLMSDataType::OctetString(Hex("99 99"));
        EXPECT_EQ(v.SetBytesFromText(text), count) << text;
        EXPECT_EQ(static_cast<int>(v.Bytes.size()), count);
    }
}

// ------------------------------------------------------------------ copies

TEST(ValueCopy, CopiesArePlainAndAssignKeepsTheClass) {
    // TUINT16 is a typed class whose Decode keeps the class's 16-bit range. Copy-constructing a
    // TDLMSDataType from it gives a plain value that decodes any tag.
    TUINT16 typed;
    TBytes in = Hex("11 2A");
    size_t pos = 0;
    typed.Decode(in, pos);

    TDLMSDataType copy(typed);  // a plain value with the same content
    EXPECT_EQ(copy.TypeTag, dtUInt16);
    EXPECT_EQ(copy.AsUInt64(), 42u);
    pos = 0;
    copy.Decode(in, pos);  // decodes as a plain value now
    EXPECT_EQ(copy.TypeTag, dtUInt8);

    TDLMSDataType plain = TDLMSDataType::Structure({TDLMSDataType::Boolean(true)});
    // Assign copies the plain value's tag and items into the typed object but leaves its class,
    // and so its decoding, unchanged.
    typed.Assign(plain);
    EXPECT_EQ(typed.TypeTag, dtStructure);
    EXPECT_EQ(typed.Items.size(), 1u);
    pos = 0;
    typed.Decode(in, pos);  // still the typed decoding of its class: keeps its (assigned) tag
    EXPECT_EQ(typed.TypeTag, dtStructure);
    // Decoding 11 2A through the class stores 42 in Scalar while TypeTag stays the assigned
    // dtStructure.
    EXPECT_EQ(typed.Scalar, 42u);
    // A 32-bit encoding whose value, 65536, exceeds the class's 16-bit range.
    TBytes big = Hex("06 00 01 00 00");
    pos = 0;
    EXPECT_EQ(ErrorOf([&] { typed.Decode(big, pos); }), "Decode Error: UINT16");  // the class's range

    // Assigning an object to itself must not clear its items before copying them.
    typed.Assign(typed);  // assigning to itself changes nothing
    EXPECT_EQ(typed.Items.size(), 1u);

    // Dates and times read their own class's tag and size whatever tag an
    // Assign gave them.
    const std::string dt12 = "07 E8 03 05 02 0C 1E 00 FF 80 00 00";
    struct DateCase {
        int tag;          // the class
        int assignedTag;  // the tag of the plain value assigned to it
        std::string input;
        std::string result;  // the encoding after decoding, or the error
    };
    // A date class reads its own tag and size, so a time object fed a date-time encoding (tag 19)
    // fails even though Assign gave it dtDateTime.
    const DateCase dates[] = {
        {dtDateTime, dtOctetString, "19 " + dt12, "09 0C " + dt12},
        {dtDateTime, dtDate, "19 " + dt12, "09 0C " + dt12},
        {dtDate, dtDateTime, "1A 07 E8 03 05 02", "09 05 07 E8 03 05 02"},
        {dtTime, dtDateTime, "19 " + dt12, "Decode Error: TIME"},
        {dtTime, dtDate, "1B 0C 1E 00 FF", "09 04 0C 1E 00 FF"},
    };
    for (const auto& c : dates) {
        SCOPED_TRACE(std::to_string(c.tag) + " as " + std::to_string(c.assignedTag));
        auto v = MakeTypedValue(static_cast<uint8_t>(c.tag));
        v->Assign(TDLMSDataType::Make(c.assignedTag));
        TBytes dateIn = Hex(c.input);
        pos = 0;
        std::string result = ErrorOf([&] { v->Decode(dateIn, pos); });
        // A successful decode must consume the whole input. Encode then runs with the class's tag
        // restored, so the expected results are 09 plus a length byte.
        if (result == "(no exception)") {
            EXPECT_EQ(pos, dateIn.size());
            v->TypeTag = c.tag;
            TBytes out;
            v->Encode(out);
            result = ToHex(out);
        }
        EXPECT_EQ(result, c.result);
    }

    // Deep copies: changing the copy leaves the source alone.
    TDLMSDataType nested = Decoded("01 01 02 01 09 01 41");
    // other starts empty. Assign copies the array, its structure and the octet string inside, so
    // the write below touches only the copy.
    TDLMSDataType other;
    other.Assign(nested);
    other.Items[0].Items[0].Bytes[0] = 0x42;
    EXPECT_EQ(nested.Items[0].Items[0].Bytes[0], 0x41);
}

}  // namespace
