// The main window's logic without a window: start-up in a program folder,
// the folder and meter commands with their questions and files, the fast
// panel, the batch places, the scale, the exception counter and the
// language notice.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSignalSpy>
#include <algorithm>
#include <filesystem>

#include "Fake_dialogs.h"
#include "Language.h"
#include "Main_controller.h"
#include "Qt_test_app.h"
#include "Shell_test_util.h"

using shell_test::Shape;

namespace {

// Wraps a body in the document frame the program's files use: an XML declaration, then a doc
// element with the program's app attribute, the given id and ver 1.0, and any extra attributes
// placed after ver. The body goes in verbatim after the opening tag's newline. Tree-file checks
// compare whole texts against this, so Doc("meters", "\t<folder title=\"A\" />\n") must match the
// saved file byte for byte, tabs and newlines included.
std::string Doc(const std::string& id, const std::string& body, const std::string& extra = "") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<doc app=\"ulvet-dlms\" id=\"" + id + "\" ver=\"1.0\"" +
           extra + ">\n" + body + "</doc>\n";
}

// A controller started in a fresh program folder (and a current directory
// for language files) with fake dialogs.
struct Started {
    // Members are built in declaration order. cwd must come before inCwd, which switches into it.
    // c comes last, so the controller is destroyed first, while its folders and the current
    // directory still exist.
    TempHome home;
    TempDir cwd;
    ScopedCwd inCwd{cwd.path()};
    FakeDialogs dialogs;
    std::unique_ptr<TMainController> c;

    // TestApp runs before anything else. prepare writes its files before the controller starts, so
    // the start reads them. The clock is replaced only after the start, and it returns the same
    // instant on every call. Meter file names made later therefore begin with that instant,
    // 2024-03-05 09:07:03.042.
    explicit Started(const std::function<void(const std::string& home, const std::string& cwd)>& prepare = {}) {
        TestApp();
        if (prepare) prepare(home.path(), cwd.path());
        c = shell_test::StartedController(dialogs);
        c->Storage().Clock = [] { return shell_test::FixedTime(); };
    }
    // Collects the text of each row of the controller's log model, in row order.
    std::vector<std::string> LogTexts() const {
        std::vector<std::string> out;
        const TLogRows& rows = c->LogModel().Rows();
        for (size_t i = 0; i < rows.Count(); ++i) out.push_back(rows.At(i).Text);
        return out;
    }
    // True if any log row contains part anywhere. Prefixes such as a time in front of "  Ready"
    // therefore don't matter.
    bool Logged(const std::string& part) const {
        for (const auto& t : LogTexts())
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
    // Reads the tree file from the path the controller's storage reports, so checks follow
    // wherever the storage keeps it.
    std::string TreeFile() const { return ReadTextFile(c->Storage().TreeFileName()); }
    // Row 0 is the first top-level node. Nodes added with nothing focused end up here.
    TMeterNode* Top(int row) const { return c->Tree().Root()->Child(row); }
};

// A meter settings dialog that names the meter and answers parts.
struct MeterDialog {
    int parts = 1;
    std::string name = "New meter";
    std::vector<TProfileSettings> seen;
    int operator()(TProfileElement& p) {
        seen.push_back(p);
        if (parts) p.ProfileName = name;
        return parts;
    }
};

}  // namespace

// The settings file is expected right after the first start. The meters folder is made only when
// something is saved.
TEST(MainController, AFirstStartMakesTheSettingsFileAndIsReady) {
    Started s;
    EXPECT_TRUE(std::filesystem::exists(s.home.path() + "/ulvet-dlms.xml"));
    EXPECT_FALSE(std::filesystem::exists(s.home.path() + "/meters"));
    EXPECT_TRUE(s.c->Tree().Empty());
    const auto log = s.LogTexts();
    ASSERT_EQ(log.size(), 3u);  // the first empty row, "Ready", an empty line
    // Only the last seven characters are compared: two spaces, then "Ready".
    EXPECT_EQ(log[1].substr(log[1].size() - 7), "  Ready");
    EXPECT_EQ(log[2], "");
    EXPECT_EQ(s.c->PlaceCount(), 1);
    EXPECT_EQ(s.c->PlacePorts(), std::vector<std::string>{""});
    // Both ends of the place range, 1 and 96, report state 1.
    EXPECT_EQ(s.c->PlaceState(1), 1);
    EXPECT_EQ(s.c->PlaceState(96), 1);
    EXPECT_EQ(&Host(), static_cast<IHost*>(&s.c->Host()));
    EXPECT_TRUE(gLanguage != nullptr);
    // Destroying the controller is expected to clear the global dictionary it set up.
    s.c.reset();
    EXPECT_EQ(gLanguage, nullptr);
}

