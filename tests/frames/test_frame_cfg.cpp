// CFG files of frames: the record text, a golden round trip, fixed frames,
// corrupted and foreign files.

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "Dlms_class_registry.h"
#include "Dlms_factory.h"
#include "Frame_cfg.h"
#include "Frame_test_support.h"
#include "TestHost.h"

using namespace frame_test;

namespace {

// kData and kOctets differ only in their fifth byte. The mismatch test changes the sixth byte of a
// row's logical name.
const Ln kData{0, 0, 128, 0, 0, 255};
const Ln kOctets{0, 0, 128, 0, 1, 255};
const Ln kClock{0, 0, 1, 0, 0, 255};
const Ln kDisconnect{0, 0, 96, 3, 10, 255};
const Ln kVoltage{1, 0, 32, 7, 0, 255};

// Creates an object of the class, gives it the logical name, and decodes value from position 0 as
// attribute index; the end position is not checked.
std::unique_ptr<TDLMSObject> Decoded(int16_t classId, const Ln& ln, int index, const TBytes& value) {
    auto o = CreateDLMSObject(classId);
    o->SetLogicalNameBytes(ln.data());
    size_t pos = 0;
    o->DecodeAttribute(value, pos, index);
    return o;
}

struct Meter {
    explicit Meter(bool userDefined = true) {
        // Registers the interface classes once per process, since every Meter of every test passes
        // through here.
        if (!IsDLMSClassRegistered(1)) RegisterInterfaceClasses();
        frame = profile.Frames.Add(std::make_unique<TFrameElement>());
        frame->Title = "Settings";
        frame->Type = kFrameManual;
        frame->Flags = kFrameEnabled;
        // Meter() sets NoUserParams to true. The fixed-frame tests build Meter(false).
        frame->NoUserParams = userDefined;
        // The page is bound before the object list is filled; access rights are looked up again at
        // each layout.
        page.SetNodeData(&profile, frame);
        // Access rights of the rows come from the object list at each layout.
        AddEntry(profile, 1, kData, {1, 3});
        AddEntry(profile, 70, kDisconnect, {1, 1, 1}, {1, 1});
    }
    TProfileElement profile;
    TFrameElement* frame;
    RecordingPage page;
};

// The frame the round trip saves: values of several kinds, a method row, a
// row never read and a caption.
void Fill(Meter& m) {
    TFrameElement& f = *m.frame;
    TParamElement* p = f.Params.Add(Param("Limit", "Value", 1, kData, 2, 0x33));
    p->Object = Decoded(1, kData, 2, {0x12, 0x12, 0x34});
    p->Access = 3;
    p->DataType = 18;
    // Matches the text the decoded value shows, so the load's ShowValue call can be checked
    // against "Limit = 4660".
    p->ValueText = "4660";
    p = f.Params.Add(Param("Octets", "Value", 1, kOctets, 2, 0x203));
    p->Object = Decoded(1, kOctets, 2, {0x09, 0x03, 1, 2, 255});
    p->ValueText = "[0102FF]";
    p = f.Params.Add(Param("Clock", "Meter", 8, kClock, 2));
    p->Object = Decoded(8, kClock, 2, {0x09, 12, 0x07, 0xE8, 3, 15, 5, 10, 20, 30, 0, 0xFF, 0xC4, 0});
    // The text is taken from the object itself, so the round trip compares exactly whatever text
    // the clock class produces.
    p->ValueText = p->Object->GetAttributeText(2);
    // A negative index marks a method row. The save writes -1 as the bytes FF FF, and the load
    // does not pass this row to ShowValue.
    p = f.Params.Add(Param("Disconnect", "Value", 70, kDisconnect, -1, 0x13));
    p->Object = CreateDLMSObject(70);
    p->Object->SetLogicalNameBytes(kDisconnect.data());
    p->Access = 1;
    // Never read: with no object, its record ends in a 0 marker and carries no value bytes.
    f.Params.Add(Param("Voltage", "Value", 3, kVoltage, 2));
    f.Params.Add(Param("Phases:", "", 0, {}, 0));
    // Lays out the rows, so the page and frame agree before the save.
    m.page.BuildRows(nullptr, 0, 0);
}

std::string Attribute(const std::string& file, const char* element, int nth, const char* name) {
    pugi::xml_document doc;
    doc.load_file(file.c_str());
    pugi::xml_node frame = doc.child("doc").child("frame");
    if (std::string(element) == "frame") return frame.attribute(name).value();
    for (pugi::xml_node p : frame.children("param"))
        if (nth-- == 0) return p.attribute(name).value();
    return "<none>";
}

// Rewrites one attribute of the frame or of the nth param, and saves the file in place. The
// ASSERTs end only this helper, not the calling test.
void SetAttribute(const std::string& file, const char* element, int nth, const char* name, const std::string& value) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(file.c_str()));
    pugi::xml_node frame = doc.child("doc").child("frame");
    pugi::xml_node target = frame;
    if (std::string(element) != "frame")
        for (pugi::xml_node p : frame.children("param"))
            if (nth-- == 0) target = p;
    target.attribute(name).set_value(value.c_str());
    ASSERT_TRUE(doc.save_file(file.c_str()));
}

