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

const std::string kApp = "ulvet-dlms";

std::string Doc(const std::string& id, const std::string& body, const std::string& app = kApp) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<doc app=\"" + app + "\" id=\"" + id +
           "\" ver=\"1.0\">" + body + "</doc>\n";
}

// Runs the constructor and returns the exception it raised.
Exception OpenFailure(const std::string& path, bool create, const std::string& id) {
    try {
        TMyXmlFile f(path, kApp, create, id);
    } catch (const Exception& e) {
        return e;
    }
    ADD_FAILURE() << "opening " << path << " did not fail";
    return Exception("none");
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    return names;
}

}  // namespace

TEST(XmlFile, CreatingAMissingFileWritesTheEmptyDocumentAtOnce) {
    TempDir dir;
    std::string path = dir.file("setting.xml");
    {
        TMyXmlFile f(path, kApp, true, "setting");
        std::string text = ReadTextFile(path);
        EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << text;
        EXPECT_NE(text.find("<doc app=\"ulvet-dlms\" id=\"setting\" ver=\"1.0\""), std::string::npos) << text;
        f.WriteString(TXmlNode(), "Trace/HDLC/", "1");
    }
    // Destroyed without Save: the change is lost, the file is as created.
    TMyXmlFile again(path, kApp, false, "setting");
    EXPECT_EQ(again.ReadString(TXmlNode(), "Trace/HDLC/", "none"), "none");
    EXPECT_EQ(again.Root().Name(), "doc");
}

TEST(XmlFile, OpeningVerifiesTheRootAndNamesTheFailure) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string content;  // empty: no file
        bool create;
        std::string message;
        int help;
    };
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
        if (!c.content.empty()) WriteTextFile(path, c.content);
        Exception e = OpenFailure(path, c.create, "language");
        EXPECT_EQ(e.Message(), c.message + path) << c.name;
        EXPECT_EQ(e.HelpContext(), c.help) << c.name;
    }
    // A new file that cannot be written.
    std::string nowhere = dir.file("no/such/folder/a.xml");
    Exception e = OpenFailure(nowhere, true, "meters");
    EXPECT_EQ(e.Message(), "Error saving XML file: " + nowhere);
    EXPECT_EQ(e.HelpContext(), 1005);
    // A folder is not a file: with create it cannot be written either.
    std::filesystem::create_directory(dir.file("folder.xml"));
    EXPECT_EQ(OpenFailure(dir.file("folder.xml"), false, "language").HelpContext(), 1004);
    EXPECT_EQ(OpenFailure(dir.file("folder.xml"), true, "language").HelpContext(), 1005);
}

namespace {

// A document whose root holds elements nested `levels` deep below it.
std::string Nested(int levels) {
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
    WriteTextFile(path, Nested(255));
    TMyXmlFile deepest(path, kApp, false, "setting");
    std::string steps;
    for (int i = 0; i < 255; ++i) steps += "a/";
    EXPECT_TRUE(deepest.FindNode(TXmlNode(), steps));
    for (int levels : {256, 1000000}) {
        WriteTextFile(path, Nested(levels));
        const Exception e = OpenFailure(path, false, "setting");
        EXPECT_EQ(e.Message(), "Error loading XML file: " + path) << levels;
        EXPECT_EQ(e.HelpContext(), 1002) << levels;
    }
    // Above 64 MB (a sparse file: no disk is spent on it).
    WriteTextFile(path, Doc("setting", ""));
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
        TMyXmlFile f(path, kApp, true, "meter", kXmlFileModePrivate, kBound);
        f.WriteString(TXmlNode(), "config/Password/", "old");
        f.Save();
    }
    const std::string before = ReadTextFile(path);
    TMyXmlFile f(path, kApp, false, "meter", kXmlFileModePrivate, kBound);
    EXPECT_EQ(f.GetMaxFileSize(), kBound);
    f.WriteString(TXmlNode(), "config/Password/", "new");
    f.WriteString(TXmlNode(), "config/Padding/", std::string(kBound, 'x'));
    try {
        f.Save();
        ADD_FAILURE() << "a file above the bound was saved";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Error saving XML file: " + path + ": File too large");
        EXPECT_EQ(e.HelpContext(), 1005);
    }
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
    for (int levels : {256, 10000, 1000000}) {
        std::string deep;
        for (int i = 0; i < levels; ++i) deep += "a/";
        EXPECT_EQ(f.WriteString(TXmlNode(), deep, "x"), -2) << levels;
        EXPECT_THROW(f.ForceNode(TXmlNode(), deep), Exception) << levels;
        EXPECT_FALSE(f.FindNode(TXmlNode(), "a/")) << levels;
        f.Save();
        EXPECT_EQ(ReadTextFile(path), before) << levels;  // nothing of it was kept
    }
    // With the root, 256 levels: written, saved and loaded again.
    std::string deepest;
    for (int i = 0; i < 255; ++i) deepest += "a/";
    ASSERT_EQ(f.WriteString(TXmlNode(), deepest, "x"), 0);
    // Beside the deepest element, not below it.
    const TXmlNode last = f.FindNode(TXmlNode(), deepest);
    EXPECT_TRUE(f.ForceNextSibling(last, "b/"));
    EXPECT_THROW(f.ForceNextSibling(last, "c/d/"), Exception);
    EXPECT_FALSE(f.FindNode(TXmlNode(), deepest.substr(2) + "c/"));
    f.Save();
    TMyXmlFile again(path, kApp, false, "setting");
    EXPECT_EQ(again.ReadString(TXmlNode(), deepest, ""), "x");
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"setting.xml"});
}