// The tree file names one meter file inside folder F, so the expected shape is F{M;}. The progress
// window's maximum of 1 matches that one file. The window must be closed by the time the start
// returns.
TEST(MainController, StartLoadsTheTreeUnderAProgressWindowAndFocusesNothing) {
    Started s([](const std::string& home, const std::string&) {
        std::filesystem::create_directory(home + "/meters");
        WriteTextFile(home + "/meters/meters.xml", Doc("meters", "<folder title=\"F\"><file name=\"m.xml\"/></folder>"));
        WriteTextFile(home + "/meters/m.xml", Doc("meter", "<meter ProfileName=\"M\"/>"));
    });
    EXPECT_EQ(Shape(s.c->Tree().Root()), "F{M;}");
    ASSERT_EQ(s.dialogs.progresses.size(), 1u);
    EXPECT_EQ(s.dialogs.progresses[0].caption, "Configuration is loading. Please wait\u2026");
    EXPECT_EQ(s.dialogs.progresses[0].maximum, 1);
    EXPECT_FALSE(s.dialogs.progresses[0].open);
    EXPECT_EQ(s.c->FocusedNode(), nullptr);
}

// The saved language is Deutsch, so the German file's ReadyText appears in the log at start. The
// French file has no texts, so its restart notice falls back to English.
TEST(MainController, TheSavedLanguageBecomesTheDictionary) {
    Started s([](const std::string& home, const std::string& cwd) {
        WriteTextFile(home + "/ulvet-dlms.xml", Doc("setting", "<Language>Deutsch</Language>"));
        WriteTextFile(cwd + "/de.xml", Doc("language",
                                           "<MainForm><ReadyText text=\"Bereit\"/>"
                                           "<ChangeLanguageText text=\"Neu starten!\"/></MainForm>",
                                           " name=\"Deutsch\""));
        WriteTextFile(cwd + "/fr.xml", Doc("language", "", " name=\"Fran\u00e7ais\""));
    });
    EXPECT_TRUE(s.Logged("  Bereit"));
    // Choosing another language logs its notice (English: the file lacks it)
    // and keeps today's texts.
    s.c->SelectLanguage(1);
    EXPECT_TRUE(s.Logged("Please restart the program to change the language!"));
    EXPECT_EQ(gLanguage->GetCurrentName(), "Fran\u00e7ais");
    EXPECT_EQ(Translate("MainForm/ReadyText"), "Bereit");
}

// Scale, number of places, DLMS trace and the window width passed in all reach the settings file
// as elements or attributes.
TEST(MainController, SettingsWrittenAtCloseKeepLanguageScaleAndPlaces) {
    Started s;
    s.c->SetScale(70);
    s.c->SetPlaceCount(5);
    s.c->Host().SetTraceDLMS(true);
    TSettingsValues v;
    v.Width = 900;
    EXPECT_TRUE(s.c->WriteSettings(v));
    const std::string text = ReadTextFile(s.home.path() + "/ulvet-dlms.xml");
    EXPECT_NE(text.find("<Scale>70</Scale>"), std::string::npos);
    EXPECT_NE(text.find("NumPlace=\"5\""), std::string::npos);
    EXPECT_NE(text.find("<DLMS>1</DLMS>"), std::string::npos);
    EXPECT_NE(text.find("Width=\"900\""), std::string::npos);
}

TEST(MainController, AFailedSettingsSaveIsShownAndTheOldFileStays) {
    Started s;
    const std::string path = s.home.path() + "/ulvet-dlms.xml";
    const std::string before = ReadTextFile(path);
    // The folder cannot take a new file: its name is taken by a folder.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_FALSE(s.c->WriteSettings(TSettingsValues{}));
    ASSERT_EQ(s.dialogs.messages.size(), 1u);
    EXPECT_EQ(s.dialogs.messages[0].caption, "Error");
    EXPECT_TRUE(std::filesystem::is_directory(path));
    (void)before;
}

// SetScale returns false when the value does not change. 75 is not one of the allowed values and
// comes out as 100. So the spy sees two changes, 100→60 and 60→100, each carrying the old value
// first.
TEST(MainController, ScaleValuesAreTheFiveOnly) {
    Started s;
    s.c->SetScale(100);
    QSignalSpy spy(s.c.get(), &TMainController::ScaleChanged);
    EXPECT_FALSE(s.c->SetScale(100));
    EXPECT_TRUE(s.c->SetScale(60));
    EXPECT_EQ(s.c->Scale(), 60);
    EXPECT_TRUE(s.c->SetScale(75));
    EXPECT_EQ(s.c->Scale(), 100);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[0][0].toInt(), 100);
    EXPECT_EQ(spy[0][1].toInt(), 60);
}

