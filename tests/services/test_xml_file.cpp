/*
 * Exercises TMyXmlFile, which loads an XML document whose root must be a doc element with matching
 * app and id attributes, reads and writes values through slash paths, and saves the whole document
 * back to its file. Each test builds files in a TempDir, often with Doc, then opens them through
 * the constructor with a create flag and an id. It checks the Read*, Write*, FindNode and sibling
 * calls against what the file holds before and after Save. A failure surfaces as an Exception
 * whose message ends in the path and whose HelpContext tells which step failed; OpenFailure
 * captures it. Later tests pin the bounds on depth, text length and file size, the all-or-nothing
 * replace done by Save and WriteFileAtomically, permission bits, concurrent reads through a const
 * instance, and the names of save temporaries.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "Exception.h"
#include "TestHost.h"
#include "Xml_file.h"

namespace {

// Every document here carries this value in its app attribute and passes it to the constructor; a
// root whose app differs is refused on open, as the other_app.xml case shows.
const std::string kApp = "ulvet-dlms";

// Builds a full document text: the utf-8 declaration, then a doc root with app, id and ver
// attributes wrapping body. For example, Doc("device", "") gives an empty root with id="device",
// which an open asking for id "language" must refuse.
std::string Doc(const std::string& id, const std::string& body, const std::string& app = kApp) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<doc app=\"" + app + "\" id=\"" + id +
           "\" ver=\"1.0\">" + body + "</doc>\n";
}

// Runs the constructor and returns the exception it raised.
Exception OpenFailure(const std::string& path, bool create, const std::string& id) {
    // The object lives only inside the try, so a constructor that succeeds also runs the
    // destructor before the missing failure is recorded below.
    try {
        TMyXmlFile f(path, kApp, create, id);
    } catch (const Exception& e) {
        return e;
    }
    // No exception was raised: the test is marked failed, and an Exception with message "none" is
    // returned so that the caller's message and HelpContext comparisons also fail and name the
    // case.
    ADD_FAILURE() << "opening " << path << " did not fail";
    return Exception("none");
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    // Collects bare file names without the folder. directory_iterator gives no fixed order, so the
    // tests compare the result only against zero or one expected name, which proves that no save
    // temporary was left beside the file.
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    return names;
}

}  // namespace

// With create set and no file present, the constructor writes the file at once, before any Save.
TEST(XmlFile, CreatingAMissingFileWritesTheEmptyDocumentAtOnce) {
    TempDir dir;
    std::string path = dir.file("setting.xml");
    {
        TMyXmlFile f(path, kApp, true, "setting");
        std::string text = ReadTextFile(path);
        // rfind from position 0 matches only at the very start, so this checks that the
        // declaration is the first text of the file.
        EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << text;
        EXPECT_NE(text.find("<doc app=\"ulvet-dlms\" id=\"setting\" ver=\"1.0\""), std::string::npos) << text;
        // Changes stay in memory until Save; this one is dropped when f leaves the block.
        f.WriteString(TXmlNode(), "Trace/HDLC/", "1");
    }
    // Destroyed without Save: the change is lost, the file is as created.
    TMyXmlFile again(path, kApp, false, "setting");
    // The write was never saved, so the element is missing and the default comes back, while the
    // root still loads as doc.
    EXPECT_EQ(again.ReadString(TXmlNode(), "Trace/HDLC/", "none"), "none");
    EXPECT_EQ(again.Root().Name(), "doc");
}

// Each failing open gives a fixed prefix plus the path, with a HelpContext bound to the step that
// failed: 1002 with the loading prefix, 1003 with the root check, 1004 with the creating prefix
// and 1005 with the saving prefix.
TEST(XmlFile, OpeningVerifiesTheRootAndNamesTheFailure) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string content;  // empty: no file
        bool create;
        std::string message;
        int help;
    };
    // Every case opens with id "language" and without create. root_case shows that the root name
    // is compared exactly (Doc is not doc), and no_attrs shows that a bare root fails the same
    // root check. A single blank fails to load rather than failing the root check, and a missing
    // file without create gives 1004.
    const std::vector<Case> cases = {
        {"other_id.xml", Doc("device", ""), false, "Error XML file: ", 1003},
        {"other_app.xml", Doc("language", "", "other-app"), false, "Error XML file: ", 1003},
        {"root_case.xml", "<Doc app=\"ulvet-dlms\" id=\"language\"/>", false, "Error XML file: ", 1003},
        {"root_name.xml", "<root app=\"ulvet-dlms\" id=\"language\"/>", false, "Error XML file: ", 1003},
        {"no_attrs.xml", "<doc/>", false, "Error XML file: ", 1003},
        {"broken.xml", "<doc app=\"ulvet-dlms\" id=\"language\"><a></doc>", false, "Error loading XML file: ", 1002},
        {"empty.xml", " ", false, "Error loading XML file: ", 1002},
        {"missing.xml", "", false, "Error creating XML file: ", 1004},
    };
    for (const auto& c : cases) {
        std::string path = dir.file(c.name);
        // An empty content means no file is written, which is how missing.xml stays absent.
        if (!c.content.empty()) WriteTextFile(path, c.content);
        Exception e = OpenFailure(path, c.create, "language");
        EXPECT_EQ(e.Message(), c.message + path) << c.name;
        EXPECT_EQ(e.HelpContext(), c.help) << c.name;
    }
    // A new file that cannot be written.
    std::string nowhere = dir.file("no/such/folder/a.xml");
    // With create, a missing parent folder fails only when the new file is written, so the saving
    // prefix and 1005 appear instead of 1004.
    Exception e = OpenFailure(nowhere, true, "meters");
    EXPECT_EQ(e.Message(), "Error saving XML file: " + nowhere);
    EXPECT_EQ(e.HelpContext(), 1005);
    // A folder is not a file: with create it cannot be written either.
    std::filesystem::create_directory(dir.file("folder.xml"));
    // Without create, a folder at the path gives 1004 just like a missing file; with create, the
    // attempt to write over it gives 1005.
    EXPECT_EQ(OpenFailure(dir.file("folder.xml"), false, "language").HelpContext(), 1004);
    EXPECT_EQ(OpenFailure(dir.file("folder.xml"), true, "language").HelpContext(), 1005);
}

namespace {

// A document whose root holds elements nested `levels` deep below it.
std::string Nested(int levels) {
    // Each level adds "<a>" and "</a>", 7 bytes in all, which is what reserve allocates; for 255
    // levels the body is 1785 bytes.
    std::string body;
    body.reserve(static_cast<size_t>(levels) * 7);
    for (int i = 0; i < levels; ++i) body += "<a>";
    for (int i = 0; i < levels; ++i) body += "</a>";
    return Doc("setting", body);
}

}  // namespace

// A document nested deeper than any of the program's own (the root at level
// 1, 256 levels are loaded) or far larger is refused as not loadable.
TEST(XmlFile, DeepAndHugeFilesAreRefusedOnLoad) {
    TempDir dir;
    const std::string path = dir.file("setting.xml");
    // 255 nested a elements plus the root make 256 levels, the deepest a file may have, so this
    // file loads.
    WriteTextFile(path, Nested(255));
    TMyXmlFile deepest(path, kApp, false, "setting");
    std::string steps;
    // One a/ step per level: FindNode reaches the innermost element only if every level was
    // loaded.
    for (int i = 0; i < 255; ++i) steps += "a/";
    EXPECT_TRUE(deepest.FindNode(TXmlNode(), steps));
    // 256 levels below the root is one more than allowed. A million levels checks that very deep
    // input is refused the same way, as a load error with 1002.
    for (int levels : {256, 1000000}) {
        WriteTextFile(path, Nested(levels));
        const Exception e = OpenFailure(path, false, "setting");
        EXPECT_EQ(e.Message(), "Error loading XML file: " + path) << levels;
        EXPECT_EQ(e.HelpContext(), 1002) << levels;
    }
    // Above 64 MB (a sparse file: no disk is spent on it).
    WriteTextFile(path, Doc("setting", ""));
    // The file is extended to one byte above 64 << 20 bytes. Its size alone makes the load fail,
    // although its content is a valid document.
    ASSERT_EQ(truncate(path.c_str(), (off_t{64} << 20) + 1), 0);
    const Exception e = OpenFailure(path, false, "setting");
    EXPECT_EQ(e.Message(), "Error loading XML file: " + path);
    EXPECT_EQ(e.HelpContext(), 1002);
}

// What a document saves, it loads: a save that would write a file larger
// than the bound its load keeps fails and leaves the old file; a kind of
// document with a bound of its own loads up to it.
TEST(XmlFile, SaveNeverWritesAFileItsLoadRefuses) {
    TempDir dir;
    const std::string path = dir.file("meter.xml");
    constexpr int64_t kBound = 4096;
    {
        // The last two arguments are the file mode and the largest file size in bytes that this
        // instance loads and saves.
        TMyXmlFile f(path, kApp, true, "meter", kXmlFileModePrivate, kBound);
        f.WriteString(TXmlNode(), "config/Password/", "old");
        f.Save();
    }
    const std::string before = ReadTextFile(path);
    TMyXmlFile f(path, kApp, false, "meter", kXmlFileModePrivate, kBound);
    EXPECT_EQ(f.GetMaxFileSize(), kBound);
    f.WriteString(TXmlNode(), "config/Password/", "new");
    // The padding alone is kBound bytes, so the serialized document must exceed 4096 and Save must
    // refuse it.
    f.WriteString(TXmlNode(), "config/Padding/", std::string(kBound, 'x'));
    try {
        f.Save();
        ADD_FAILURE() << "a file above the bound was saved";
    } catch (const Exception& e) {
        // The refusal adds a reason after the path but keeps the saving prefix and 1005, like
        // every other save failure.
        EXPECT_EQ(e.Message(), "Error saving XML file: " + path + ": File too large");
        EXPECT_EQ(e.HelpContext(), 1005);
    }
    // The refused save left the earlier file byte for byte, and no temporary remains in the
    // folder.
    EXPECT_EQ(ReadTextFile(path), before);
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"meter.xml"});

    // Just within the bound: saved, and loaded again under the same bound.
    const std::string padding(kBound - before.size() - 200, 'x');
    f.WriteString(TXmlNode(), "config/Padding/", padding);
    f.Save();
    const auto size = static_cast<int64_t>(ReadTextFile(path).size());
    EXPECT_GT(size, kBound - 200);
    EXPECT_LE(size, kBound);
    TMyXmlFile again(path, kApp, false, "meter", kXmlFileModePrivate, kBound);
    EXPECT_EQ(again.ReadString(TXmlNode(), "config/Password/", ""), "new");
    // A smaller bound refuses the same file on load.
    try {
        // A bound one byte below the actual size refuses the same file on load with 1002, so load
        // and save apply one limit.
        TMyXmlFile smaller(path, kApp, false, "meter", kXmlFileModePrivate, size - 1);
        ADD_FAILURE() << "a file above the bound was loaded";
    } catch (const Exception& e) {
        EXPECT_EQ(e.HelpContext(), 1002);
    }
}

// A document never grows deeper than a file may be: writes beyond the bound
// fail, and what is saved loads again.
TEST(XmlFile, WritesStopAtTheDepthAFileMayHave) {
    TempDir dir;
    const std::string path = dir.file("setting.xml");
    TMyXmlFile f(path, kApp, true, "setting");
    f.WriteString(TXmlNode(), "Trace/HDLC/", "1");
    f.Save();
    const std::string before = ReadTextFile(path);
    // Each path needs at least 256 elements below the root, one more than allowed.
    for (int levels : {256, 10000, 1000000}) {
        std::string deep;
        for (int i = 0; i < levels; ++i) deep += "a/";
        // WriteString reports the refused path as -2 while ForceNode throws. Neither leaves a
        // partial chain behind, so no a element appears below the root.
        EXPECT_EQ(f.WriteString(TXmlNode(), deep, "x"), -2) << levels;
        EXPECT_THROW(f.ForceNode(TXmlNode(), deep), Exception) << levels;
        EXPECT_FALSE(f.FindNode(TXmlNode(), "a/")) << levels;
        // Saving after each refused write must reproduce the earlier file exactly.
        f.Save();
        EXPECT_EQ(ReadTextFile(path), before) << levels;  // nothing of it was kept
    }
    // With the root, 256 levels: written, saved and loaded again.
    std::string deepest;
    // 255 steps below the root reach level 256, the largest allowed.
    for (int i = 0; i < 255; ++i) deepest += "a/";
    ASSERT_EQ(f.WriteString(TXmlNode(), deepest, "x"), 0);
    // Beside the deepest element, not below it.
    const TXmlNode last = f.FindNode(TXmlNode(), deepest);
    // A sibling of the deepest element sits at its level and fits. c/d/ would put d one level
    // deeper, so that call throws and does not create c either, which the FindNode on the 254-step
    // path plus c/ confirms.
    EXPECT_TRUE(f.ForceNextSibling(last, "b/"));
    EXPECT_THROW(f.ForceNextSibling(last, "c/d/"), Exception);
    EXPECT_FALSE(f.FindNode(TXmlNode(), deepest.substr(2) + "c/"));
    f.Save();
    TMyXmlFile again(path, kApp, false, "setting");
    EXPECT_EQ(again.ReadString(TXmlNode(), deepest, ""), "x");
    // Only the document file is in the folder after the save.
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"setting.xml"});
}

TEST(XmlFile, SlashPathsIgnoreBlanksAndEmptySteps) {
    TempDir dir;
    std::string path = dir.file("s.xml");
    // The HDLC text has blanks on both sides, which every read trims.
    WriteTextFile(path, Doc("setting", "<Trace><HDLC>  1  </HDLC></Trace><MainForm Top=\"5\"/>"));
    TMyXmlFile f(path, kApp, false, "setting");
    // Blanks around steps, a leading slash, doubled slashes and trailing tabs or newlines all
    // reduce to the same two steps, Trace and HDLC.
    for (const char* p : {"Trace/HDLC/", " Trace / HDLC /", "/Trace/HDLC/", "Trace//HDLC/", "Trace/HDLC/  ",
                          "\tTrace/\nHDLC/ "})
        EXPECT_EQ(f.ReadString(TXmlNode(), p, "default"), "1") << p;
    // An attribute below an element: default both without the element and
    // without the attribute.
    EXPECT_EQ(f.ReadInt(TXmlNode(), "MainForm/Left", -7), -7);
    EXPECT_EQ(f.ReadInt(TXmlNode(), "Other/Left", -7), -7);
    // Blanks around an attribute name are ignored too, and the attribute text 5 parses as an int.
    EXPECT_EQ(f.ReadInt(TXmlNode(), "MainForm/ Top ", -7), 5);
    // Node operations ignore the final part.
    EXPECT_EQ(f.FindNode(TXmlNode(), "Trace/HDLC").Name(), "Trace");
    EXPECT_EQ(f.FindNode(TXmlNode(), "Trace/HDLC/").Name(), "HDLC");
    // An empty path names no step, so the root element itself comes back.
    EXPECT_EQ(f.FindNode(TXmlNode(), ""), f.Root());
    EXPECT_FALSE(f.FindNode(TXmlNode(), "Trace/DLMS/"));
    // Names compare exactly.
    EXPECT_FALSE(f.FindNode(TXmlNode(), "trace/"));
    // GetValue, unlike ReadString, throws when the path does not resolve.
    EXPECT_THROW(f.GetValue(TXmlNode(), "trace/"), Exception);
}

TEST(XmlFile, ReadsFilesWithWindowsLineEnds) {
    TempDir dir;
    std::string path = dir.file("crlf.xml");
    // CR LF line ends, tabs and a text split over lines; reads trim all of these, so Show reads as
    // 1.
    WriteTextFile(path, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<doc app=\"ulvet-dlms\" id=\"language\" "
                        "name=\"X\">\r\n\t<MainForm>\r\n\t\t<ReadyText text=\"Bereit\"/>\r\n\t</MainForm>\r\n"
                        "\t<Log>\r\n\t\t<Show>\r\n1\r\n</Show>\r\n\t</Log>\r\n</doc>\r\n");
    TMyXmlFile f(path, kApp, false, "language");
    EXPECT_EQ(f.ReadString(TXmlNode(), "MainForm/ReadyText/text", ""), "Bereit");
    EXPECT_EQ(f.ReadInt(TXmlNode(), "Log/Show/", 0), 1);
    // An empty path accepts the next element of any name; the whitespace between MainForm and Log
    // is not returned.
    EXPECT_EQ(f.FindNextSibling(f.FindNode(TXmlNode(), "MainForm/"), "").Name(), "Log");
}

TEST(XmlFile, ReadsEachValueKindWithItsDefault) {
    TempDir dir;
    std::string path = dir.file("v.xml");
    // Covers surrounding blanks, a decimal point, both signs, one above INT32_MAX, INT32_MIN
    // itself, a hex prefix, and an attribute with blanks on an element with no text.
    WriteTextFile(path, Doc("setting", "<n> 100 </n><f>1.0</f><neg>-42</neg><plus>+5</plus><big>2147483648</big>"
                                       "<min>-2147483648</min><hex>0x10</hex><e a=\" x \"/>"));
    TMyXmlFile f(path, kApp, false, "setting");
    // GetValue returns the text already trimmed.
    EXPECT_EQ(f.GetValue(TXmlNode(), "n/"), "100");
    EXPECT_EQ(f.ReadInt(TXmlNode(), "n/", 0), 100);
    // ReadInt accepts only a whole decimal number in int range. 1.0, 2147483648 and 0x10 give the
    // default, while a leading + or - is allowed.
    EXPECT_EQ(f.ReadInt(TXmlNode(), "f/", 9), 9);
    EXPECT_EQ(f.ReadInt(TXmlNode(), "neg/", 0), -42);
    EXPECT_EQ(f.ReadInt(TXmlNode(), "plus/", 0), 5);
    EXPECT_EQ(f.ReadInt(TXmlNode(), "big/", 9), 9);
    EXPECT_EQ(f.ReadInt(TXmlNode(), "min/", 9), INT32_MIN);
    EXPECT_EQ(f.ReadInt(TXmlNode(), "hex/", 9), 9);
    EXPECT_EQ(f.ReadString(TXmlNode(), "e/a", "d"), "x");
    EXPECT_EQ(f.ReadString(TXmlNode(), "e/", "d"), "");  // no text: empty, not the default
    EXPECT_EQ(f.ReadString(TXmlNode(), "e/b", "d"), "d");
    // A missing attribute makes GetValue throw where ReadString gave its default.
    EXPECT_THROW(f.GetValue(TXmlNode(), "e/b"), Exception);

    struct BoolCase {
        const char* text;
        bool def;
        bool expected;
    };
    // From the table: any integer text is true unless it is 0. true and false match only in all
    // lower, all upper or capitalized form. Any other text, such as tRue or yes, and an empty text
    // return the default.
    const std::vector<BoolCase> bools = {
        {"1", false, true},      {"true", false, true}, {"TRUE", false, true},  {"True", false, true},
        {"0", true, false},      {"false", true, false}, {"FALSE", true, false}, {"False", true, false},
        {"17", false, true},     {"-3", false, true},    {"tRue", false, false}, {"yes", true, true},
        {"", false, false},      {"", true, true},
    };
    TMyXmlFile w(dir.file("b.xml"), kApp, true, "setting");
    for (const auto& c : bools) {
        // Each round rewrites the same Show element, so the read sees only that round's text.
        ASSERT_EQ(w.WriteString(TXmlNode(), "Log/Show/", c.text), 0);
        EXPECT_EQ(w.ReadBool(TXmlNode(), "Log/Show/", c.def), c.expected) << '"' << c.text << '"';
    }
}

TEST(XmlFile, WritesAndReadsBackAfterSaving) {
    TempDir dir;
    std::string path = dir.file("w.xml");
    {
        TMyXmlFile f(path, kApp, true, "meter");
        EXPECT_EQ(f.WriteBool(TXmlNode(), "Log/Show/", true), 0);
        EXPECT_EQ(f.WriteBool(TXmlNode(), "Log/Auto/", false), 0);
        EXPECT_EQ(f.WriteInt(TXmlNode(), "config/Com/Baud/", -19200), 0);
        // Markup characters, quotes and surrounding blanks must survive escaping; the blanks stay
        // in the file and are trimmed on read.
        EXPECT_EQ(f.WriteString(TXmlNode(), "config/Password/", " a<b>&\"c' "), 0);
        EXPECT_EQ(f.WriteString(TXmlNode(), "ProfileName", "Метр №1"), 0);
        // Tabs, CR and LF inside a value must come back as written, both in an attribute (Init)
        // and in element text (Dial).
        EXPECT_EQ(f.WriteString(TXmlNode(), "config/Modem/Init", "AT\tZ\r\nATE0"), 0);
        EXPECT_EQ(f.WriteString(TXmlNode(), "config/Modem/Dial/", "AT\tD\r\n1"), 0);
        // ForceNode creates any missing elements on the path and returns the last one, which then
        // serves as the base for a relative path.
        TXmlNode frames = f.ForceNode(TXmlNode(), "meter/frames/");
        EXPECT_EQ(f.WriteInt(frames, "frame/type", 102), 0);
        f.Save();
        // After Save the in-memory document still answers reads, and a true bool is stored as 1.
        EXPECT_EQ(f.GetValue(TXmlNode(), "Log/Show/"), "1");
    }
    std::string text = ReadTextFile(path);
    // The saved text indents each level below the root by one more tab.
    EXPECT_NE(text.find("\n\t<config>\n\t\t<Com>\n\t\t\t<Baud>"), std::string::npos) << "one tab per level:\n" << text;
    TMyXmlFile f(path, kApp, false, "meter");
    EXPECT_TRUE(f.ReadBool(TXmlNode(), "Log/Show/", false));
    EXPECT_FALSE(f.ReadBool(TXmlNode(), "Log/Auto/", true));
    EXPECT_EQ(f.ReadInt(TXmlNode(), "config/Com/Baud/", 0), -19200);
    // Stored as written, trimmed when read.
    EXPECT_EQ(f.ReadString(TXmlNode(), "config/Password/", ""), "a<b>&\"c'");
    EXPECT_EQ(f.ReadString(TXmlNode(), "ProfileName", ""), "Метр №1");
    EXPECT_EQ(f.ReadString(TXmlNode(), "config/Modem/Init", ""), "AT\tZ\r\nATE0");
    EXPECT_EQ(f.ReadString(TXmlNode(), "config/Modem/Dial/", ""), "AT\tD\r\n1");
    EXPECT_EQ(f.ReadInt(TXmlNode(), "meter/frames/frame/type", 0), 102);
}

TEST(XmlFile, ElementTextReplacesOnlyTheTextChild) {
    TempDir dir;
    std::string path = dir.file("t.xml");
    // a has only child elements, while b has text followed by an element, so the two SetValue
    // calls meet the two different cases.
    WriteTextFile(path, Doc("setting", "<a><x/><y/></a><b>old<x/></b>"));
    TMyXmlFile f(path, kApp, false, "setting");
    // Child elements but no text: they are replaced by the text.
    f.SetValue(TXmlNode(), "a/", "new");
    EXPECT_FALSE(f.FindNode(TXmlNode(), "a/x/"));
    EXPECT_EQ(f.GetValue(TXmlNode(), "a/"), "new");
    // A text child: only it changes.
    EXPECT_EQ(f.GetValue(TXmlNode(), "b/"), "old");
    f.SetValue(TXmlNode(), "b/", "new");
    EXPECT_TRUE(f.FindNode(TXmlNode(), "b/x/"));
    EXPECT_EQ(f.GetValue(TXmlNode(), "b/"), "new");
}

TEST(XmlFile, DeleteRemovesAnElementOrAnAttribute) {
    TempDir dir;
    std::string path = dir.file("d.xml");
    WriteTextFile(path, Doc("meter", "<meter a=\"1\" b=\"2\"><dlms><x/></dlms><keep/></meter>"));
    TMyXmlFile f(path, kApp, false, "meter");
    // Without a trailing slash the last step is an attribute, so only a goes and b stays.
    f.Delete(TXmlNode(), "meter/a");
    EXPECT_EQ(f.ReadString(TXmlNode(), "meter/a", "gone"), "gone");
    EXPECT_EQ(f.ReadString(TXmlNode(), "meter/b", ""), "2");
    // With a trailing slash the element dlms and its child go, and its sibling keep stays.
    f.Delete(TXmlNode(), "meter/dlms/");
    EXPECT_FALSE(f.FindNode(TXmlNode(), "meter/dlms/"));
    EXPECT_TRUE(f.FindNode(TXmlNode(), "meter/keep/"));
    f.Delete(TXmlNode(), "");           // removes nothing
    f.Delete(TXmlNode(), "no/such/");   // nothing to remove
    // DeleteChecked removes keep here, and the parent meter remains.
    f.DeleteChecked(TXmlNode(), "meter/keep/");
    EXPECT_FALSE(f.FindNode(TXmlNode(), "meter/keep/"));
    EXPECT_TRUE(f.FindNode(TXmlNode(), "meter/"));
}

TEST(XmlFile, SiblingsIterateAndExtendLists) {
    TempDir dir;
    std::string path = dir.file("l.xml");
    // objects mixes object elements with other names; only the third object has a sub child.
    WriteTextFile(path, Doc("device", "<objects><object n=\"1\"/><event/><object n=\"2\"/><lang/>"
                                      "<object n=\"3\"><sub v=\"s\"/></object></objects>"));
    TMyXmlFile f(path, kApp, false, "device");
    std::vector<std::string> seen;
    // With object/ the search skips event and lang and yields a null node after the last object,
    // which ends the loop.
    for (TXmlNode n = f.FindNode(TXmlNode(), "objects/object/"); n; n = f.FindNextSibling(n, "object/"))
        seen.push_back(f.ReadString(n, "n", "?"));
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3"}));
    TXmlNode first = f.FindNode(TXmlNode(), "objects/object/");
    EXPECT_EQ(f.FindNextSibling(first, "").Name(), "event");  // any name
    // The first step picks only the next matching sibling, and the rest of the path is resolved
    // below it. From the first object that is object 2, which has no sub, so the result is null
    // even though object 3 has one.
    EXPECT_FALSE(f.FindNextSibling(first, "object/sub/"));  // the next object has no "sub"
    TXmlNode second = f.FindNextSibling(first, "object/");
    EXPECT_EQ(f.ReadString(f.FindNextSibling(second, "object/sub/"), "v", ""), "s");
    // A null start and a name with no later sibling both give a null node.
    EXPECT_FALSE(f.FindNextSibling(TXmlNode(), "object/"));
    EXPECT_FALSE(f.FindNextSibling(first, "missing/"));

    // Writing a list item by item reuses the elements in order and appends
    // when they run out.
    TXmlNode item = f.ForceNode(TXmlNode(), "objects/object/");
    for (int i = 1; i <= 5; ++i) {
        if (i > 1) item = f.ForceNextSibling(item, "object/");
        ASSERT_TRUE(item);
        f.WriteInt(item, "n", i * 10);
    }
    seen.clear();
    for (TXmlNode n = f.FindNode(TXmlNode(), "objects/object/"); n; n = f.FindNextSibling(n, "object/"))
        seen.push_back(f.ReadString(n, "n", "?"));
    EXPECT_EQ(seen, (std::vector<std::string>{"10", "20", "30", "40", "50"}));
    // A null start gives a null node rather than creating anything.
    EXPECT_FALSE(f.ForceNextSibling(TXmlNode(), "object/"));
    EXPECT_FALSE(f.ForceNextSibling(f.Root(), "object/"));  // not below the document's root element
}

TEST(XmlFile, NamesThatWouldBreakTheFileAreRefused) {
    TempDir dir;
    std::string path = dir.file("n.xml");
    {
        TMyXmlFile f(path, kApp, true, "setting");
        // A name with a blank, one starting with a digit and one holding < would make the file
        // unloadable, so each write returns -2.
        EXPECT_EQ(f.WriteString(TXmlNode(), "bad name/", "x"), -2);
        EXPECT_EQ(f.WriteString(TXmlNode(), "a/1st", "x"), -2);
        EXPECT_EQ(f.WriteString(TXmlNode(), "a<b/", "x"), -2);
        EXPECT_EQ(f.WriteString(TXmlNode(), "Param/Port1/", "COM3"), 0);
        // A control character in a value is accepted; only names are refused.
        EXPECT_EQ(f.WriteString(TXmlNode(), "ctl/", std::string("a\x01z")), 0);
        f.Save();
    }
    TMyXmlFile f(path, kApp, false, "setting");
    // Reloading shows that the saved file parses and kept the accepted value.
    EXPECT_EQ(f.ReadString(TXmlNode(), "Param/Port1/", ""), "COM3");
}

TEST(XmlFile, SaveKeepsTheDeclarationItWasLoadedWith) {
    TempDir dir;
    std::string path = dir.file("nodecl.xml");
    // This file has no declaration and a comment inside the root.
    WriteTextFile(path, "<doc app=\"ulvet-dlms\" id=\"config\"><!-- kept --><a>1</a></doc>");
    {
        TMyXmlFile f(path, kApp, false, "config");
        f.WriteInt(TXmlNode(), "a/", 2);
        f.Save();
    }
    std::string text = ReadTextFile(path);
    // Save writes no declaration because the loaded document had none, and it keeps the comment.
    EXPECT_EQ(text.find("<?xml"), std::string::npos) << text;
    EXPECT_NE(text.find("<!-- kept -->"), std::string::npos) << text;
    TMyXmlFile f(path, kApp, false, "config");
    EXPECT_EQ(f.ReadInt(TXmlNode(), "a/", 0), 2);
}

// A save that fails half-way (here: the file size limit is reached, as on a
// full disk) must leave the old file as it was and no temporary behind.
TEST(XmlFile, FailedSaveLeavesTheOldFileIntact) {
    TempDir dir;
    std::string path = dir.file("meter.xml");
    {
        TMyXmlFile f(path, kApp, true, "meter");
        f.WriteString(TXmlNode(), "config/Password/", "old");
        f.Save();
    }
    const std::string before = ReadTextFile(path);

    TMyXmlFile f(path, kApp, false, "meter");
    f.WriteString(TXmlNode(), "config/Password/", "new");
    // 4096 bytes of padding push the serialized document past the 1024-byte limit set below.
    f.WriteString(TXmlNode(), "config/Padding/", std::string(4096, 'x'));

    struct sigaction ignore {}, oldAction {};
    ignore.sa_handler = SIG_IGN;
    // SIGXFSZ is ignored so that passing RLIMIT_FSIZE makes the write fail with an error instead
    // of ending the process.
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &oldAction), 0);
    struct rlimit oldLimit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    struct rlimit small = oldLimit;
    // Only the soft limit is lowered, so an unprivileged process may raise it back afterwards.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool raised = false;
    int help = 0;
    try {
        f.Save();
    } catch (const Exception& e) {
        raised = true;
        help = e.HelpContext();
    }
    // The limit and handler are restored before the checks and the second Save, which must write
    // the full file.
    setrlimit(RLIMIT_FSIZE, &oldLimit);
    sigaction(SIGXFSZ, &oldAction, nullptr);

    EXPECT_TRUE(raised);
    EXPECT_EQ(help, 1005);
    // The old file is unchanged and no temporary remains after the half-done save.
    EXPECT_EQ(ReadTextFile(path), before);
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"meter.xml"});
    // The document is still whole and a later save succeeds.
    f.Save();
    TMyXmlFile again(path, kApp, false, "meter");
    EXPECT_EQ(again.ReadString(TXmlNode(), "config/Password/", ""), "new");
}

TEST(XmlFile, SaveIntoAReadOnlyFolderFailsAndKeepsTheFile) {
    // The superuser ignores folder permissions, so the save would succeed and nothing would be
    // shown.
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TempDir dir;
    std::string path = dir.file("s.xml");
    { TMyXmlFile f(path, kApp, true, "setting"); }
    const std::string before = ReadTextFile(path);
    TMyXmlFile f(path, kApp, false, "setting");
    f.WriteInt(TXmlNode(), "a/", 1);
    // 0500 lets the owner read and enter the folder but not create or rename entries, which Save
    // needs because it replaces the file with a new one.
    ASSERT_EQ(chmod(dir.path().c_str(), 0500), 0);
    EXPECT_THROW(f.Save(), Exception);
    // Restores the folder's write permission once the failed save has been seen.
    chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(ReadTextFile(path), before);
}

TEST(XmlFile, PrivateFilesAreWrittenForTheOwnerOnly) {
    TempDir dir;
    std::string path = dir.file("profile.xml");
    {
        // Asking for the private mode at creation makes the new file 0600 right away, before any
        // Save.
        TMyXmlFile f(path, kApp, true, "meter", kXmlFileModePrivate);
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // Saving an existing file through an ordinary instance that asks for the
    // private mode keeps it private.
    chmod(path.c_str(), 0644);
    TMyXmlFile f(path, kApp, false, "meter");
    f.SetFileMode(kXmlFileModePrivate);
    f.WriteString(TXmlNode(), "config/Password/", "secret");
    f.Save();
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(XmlFile, ReadsOfOneDocumentRunOnManyThreads) {
    TempDir dir;
    std::string path = dir.file("lang.xml");
    std::string body;
    for (int g = 0; g < 20; ++g) {
        body += "<G" + std::to_string(g) + ">";
        for (int k = 0; k < 20; ++k)
            body += "<K" + std::to_string(k) + " text=\" " + std::to_string(g * 100 + k) + " \"/>";
        body += "</G" + std::to_string(g) + ">";
    }
    WriteTextFile(path, Doc("language", body));
    // All threads share this one const instance and call only the const ReadString.
    const TMyXmlFile f(path, kApp, false, "language");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // g cycles over all 20 groups and k over 21 values, so each thread mixes hits with
                // misses that must return the default.
                int g = (i + t) % 20, k = (i * 7 + t) % 21;  // k == 20 is missing
                std::string key = "G" + std::to_string(g) + "/K" + std::to_string(k) + "/text";
                std::string expected = k == 20 ? "dflt" : std::to_string(g * 100 + k);
                // Mismatches are counted in an atomic and checked once after the join, instead of
                // using EXPECT inside the threads.
                if (f.ReadString(TXmlNode(), key, "dflt") != expected) ++wrong;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(XmlFile, AtomicWriteReplacesTheWholeFile) {
    TempDir dir;
    std::string path = dir.file("plain.txt");
    WriteTextFile(path, std::string(10000, 'o'));
    // 0 means success; the 10000-byte old content must be gone entirely, not just overwritten at
    // its start.
    ASSERT_EQ(WriteFileAtomically(path, "new"), 0);
    EXPECT_EQ(ReadTextFile(path), "new");
    // A missing folder gives a nonzero result, and neither call leaves a temporary beside
    // plain.txt.
    EXPECT_NE(WriteFileAtomically(dir.file("missing/x"), "x"), 0);
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"plain.txt"});
}

namespace {

// Whether bytes are text a strict XML 1.0 parser takes: valid UTF-8 (no
// surrogates, no overlong forms), only the characters XML allows, and no
// character reference to one it does not allow.
bool IsStrictXmlText(const std::string& bytes, std::string& why) {
    // These are the code points XML 1.0 allows: tab, LF, CR, and the ranges from 0x20 to 0xD7FF,
    // 0xE000 to 0xFFFD and 0x10000 to 0x10FFFF.
    const auto allowed = [](uint32_t cp) {
        return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
               (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
    };
    for (size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Sequence length comes from the lead byte: 0xxxxxxx one byte, 110xxxxx two, 1110xxxx
        // three, 11110xxx four. A continuation byte or 0xF8 and above gives 0, and so does a
        // sequence cut off at the end; both fail.
        size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0 || i + n > bytes.size()) {
            why = "bad UTF-8 at " + std::to_string(i);
            return false;
        }
        // Keeps the payload bits of the lead byte: all 7 for one byte, then 5, 4 or 3.
        uint32_t cp = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        for (size_t k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            if ((c & 0xC0) != 0x80) {
                why = "bad UTF-8 at " + std::to_string(i);
                return false;
            }
            // Each continuation byte adds 6 bits; for C3 A9 that is (0x03 << 6) | 0x29 = 0xE9.
            cp = (cp << 6) | (c & 0x3F);
        }
        // The smallest code point each length may encode; a smaller value came from an overlong
        // form. Surrogates and disallowed code points fail as well.
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || (cp >= 0xD800 && cp <= 0xDFFF) || !allowed(cp)) {
            why = "character " + std::to_string(cp) + " at " + std::to_string(i);
            return false;
        }
        i += n;
    }
    // Each numeric character reference, &# with decimal digits or &#x with hex, is checked too.
    // stoul is given at most 8 characters and stops at the semicolon; for example, &#x1; gives 1,
    // which is not allowed.
    for (size_t at = bytes.find("&#"); at != std::string::npos; at = bytes.find("&#", at + 2)) {
        const bool hex = at + 2 < bytes.size() && bytes[at + 2] == 'x';
        const uint32_t cp = static_cast<uint32_t>(std::stoul(bytes.substr(at + (hex ? 3 : 2), 8), nullptr, hex ? 16 : 10));
        if (!allowed(cp)) {
            why = "reference to " + std::to_string(cp);
            return false;
        }
    }
    return true;
}

}  // namespace

// Bytes from a meter or a file that are not UTF-8, or control characters XML
// cannot hold, are written so that the file stays valid XML: a stray byte as
// its Latin-1 character, a control character as U+FFFD.
TEST(XmlFile, WritesValidXmlWhateverTheValue) {
    TempDir dir;
    const std::string path = dir.file("m.xml");
    struct Case {
        std::string value;
        std::string back;
    } cases[] = {
        {"plain text", "plain text"},
        {"Zähler №7 ✓ 𝄞", "Zähler №7 ✓ 𝄞"},
        {"tab\tline\nreturn\r.", "tab\tline\nreturn\r."},
        {"ctl\x01\x08\x0B\x0C\x1B\x1F.", "ctl\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD."},
        {"del\x7F.", "del\x7F."},
        {"latin1 \xE9t\xE9", "latin1 \u00E9t\u00E9"},
        {"cut \xE2\x82", "cut \u00E2\u0082"},
        {"overlong \xC0\xAF", "overlong \u00C0\u00AF"},
        {"surrogate \xED\xA0\x80", "surrogate \u00ED\u00A0\u0080"},
        {"not a character \xEF\xBF\xBE", "not a character \uFFFD"},
        {"byte FF \xFF", "byte FF \u00FF"},
    };
    {
        TMyXmlFile f(path, kApp, true, "meter");
        int i = 0;
        for (const auto& c : cases) {
            // Each value is written both as element text vN and as attribute a/vN, so both kinds
            // of value must come out valid.
            EXPECT_EQ(f.WriteString(TXmlNode(), "v" + std::to_string(i) + "/", c.value), 0) << i;
            EXPECT_EQ(f.WriteString(TXmlNode(), "a/v" + std::to_string(i), c.value), 0) << i;
            ++i;
        }
        f.Save();
    }
    std::string why;
    // The whole saved file must pass the strict check, not just read back as expected.
    EXPECT_TRUE(IsStrictXmlText(ReadTextFile(path), why)) << why;
    TMyXmlFile f(path, kApp, false, "meter");
    int i = 0;
    for (const auto& c : cases) {
        // Reading trims, as it does every value.
        std::string trimmed = c.back;
        while (!trimmed.empty() && static_cast<unsigned char>(trimmed.back()) <= ' ') trimmed.pop_back();
        EXPECT_EQ(f.ReadString(TXmlNode(), "v" + std::to_string(i) + "/", "?"), trimmed) << i;
        EXPECT_EQ(f.ReadString(TXmlNode(), "a/v" + std::to_string(i), "?"), trimmed) << i;
        ++i;
    }
}

// A name, value or text far longer than any of the program's (a hostile
// folder title, a language text of megabytes) makes a file not loadable, as a
// file nested too deeply does; such a value is not written either. CFG
// documents hold whole read values in their records and take any length.
TEST(XmlFile, TextsBeyondTheBoundAreRefusedOnLoadAndNotWritten) {
    TempDir dir;
    const std::string path = dir.file("t.xml");
    // kXmlMaxText is the longest name, value or text that load and write accept, counted as the
    // text reads after escapes are resolved.
    const std::string longest(kXmlMaxText, 'x');
    const std::string beyond(kXmlMaxText + 1, 'x');
    // One character each once read: a text of escapes is as long as it reads.
    std::string escapes;
    // escapes.substr(4) below drops one escape, leaving exactly kXmlMaxText characters once read.
    for (size_t i = 0; i <= kXmlMaxText; ++i) escapes += "&lt;";
    struct Case {
        const char* what;
        std::string body;
        bool loads;
    } cases[] = {
        {"attribute at the bound", "<folder title=\"" + longest + "\"/>", true},
        {"attribute beyond", "<folder title=\"" + beyond + "\"/>", false},
        {"element text at the bound", "<a>" + longest + "</a>", true},
        {"element text beyond", "<a>" + beyond + "</a>", false},
        {"two texts at the bound", "<a>" + longest + "<!--c-->" + longest + "</a>", true},
        {"element name beyond", "<" + beyond + "/>", false},
        {"attribute name beyond", "<a " + beyond + "=\"1\"/>", false},
        {"comment beyond", "<!--" + beyond + "-->", false},
        {"escapes beyond", "<a>" + escapes + "</a>", false},
        {"escapes at the bound", "<a>" + escapes.substr(4) + "</a>", true},
    };
    // In "two texts at the bound" a comment splits the element into two text runs of kXmlMaxText
    // each, and the file still loads, so the bound holds per run here.
    for (const auto& c : cases) {
        WriteTextFile(path, Doc("setting", c.body));
        if (c.loads) {
            EXPECT_NO_THROW(TMyXmlFile(path, kApp, false, "setting")) << c.what;
        } else {
            const Exception e = OpenFailure(path, false, "setting");
            EXPECT_EQ(e.Message(), "Error loading XML file: " + path) << c.what;
            EXPECT_EQ(e.HelpContext(), 1002) << c.what;
        }
    }
    // Writes: what would not load again is not written.
    {
        TMyXmlFile f(path + "2", kApp, true, "setting");
        EXPECT_EQ(f.WriteString(TXmlNode(), "a/", longest), 0);
        // A value one beyond the bound is refused with -2 both as element text and as an
        // attribute.
        EXPECT_EQ(f.WriteString(TXmlNode(), "b/", beyond), -2);
        EXPECT_EQ(f.WriteString(TXmlNode(), "c/t", beyond), -2);
        // Bytes that grow when made valid count as they are stored.
        EXPECT_EQ(f.WriteString(TXmlNode(), "d/", std::string(kXmlMaxText / 2 + 1, '\xE9')), -2);
        // A name beyond the bound is refused the same way.
        EXPECT_EQ(f.WriteString(TXmlNode(), beyond + "/", "1"), -2);
        f.Save();
        TMyXmlFile again(path + "2", kApp, false, "setting");
        // The value at the bound was saved and loads back whole, while the refused ones left no
        // element.
        EXPECT_EQ(again.ReadString(TXmlNode(), "a/", ""), longest);
        EXPECT_FALSE(again.FindNode(TXmlNode(), "b/"));
    }
    // A CFG file with a value record of a megabyte loads and saves.
    const std::string record(size_t{1} << 20, 'A');
    WriteTextFile(path, Doc("config", "<frame data=\"" + record + "\"/>"));
    // With id config the text bound does not apply: a one-megabyte attribute loads, and a
    // two-megabyte value is written.
    TMyXmlFile cfg(path, kApp, false, "config");
    EXPECT_EQ(cfg.ReadString(TXmlNode(), "frame/data", "").size(), record.size());
    EXPECT_EQ(cfg.WriteString(TXmlNode(), "frame/data", record + record), 0);
}

// A new document that is not written at once appears only whole: a save that
// fails (the file size limit, as on a full disk) leaves no file at all.
TEST(XmlFile, ANewFileKeptInMemoryIsWrittenWholeOrNotAtAll) {
    TempDir dir;
    const std::string path = dir.file("profile.xml");
    // KeepUntilSaved makes create skip the immediate write, so the file first appears at the first
    // Save that succeeds.
    TMyXmlFile f(path, kApp, true, "meter", kXmlFileModePrivate, kXmlMaxFileSize, TXmlNewFile::KeepUntilSaved);
    EXPECT_FALSE(std::filesystem::exists(path));
    f.WriteString(TXmlNode(), "meter/config/Password/", "secret");
    f.WriteString(TXmlNode(), "meter/config/Padding/", std::string(4096, 'x'));

    struct sigaction ignore {}, oldAction {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &oldAction), 0);
    struct rlimit oldLimit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    struct rlimit small = oldLimit;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool raised = false;
    try {
        f.Save();
    } catch (const Exception&) {
        raised = true;
    }
    setrlimit(RLIMIT_FSIZE, &oldLimit);
    sigaction(SIGXFSZ, &oldAction, nullptr);
    EXPECT_TRUE(raised);
    // The failed save leaves the folder empty, with neither a partial file nor a temporary.
    EXPECT_TRUE(FilesIn(dir.path()).empty());

    // With the limit restored the same document saves whole, and the private mode applies to the
    // new file.
    f.Save();
    TMyXmlFile again(path, kApp, false, "meter");
    EXPECT_EQ(again.ReadString(TXmlNode(), "meter/config/Password/", ""), "secret");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Saving replaces a file with a new one; the new one keeps the permission
// bits the old one had (of those the instance asks for).
TEST(XmlFile, AReplacedFileKeepsItsPermissions) {
    TempDir dir;
    const std::string path = dir.file("s.xml");
    struct Case {
        mode_t before;
        mode_t asked;
        mode_t after;
    } cases[] = {
        {0600, kXmlFileModeDefault, 0600},
        {0640, kXmlFileModeDefault, 0640},
        {0644, kXmlFileModePrivate, 0600},
        {0400, kXmlFileModeDefault, 0400},
    };
    for (const auto& c : cases) {
        // Removing and recreating gives each case a fresh file, and chmod then sets that case's
        // starting bits.
        std::filesystem::remove(path);
        { TMyXmlFile f(path, kApp, true, "setting"); }
        ASSERT_EQ(chmod(path.c_str(), c.before), 0);
        TMyXmlFile f(path, kApp, false, "setting", c.asked);
        f.WriteInt(TXmlNode(), "a/", 1);
        f.Save();
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        // The saved file keeps 0600, 0640 and even 0400 under the default mode, while asking for
        // private turns 0644 into 0600.
        EXPECT_EQ(st.st_mode & 0777, c.after) << std::oct << c.before << " " << c.asked;
    }
}

TEST(XmlFile, TemporaryFilesOfSavesAreKnownByTheirNames) {
    struct Case {
        const char* name;
        bool temporary;
    } cases[] = {
        {".profile202403050907030042.xml.tmp-a1b2c3d4e5", true},
        {".meters.xml.tmp-0123456789", true},
        {"..meters.xml.new.tmp-zzzzzzzzzz", true},
        {".ulvet-dlms.xml.tmp-abcdefghij", true},
        {"profile202403050907030042.xml", false},
        {"meters.xml.tmp-0123456789", false},   // no leading dot
        {".meters.xml.tmp-012345678", false},    // nine letters
        {".meters.xml.tmp-01234567890", false},  // eleven
        {".meters.xml.tmp-ABCDEFGHIJ", false},
        {".tmp-0123456789", false},
        {".meters.xml.new", false},
        {"meters-kept-20240305090703.xml", false},
    };
    // As the table shows, a temporary name is a leading dot, a non-empty name, .tmp- and exactly
    // ten lowercase letters or digits. No dot, nine or eleven characters, uppercase letters,
    // nothing before .tmp- or no suffix at all are rejected.
    for (const auto& c : cases) EXPECT_EQ(IsSaveTemporaryName(c.name), c.temporary) << c.name;
}