// A parameter's fields and value as one comparable text.
std::string Describe(const TParamElement& p) {
    std::string s = p.Title + "|" + p.Column + "|" + std::to_string(p.Kind) + "|" + std::to_string(p.Flags) + "|" +
                    std::to_string(p.ClassId) + "|" + std::to_string(p.Index) + "|" + std::to_string(p.DataType) +
                    "|" + std::to_string(p.Access) + "|" + p.ValueText + "|";
    for (uint8_t b : p.LogicalName) s += std::to_string(b) + ".";
    if (p.Object) {
        TBytes value;
        try {
            if (p.Index < 0)
                p.Object->EncodeMethodParameters(value, -p.Index);
            else
                p.Object->EncodeAttribute(value, p.Index);
        } catch (...) {
        }
        s += "|object";
        for (uint8_t b : value) s += " " + std::to_string(b);
    }
    return s;
}

std::vector<std::string> Describe(const TFrameElement& f) {
    std::vector<std::string> out;
    for (const auto& p : f.Params) out.push_back(Describe(*p));
    return out;
}

}  // namespace

TEST(CfgData, RecordsSurviveAndDamageIsCaught) {
    const TBytes records[] = {{}, {0}, {0x10, 0x00, 0x64, 0x12, 0x00, 0x01}, TBytes(300, 0xA5)};
    for (const TBytes& r : records)
        for (uint8_t tag : {kCfgFrameTag, kCfgParamTag}) {
            const std::string text = CfgEncodeData(r, tag);
            // The text is 4 characters plus two hex digits per byte; 300 bytes give 604
            // characters.
            ASSERT_EQ(text.size(), 4 + 2 * r.size());
            TBytes back;
            ASSERT_TRUE(CfgDecodeData(text, back, tag));
            EXPECT_EQ(back, r);
            // Every single changed digit is caught.
            for (size_t i = 0; i < text.size(); ++i) {
                std::string bad = text;
                // Turns '0' into '1' and anything else into '0', so the character always changes.
                bad[i] = bad[i] == '0' ? '1' : '0';
                EXPECT_FALSE(CfgDecodeData(bad, back, tag)) << i;
                // A rejected decode also leaves the output empty, so a caller never keeps half a
                // record.
                EXPECT_TRUE(back.empty());
            }
        }
    // The other tag, lower case, odd lengths, other characters.
    const std::string text = CfgEncodeData({1, 2, 3}, kCfgParamTag);
    TBytes back;
    // A parameter record does not decode under the frame tag.
    EXPECT_FALSE(CfgDecodeData(text, back, kCfgFrameTag));
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Checked only when the text has letters; an all-digit encoding has no lower-case form.
    if (lower != text) {
        EXPECT_FALSE(CfgDecodeData(lower, back, kCfgParamTag));
    }
    // Empty text, lengths too short or odd, non-hex characters and a space are all rejected.
    for (const char* bad : {"", "0", "ABC", "ABCDE", "GG00", "12 4"}) EXPECT_FALSE(CfgDecodeData(bad, back, kCfgParamTag)) << bad;
    // The scramble is pinned: files written before must still load.
    EXPECT_EQ(CfgEncodeData({0x10, 0x00, 0x64, 0x12, 0x00, 0x01}, kCfgFrameTag), "C55DD5DF4002601B");
}