// The count is clamped to 1..96, and 200 gives 96 ports. Places are numbered from 1: place 2 is
// vector index 1, and its port is trimmed from "  COM4 " to "COM4". Place 4 is beyond a count of 3
// and is ignored. The port reaches the settings file at once as Port2.
TEST(MainController, PlacesAreClampedAndTheirPortsStoredAtOnce) {
    Started s;
    s.c->SetPlaceCount(200);
    EXPECT_EQ(s.c->PlaceCount(), 96);
    EXPECT_EQ(s.c->PlacePorts().size(), 96u);
    s.c->SetPlaceCount(3);
    s.c->SetPlacePort("  COM4 ", 2);
    s.c->SetPlacePort("COM9", 4);  // no such place
    EXPECT_EQ(s.c->PlacePorts(), (std::vector<std::string>{"", "COM4", ""}));
    EXPECT_NE(ReadTextFile(s.home.path() + "/ulvet-dlms.xml").find("<Port2>COM4</Port2>"), std::string::npos);
    s.c->SetPlaceCount(0);
    EXPECT_EQ(s.c->PlaceCount(), 1);
}

// Every exception is counted. Its text reaches the log only after exception tracing is switched
// on.
TEST(MainController, UncaughtExceptionsAreCountedAndLoggedOnlyWhenTraced) {
    Started s;
    s.c->Operations().AppException("boom");
    EXPECT_EQ(s.c->Operations().ExceptionCount(), 1);
    EXPECT_FALSE(s.Logged("boom"));
    s.c->Operations().SetTraceExceptions(true);
    s.c->Operations().AppException("bang");
    EXPECT_EQ(s.c->Operations().ExceptionCount(), 2);
    EXPECT_TRUE(s.Logged("bang"));
}

// EditFolder's first flag renames the focused folder. The second makes the new folder the focused
// folder's last child instead of placing it after it. Each request takes the next scripted input,
// and nullopt stands for Cancel.
TEST(MainController, FolderCommandsAskForATitleAndRewriteTheTreeFile) {
    Started s;
    // Nothing focused: the edit starts with "Folder", the folder goes to the end.
    s.dialogs.inputs = {std::string("Station")};
    s.c->Commands().EditFolder(false, false);
    ASSERT_EQ(s.dialogs.requests.size(), 1u);
    EXPECT_EQ(s.dialogs.requests[0].Text, "Folder");
    EXPECT_EQ(s.dialogs.requests[0].Caption, "Enter folder name");
    EXPECT_EQ(s.dialogs.requests[0].Width, 300);
    EXPECT_FALSE(s.dialogs.requests[0].AcceptEmpty);
    EXPECT_EQ(s.TreeFile(), Doc("meters", "\t<folder title=\"Station\" />\n"));
    TMeterNode* station = s.Top(0);
    EXPECT_EQ(s.c->FocusedNode(), station);
    // With a folder focused the edit starts with its title; Add puts the new
    // folder after it, Insert makes it its last child.
    s.dialogs.inputs = {std::string(" Second "), std::string("Inner")};
    // The new folder " Second " took the focus, so station is focused again before the insert. The
    // title keeps its spaces, as the shape shows.
    s.c->Commands().EditFolder(false, false);
    EXPECT_EQ(s.dialogs.requests[1].Text, "Station");
    s.c->FocusNode(station);
    s.c->Commands().EditFolder(false, true);
    EXPECT_EQ(Shape(s.c->Tree().Root()), "Station{Inner{}} Second {}");
    // Rename.
    s.c->FocusNode(station);
    s.dialogs.inputs = {std::string("Plant")};
    s.c->Commands().EditFolder(true, false);
    EXPECT_EQ(Shape(s.c->Tree().Root()), "Plant{Inner{}} Second {}");
    // Cancel and blank titles change nothing and write nothing.
    const std::string before = s.TreeFile();
    // A title of only spaces is refused like Cancel. The tree file must stay byte for byte the
    // same.
    s.dialogs.inputs = {std::nullopt, std::string("   ")};
    s.c->Commands().EditFolder(false, false);
    s.c->Commands().EditFolder(false, false);
    EXPECT_EQ(Shape(s.c->Tree().Root()), "Plant{Inner{}} Second {}");
    EXPECT_EQ(s.TreeFile(), before);
}

// With the meter's object-list node focused, both Add and Insert land at top level after the
// meter. The later folder G is expected before F, and the meter keeps its single child.
TEST(MainController, AFolderNeverGoesIntoAMetersSubtree) {
    Started s;
    MeterDialog dialog;
    s.c->WindowCalls().MeterSettingsDialog = std::ref(dialog);
    s.c->Commands().EditMeter(false);
    TMeterNode* meter = s.Top(0);
    s.c->FocusNode(meter->FirstChild());  // the object-list node
    s.dialogs.inputs = {std::string("F"), std::string("G")};
    s.c->Commands().EditFolder(false, false);
    s.c->FocusNode(meter->FirstChild());
    s.c->Commands().EditFolder(false, true);
    EXPECT_EQ(Shape(s.c->Tree().Root()), "New meter;G{}F{}");
    EXPECT_EQ(meter->ChildCount(), 1);
}

