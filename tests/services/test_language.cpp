/*
 * Tests TLanguage, which scans the current directory for XML language documents of one program and
 * lists them by name in UTF-16 order. On Select it loads one of them into a dictionary that
 * GetText and the global Translate consult before the built-in English table. Each test builds
 * files in a TempDir and switches into it with ScopedCwd before constructing TLanguage, since the
 * scan happens in the constructor. Errors go to the installed TestHost, whose log the tests read.
 * The built-in table is checked for order, size and per-group counts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <thread>

#include "Host.h"
#include "Language.h"
#include "TestHost.h"

namespace {

// Only documents whose app attribute equals this string are listed; foreign.xml below uses another
// value and is skipped.
const std::string kApp = "ulvet-dlms";

// Builds a language document whose root doc element carries app, id and ver attributes and wraps
// body; id defaults to language, the only kind TLanguage lists.
std::string LanguageFile(const std::string& name, const std::string& body, const std::string& id = "language",
                         const std::string& app = kApp) {
    // An empty name leaves the attribute out entirely, which is how noname.xml gets a document
    // with no name.
    std::string nameAttr = name.empty() ? std::string() : " name=\"" + name + "\"";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<doc app=\"" + app + "\" id=\"" + id + "\" ver=\"1.0\"" +
           nameAttr + ">" + body + "</doc>\n";
}

// Installs gLanguage for the lifetime of the object.
struct ScopedLanguage {
    // Translate reads gLanguage; while it is null Translate answers from the built-in English
    // table, as the lookup before this scope shows.
    explicit ScopedLanguage(TLanguage& l) { gLanguage = &l; }
    ~ScopedLanguage() { gLanguage = nullptr; }
};

}  // namespace

// With no language files the list is empty, out-of-range indices give empty names, and lookups
// fall back to the built-in English text.
TEST(Language, EmptyFolderGivesEveryDefault) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    TLanguage lang(kApp);
    EXPECT_EQ(lang.GetCount(), 0);
    EXPECT_EQ(lang.GetName(0), "");
    EXPECT_EQ(lang.GetName(-1), "");
    EXPECT_EQ(lang.GetText("MainForm/ReadyText", "Ready"), "Ready");
    // Without a default argument the built-in table supplies the same Ready.
    EXPECT_EQ(lang.GetText("MainForm/ReadyText"), "Ready");
    EXPECT_EQ(lang.GetCurrentName(), "");
}

TEST(Language, ListsOnlyLanguageFilesSortedByCodeUnits) {
    TempDir dir;
    WriteTextFile(dir.file("ru.xml"), LanguageFile("Русский", ""));
    WriteTextFile(dir.file("en.xml"), LanguageFile("english", ""));
    // The upper-case extension is still accepted: EN2.XML is listed and, once sorted, sits at
    // index 1.
    WriteTextFile(dir.file("EN2.XML"), LanguageFile("English", ""));
    WriteTextFile(dir.file("de.xml"), LanguageFile("Deutsch", ""));
    // Wrong id, wrong app, no name, a whitespace-only name and a non-xml extension each keep a
    // file off the list without any report.
    WriteTextFile(dir.file("device.xml"), LanguageFile("Device", "", "device"));
    WriteTextFile(dir.file("foreign.xml"), LanguageFile("Foreign", "", "language", "other"));
    WriteTextFile(dir.file("noname.xml"), LanguageFile("", ""));
    WriteTextFile(dir.file("blank.xml"), LanguageFile("  ", ""));
    WriteTextFile(dir.file("notes.txt"), LanguageFile("Text", ""));
    WriteTextFile(dir.file("broken.xml"), "<doc app=\"ulvet-dlms\" id=\"language\" name=\"Broken\">");
    // A directory with an xml name cannot be opened as a file and is reported as an error.
    std::filesystem::create_directory(dir.file("folder.xml"));

    TestHost host;
    ScopedHost installed(host);
    ScopedCwd cwd(dir.path());
    TLanguage lang(kApp);
    std::vector<std::string> names;
    for (int i = 0; i < lang.GetCount(); ++i) names.push_back(lang.GetName(i));
    // Latin before Cyrillic; capitals before small letters.
    EXPECT_EQ(names, (std::vector<std::string>{"Deutsch", "English", "english", "Русский"}));
    // Files() keeps each entry's file name next to its display name, here the upper-case one.
    EXPECT_EQ(lang.Files()[1].FileName, "EN2.XML");

    // The damaged file and the folder are reported in the error colour; the
    // documents of another kind or program are skipped silently.
    std::vector<std::string> errors;
    for (const auto& l : host.Lines()) {
        EXPECT_EQ(l.colour, clError) << l.text;
        errors.push_back(l.text);
    }
    // Directory iteration order is unspecified, so the messages are sorted before comparing.
    std::sort(errors.begin(), errors.end());
    EXPECT_EQ(errors, (std::vector<std::string>{"Error creating XML file: folder.xml",
                                                "Error loading XML file: broken.xml"}));
}

TEST(Language, SelectedLanguageAnswersWithEnglishFallback) {
    TempDir dir;
    WriteTextFile(dir.file("de.xml"),
                  LanguageFile("Deutsch", "<MainForm><ReadyText text=\"  Bereit \"/><ChangeLanguageText "
                                          "text=\"Bitte neu starten\"/></MainForm>"
                                          "<Common><BtnOKText text=\"  \"/><BtnNoText/></Common>"));
    WriteTextFile(dir.file("fr.xml"),
                  LanguageFile("Français", "<MainForm><ChangeLanguageText text=\"Redémarrez\"/></MainForm>"));
    ScopedCwd cwd(dir.path());
    TLanguage lang(kApp);
    ASSERT_EQ(lang.GetCount(), 2);

    // An empty name returns the third argument unchanged; an unknown name returns empty and leaves
    // nothing selected.
    EXPECT_EQ(lang.Select("", "", "dflt"), "dflt");
    EXPECT_EQ(lang.Select("Klingon", "", "dflt"), "");
    EXPECT_EQ(lang.GetCurrentName(), "");
    EXPECT_EQ(lang.GetText("MainForm/ReadyText"), "Ready");  // nothing active yet

    // Selecting with an empty key activates the dictionary and returns empty.
    EXPECT_EQ(lang.Select("Deutsch", "", ""), "");
    EXPECT_EQ(lang.GetCurrentName(), "Deutsch");
    EXPECT_EQ(lang.GetText("MainForm/ReadyText"), "Bereit");  // trimmed
    // Whitespace trimmed to nothing is kept as an empty translation, whereas an element with no
    // text attribute or a missing key falls back to English.
    EXPECT_EQ(lang.GetText("Common/BtnOKText"), "");          // blank translation stays blank
    EXPECT_EQ(lang.GetText("Common/BtnNoText"), "No");        // element without "text"
    EXPECT_EQ(lang.GetText("Common/BtnCancelText"), "Cancel");
    EXPECT_EQ(lang.GetText("Unknown/Key", "fallback"), "fallback");

    // Choosing another language in the menu: the notice comes in the new
    // language, the dictionary stays until the restart.
    EXPECT_EQ(lang.Select("Français", "MainForm/ChangeLanguageText", "restart"), "Redémarrez");
    EXPECT_EQ(lang.GetCurrentName(), "Français");
    EXPECT_EQ(lang.GetText("MainForm/ReadyText"), "Bereit");
    // fr.xml has no ReadyText, so the built-in English text is returned.
    EXPECT_EQ(lang.Select("Français", "MainForm/ReadyText", "Ready"), "Ready");

    // The program-wide lookup.
    EXPECT_EQ(Translate("MainForm/ReadyText"), "Ready");
    {
        ScopedLanguage global(lang);
        // Translate goes through the installed TLanguage, whose dictionary is still the German one
        // despite the Français selection.
        EXPECT_EQ(Translate("MainForm/ReadyText"), "Bereit");
        EXPECT_EQ(Translate("Interface/ResponseErrorText"), "Response error");
    }
}

// The list from the scan is kept, but Select reads the file again, so a removed or damaged file
// leaves no language active and GetText on the defaults.
TEST(Language, FileGoneBeforeSelectActivatesNothing) {
    TempDir dir;
    WriteTextFile(dir.file("de.xml"), LanguageFile("Deutsch", "<MainForm><ReadyText text=\"Bereit\"/></MainForm>"));
    WriteTextFile(dir.file("it.xml"), LanguageFile("Italiano", "<MainForm><ReadyText text=\"Pronto\"/></MainForm>"));
    TestHost host;
    ScopedHost installed(host);
    ScopedCwd cwd(dir.path());
    TLanguage lang(kApp);
    ASSERT_EQ(lang.GetCount(), 2);
    std::filesystem::remove(dir.file("de.xml"));
    // it.xml still exists but no longer parses, unlike de.xml, which is gone.
    WriteTextFile(dir.file("it.xml"), "<doc");  // damaged since the scan
    EXPECT_EQ(lang.Select("Deutsch", "", ""), "");
    EXPECT_EQ(lang.Select("Italiano", "", ""), "");
    EXPECT_EQ(lang.GetCurrentName(), "");
    EXPECT_EQ(lang.GetText("MainForm/ReadyText"), "Ready");
    EXPECT_TRUE(host.Logged("Error loading XML file: it.xml"));
}

// Six threads run 3000 rounds each of a dictionary hit, an English fallback and GetCurrentName;
// any differing answer is counted and the total must stay zero.
TEST(Language, LookupsRunOnManyThreads) {
    TempDir dir;
    WriteTextFile(dir.file("de.xml"), LanguageFile("Deutsch", "<Interface><ResponseErrorText text=\"Antwortfehler\"/>"
                                                              "</Interface>"));
    ScopedCwd cwd(dir.path());
    TLanguage lang(kApp);
    lang.Select("Deutsch", "", "");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 3000; ++i) {
                if (lang.GetText("Interface/ResponseErrorText") != "Antwortfehler") ++wrong;
                if (lang.GetText("Common/IncorrectText") != "Incorrect") ++wrong;
                if (lang.GetCurrentName() != "Deutsch") ++wrong;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(Language, Utf16OrderPutsSupplementaryCharactersBeforeHighBmp) {
    // U+1F600 is D83D DE00 in UTF-16, below U+FF21 (FF21): the opposite of
    // code-point (and UTF-8 byte) order.
    EXPECT_TRUE(Utf16Less("\xF0\x9F\x98\x80", "\xEF\xBC\xA1"));
    EXPECT_FALSE(Utf16Less("\xEF\xBC\xA1", "\xF0\x9F\x98\x80"));
    // A proper prefix sorts first, a capital E (0x45) precedes a small e (0x65), and equal strings
    // are not less.
    EXPECT_TRUE(Utf16Less("Eng", "English"));
    EXPECT_TRUE(Utf16Less("English", "english"));
    EXPECT_FALSE(Utf16Less("same", "same"));
}

// The table must be strictly ascending, so no key appears twice, and every key must be group/name
// with both parts non-empty and a non-empty text.
TEST(DefaultTexts, TableIsSortedWithOneEntryPerKey) {
    auto table = DefaultTexts();
    // 523 is the sum of the group counts checked in EveryGroupHasItsCount:
    // 43+99+65+53+90+9+4+63+1+12+6+26+25+27.
    EXPECT_EQ(table.size(), 523u);
    for (size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].Key, table[i].Key) << table[i].Key;
    for (const auto& e : table) {
        EXPECT_FALSE(e.Text.empty()) << e.Key;
        auto slash = e.Key.find('/');
        EXPECT_TRUE(slash != std::string_view::npos && slash > 0 && slash + 1 < e.Key.size()) << e.Key;
    }
    // An unknown key gives an empty string rather than the key itself.
    EXPECT_EQ(DefaultText("No/SuchKey"), "");
}

// Known keys from every part of the program, with their exact English texts.
TEST(DefaultTexts, KnownKeysHaveTheirEnglishTexts) {
    const std::map<std::string, std::string> known = {
        // Services, data model and communication.
        {"Common/BtnOKText", "OK"},
        {"Common/BreakText", "Break"},
        {"Common/CommonIncorrectText", "Count"},
        {"Common/CountText", "Count"},
        {"Common/IncorrectText", "Incorrect"},
        {"Common/SummerSeasonLetter", "S"},
        {"Common/WinterSeasonLetter", "W"},
        {"Common/DDMMYYYYText", "DD:MM:YYYY"},
        {"Common/BitStringText", "Bit String"},
        {"Interface/ResponseErrorText", "Response error"},
        {"Interface/FinalBitIsNot1Text", "Final bit is not '1'"},
        {"Interface/RepeateText", "Repeate"},
        {"Interface/ReadWriteDeniedText", "Read/Write denied"},
        {"Interface/LongSetAbortedText", "LongSet aborted"},
        {"Interface/RefusedByTheVDEHandlerText", "Refused by the VDE handler"},
        {"Interface/NullRequestText", "Null request"},
        {"Interface/UnsupportedAuthenticationText", "Authentication mechanism not supported"},
        {"Interface/UnsupportedCipheringText", "Ciphering not supported"},
        {"DLMS/ExecuteSpecificMethodText", "execute specific method"},
        {"DLMS/RegisteredHomeNetworkText", "registered, home network"},
        {"DLMS/NearestToZeroText", "nearest_to_zero"},
        {"DLMS/ActionSheduleCaption", "Action shedule"},
        {"DLMS/MainsFrequency50HzText", "mains frequency 50 Hz"},
        {"DLMS/ReadyForReconnectionText", "Ready for reconnection"},
        {"MainForm/ChangeLanguageText", "Please restart the program to change the language!"},
        {"MainForm/ReadyText", "Ready"},
        // Main window, pages and reports.
        {"MainForm/SystemMenuCaption0", "No scale"},
        {"MainForm/SystemMenuCaption4", "Scale 4"},
        {"MainForm/DelFolderMenuCaption", "Del folder"},
        {"MainForm/ExitBtnHint", "Exit from program"},
        {"MainForm/SaveCfgBtnHint", "Save configuration to CFG-file"},
        {"MainForm/CopyLogText", "Copying a log. Please wait\u2026"},
        {"MainForm/SavingCfgText", "Saving frame configuration to CFG file. Please wait\u2026"},
        {"MainForm/SavingXlsText", "Saving frame report in XLS file. Please wait\u2026"},
        {"MainForm/SaveObjectListText", "Objects list is saving. Please wait\u2026"},
        {"MainForm/DelFolderWarningText", "You can only delete an empty folder"},
        {"MainForm/XMLBadObjectText", "XML file bad object"},
        {"MainForm/EnterPasswordText", "Enter the password"},
        {"MainForm/InterruptText", "Interrupt"},
        {"MainForm/ExecuteMenuCaption", "Execute"},
        {"Frame/WriteWithoutReadNotAllowedText", "Writing without Reading is not allowed"},
        {"Frame/LoadConfigCRCText", "CRC data error"},
        {"Frame/LoadConfigOtherText", "does not match"},
        {"Frame/DescriptionText", "description"},
        {"Frame/ResultSourceDiagnosticTagText", "Result source diagnostic tag"},
        {"Frame/PeriodSelectionText", "For period"},
        {"Frame/EntrySelectionText", "Records"},
        {"Frame/ComputerTimeText", "Computer time"},
        // Tariff pages and dialogs.
        {"Tiben/ActivateDateCaption", "Activate date of passive calendar"},
        {"Ulvet/ActivateDateCaption", "Activate date of passive calendar"},
        {"Morvask/ActivateDateCaption", "Activate date of passive calendar"},
        {"Morvask/ActivateNowCaption", "Activate now of passive calendar"},
        {"Ulvet/WeekdaysCaption", "Weekdays"},
        {"Morvask/TariffScheduleText", "Tariff schedule"},
        {"Tiben/WriteTariffScheduleCaption", "Write tariff schedule"},
        {"ConnectionForm/Caption", "Meter settings"},
        {"ConnectionForm/ParamsTabSheetCaption", "Protocol"},
        {"ConnectionForm/AutoFrameBtnHint", "Automaticaly add frames by objects list"},
        {"ConnectionForm/FrameTreeHeaderCaption1", "Frame type / OBIS code"},
        {"ConnectionForm/InterframeTimeoutLabelCaption", "Interpacket interval, ms"},
        {"ConnectionForm/RepeateAttemptsLabelCaption", "Repeate number on error"},
        {"ConnectionForm/Byte2Text", "2 bytes"},
        {"ConnectionForm/OctetStringFormatCaption", "Show OCTET_STRING in format"},
        {"ProfileGenericCaptureObjectsForm/Up2ObjectBtnHint", "Move to top"},
        {"CaptureObjectForm/IndexLabelCaption", "Index"},
        {"ColumnsForm/Caption", "Columns selection"},
        {"ParamForm/PlaceLabelCaption", "Places"},
        {"Chart/Caption", "Graph"},
        {"Chart/SaveImageBtnHint", "Save image\u2026"},
        {"Chart/SelectRefSerieMenuCaption", "Select X axes data"},
    };
    // Each mismatch is reported with its key, so a wrong entry is named in the failure.
    for (const auto& [key, text] : known) EXPECT_EQ(DefaultText(key), text) << key;
}

TEST(DefaultTexts, EveryGroupHasItsCount) {
    std::map<std::string, int> counts;
    // The group is the part of the key before the first slash, e.g. Common from Common/BtnOKText.
    for (const auto& e : DefaultTexts()) ++counts[std::string(e.Key.substr(0, e.Key.find('/')))];
    const std::map<std::string, int> expected = {
        {"Common", 43},       {"Interface", 99}, {"DLMS", 65},     {"Frame", 53},
        {"MainForm", 90},     {"Chart", 9},      {"ParamForm", 4}, {"ConnectionForm", 63},
        {"ColumnsForm", 1},   {"ProfileGenericCaptureObjectsForm", 12},
        {"CaptureObjectForm", 6}, {"Morvask", 26}, {"Tiben", 25},  {"Ulvet", 27},
    };
    EXPECT_EQ(counts, expected);
}

// A language file with a text beyond any of the program's is refused like a
// broken one: reported, not listed, never the dictionary.
TEST(Language, AFileWithAHugeTextIsReportedAndNotListed) {
    TempDir dir;
    // The 70000-character text makes the file refused at scan time, so only English is listed and
    // the failure is logged.
    WriteTextFile(dir.file("big.xml"),
                  LanguageFile("Big", "<MainForm><ReadyText text=\"" + std::string(70000, 'R') + "\"/></MainForm>"));
    WriteTextFile(dir.file("en.xml"), LanguageFile("English", "<MainForm><ReadyText text=\"Done\"/></MainForm>"));
    TestHost host;
    ScopedHost installed(host);
    ScopedCwd cwd(dir.path());
    TLanguage lang(kApp);
    ASSERT_EQ(lang.GetCount(), 1);
    EXPECT_EQ(lang.GetName(0), "English");
    EXPECT_TRUE(host.Logged("Error loading XML file: big.xml"));
    // Big was never listed, so Select finds nothing and the lookup keeps the default.
    EXPECT_EQ(lang.Select("Big", "", ""), "");
    EXPECT_EQ(lang.GetText("MainForm/ReadyText", "Ready"), "Ready");
}