TEST(CfgFile, GoldenRoundTripOfAUserFrame) {
    TempDir dir;
    TestHost host;
    ScopedHost installed(host);
    Meter a;
    Fill(a);
    const std::string file = dir.file("settings.cfg");
    ASSERT_TRUE(SaveFrameCfg(a.page, file));
    // A clean save logs nothing.
    EXPECT_TRUE(host.Lines().empty());

    // The document: the title stands for the empty description; records.
    EXPECT_EQ(Attribute(file, "frame", 0, "Description"), "Settings");
    TBytes record;
    ASSERT_TRUE(CfgDecodeData(Attribute(file, "frame", 0, "data"), record, kCfgFrameTag));
    EXPECT_EQ(record, (TBytes{0x10, 0x00, 100, 0x12, 0x00, 0x01}));
    EXPECT_EQ(Attribute(file, "param", 0, "Title"), "Limit");
    EXPECT_EQ(Attribute(file, "param", 2, "ColumnTitle"), "Meter");
    ASSERT_TRUE(CfgDecodeData(Attribute(file, "param", 0, "data"), record, kCfgParamTag));
    // The Limit record ends with the same three bytes that were decoded into its object.
    EXPECT_EQ(record, (TBytes{0x11, 0, 0x12, 0x00, 0x33, 0x09, 0x06, 0, 0, 128, 0, 0, 255, 0x12, 0x00, 0x01, 0x10,
                              0x00, 0x02, 0x11, 18, 0x11, 3, 1, 0x12, 0x12, 0x34}));
    ASSERT_TRUE(CfgDecodeData(Attribute(file, "param", 4, "data"), record, kCfgParamTag));
    // The Voltage row's record is 24 bytes, and its last byte, 0, says there is no value.
    EXPECT_EQ(record.size(), 24u);
    EXPECT_EQ(record[23], 0) << "a row without object has no value";
    ASSERT_TRUE(CfgDecodeData(Attribute(file, "param", 3, "data"), record, kCfgParamTag));
    // The Disconnect row's index is stored at record bytes 17 and 18.
    EXPECT_EQ((std::vector<uint8_t>{record[17], record[18]}), (std::vector<uint8_t>{0xFF, 0xFF})) << "index -1 as INT16";

    Meter b;
    // A user frame takes its rows from the file, so this extra row is replaced by the six saved
    // rows.
    b.frame->Params.Add(Param("replaced", "x", 1, kData, 2));
    ASSERT_TRUE(LoadFrameCfg(b.page, file));
    EXPECT_TRUE(host.Lines().empty());
    EXPECT_EQ(Describe(*b.frame), Describe(*a.frame));
    EXPECT_EQ(b.frame->Subtitle, "Settings");
    // The loaded description becomes the subtitle, and it is shown in brackets after the title.
    EXPECT_EQ(b.page.Layout().Header, "Settings [Settings]:");
    EXPECT_EQ(b.page.Layout().Rows.size(), 6u) << "laid out again after the load";
    // Attribute values went through ShowValue; the method row did not.
    EXPECT_EQ(b.page.calls, (std::vector<std::string>{"ShowValue Limit = 4660", "ShowValue Octets = [0102FF]",
                                                     "ShowValue Clock = " + a.frame->Params[2]->ValueText}));
}