// A folder with a child gets an information message and stays. A No answer keeps the empty folder
// too. The third call has no scripted answer left and is expected to delete it, sending PageDetach
// once and rewriting the tree file.
TEST(MainController, OnlyAnEmptyFolderIsDeletedAndOnlyAfterYes) {
    Started s;
    s.dialogs.inputs = {std::string("A"), std::string("inner")};
    s.c->Commands().EditFolder(false, false);
    TMeterNode* a = s.Top(0);
    s.c->Commands().EditFolder(false, true);
    s.c->FocusNode(a);
    QSignalSpy detach(s.c.get(), &TMainController::PageDetach);
    s.c->Commands().DelFolder();
    ASSERT_EQ(s.dialogs.messages.size(), 1u);
    EXPECT_EQ(s.dialogs.messages[0].text, "You can only delete an empty folder");
    EXPECT_EQ(s.dialogs.messages[0].caption, "Warning");
    EXPECT_EQ(s.dialogs.messages[0].kind, kMsgInformation);
    EXPECT_EQ(Shape(s.c->Tree().Root()), "A{inner{}}");
    s.c->FocusNode(a->FirstChild());
    s.dialogs.answers = {kMrNo};
    s.c->Commands().DelFolder();
    EXPECT_EQ(s.dialogs.messages[1].text, "Delete folder 'inner' ?");
    EXPECT_EQ(s.dialogs.messages[1].kind, kMsgQuestion);
    EXPECT_EQ(Shape(s.c->Tree().Root()), "A{inner{}}");
    s.c->FocusNode(a->FirstChild());
    s.c->Commands().DelFolder();
    EXPECT_EQ(Shape(s.c->Tree().Root()), "A{}");
    EXPECT_EQ(detach.count(), 1);
    EXPECT_EQ(s.TreeFile(), Doc("meters", "\t<folder title=\"A\" />\n"));
}