TEST(XmlFile, SlashPathsIgnoreBlanksAndEmptySteps) {
    TempDir dir;
    std::string path = dir.file("s.xml");
    WriteTextFile(path, Doc("setting", "<Trace><HDLC>  1  </HDLC></Trace><MainForm Top=\"5\"/>"));
    TMyXmlFile f(path, kApp, false, "setting");
    for (const char* p : {"Trace/HDLC/", " Trace / HDLC /", "/Trace/HDLC/", "Trace//HDLC/", "Trace/HDLC/  ",
                          "\tTrace/\nHDLC/ "})
        EXPECT_EQ(f.ReadString(TXmlNode(), p, "default"), "1") << p;
    // An attribute below an element: default both without the element and
    // without the attribute.
    EXPECT_EQ(f.ReadInt(TXmlNode(), "MainForm/Left", -7), -7);
    EXPECT_EQ(f.ReadInt(TXmlNode(), "Other/Left", -7), -7);
    EXPECT_EQ(f.ReadInt(TXmlNode(), "MainForm/ Top ", -7), 5);
    // Node operations ignore the final part.
    EXPECT_EQ(f.FindNode(TXmlNode(), "Trace/HDLC").Name(), "Trace");
    EXPECT_EQ(f.FindNode(TXmlNode(), "Trace/HDLC/").Name(), "HDLC");
    EXPECT_EQ(f.FindNode(TXmlNode(), ""), f.Root());
    EXPECT_FALSE(f.FindNode(TXmlNode(), "Trace/DLMS/"));
    // Names compare exactly.
    EXPECT_FALSE(f.FindNode(TXmlNode(), "trace/"));
    EXPECT_THROW(f.GetValue(TXmlNode(), "trace/"), Exception);
}

TEST(XmlFile, ReadsFilesWithWindowsLineEnds) {
    TempDir dir;
    std::string path = dir.file("crlf.xml");
    WriteTextFile(path, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<doc app=\"ulvet-dlms\" id=\"language\" "
                        "name=\"X\">\r\n\t<MainForm>\r\n\t\t<ReadyText text=\"Bereit\"/>\r\n\t</MainForm>\r\n"
                        "\t<Log>\r\n\t\t<Show>\r\n1\r\n</Show>\r\n\t</Log>\r\n</doc>\r\n");
    TMyXmlFile f(path, kApp, false, "language");
    EXPECT_EQ(f.ReadString(TXmlNode(), "MainForm/ReadyText/text", ""), "Bereit");
    EXPECT_EQ(f.ReadInt(TXmlNode(), "Log/Show/", 0), 1);
    EXPECT_EQ(f.FindNextSibling(f.FindNode(TXmlNode(), "MainForm/"), "").Name(), "Log");
}