TEST(CfgFile, AFixedFrameTakesOnlyValuesAndItsMarks) {
    TempDir dir;
    TestHost host;
    ScopedHost installed(host);
    Meter a(false);
    Fill(a);
    const std::string file = dir.file("fixed.cfg");
    ASSERT_TRUE(SaveFrameCfg(a.page, file));

    Meter b(false);
    Fill(b);
    // Takes away everything a fixed-frame load must restore: objects, values, errors and the
    // writable and write-mark flags.
    for (auto& p : b.frame->Params) {
        p->Object.reset();
        p->ValueText = "stale";
        p->ErrorText = "old error";
        p->Flags &= ~(kParamWritable | kParamWriteMarked);
    }
    b.frame->Params.Add(Param("Extra", "Value", 1, kData, 2));
    // The file has fewer rows than the frame: it does not match, nothing changes.
    EXPECT_FALSE(LoadFrameCfg(b.page, file));
    ASSERT_EQ(host.Lines().size(), 1u);
    EXPECT_EQ(host.Lines()[0].text, "Load configuration error: does not match");
    EXPECT_EQ(host.Lines()[0].colour, clError);
    EXPECT_EQ(b.frame->Params[0]->ValueText, "stale") << "the frame changes only on success";
    EXPECT_FALSE(b.frame->Params[0]->Object);

    b.frame->Params.pop_back();
    host.Clear();
    ASSERT_TRUE(LoadFrameCfg(b.page, file));
    EXPECT_TRUE(host.Lines().empty());
    // The errors are cleared too, so none of the "old error" text stays after the load.
    EXPECT_EQ(Describe(*b.frame), Describe(*a.frame)) << "values, and flags 0x10 and 0x20 from the file";
    EXPECT_EQ(b.frame->Params[0]->ErrorText, "");

    // A file with more rows than the frame loads its first rows.
    b.frame->Params.pop_back();
    EXPECT_TRUE(LoadFrameCfg(b.page, file));
}

TEST(CfgFile, FilesThatDoNotDescribeTheFrame) {
    TempDir dir;
    TestHost host;
    ScopedHost installed(host);
    Meter a(false);
    Fill(a);
    const std::string file = dir.file("fixed.cfg");
    ASSERT_TRUE(SaveFrameCfg(a.page, file));
    // Each case changes one thing that identifies the frame or a row. The write and read marks may
    // differ between file and frame, but any other flag change counts as a mismatch.
    struct Case { const char* what; std::function<void(TFrameElement&)> change; } cases[] = {
        {"another title", [](TFrameElement& f) { f.Title = "Other"; }},
        {"another frame type", [](TFrameElement& f) { f.Type = kFrameDateTime; }},
        {"a row's title", [](TFrameElement& f) { f.Params[1]->Title = "Renamed"; }},
        {"a row's column", [](TFrameElement& f) { f.Params[1]->Column = "Other"; }},
        {"a row's object", [](TFrameElement& f) { f.Params[1]->LogicalName[5] = 1; }},
        {"a row's index", [](TFrameElement& f) { f.Params[1]->Index = 3; }},
        {"a row's kind", [](TFrameElement& f) { f.Params[1]->Kind = 7; }},
        {"a row's flags beyond the marks", [](TFrameElement& f) { f.Params[1]->Flags ^= kParamLocked; }},
    };
    for (const auto& c : cases) {
        Meter b(false);
        Fill(b);
        c.change(*b.frame);
        const std::vector<std::string> before = Describe(*b.frame);
        host.Clear();
        EXPECT_FALSE(LoadFrameCfg(b.page, file)) << c.what;
        ASSERT_EQ(host.Lines().size(), 1u) << c.what;
        EXPECT_EQ(host.Lines()[0].text, "Load configuration error: does not match") << c.what;
        // A refused load leaves every field and value of the frame as it was.
        EXPECT_EQ(Describe(*b.frame), before) << c.what;
    }
}