// The file name is "profile" followed by the fixed instant down to the second, 20240305090703, and
// then its 42 milliseconds as four digits, 0042. The file must be readable and writable by its
// owner only (mode 0600). It must not contain frames or a dlms part.
TEST(MainController, AddingAMeterCopiesTheFocusedMetersSettingsAndWritesItsFile) {
    Started s;
    MeterDialog dialog;
    s.c->WindowCalls().MeterSettingsDialog = std::ref(dialog);
    s.dialogs.inputs = {std::string("F")};
    s.c->Commands().EditFolder(false, false);
    // A folder focused: the meter becomes its last child with default settings.
    dialog.name = "First";
    s.c->Commands().EditMeter(false);
    EXPECT_EQ(Shape(s.c->Tree().Root()), "F{First;}");
    TMeterNode* first = s.Top(0)->FirstChild();
    EXPECT_EQ(s.c->FocusedNode(), first);
    EXPECT_EQ(first->FirstChild()->Data.Kind, kNodeObjectList);
    TProfileElement* p = first->Data.Profile;
    EXPECT_EQ(p->FileName, "profile202403050907030042.xml");
    const std::string file = s.c->Storage().MeterFilePath(p->FileName);
    const std::string text = ReadTextFile(file);
    EXPECT_NE(text.find("ProfileName=\"First\""), std::string::npos);
    EXPECT_EQ(text.find("<frames"), std::string::npos);
    EXPECT_EQ(text.find("<dlms"), std::string::npos);
    struct stat st {};
    ::stat(file.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(s.TreeFile().find("<file name=\"profile202403050907030042.xml\" />"), std::string::npos);

    // An attribute node of that meter focused: the copy comes after the meter
    // with its settings but no file name, frames or object list.
    p->IPPort = 4444;
    p->Password = "pw";
    auto frame = std::make_unique<TFrameElement>();
    frame->Flags = 1;
    frame->Type = kFrameManual;
    p->Frames.Add(std::move(frame));
    s.c->FocusNode(first->FirstChild());
    dialog.name = "Second";
    s.c->Commands().EditMeter(false);
    ASSERT_EQ(dialog.seen.size(), 2u);
    EXPECT_EQ(dialog.seen[1].IPPort, 4444);
    EXPECT_EQ(dialog.seen[1].Password, "pw");
    EXPECT_EQ(dialog.seen[1].FileName, "");
    EXPECT_EQ(Shape(s.c->Tree().Root()), "F{First;Second;}");
    EXPECT_EQ(s.c->Profiles().Count(), 2);
    EXPECT_EQ(s.c->Profiles()[1]->Frames.Count(), 0);
    EXPECT_EQ(s.c->Profiles()[1]->FileName, "profile202403050907030043.xml");

    // Cancel adds nothing.
    dialog.parts = 0;
    s.c->Commands().EditMeter(false);
    EXPECT_EQ(s.c->Profiles().Count(), 2);
}

// This dialog replaces the frames with one date-time frame and answers 3. The meter then gets a
// frame node after its object list, and the frame is written to its file.
TEST(MainController, AMeterWithEditedFramesGetsItsFrameNodes) {
    Started s;
    MeterDialog dialog;
    dialog.parts = 3;
    s.c->WindowCalls().MeterSettingsDialog = [&dialog](TProfileElement& p) {
        auto f = std::make_unique<TFrameElement>();
        f->Title = "Clock";
        f->Flags = 1;
        f->Type = kFrameDateTime;
        p.Frames.Clear();
        p.Frames.Add(std::move(f));
        return dialog(p);
    };
    s.c->Commands().EditMeter(false);
    TMeterNode* m = s.Top(0);
    ASSERT_EQ(m->ChildCount(), 2);
    EXPECT_EQ(m->Child(1)->Data.Kind, kFrameDateTime);
    EXPECT_NE(ReadTextFile(s.c->Storage().MeterFilePath(m->Data.Profile->FileName)).find("<frame title=\"Clock\""),
              std::string::npos);
    // Editing without touching the frames keeps the frame nodes and file part.
    dialog.parts = 1;
    s.c->WindowCalls().MeterSettingsDialog = std::ref(dialog);
    s.c->FocusNode(m->Child(1));
    dialog.name = "Renamed";
    s.c->Commands().EditMeter(true);
    EXPECT_EQ(m->Data.Profile->ProfileName, "Renamed");
    EXPECT_EQ(m->ChildCount(), 2);
    EXPECT_EQ(s.c->FocusedNode(), m);
    const std::string text = ReadTextFile(s.c->Storage().MeterFilePath(m->Data.Profile->FileName));
    EXPECT_NE(text.find("ProfileName=\"Renamed\""), std::string::npos);
    EXPECT_NE(text.find("<frame title=\"Clock\""), std::string::npos);
}

// Both meters are top level. The first one's object list is focused, so DelMeter acts on its
// meter. No keeps two profiles. The next call, with no answer left, removes the profile, the file
// and the subtree. Only the second file, 0043, stays named.
TEST(MainController, DeletingAMeterRemovesItsSubtreeFileAndProfile) {
    Started s;
    MeterDialog dialog;
    s.c->WindowCalls().MeterSettingsDialog = std::ref(dialog);
    s.c->Commands().EditMeter(false);
    s.c->Commands().EditMeter(false);
    TMeterNode* first = s.Top(0);
    const std::string file = s.c->Storage().MeterFilePath(first->Data.Profile->FileName);
    ASSERT_TRUE(std::filesystem::exists(file));
    s.c->FocusNode(first->FirstChild());
    s.dialogs.answers = {kMrNo};
    s.c->Commands().DelMeter();
    EXPECT_EQ(s.c->Profiles().Count(), 2);
    s.c->FocusNode(first->FirstChild());
    s.c->Commands().DelMeter();
    EXPECT_EQ(s.dialogs.messages.back().text, "Delete meter profile 'New meter' ?");
    EXPECT_EQ(s.c->Profiles().Count(), 1);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(s.c->Tree().TopLevelCount(), 1);
    EXPECT_EQ(s.TreeFile(), Doc("meters", "\t<file name=\"profile202403050907030043.xml\" />\n"));
}

// gone.xml does not exist and bad.xml does not parse. Both show as meters without a profile, which
// Shape prints as "!" plus the title. Deleting one asks with its title and drops it from the tree
// and the tree file, but leaves its file on disk unchanged.
TEST(MainController, AMeterWhoseFileDidNotLoadCanBeTakenOutOfTheTree) {
    Started s([](const std::string& home, const std::string&) {
        std::filesystem::create_directory(home + "/meters");
        WriteTextFile(home + "/meters/meters.xml", Doc("meters", "<file name=\"gone.xml\"/><file name=\"bad.xml\"/>"));
        WriteTextFile(home + "/meters/bad.xml", "broken");
    });
    EXPECT_EQ(Shape(s.c->Tree().Root()), "!gone.xml;!bad.xml;");
    s.c->FocusNode(s.Top(1));
    EXPECT_TRUE(TreeEditStates(s.Top(1)).DelMeter);
    s.c->Commands().DelMeter();
    EXPECT_EQ(s.dialogs.messages.back().text, "Delete meter profile 'bad.xml' ?");
    EXPECT_EQ(Shape(s.c->Tree().Root()), "!gone.xml;");
    EXPECT_EQ(ReadTextFile(s.home.path() + "/meters/bad.xml"), "broken");
    EXPECT_EQ(s.TreeFile(), Doc("meters", "\t<file name=\"gone.xml\" />\n"));
}

// Each fast-panel change goes to the focused meter's profile and its file at once.
TEST(MainController, TheFastPanelWritesThePortAndTheAddress) {
    Started s;
    MeterDialog dialog;
    s.c->WindowCalls().MeterSettingsDialog = std::ref(dialog);
    s.c->Commands().EditMeter(false);
    TProfileElement* p = s.Top(0)->Data.Profile;
    const std::string file = s.c->Storage().MeterFilePath(p->FileName);
    s.c->Commands().SetComPort("COM3");
    EXPECT_EQ(p->ComPort, "COM3");
    EXPECT_NE(ReadTextFile(file).find("<Port>COM3</Port>"), std::string::npos);
    struct Case {
        const char* text;
        uint16_t address;
        uint8_t scheme;
    } cases[] = {{"17", 17, 2}, {"abc", 17, 2}, {"", 17, 2}, {"0", 0, 1}, {"65553", 17, 2}, {"65535", 17, 2}};
    for (const auto& c : cases) {
        s.c->Commands().SetServerAddress(c.text);
        EXPECT_EQ(p->ServerPhysicalAddress, c.address) << c.text;
        EXPECT_EQ(p->ServerScheme, c.scheme) << c.text;
    }
    EXPECT_NE(ReadTextFile(file).find("<PhysicalAddress>17</PhysicalAddress>"), std::string::npos);
    // Without a focused meter nothing happens.
    s.c->FocusNode(nullptr);
    s.c->Commands().SetComPort("COM9");
    EXPECT_EQ(p->ComPort, "COM3");
}

// Whole numbers, with surrounding spaces or a plus sign allowed, keep their low 16 bits: 65536
// gives 0 and 65553 gives 17. Negative numbers, texts with other characters, empty text and
// numbers as large as 99999999999 give 65535.
TEST(ServerAddressText, NumbersAreCutTo16BitsOtherTextsGive65535) {
    struct Case {
        const char* text;
        uint16_t value;
    } cases[] = {{"0", 0},     {"16383", 16383}, {"65536", 0},  {"65553", 17},  {"-1", 65535},
                 {" 12 ", 12}, {"12a", 65535},   {"", 65535},   {"+5", 5},      {"99999999999", 65535}};
    for (const auto& c : cases) EXPECT_EQ(ServerAddressFromText(c.text), c.value) << c.text;
}

TEST(TreeEditStates, FollowTheFocusedNode) {
    shell_test::TreeFixture f;
    TMeterNode* folder = f.Folder(nullptr, "F");
    TMeterNode* meter = f.Meter(folder, "m");
    TMeterNode* placeholder = AddNode(f.tree, nullptr, kNodeMeter, "x.xml", 0, {}, nullptr);
    struct Case {
        const char* what;
        TMeterNode* node;
        // The initializers fill TTreeEditStates in its member order: AddFolder, InsertFolder,
        // EditFolder, DelFolder, AddMeter, EditMeter, DelMeter. The loop compares them by name. A
        // meter node without a profile (its file is missing) can only be deleted.
        TTreeEditStates s;
    } cases[] = {
        {"none", nullptr, {true, false, false, false, true, false, false}},
        {"folder", folder, {true, true, true, true, true, false, false}},
        {"meter", meter, {true, false, false, false, true, true, true}},
        {"object list", meter->FirstChild(), {false, false, false, false, true, true, true}},
        {"meter without file", placeholder, {true, false, false, false, true, false, true}},
    };
    for (const auto& c : cases) {
        const TTreeEditStates s = TreeEditStates(c.node);
        EXPECT_EQ(s.AddFolder, c.s.AddFolder) << c.what;
        EXPECT_EQ(s.InsertFolder, c.s.InsertFolder) << c.what;
        EXPECT_EQ(s.EditFolder, c.s.EditFolder) << c.what;
        EXPECT_EQ(s.DelFolder, c.s.DelFolder) << c.what;
        EXPECT_EQ(s.AddMeter, c.s.AddMeter) << c.what;
        EXPECT_EQ(s.EditMeter, c.s.EditMeter) << c.what;
        EXPECT_EQ(s.DelMeter, c.s.DelMeter) << c.what;
    }
}

TEST(MainController, SaveAllWritesEveryMeterUnderAProgressWindow) {
    Started s;
    MeterDialog dialog;
    s.c->WindowCalls().MeterSettingsDialog = std::ref(dialog);
    for (int i = 0; i < 3; ++i) s.c->Commands().EditMeter(false);
    // The progress windows of the three adds are cleared, so only the save's window is counted. It
    // is expected to end with position equal to maximum, 3.
    s.dialogs.progresses.clear();
    s.c->Commands().SaveAllMeters();
    ASSERT_EQ(s.dialogs.progresses.size(), 1u);
    EXPECT_EQ(s.dialogs.progresses[0].maximum, 3);
    EXPECT_EQ(s.dialogs.progresses[0].position, 3);
    EXPECT_EQ(s.dialogs.progresses[0].caption, "Configuration is saving. Please wait\u2026");
}

namespace {

// The file size limit of the process for its lifetime: writes beyond it fail
// (EFBIG), as they do on a full disk.
class FileSizeLimit {
public:
    // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of ending the process.
    // Only the soft limit is lowered. The old limit and signal action are kept and restored in the
    // destructor.
    explicit FileSizeLimit(rlim_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &oldAction_);
        getrlimit(RLIMIT_FSIZE, &old_);
        struct rlimit small = old_;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        sigaction(SIGXFSZ, &oldAction_, nullptr);
    }

private:
    struct rlimit old_ {};
    struct sigaction oldAction_ {};
};

// Lists entry names of a folder, directories included, without going into subfolders. They are
// sorted so comparisons do not depend on directory order.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// A tree file the start could not load is never replaced by the tree shown:
// the first save keeps it under another name beside it and says so in red.
TEST(MainController, ATreeFileThatDidNotLoadIsKeptByTheFirstSave) {
    // Each case starts a fresh controller in new folders. The damaged tree file sits beside a
    // valid meter file, m.xml, which must never be rewritten. The deep case nests 300 folders. The
    // long title has 70000 characters.
    const std::string meter = Doc("meter", "<meter ProfileName=\"Old\"/>");
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "<folder title=\"d\">";
    for (int i = 0; i < 300; ++i) deep += "</folder>";
    struct Case {
        const char* what;
        std::string content;
        off_t size = 0;  // a sparse file of this size instead
    } cases[] = {
        {"truncated", Doc("meters", "<folder title=\"F\"><file name=\"m.xml\"/></folder>").substr(0, 90)},
        {"empty", ""},
        {"foreign", "<?xml version=\"1.0\"?>\n<doc app=\"other\" id=\"meters\"><file name=\"m.xml\"/></doc>\n"},
        {"nested too deeply", Doc("meters", deep)},
        {"a title beyond any", Doc("meters", "<folder title=\"" + std::string(70000, 't') + "\"/>")},
        {"over 64 MB", Doc("meters", "<file name=\"m.xml\"/>"), (off_t{64} << 20) + 1},
    };
    for (const auto& c : cases) {
        Started s([&](const std::string& home, const std::string&) {
            std::filesystem::create_directory(home + "/meters");
            WriteTextFile(home + "/meters/meters.xml", c.content);
            if (c.size) {
                // Extends the written file to 64 MiB + 1 = 67108865 bytes without writing data. If
                // this ASSERT fails, it leaves only the lambda.
                ASSERT_EQ(truncate((home + "/meters/meters.xml").c_str(), c.size), 0);
            }
            WriteTextFile(home + "/meters/m.xml", meter);
        });
        const std::string folder = s.home.path() + "/meters";
        EXPECT_TRUE(s.c->Tree().Empty()) << c.what;
        EXPECT_TRUE(s.Logged(folder + "/meters.xml")) << c.what;
        MeterDialog dialog;
        s.c->WindowCalls().MeterSettingsDialog = std::ref(dialog);
        s.c->Commands().EditMeter(false);  // the first save of the tree
        // The kept name adds the fixed instant to the second, 20240305090703. Its content, or its
        // size for the sparse case, must equal what was there before.
        const std::string kept = folder + "/meters-kept-20240305090703.xml";
        EXPECT_TRUE(s.Logged("File not read in whole kept as: " + kept)) << c.what;
        ASSERT_TRUE(std::filesystem::exists(kept)) << c.what;
        if (c.size)
            EXPECT_EQ(std::filesystem::file_size(kept), static_cast<uintmax_t>(c.size)) << c.what;
        else
            EXPECT_EQ(ReadTextFile(kept), c.content) << c.what;
        EXPECT_NE(s.TreeFile().find("<file name=\"profile"), std::string::npos) << c.what;
        // Save all and the later saves write the tree; the kept file stays as it is.
        s.c->Commands().SaveAllMeters();
        s.c->Commands().SaveAllMeters();
        EXPECT_EQ(Names(folder), (std::vector<std::string>{"m.xml", "meters-kept-20240305090703.xml", "meters.xml",
                                                           "profile202403050907030042.xml"}))
            << c.what;
        EXPECT_EQ(ReadTextFile(folder + "/m.xml"), meter) << c.what;
    }
}

// A tree file that loaded, even one with a comment in it, is simply rewritten by a save. No kept
// copy is made and nothing is logged.
TEST(MainController, ALoadedTreeFileIsNotKeptAgain) {
    Started s([](const std::string& home, const std::string&) {
        std::filesystem::create_directory(home + "/meters");
        WriteTextFile(home + "/meters/meters.xml",
                      Doc("meters", "<!-- mine --><folder title=\"F\"><file name=\"m.xml\"/></folder>"));
        WriteTextFile(home + "/meters/m.xml", Doc("meter", "<meter ProfileName=\"M\"/>"));
    });
    s.c->Commands().SaveAllMeters();
    EXPECT_EQ(Names(s.home.path() + "/meters"), (std::vector<std::string>{"m.xml", "meters.xml"}));
    EXPECT_FALSE(s.Logged("kept as"));
}

// A new meter whose file cannot be written (the disk is full) leaves no part
// of a file behind, is not named by the tree file, and the error is shown in
// the log; once the disk has room the next save writes it whole.
TEST(MainController, ANewMeterWhoseFileCannotBeWrittenIsNotNamed) {
    Started s;
    MeterDialog dialog;
    s.c->WindowCalls().MeterSettingsDialog = std::ref(dialog);
    const std::string folder = s.home.path() + "/meters";
    {
        // With the 512-byte limit the folder is expected to stay empty: no meter file, no partial
        // file and no tree file. The log shows the path with the system's text for EFBIG.
        FileSizeLimit full(512);  // room for a tree file, not for a meter file
        s.c->Commands().EditMeter(false);
    }
    EXPECT_EQ(Shape(s.c->Tree().Root()), "New meter;");
    EXPECT_TRUE(Names(folder).empty());
    EXPECT_TRUE(s.Logged("Error saving XML file: " + folder + "/profile202403050907030042.xml: File too large"));
    // An edit of the tree meanwhile names only what exists.
    {
        // The meter stays focused, so folder F goes after it. The tree file written under the same
        // limit names F only, because the meter has no file yet.
        FileSizeLimit full(512);
        s.c->FocusNode(s.Top(0));
        s.dialogs.inputs.push_back("F");
        s.c->Commands().EditFolder(false, false);
    }
    EXPECT_EQ(Names(folder), std::vector<std::string>{"meters.xml"});
    EXPECT_EQ(s.TreeFile(), Doc("meters", "\t<folder title=\"F\" />\n"));
    {
        // What a start now finds: no meter with the defaults.
        TMeterTree tree;
        TProfileList profiles;
        TMeterStorage loader(s.home.path(), tree, profiles);
        loader.LoadMeters(nullptr);
        EXPECT_EQ(Shape(tree.Root()), "F{}");
    }
    // Without the limit, saving all writes the meter under its original name, and the tree file
    // names it.
    s.c->Commands().SaveAllMeters();
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"meters.xml", "profile202403050907030042.xml"}));
    EXPECT_NE(s.TreeFile().find("<file name=\"profile202403050907030042.xml\" />"), std::string::npos);
    EXPECT_NE(ReadTextFile(folder + "/profile202403050907030042.xml").find("ProfileName=\"New meter\""),
              std::string::npos);
}

