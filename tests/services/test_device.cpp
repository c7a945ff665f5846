// The device-description catalogue: device names, object names, events, bits
// and element names from small device files, and names written back.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "Device.h"
#include "Dlmsobjectlist.h"
#include "Language.h"
#include "Profile.h"
#include "TestHost.h"
#include "Xml_file.h"

namespace {

// The app id every test file carries; device files with another app id are not listed.
const std::string kApp = "ulvet-dlms";

// Builds a document string whose root doc element holds app, id, ver and any extra attributes,
// with the body inserted verbatim.
std::string Doc(const std::string& id, const std::string& rootAttrs, const std::string& body,
                const std::string& app = kApp) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<doc app=\"" + app + "\" id=\"" + id + "\" ver=\"1.0\"" +
           rootAttrs + ">" + body + "</doc>\n";
}

// The device file used by every test. Logical name 1-0:1.8.0*255 with class 3 appears twice, and
// the first entry wins. Event groups are keyed by object and attribute. Array groups name bits or
// structure members by 1-based index, with nested elements for members of a member. An entry with
// empty text counts as unnamed.
const std::string kMeterBody = R"(
  <objects>
    <object logical_name="1-0:1.8.0*255" class_id="3" text="Active energy import">
      <lang value="Deutsch" text="Wirkenergie Bezug"/>
    </object>
    <object logical_name="0.0.96.1.0.255" class_id="1" text="Serial number"/>
    <object logical_name="1-0:1.8.0*255" class_id="3" text="Second description">
      <lang value="Deutsch" text="Zweite Beschreibung"/>
    </object>
    <object logical_name="1-0:2.8.0*255" class_id="3" text="Only default"/>
  </objects>
  <events>
    <object logical_name="0-0:99.98.0*255" class_id="7" attribute="2"/>
    <event code="5" text="Power down"><lang value="Deutsch" text="Netzausfall"/></event>
    <event code="6" text=""/>
  </events>
  <events>
    <object logical_name="0-0:99.98.1*255" class_id="1" attribute="2"/>
    <event code="1" text="Cover opened"/>
  </events>
  <arrays>
    <object logical_name="0-0:96.5.0*255" class_id="1" attribute="2"/>
    <element index="1" text="A"><lang value="Deutsch" text="Ah"/></element>
    <element index="8" text="B"/>
    <element index="9" text="C"/>
    <element index="57" text="Top"/>
    <element index="64" text="Last"/>
    <element index="65" text="Beyond"/>
  </arrays>
  <arrays>
    <object logical_name="0-0:13.0.0*255" class_id="20" attribute="3"/>
    <element index="1" text="Season">
      <element index="1" text="name"/>
      <element index="2" text="start"/>
    </element>
    <element index="2" text="Second"/>
    <element index="3" text=""/>
  </arrays>
)";

// Builds an object-list entry from a logical name in display form; StrToLogicalName fills the six
// bytes.
std::unique_ptr<TDLMSObjectElement> Entry(const std::string& ln, int classId) {
    auto e = std::make_unique<TDLMSObjectElement>();
    uint8_t b[6];
    StrToLogicalName(ln, b);
    e->SetLogicalNameBytes(b);
    e->SetClassId(static_cast<uint16_t>(classId));
    return e;
}

// Builds a value reference for DescribeValue. The attribute is narrowed to int8_t, and ValueType
// takes the number given.
TDeviceValueRef Value(const std::string& ln, int classId, int attribute, int type) {
    TDeviceValueRef v;
    StrToLogicalName(ln, v.LogicalName.data());
    v.ClassId = static_cast<uint16_t>(classId);
    v.AttributeIndex = static_cast<int8_t>(attribute);
    v.ValueType = type;
    return v;
}

// A COSEM object with a logical name and class id, for element names.
class TNamed : public TDLMSObject {
public:
    // The object's class id goes to the base class, and its logical name is set from text in
    // either notation.
    TNamed(const std::string& ln, int16_t classId) : TDLMSObject(classId) { SetLogicalNameText(ln); }
};