TEST(XmlFile, ReadsEachValueKindWithItsDefault) {
    TempDir dir;
    std::string path = dir.file("v.xml");
    WriteTextFile(path, Doc("setting", "<n> 100 </n><f>1.0</f><neg>-42</neg><plus>+5</plus><big>2147483648</big>"
                                       "<min>-2147483648</min><hex>0x10</hex><e a=\" x \"/>"));
    TMyXmlFile f(path, kApp, false, "setting");
    EXPECT_EQ(f.GetValue(TXmlNode(), "n/"), "100");
    EXPECT_EQ(f.ReadInt(TXmlNode(), "n/", 0), 100);
    EXPECT_EQ(f.ReadInt(TXmlNode(), "f/", 9), 9);
    EXPECT_EQ(f.ReadInt(TXmlNode(), "neg/", 0), -42);
    EXPECT_EQ(f.ReadInt(TXmlNode(), "plus/", 0), 5);
    EXPECT_EQ(f.ReadInt(TXmlNode(), "big/", 9), 9);
    EXPECT_EQ(f.ReadInt(TXmlNode(), "min/", 9), INT32_MIN);
    EXPECT_EQ(f.ReadInt(TXmlNode(), "hex/", 9), 9);
    EXPECT_EQ(f.ReadString(TXmlNode(), "e/a", "d"), "x");
    EXPECT_EQ(f.ReadString(TXmlNode(), "e/", "d"), "");  // no text: empty, not the default
    EXPECT_EQ(f.ReadString(TXmlNode(), "e/b", "d"), "d");
    EXPECT_THROW(f.GetValue(TXmlNode(), "e/b"), Exception);

    struct BoolCase {
        const char* text;
        bool def;
        bool expected;
    };
    const std::vector<BoolCase> bools = {
        {"1", false, true},      {"true", false, true}, {"TRUE", false, true},  {"True", false, true},
        {"0", true, false},      {"false", true, false}, {"FALSE", true, false}, {"False", true, false},
        {"17", false, true},     {"-3", false, true},    {"tRue", false, false}, {"yes", true, true},
        {"", false, false},      {"", true, true},
    };
    TMyXmlFile w(dir.file("b.xml"), kApp, true, "setting");
    for (const auto& c : bools) {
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
        EXPECT_EQ(f.WriteString(TXmlNode(), "config/Password/", " a<b>&\"c' "), 0);
        EXPECT_EQ(f.WriteString(TXmlNode(), "ProfileName", "Метр №1"), 0);
        EXPECT_EQ(f.WriteString(TXmlNode(), "config/Modem/Init", "AT\tZ\r\nATE0"), 0);
        EXPECT_EQ(f.WriteString(TXmlNode(), "config/Modem/Dial/", "AT\tD\r\n1"), 0);
        TXmlNode frames = f.ForceNode(TXmlNode(), "meter/frames/");
        EXPECT_EQ(f.WriteInt(frames, "frame/type", 102), 0);
        f.Save();
        EXPECT_EQ(f.GetValue(TXmlNode(), "Log/Show/"), "1");
    }
    std::string text = ReadTextFile(path);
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
    f.Delete(TXmlNode(), "meter/a");
    EXPECT_EQ(f.ReadString(TXmlNode(), "meter/a", "gone"), "gone");
    EXPECT_EQ(f.ReadString(TXmlNode(), "meter/b", ""), "2");
    f.Delete(TXmlNode(), "meter/dlms/");
    EXPECT_FALSE(f.FindNode(TXmlNode(), "meter/dlms/"));
    EXPECT_TRUE(f.FindNode(TXmlNode(), "meter/keep/"));
    f.Delete(TXmlNode(), "");           // removes nothing
    f.Delete(TXmlNode(), "no/such/");   // nothing to remove
    f.DeleteChecked(TXmlNode(), "meter/keep/");
    EXPECT_FALSE(f.FindNode(TXmlNode(), "meter/keep/"));
    EXPECT_TRUE(f.FindNode(TXmlNode(), "meter/"));
}