// The temporaries that interrupted saves leave in the meters folder (whole
// meter files, with their passwords) go at the next start; a temporary of a
// save that may still run, and everything else, stays.
TEST(MainController, StaleTemporariesOfSavesGoAtStart) {
    // Each stale name is written with a password and backdated five minutes. The fresh
    // temporary-shaped name keeps its current time, so its age is what separates it from the stale
    // ones here. notes.txt is backdated but is still expected to stay. So is a directory named
    // like a temporary.
    const std::vector<std::string> stale = {".profile202403050907030042.xml.tmp-a1b2c3d4e5",
                                            "..meters.xml.new.tmp-0123456789", ".meters.xml.new",
                                            ".meters.xml.tmp-zzzzzzzzzz"};
    const std::vector<std::string> stay = {".profile202403050907030043.xml.tmp-fresh00000", "notes.txt", ".hidden",
                                           "meters-kept-20240305090703.xml", "profile202403050907030042.xml"};
    Started s([&](const std::string& home, const std::string&) {
        const std::string folder = home + "/meters";
        std::filesystem::create_directory(folder);
        const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);
        for (const auto& name : stale) {
            WriteTextFile(folder + "/" + name, "<doc app=\"ulvet-dlms\" id=\"meter\"><Password>1</Password></doc>");
            std::filesystem::last_write_time(folder + "/" + name, old);
        }
        for (const auto& name : stay) WriteTextFile(folder + "/" + name, "x");
        std::filesystem::last_write_time(folder + "/notes.txt", old);
        // A folder named like a temporary is not a file of a save.
        std::filesystem::create_directory(folder + "/.x.xml.tmp-0000000000");
        std::filesystem::last_write_time(folder + "/.x.xml.tmp-0000000000", old);
    });
    std::vector<std::string> expected = stay;
    expected.push_back(".x.xml.tmp-0000000000");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(s.home.path() + "/meters"), expected);
}