// A folder with the meter's device file as the current directory, a test host
// and optionally an active language.
class DeviceTest : public ::testing::Test {
protected:
    // Writes the device file and an empty German language file, then makes the folder the current
    // directory, where TDevice and TLanguage look for them.
    void SetUp() override {
        WriteTextFile(dir_.file("meter.xml"), Doc("device", " value=\"Ulvet M3\"", kMeterBody));
        WriteTextFile(dir_.file("de.xml"), Doc("language", " name=\"Deutsch\"", ""));
        cwd_ = std::make_unique<ScopedCwd>(dir_.path());
    }
    // gLanguage is cleared before the fixture's members are destroyed, so it never points at a
    // destroyed language. The working directory is restored explicitly here.
    void TearDown() override {
        gLanguage = nullptr;
        cwd_.reset();
    }
    // The German file is empty, so German names come only from lang children in the device file.
    void UseGerman() {
        language_ = std::make_unique<TLanguage>(kApp);
        language_->Select("Deutsch", "", "");
        gLanguage = language_.get();
    }

    TempDir dir_;
    TestHost host_;
    // Installs host_ for the fixture's life. It is declared after host_, so it is built after it
    // and removed before it.
    ScopedHost installed_{host_};
    std::unique_ptr<ScopedCwd> cwd_;
    std::unique_ptr<TLanguage> language_;
};

// Only files ending in .xml in any letter case are listed, and only those with this app id and a
// value attribute. A directory named like a file is skipped, and the unreadable file is logged.
// That leaves two devices.
TEST_F(DeviceTest, ListsDeviceFilesOnly) {
    WriteTextFile(dir_.file("second.XML"), Doc("device", " value=\"Tiben T1\"", ""));
    WriteTextFile(dir_.file("novalue.xml"), Doc("device", "", ""));
    WriteTextFile(dir_.file("foreign.xml"), Doc("device", " value=\"Other\"", "", "other-app"));
    WriteTextFile(dir_.file("notes.txt"), Doc("device", " value=\"Text\"", ""));
    WriteTextFile(dir_.file("broken.xml"), "<doc app=\"ulvet-dlms\" id=\"device\" value=\"Broken\">");
    std::filesystem::create_directory(dir_.file("folder.xml"));

    TDevice device(kApp);
    ASSERT_EQ(device.GetCount(), 2);
    std::vector<std::string> names = {device.GetName(0), device.GetName(1)};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Tiben T1", "Ulvet M3"}));
    EXPECT_EQ(device.GetName(2), "");
    EXPECT_EQ(device.GetName(-1), "");
    EXPECT_TRUE(host_.Logged("broken.xml"));  // skipped and reported, never fatal
    EXPECT_EQ(device.IndexOf(""), -1);
    EXPECT_EQ(device.IndexOf("ulvet m3"), -1);  // names are compared exactly
    EXPECT_GE(device.IndexOf("Ulvet M3"), 0);
}

// compare is how many logical-name bytes must match. Six compares all of them, five ignores the
// last one (so *101 finds *255), and other values behave as six. The class id must match too.
TEST_F(DeviceTest, ObjectNames) {
    TDevice device(kApp);
    struct Case {
        const char* ln;
        int classId;
        int compare;
        const char* english;
        const char* german;
    };
    const Case cases[] = {
        {"1-0:1.8.0*255", 3, 6, "Active energy import", "Wirkenergie Bezug"},
        {"1-0:1.8.0*101", 3, 6, "", ""},
        {"1-0:1.8.0*101", 3, 5, "Active energy import", "Wirkenergie Bezug"},
        {"1-0:1.8.0*101", 3, 0, "", ""},  // a compare length outside 5..6 is 6
        {"1-0:1.8.0*255", 4, 6, "", ""},  // the class must match
        {"0-0:96.1.0*255", 1, 6, "Serial number", ""},
        {"1-0:2.8.0*255", 3, 6, "Only default", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ln);
        auto e = Entry(c.ln, c.classId);
        EXPECT_EQ(device.GetObjectName("Ulvet M3", e.get(), c.compare), c.english);
    }
    EXPECT_EQ(device.GetObjectName("", Entry("1-0:1.8.0*255", 3).get(), 6), "");
    EXPECT_EQ(device.GetObjectName("Unknown", Entry("1-0:1.8.0*255", 3).get(), 6), "");
    EXPECT_EQ(device.GetObjectName("Ulvet M3", nullptr, 6), "");

    // Under German, objects without a lang child give "" rather than their English text.
    UseGerman();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ln);
        auto e = Entry(c.ln, c.classId);
        EXPECT_EQ(device.GetObjectName("Ulvet M3", e.get(), c.compare), c.german);
    }
}