TEST(XmlFile, SiblingsIterateAndExtendLists) {
    TempDir dir;
    std::string path = dir.file("l.xml");
    WriteTextFile(path, Doc("device", "<objects><object n=\"1\"/><event/><object n=\"2\"/><lang/>"
                                      "<object n=\"3\"><sub v=\"s\"/></object></objects>"));
    TMyXmlFile f(path, kApp, false, "device");
    std::vector<std::string> seen;
    for (TXmlNode n = f.FindNode(TXmlNode(), "objects/object/"); n; n = f.FindNextSibling(n, "object/"))
        seen.push_back(f.ReadString(n, "n", "?"));
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3"}));
    TXmlNode first = f.FindNode(TXmlNode(), "objects/object/");
    EXPECT_EQ(f.FindNextSibling(first, "").Name(), "event");  // any name
    EXPECT_FALSE(f.FindNextSibling(first, "object/sub/"));  // the next object has no "sub"
    TXmlNode second = f.FindNextSibling(first, "object/");
    EXPECT_EQ(f.ReadString(f.FindNextSibling(second, "object/sub/"), "v", ""), "s");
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
    EXPECT_FALSE(f.ForceNextSibling(TXmlNode(), "object/"));
    EXPECT_FALSE(f.ForceNextSibling(f.Root(), "object/"));  // not below the document's root element
}

TEST(XmlFile, NamesThatWouldBreakTheFileAreRefused) {
    TempDir dir;
    std::string path = dir.file("n.xml");
    {
        TMyXmlFile f(path, kApp, true, "setting");
        EXPECT_EQ(f.WriteString(TXmlNode(), "bad name/", "x"), -2);
        EXPECT_EQ(f.WriteString(TXmlNode(), "a/1st", "x"), -2);
        EXPECT_EQ(f.WriteString(TXmlNode(), "a<b/", "x"), -2);
        EXPECT_EQ(f.WriteString(TXmlNode(), "Param/Port1/", "COM3"), 0);
        EXPECT_EQ(f.WriteString(TXmlNode(), "ctl/", std::string("a\x01z")), 0);
        f.Save();
    }
    TMyXmlFile f(path, kApp, false, "setting");
    EXPECT_EQ(f.ReadString(TXmlNode(), "Param/Port1/", ""), "COM3");
}

TEST(XmlFile, SaveKeepsTheDeclarationItWasLoadedWith) {
    TempDir dir;
    std::string path = dir.file("nodecl.xml");
    WriteTextFile(path, "<doc app=\"ulvet-dlms\" id=\"config\"><!-- kept --><a>1</a></doc>");
    {
        TMyXmlFile f(path, kApp, false, "config");
        f.WriteInt(TXmlNode(), "a/", 2);
        f.Save();
    }
    std::string text = ReadTextFile(path);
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
    f.WriteString(TXmlNode(), "config/Padding/", std::string(4096, 'x'));

    struct sigaction ignore {}, oldAction {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &oldAction), 0);
    struct rlimit oldLimit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    struct rlimit small = oldLimit;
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
    setrlimit(RLIMIT_FSIZE, &oldLimit);
    sigaction(SIGXFSZ, &oldAction, nullptr);

    EXPECT_TRUE(raised);
    EXPECT_EQ(help, 1005);
    EXPECT_EQ(ReadTextFile(path), before);
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"meter.xml"});
    // The document is still whole and a later save succeeds.
    f.Save();
    TMyXmlFile again(path, kApp, false, "meter");
    EXPECT_EQ(again.ReadString(TXmlNode(), "config/Password/", ""), "new");
}

TEST(XmlFile, SaveIntoAReadOnlyFolderFailsAndKeepsTheFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TempDir dir;
    std::string path = dir.file("s.xml");
    { TMyXmlFile f(path, kApp, true, "setting"); }
    const std::string before = ReadTextFile(path);
    TMyXmlFile f(path, kApp, false, "setting");
    f.WriteInt(TXmlNode(), "a/", 1);
    ASSERT_EQ(chmod(dir.path().c_str(), 0500), 0);
    EXPECT_THROW(f.Save(), Exception);
    chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(ReadTextFile(path), before);
}

TEST(XmlFile, PrivateFilesAreWrittenForTheOwnerOnly) {
    TempDir dir;
    std::string path = dir.file("profile.xml");
    {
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
    const TMyXmlFile f(path, kApp, false, "language");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                int g = (i + t) % 20, k = (i * 7 + t) % 21;  // k == 20 is missing
                std::string key = "G" + std::to_string(g) + "/K" + std::to_string(k) + "/text";
                std::string expected = k == 20 ? "dflt" : std::to_string(g * 100 + k);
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
    ASSERT_EQ(WriteFileAtomically(path, "new"), 0);
    EXPECT_EQ(ReadTextFile(path), "new");
    EXPECT_NE(WriteFileAtomically(dir.file("missing/x"), "x"), 0);
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"plain.txt"});
}