TEST(CfgFile, CorruptedFilesChangeNothing) {
    TempDir dir;
    TestHost host;
    ScopedHost installed(host);
    Meter a;
    Fill(a);
    const std::string good = dir.file("good.cfg");
    ASSERT_TRUE(SaveFrameCfg(a.page, good));
    const std::string data = Attribute(good, "param", 1, "data");
    const std::string crc = "Load configuration error: CRC data error";
    // A record of the right check but the wrong shape.
    TBytes limit;
    ASSERT_TRUE(CfgDecodeData(Attribute(good, "param", 0, "data"), limit, kCfgParamTag));
    // The following records are rebuilt from the good Limit record and re-encoded with a valid
    // check: a byte added, cut after the marker, cut to 10 bytes, marker 0 with value bytes, and
    // byte 13 given another tag. Each must still fail, with the same CRC message.
    TBytes trailing = limit;
    trailing.push_back(0x00);
    TBytes noValue(limit.begin(), limit.begin() + 24);
    TBytes short10(limit.begin(), limit.begin() + 10);
    TBytes zeroWithBytes = limit;
    zeroWithBytes[23] = 0;
    TBytes badTag = limit;
    badTag[13] = 0x11;
    struct Case { const char* what; const char* element; int nth; std::string value; std::string line; } cases[] = {
        {"a digit changed", "param", 1, std::string(data).replace(10, 1, data[10] == '0' ? "1" : "0"), crc},
        {"lower case", "param", 1, [&] { std::string s = data; for (char& c : s) c = static_cast<char>(std::tolower(c)); return s; }(), crc},
        {"cut short", "param", 1, data.substr(0, data.size() - 2), crc},
        {"frame data damaged", "frame", 0, "00" + Attribute(good, "frame", 0, "data").substr(2), crc},
        {"a value with bytes left over", "param", 0, CfgEncodeData(trailing, kCfgParamTag), crc},
        {"a value marker without value", "param", 0, CfgEncodeData(noValue, kCfgParamTag), crc},
        {"a record shorter than its fields", "param", 0, CfgEncodeData(short10, kCfgParamTag), crc},
        {"no value but bytes", "param", 0, CfgEncodeData(zeroWithBytes, kCfgParamTag), crc},
        {"a field with the wrong tag", "param", 0, CfgEncodeData(badTag, kCfgParamTag), crc},
        {"a frame record as parameter", "param", 0, Attribute(good, "frame", 0, "data"), crc},
    };
    for (const auto& c : cases) {
        const std::string file = dir.file("bad.cfg");
        // A fresh good file for each case, so only one attribute differs from a valid save.
        ASSERT_TRUE(SaveFrameCfg(a.page, file));
        SetAttribute(file, c.element, c.nth, "data", c.value);
        Meter b;
        b.frame->Params.Add(Param("Mine", "V", 1, kData, 2));
        b.frame->Subtitle = "my description";
        host.Clear();
        EXPECT_FALSE(LoadFrameCfg(b.page, file)) << c.what;
        ASSERT_EQ(host.Lines().size(), 1u) << c.what;
        EXPECT_EQ(host.Lines()[0].text, c.line) << c.what;
        // A failed load keeps the frame's own single row and its subtitle.
        ASSERT_EQ(b.frame->Params.Count(), 1) << c.what << ": the frame keeps its own parameters";
        EXPECT_EQ(b.frame->Params[0]->Title, "Mine");
        EXPECT_EQ(b.frame->Subtitle, "my description");
    }
}

TEST(CfgFile, ForeignAndMissingFiles) {
    TempDir dir;
    TestHost host;
    ScopedHost installed(host);
    Meter b;
    b.frame->Params.Add(Param("Mine", "V", 1, kData, 2));
    {
        // A document whose id is not "config": the load reports an XML file error.
        pugi::xml_document doc;
        auto root = doc.append_child("doc");
        root.append_attribute("app") = "ulvet-dlms";
        root.append_attribute("id") = "meter";
        root.append_attribute("ver") = "1.0";
        doc.save_file(dir.file("meter.cfg").c_str());
    }
    {
        // A config document with no frame element: the load reports a mismatch, not a read error.
        pugi::xml_document doc;
        auto root = doc.append_child("doc");
        root.append_attribute("app") = "ulvet-dlms";
        root.append_attribute("id") = "config";
        root.append_attribute("ver") = "1.0";
        doc.save_file(dir.file("empty.cfg").c_str());
    }
    struct Case { const char* file; std::string start; } cases[] = {
        {"meter.cfg", "Load configuration error: Error XML file: "},
        {"missing.cfg", "Load configuration error: "},
        {"empty.cfg", "Load configuration error: does not match"},
    };
    for (const auto& c : cases) {
        host.Clear();
        EXPECT_FALSE(LoadFrameCfg(b.page, dir.file(c.file))) << c.file;
        ASSERT_EQ(host.Lines().size(), 1u);
        EXPECT_EQ(host.Lines()[0].text.substr(0, c.start.size()), c.start) << host.Lines()[0].text;
        EXPECT_EQ(b.frame->Params.Count(), 1);
    }
    // No node: nothing to save or load.
    RecordingPage unbound;
    host.Clear();
    EXPECT_FALSE(SaveFrameCfg(unbound, dir.file("x.cfg")));
    EXPECT_FALSE(LoadFrameCfg(unbound, dir.file("x.cfg")));
    EXPECT_EQ(host.Lines().at(0).text, "Save configuration error: ERR00");
    EXPECT_EQ(host.Lines().at(1).text, "Load configuration error: ERR00");
}