// The text is "logical name, class, attribute", with either logical-name notation. Class 0,
// attribute 0, fewer than three fields, a short logical name or a non-numeric class give "".
TEST_F(DeviceTest, ObjectNamesFromText) {
    TDevice device(kApp);
    const std::pair<const char*, const char*> cases[] = {
        {"1-0:1.8.0*255, 3, 2", "Active energy import"},
        {"1.0.1.8.0.255, 3, 7", "Active energy import"},
        {"1-0:1.8.0*255, 3, 0", ""},
        {"1-0:1.8.0*255, 0, 2", ""},
        {"1-0:1.8.0*255, 3", ""},
        {"1-0:1.8.0*255", ""},
        {"1-0:1.8, 3, 2", ""},
        {"1-0:1.8.0*255, x, 2", ""},
    };
    for (const auto& [text, name] : cases) EXPECT_EQ(device.GetObjectNameFromText("Ulvet M3", text), name) << text;
    EXPECT_EQ(device.GetObjectNameFromText("", "1-0:1.8.0*255, 3, 2"), "");
}

// DescribeValue returns 1 and appends " (name)" when the value belongs to an event or bit group.
// Event codes must be an exact integer ("5 " fails), and an event with empty text returns 1
// without a suffix. For bits, index i names bit 7-(i-1)%8 of byte (i-1)/8. So 129 = 128+1 sets
// index 1 (bit 7) and index 8 (bit 0), giving "A, B". Index 65 is beyond 64 bits and never shows.
TEST_F(DeviceTest, EventsAndBits) {
    TDevice device(kApp);
    struct Case {
        TDeviceValueRef value;
        const char* text;
        int result;
        const char* described;
    };
    const TDeviceValueRef events = Value("0-0:99.98.0*255", 7, 2, 17);
    const TDeviceValueRef status = Value("0-0:96.5.0*255", 1, 2, 18);
    const TDeviceValueRef status64 = Value("0-0:96.5.0*255", 1, 2, 21);
    const Case cases[] = {
        {events, "5", 1, "5 (Power down)"},
        {events, "5 ", 0, "5 "},                      // not an integer: no event
        {events, "6", 1, "6"},                        // described without a text
        {events, "7", 0, "7"},                        // no such code; not a bit-named attribute
        {Value("0-0:99.98.0*255", 7, 3, 17), "5", 0, "5"},
        {Value("0-0:99.98.1*255", 1, 2, 17), "1", 1, "1 (Cover opened)"},  // the second group
        {status, "129", 1, "129 (A, B)"},             // bits 7 and 0
        {status, "0", 1, "0"},                        // described, no bit set
        {status, "32768", 1, "32768 (C)"},            // index 9 is bit 15
        {status, "x", 1, "x"},
        {Value("0-0:96.5.0*255", 1, 2, 16), "129", 0, "129"},  // a signed type has no bit names
        // 64-bit values: index 57 is bit 63, index 64 bit 56.
        {status64, "9223372036854775808", 1, "9223372036854775808 (Top)"},
        {status64, "18446744073709551615", 1, "18446744073709551615 (A, B, C, Top, Last)"},
        {status64, "72057594037927936", 1, "72057594037927936 (Last)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        EXPECT_EQ(device.DescribeValue("Ulvet M3", &c.value, text), c.result);
        EXPECT_EQ(text, c.described);
    }
    // An unknown device or a null reference returns 0 and leaves the text as it was.
    std::string text = "5";
    EXPECT_EQ(device.DescribeValue("Nope", &events, text), 0);
    EXPECT_EQ(device.DescribeValue("Ulvet M3", nullptr, text), 0);
    EXPECT_EQ(text, "5");

    UseGerman();
    text = "5";
    EXPECT_EQ(device.DescribeValue("Ulvet M3", &events, text), 1);
    EXPECT_EQ(text, "5 (Netzausfall)");
    text = "129";
    device.DescribeValue("Ulvet M3", &status, text);
    EXPECT_EQ(text, "129 (Ah, B)");
}

// The path gives 1-based indices of nested elements, and element names the entry at the level
// reached. On success " name" is appended and 1 returned. A missing step, an element without
// children, an empty name, another attribute, another class or a null object returns 0 and leaves
// the text alone.
TEST_F(DeviceTest, ElementNames) {
    TDevice device(kApp);
    TNamed calendar("0-0:13.0.0*255", 20);
    struct Case {
        std::vector<int> path;
        int element;
        int result;
        const char* text;
    };
    const Case cases[] = {
        {{}, 2, 1, "x Second"},
        {{}, 1, 1, "x Season"},
        {{1}, 2, 1, "x start"},
        {{1}, 3, 0, "x"},
        {{2}, 1, 0, "x"},  // element 2 has no children
        {{4}, 1, 0, "x"},  // no element 4 on the way
        {{}, 3, 0, "x"},   // an empty name
    };
    for (const auto& c : cases) {
        std::string text = "x";
        EXPECT_EQ(device.DescribeElement("Ulvet M3", text, c.path, 3, &calendar, c.element), c.result);
        EXPECT_EQ(text, c.text);
    }
    std::string text = "x";
    EXPECT_EQ(device.DescribeElement("Ulvet M3", text, {}, 2, &calendar, 2), 0);  // another attribute
    TNamed other("0-0:13.0.0*255", 21);
    EXPECT_EQ(device.DescribeElement("Ulvet M3", text, {}, 3, &other, 2), 0);
    EXPECT_EQ(device.DescribeElement("Ulvet M3", text, {}, 3, nullptr, 2), 0);
    EXPECT_EQ(text, "x");

    EXPECT_EQ(device.HasElementNames("Ulvet M3", &calendar, 3), 1);
    EXPECT_EQ(device.HasElementNames("Ulvet M3", &calendar, 2), 0);
    EXPECT_EQ(device.HasElementNames("", &calendar, 3), 0);
    // The dotted logical-name form matches the file's dash-colon form.
    TNamed status("0.0.96.5.0.255", 1);  // found by its display form
    EXPECT_EQ(device.HasElementNames("Ulvet M3", &status, 2), 1);
}

// SetObjectName appends a new object entry for an unknown object. With no active language it
// writes the text attribute. Under a language it writes or updates a lang child, leaving the
// English text unchanged.
TEST_F(DeviceTest, SetObjectNameWritesTheFile) {
    auto fresh = Entry("1-0:32.7.0*255", 3);
    {
        TDevice device(kApp);
        EXPECT_EQ(device.SetObjectName("Ulvet M3", fresh.get(), "Voltage L1"), 1);
        EXPECT_EQ(device.GetObjectName("Ulvet M3", fresh.get(), 6), "Voltage L1");
        // A known object without a language: its own text.
        auto serial = Entry("0-0:96.1.0*255", 1);
        EXPECT_EQ(device.SetObjectName("Ulvet M3", serial.get(), "Meter number"), 1);
        EXPECT_EQ(device.GetObjectName("Ulvet M3", serial.get(), 6), "Meter number");

        UseGerman();
        EXPECT_EQ(device.SetObjectName("Ulvet M3", fresh.get(), "Spannung L1"), 1);
        EXPECT_EQ(device.GetObjectName("Ulvet M3", fresh.get(), 6), "Spannung L1");
        auto energy = Entry("1-0:1.8.0*255", 3);
        EXPECT_EQ(device.SetObjectName("Ulvet M3", energy.get(), "Energie"), 1);  // the existing translation
        EXPECT_EQ(device.GetObjectName("Ulvet M3", energy.get(), 6), "Energie");
        gLanguage = nullptr;
        EXPECT_EQ(device.GetObjectName("Ulvet M3", fresh.get(), 6), "Voltage L1");
    }
    // The file holds it all.
    TMyXmlFile doc(dir_.file("meter.xml"), kApp, false, "device");
    TXmlNode last;
    // New entries are appended, so the last object node holds the one just added.
    for (TXmlNode n = doc.FindNode(TXmlNode(), "objects/object/"); n; n = doc.FindNextSibling(n, "object/")) last = n;
    ASSERT_TRUE(last);
    EXPECT_EQ(doc.ReadString(last, "logical_name", ""), "1-0:32.7.0*255");
    EXPECT_EQ(doc.ReadString(last, "class_id", ""), "3");
    EXPECT_EQ(doc.ReadString(last, "text", ""), "Voltage L1");
    EXPECT_EQ(doc.ReadString(last, "lang/value", ""), "Deutsch");
    EXPECT_EQ(doc.ReadString(last, "lang/text", ""), "Spannung L1");
    TXmlNode first = doc.FindNode(TXmlNode(), "objects/object/");
    EXPECT_EQ(doc.ReadString(first, "lang/text", ""), "Energie");

    // A new TDevice rereads the written file. An unknown device or a null entry makes
    // SetObjectName return 0.
    TDevice again(kApp);
    EXPECT_EQ(again.GetObjectName("Ulvet M3", fresh.get(), 6), "Voltage L1");
    EXPECT_EQ(again.SetObjectName("Nope", fresh.get(), "x"), 0);
    EXPECT_EQ(again.SetObjectName("Ulvet M3", nullptr, "x"), 0);
}

// The profile overloads look up the device named by profile.DeviceID; a null profile gives "" or
// 0. The parameter row supplies the logical name, class, Index as attribute, and DataType.
TEST_F(DeviceTest, LookUpsByProfileAndParameterRow) {
    TDevice device(kApp);
    TProfileElement profile;
    profile.DeviceID = "Ulvet M3";
    auto energy = Entry("1-0:1.8.0*255", 3);
    EXPECT_EQ(device.GetObjectName(&profile, energy.get(), 6), "Active energy import");
    EXPECT_EQ(device.GetObjectName(static_cast<const TProfileElement*>(nullptr), energy.get(), 6), "");
    EXPECT_EQ(device.GetObjectNameFromText(&profile, "1-0:1.8.0*255, 3, 2"), "Active energy import");

    TParamElement row;
    StrToLogicalName("0-0:96.5.0*255", row.LogicalName.data());
    row.ClassId = 1;
    row.Index = 2;
    row.DataType = 18;
    std::string text = "129";
    EXPECT_EQ(device.DescribeValue(&profile, &row, text), 1);
    EXPECT_EQ(text, "129 (A, B)");
    EXPECT_EQ(device.DescribeValue(&profile, static_cast<const TParamElement*>(nullptr), text), 0);

    TNamed calendar("0-0:13.0.0*255", 20);
    text = "x";
    EXPECT_EQ(device.DescribeElement(&profile, text, {1}, 3, &calendar, 1), 1);
    EXPECT_EQ(text, "x name");
    EXPECT_EQ(device.HasElementNames(&profile, &calendar, 3), 1);
    profile.DeviceID = "Unknown";
    EXPECT_EQ(device.HasElementNames(&profile, &calendar, 3), 0);
    EXPECT_EQ(device.SetObjectName(&profile, energy.get(), "x"), 0);
}

TEST_F(DeviceTest, AnyThreadMayAsk) {
    TDevice device(kApp);  // the document opens on the first look-up, from whichever thread
    const TDeviceValueRef status = Value("0-0:96.5.0*255", 1, 2, 18);
    std::vector<std::thread> threads;
    std::vector<int> good(6, 0);
    // Each thread adds only to its own slot in good, so the counts need no lock. Every one of the
    // 50 look-ups per thread must succeed.
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            auto e = Entry("1-0:1.8.0*255", 3);
            for (int i = 0; i < 50; ++i) {
                std::string text = "129";
                good[t] += device.GetObjectName("Ulvet M3", e.get(), 6) == "Active energy import" &&
                           device.DescribeValue("Ulvet M3", &status, text) == 1 && text == "129 (A, B)";
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int g : good) EXPECT_EQ(g, 50);
}

TEST_F(DeviceTest, AFileThatVanishesIsReportedAndRetried) {
    TDevice device(kApp);
    // The file is renamed after construction but before any look-up, so the first look-up finds it
    // missing, returns -1 and logs the path. The failure is not kept, so restoring the file lets
    // later calls succeed.
    std::filesystem::rename(dir_.file("meter.xml"), dir_.file("meter.bak"));
    EXPECT_EQ(device.IndexOf("Ulvet M3"), -1);
    EXPECT_TRUE(host_.Logged("meter.xml"));
    std::string text = "5";
    EXPECT_EQ(device.DescribeValue("Ulvet M3", nullptr, text), 0);
    std::filesystem::rename(dir_.file("meter.bak"), dir_.file("meter.xml"));
    EXPECT_GE(device.IndexOf("Ulvet M3"), 0);  // the next call tries again
    EXPECT_EQ(device.GetObjectName("Ulvet M3", Entry("1-0:1.8.0*255", 3).get(), 6), "Active energy import");
}

}  // namespace