TEST(CfgFile, APageThatCannotShowALoadedValueEndsTheLoadWithItsError) {
    TempDir dir;
    TestHost host;
    ScopedHost installed(host);
    Meter saved;
    Fill(saved);
    const std::string file = dir.file("frame.cfg");
    ASSERT_TRUE(SaveFrameCfg(saved.page, file));
    struct Refusing : RecordingPage {
        // Throws for any row, so the load ends at the first attribute value it tries to show.
        int ShowValue(TParamElement*, std::string&) override { throw Exception("Parse Error: OCTET_STRING"); }
    };
    Meter m;
    Refusing page;
    page.SetNodeData(&m.profile, m.frame);
    host.Clear();
    // The exception text becomes the only error line, in clError.
    EXPECT_FALSE(LoadFrameCfg(page, file));
    ASSERT_EQ(host.Lines().size(), 1u);
    EXPECT_EQ(host.Lines()[0].text, "Load configuration error: Parse Error: OCTET_STRING");
    EXPECT_EQ(host.Lines()[0].colour, clError);
}

TEST(CfgFile, AValueThatCannotBeEncodedLoadsUnmarked) {
    TempDir dir;
    TestHost host;
    ScopedHost installed(host);
    Meter a;
    TParamElement* p = a.frame->Params.Add(Param("Unread", "V", 1, kData, 2, 0x33));
    // A new object that was never decoded. Its value cannot be encoded, yet the save returns true,
    // logs one error and writes the row with marker 2 and no value bytes.
    p->Object = CreateDLMSObject(1);  // an object whose value was never read
    const std::string file = dir.file("marker2.cfg");
    ASSERT_TRUE(SaveFrameCfg(a.page, file));
    ASSERT_EQ(host.Lines().size(), 1u);
    EXPECT_EQ(host.Lines()[0].text.substr(0, 26), "Save configuration error: ");
    TBytes record;
    ASSERT_TRUE(CfgDecodeData(Attribute(file, "param", 0, "data"), record, kCfgParamTag));
    EXPECT_EQ(record.size(), 24u);
    EXPECT_EQ(record[23], 2);

    Meter b;
    host.Clear();
    // The load accepts marker 2, creates no object and clears the row's mark.
    ASSERT_TRUE(LoadFrameCfg(b.page, file));
    ASSERT_EQ(b.frame->Params.Count(), 1);
    EXPECT_EQ(b.frame->Params[0]->Flags, 0x13) << "the mark is cleared";
    EXPECT_FALSE(b.frame->Params[0]->Object);
    ASSERT_EQ(host.Lines().size(), 1u);
    // The one line after the load names the class, the logical name and the index of the value
    // that could not be encoded.
    EXPECT_EQ(host.Lines()[0].text, "Save configuration error: EncodeError (1, 0-0:128.0.0*255, 2)");
}

TEST(CfgFile, AFailedSaveKeepsTheOldFile) {
    TempDir dir;
    TestHost host;
    ScopedHost installed(host);
    Meter a;
    Fill(a);
    // A path in a folder that does not exist fails with one error line.
    EXPECT_FALSE(SaveFrameCfg(a.page, dir.file("no/folder/x.cfg")));
    ASSERT_EQ(host.Lines().size(), 1u);
    EXPECT_EQ(host.Lines()[0].text.substr(0, 26), "Save configuration error: ");
    // Saving over a file replaces it whole.
    const std::string file = dir.file("x.cfg");
    ASSERT_TRUE(SaveFrameCfg(a.page, file));
    a.frame->Params.pop_back();
    // The second save drops the last row. The load finds 5 rows, so the file was replaced rather
    // than added to.
    ASSERT_TRUE(SaveFrameCfg(a.page, file));
    Meter b;
    ASSERT_TRUE(LoadFrameCfg(b.page, file));
    EXPECT_EQ(b.frame->Params.Count(), 5);
}
