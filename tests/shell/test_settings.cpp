// The settings file: defaults on a first start, the clamps applied when it
// is read, what is written at close, and the batch place ports.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "Exception.h"
#include "Settings.h"
#include "TestHost.h"
#include "Window_place.h"

namespace {

// Wraps a body in the XML prolog and a doc root whose app, id and ver attributes match the bare
// file a first start writes; the refusal test below shows that a root with another id is rejected,
// so this header is what lets the bodies be read at all.
std::string Doc(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<doc app=\"ulvet-dlms\" id=\"setting\" ver=\"1.0\">" + body +
           "</doc>\n";
}

// Every call writes the same file name in dir, so a second call on one dir replaces the first
// body; a new TSettings then reads it, so no earlier object's state takes part.
TSettingsValues ReadFrom(TempDir& dir, const std::string& body) {
    const std::string path = dir.file("ulvet-dlms.xml");
    WriteTextFile(path, Doc(body));
    return TSettings(path).Read();
}

}  // namespace

// Constructing TSettings on a path with no file is what creates it, before any Read; the expected
// text is the root alone, self-closed, and every value checked below is what Read gives for that
// bare root.
TEST(Settings, AFirstStartCreatesTheFileWithOnlyItsRootAndTakesTheDefaults) {
    TempDir dir;
    const std::string path = dir.file("ulvet-dlms.xml");
    TSettings settings(path);
    EXPECT_EQ(ReadTextFile(path),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<doc app=\"ulvet-dlms\" id=\"setting\" ver=\"1.0\" />\n");
    const TSettingsValues v = settings.Read();
    EXPECT_EQ(v.Language, "");
    EXPECT_EQ(v.Scale, 100);
    EXPECT_EQ(v.State, kWindowNormal);
    EXPECT_EQ(v.Left, 8);
    EXPECT_EQ(v.Top, 8);
    EXPECT_EQ(v.Width, 640);
    EXPECT_EQ(v.Height, 480);
    EXPECT_EQ(v.TreeSplitter, 150);
    EXPECT_FALSE(v.HasPlace) << "the window is placed for the screen";
    EXPECT_TRUE(v.LogShow);
    EXPECT_TRUE(v.LogScroll);
    EXPECT_FALSE(v.TraceHDLC);
    EXPECT_FALSE(v.TraceDLMS);
    EXPECT_FALSE(v.TraceException);
    EXPECT_EQ(v.PlaceCount, 1);
    // The network serial servers default to this machine.
    EXPECT_EQ(v.Tiben1.ServerIpAdr, "127.0.0.1");
    EXPECT_EQ(v.Tiben1.ServerPort, 10003);
    EXPECT_EQ(v.Tiben1.BindPort, 20000);
    EXPECT_EQ(v.Tiben2.ServerIpAdr, "127.0.0.1");
    EXPECT_EQ(v.Tiben2.ServerPort, 10003);
    EXPECT_EQ(v.Tiben2.BindPort, 30000);
    EXPECT_TRUE(v.ComPorts.empty());
    // ReadPlacePorts returns one entry per place, and a place with no stored port gives an empty
    // name, so one place gives a single "".
    EXPECT_EQ(settings.ReadPlacePorts(v.PlaceCount), std::vector<std::string>{""});
}

TEST(Settings, AFirstStartPlacesTheWindowForTheScreen) {
    TempDir dir;
    // HasPlace turns on only with the MainForm place attributes; a MainForm holding only a Scale
    // still counts as no stored place.
    EXPECT_FALSE(ReadFrom(dir, "<MainForm><Scale>90</Scale></MainForm>").HasPlace);
    EXPECT_TRUE(ReadFrom(dir, "<MainForm Left=\"8\" Top=\"8\" Width=\"700\" Height=\"500\"/>").HasPlace);
    const struct Case {
        TScreenArea screen;
        int scale;
        int left, top, width, height, tree;
    } cases[] = {
        {{0, 0, 1920, 1040}, 100, 240, 130, 1440, 780, 360},
        {{0, 0, 1280, 720}, 100, 160, 90, 960, 540, 240},
        {{1920, 30, 1600, 870}, 100, 2120, 139, 1200, 651, 300},  // a second screen below a top bar
        {{0, 0, 800, 600}, 100, 80, 60, 640, 480, 160},             // never below the design size
        {{0, 0, 600, 400}, 100, 0, 0, 640, 480, 160},               // the design size at the corner
        {{0, 0, 1280, 720}, 60, 107, 0, 1066, 800, 266},            // the design size at the scale
        {{0, 0, 0, 0}, 100, 8, 8, 640, 480, 150},                   // no screen known: the defaults
    };
    // In every row with a screen, the expected width is three quarters of the screen width,
    // centred, and the tree is a quarter of the window width; 640x480 is a floor. At scale 60 that
    // floor is 640*100/60 = 1066 by 480*100/60 = 800, larger than 960x540 on 1280x720, so left is
    // (1280-1066)/2 = 107, the top (720-800)/2 is below zero and is held at 0, and the tree is
    // 1066/4 = 266.
    for (const Case& c : cases) {
        TSettingsValues v;
        PlaceOnFirstStart(v, c.screen, c.scale);
        EXPECT_EQ(v.Left, c.left) << c.screen.Width << "x" << c.screen.Height << " at " << c.scale;
        EXPECT_EQ(v.Top, c.top) << c.screen.Width << "x" << c.screen.Height << " at " << c.scale;
        EXPECT_EQ(v.Width, c.width) << c.screen.Width << "x" << c.screen.Height << " at " << c.scale;
        EXPECT_EQ(v.Height, c.height) << c.screen.Width << "x" << c.screen.Height << " at " << c.scale;
        EXPECT_EQ(v.TreeSplitter, c.tree) << c.screen.Width << "x" << c.screen.Height << " at " << c.scale;
    }
}

// Scale 75 falls back to 100 while 60 is kept; State keeps 2 and 3 but turns 0 and 4 into 1; a
// negative splitter gives the default 150 while 0 is kept; NumPlace is capped at 96, and 0 or a
// non-number gives 1.
TEST(Settings, ValuesAreClampedAsTheyAreRead) {
    struct Case {
        const char* body;
        int scale, state, splitter, places;
    } cases[] = {
        {"<MainForm><Scale>75</Scale></MainForm>", 100, 1, 150, 1},
        {"<MainForm><Scale>60</Scale><State>3</State></MainForm>", 60, 3, 150, 1},
        {"<MainForm><State>0</State><Tree><Splitter>-5</Splitter></Tree></MainForm>", 100, 1, 150, 1},
        {"<MainForm><State>4</State><Tree><Splitter>0</Splitter></Tree></MainForm>", 100, 1, 0, 1},
        {"<MainForm><State>2</State><Tree><Splitter>230</Splitter></Tree></MainForm>", 100, 2, 230, 1},
        {"<Param NumPlace=\"0\"/>", 100, 1, 150, 1},
        {"<Param NumPlace=\"200\"/>", 100, 1, 150, 96},
        {"<Param NumPlace=\"12\"/>", 100, 1, 150, 12},
        {"<Param NumPlace=\"x\"/>", 100, 1, 150, 1},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const TSettingsValues v = ReadFrom(dir, c.body);
        EXPECT_EQ(v.Scale, c.scale) << c.body;
        EXPECT_EQ(v.State, c.state) << c.body;
        EXPECT_EQ(v.TreeSplitter, c.splitter) << c.body;
        EXPECT_EQ(v.PlaceCount, c.places) << c.body;
    }
}

TEST(Settings, BooleansAreWordsOrIntegers) {
    struct Case {
        const char* text;
        bool value;
    } cases[] = {{"yes", true}, {"2", true},      {"0", false},   {"False", false}, {"TRUE", true},
                 {" 1 ", true}, {"1.0", true},    {"", true},     {"-1", true},     {"false", false}};
    // Only "0", "false" and "False" turn the default off here; every other text ends up true,
    // either parsed as true or left at the default, so the table pins which texts read as false.
    for (const auto& c : cases) {
        TempDir dir;
        // Log/Show defaults to true, so the default shows for the texts that are no boolean.
        const TSettingsValues v = ReadFrom(dir, std::string("<MainForm><Log><Show>") + c.text + "</Show></Log></MainForm>");
        EXPECT_EQ(v.LogShow, c.value) << c.text;
    }
}

// The four place values go out as MainForm attributes and the booleans as 0 or 1, the form the
// reader takes back.
TEST(Settings, WhatIsWrittenAtCloseReadsBack) {
    TempDir dir;
    const std::string path = dir.file("ulvet-dlms.xml");
    TSettingsValues w;
    w.Language = "Deutsch";
    w.Scale = 80;
    w.State = kWindowMaximized;
    w.Left = 20;
    w.Top = 30;
    w.Width = 1000;
    w.Height = 700;
    w.TreeSplitter = 260;
    w.LogShow = false;
    w.LogScroll = false;
    w.TraceHDLC = true;
    w.TraceDLMS = true;
    w.PlaceCount = 7;
    {
        TSettings s(path);
        s.WriteAtClose(w);
    }
    const std::string text = ReadTextFile(path);
    EXPECT_NE(text.find("<MainForm Left=\"20\" Top=\"30\" Width=\"1000\" Height=\"700\">"), std::string::npos);
    EXPECT_NE(text.find("<Show>0</Show>"), std::string::npos);
    EXPECT_NE(text.find("<HDLC>1</HDLC>"), std::string::npos);
    EXPECT_NE(text.find("<Param NumPlace=\"7\""), std::string::npos);
    // Exception tracing and the endpoints are never written.
    EXPECT_EQ(text.find("Exception"), std::string::npos);
    EXPECT_EQ(text.find("Tiben"), std::string::npos);
    // A new TSettings reads back what the first one wrote; Top and Height are checked only in the
    // text above.
    const TSettingsValues r = TSettings(path).Read();
    EXPECT_EQ(r.Language, "Deutsch");
    EXPECT_EQ(r.Scale, 80);
    EXPECT_EQ(r.State, kWindowMaximized);
    EXPECT_EQ(r.Left, 20);
    EXPECT_EQ(r.Width, 1000);
    EXPECT_EQ(r.TreeSplitter, 260);
    EXPECT_FALSE(r.LogShow);
    EXPECT_FALSE(r.LogScroll);
    EXPECT_TRUE(r.TraceHDLC);
    EXPECT_TRUE(r.TraceDLMS);
    EXPECT_EQ(r.PlaceCount, 7);
}

TEST(Settings, EndpointsAndThePortTableComeFromTheFile) {
    TestHost host;
    // The scoped host takes the log, so the refused port entries can be checked by their text.
    ScopedHost scoped(host);
    TempDir dir;
    const TSettingsValues v = ReadFrom(dir,
                                       "<Tiben><server_ip_adr>10.1.2.3</server_ip_adr><server_port>70003</server_port>"
                                       "<bind_port2>31000</bind_port2></Tiben>"
                                       "<ComPorts><COM1>/dev/ttyUSB0</COM1><COM3>/dev/serial/by-id/usb-x</COM3>"
                                       "<COM4>/etc/passwd</COM4><COM5>/dev/../etc/shadow</COM5><COM999>/dev/x</COM999>"
                                       "</ComPorts>");
    EXPECT_EQ(v.Tiben1.ServerIpAdr, "10.1.2.3");
    // 70003 does not fit in 16 bits: 70003 - 65536 = 4467 is the port kept.
    EXPECT_EQ(v.Tiben1.ServerPort, static_cast<uint16_t>(70003));  // the low 16 bits
    EXPECT_EQ(v.Tiben2.BindPort, 31000);
    // The map keys are the numbers after COM. COM4 and COM5 fail the /dev check and are logged as
    // "COMn: path"; COM999 is missing too although its path is under /dev, so it is refused on its
    // number.
    EXPECT_EQ(v.ComPorts, (std::map<int, std::string>{{1, "/dev/ttyUSB0"}, {3, "/dev/serial/by-id/usb-x"}}));
    EXPECT_TRUE(host.Logged("COM4: /etc/passwd"));
    EXPECT_TRUE(host.Logged("COM5: /dev/../etc/shadow"));
}

TEST(Settings, APlacePortIsTrimmedAndStoredAtOnce) {
    TempDir dir;
    const std::string path = dir.file("ulvet-dlms.xml");
    // Port numbers start at 1 and NumPlace is 3, so three entries come back.
    WriteTextFile(path, Doc("<Param NumPlace=\"3\"><Port1> COM2 </Port1><Port3>COM9</Port3></Param>"));
    TSettings s(path);
    // Port1's blanks are trimmed and the absent Port2 gives an empty name.
    EXPECT_EQ(s.ReadPlacePorts(3), (std::vector<std::string>{"COM2", "", "COM9"}));
    // Each write reaches the file at once: the fresh TSettings below sees both without any
    // WriteAtClose, and writing an empty name removes the Port3 element rather than leaving it
    // empty.
    s.WritePlacePort(2, "COM5");
    s.WritePlacePort(3, "");
    EXPECT_EQ(TSettings(path).ReadPlacePorts(3), (std::vector<std::string>{"COM2", "COM5", ""}));
    EXPECT_EQ(ReadTextFile(path).find("Port3"), std::string::npos);
    // Trimming removes tabs and line ends as well as spaces.
    EXPECT_EQ(TrimPortName("\t COM7 \r\n"), "COM7");
}

TEST(Settings, AFileOfAnotherKindIsRefused) {
    TempDir dir;
    const std::string path = dir.file("ulvet-dlms.xml");
    WriteTextFile(path, "<?xml version=\"1.0\"?><doc app=\"ulvet-dlms\" id=\"meters\" ver=\"1.0\"/>");
    // The constructor throws Exception both for well-formed XML whose root id is not "setting" and
    // for text that is not XML.
    EXPECT_THROW(TSettings s(path), Exception);
    WriteTextFile(path, "not xml");
    EXPECT_THROW(TSettings s(path), Exception);
}

TEST(Settings, DevicePathsAreUnderDev) {
    struct Case {
        const char* path;
        bool ok;
    } cases[] = {{"/dev/ttyUSB0", true}, {"/dev/serial/by-id/x", true}, {"/dev/", false}, {"/dev", false},
                 {"/dev/./tty", false},  {"/dev/../etc", false},        {"dev/tty", false}, {"/dev//tty", false},
                 {"/etc/passwd", false}, {"/dev/tty\n", false}};
    // Only a path under /dev/ with something after it passes; the bare directory, a relative path,
    // a "." or ".." part, an empty part from a double slash and a trailing newline are all
    // refused.
    for (const auto& c : cases) EXPECT_EQ(IsDevicePath(c.path), c.ok) << c.path;
}

TEST(WindowPlace, StoredPlacesAreFittedToTheScreenArea) {
    const TWindowRect fhd{0, 0, 1920, 1050};       // the primary screen, less a panel
    const TWindowRect right{1920, 0, 1280, 1024};  // a second screen to its right
    const TWindowRect defaults{8, 8, 640, 480};
    struct Case {
        const char* what;
        TWindowRect stored;
        std::vector<TWindowRect> areas;
        int minWidth, minHeight;
        TWindowRect placed;
    } cases[] = {
        {"fits as it is", {100, 50, 900, 600}, {fhd}, 640, 480, {100, 50, 900, 600}},
        {"on the second screen", {2000, 100, 900, 600}, {fhd, right}, 640, 480, {2000, 100, 900, 600}},
        {"larger than the screen", {8, 8, 5000, 4000}, {fhd}, 640, 480, {0, 0, 1920, 1050}},
        {"larger than any screen", {8, 8, 40000, 40000}, {fhd}, 640, 480, {8, 8, 640, 480}},
        {"larger than the second screen", {2000, 10, 3000, 3000}, {fhd, right}, 640, 480, {1920, 0, 1280, 1024}},
        {"hanging over the edge", {1800, 900, 800, 600}, {fhd}, 640, 480, {1120, 450, 800, 600}},
        {"left of every screen", {-5000, 100, 800, 600}, {fhd, right}, 640, 480, {0, 100, 800, 600}},
        {"below the minimum", {100, 100, 200, 100}, {fhd}, 640, 480, {100, 100, 640, 480}},
        {"the minimum larger than the screen", {0, 0, 1500, 1000}, {{0, 0, 1024, 768}}, 1066, 800,
         {0, 0, 1024, 768}},
        {"int32 extremes", {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX}, {fhd}, 640, 480, {8, 8, 640, 480}},
        {"negative and zero sizes", {INT32_MIN, INT32_MAX, INT32_MIN, 0}, {fhd}, 640, 480, {8, 8, 640, 480}},
        {"a size beyond any screen", {10, 10, 32768, 700}, {fhd}, 640, 480, {10, 10, 640, 480}},
        {"no screen known", {INT32_MAX, 5, 40000, 700}, {}, 640, 480, {8, 8, 640, 480}},
        {"no screen, sane values", {3000, 3000, 2000, 2000}, {}, 640, 480, {3000, 3000, 2000, 2000}},
    };
    // Hanging over the edge: 1800+800 passes 1920, so left becomes 1920-800 = 1120 and top
    // 1050-600 = 450 with the size kept; a window left of every screen moves to x 0; one below the
    // minimum grows to 640x480 in place; a minimum of 1066x800 beyond a 1024x768 screen gives way
    // to the screen; with no screen known, sane values are kept and absurd ones give the defaults.
    for (const auto& c : cases) {
        const TWindowRect r = FitWindowRect(c.stored, c.areas, defaults, c.minWidth, c.minHeight);
        EXPECT_EQ(r, c.placed) << c.what << ": " << r.Left << "," << r.Top << " " << r.Width << "x" << r.Height;
    }
}

// The window system's frame (a title bar of 30, borders of 2) is on the
// screen too: the window with its frame is held on the work area.
TEST(WindowPlace, TheFrameStaysOnTheWorkAreaToo) {
    const TWindowRect area{0, 0, 1600, 1000};
    const TWindowRect defaults{8, 8, 640, 480};
    // The sides are left, top, right and bottom, as the bounds checks in the next test read them.
    const TWindowFrame frame{2, 30, 2, 2};
    struct Case {
        const char* what;
        TWindowRect stored;
        TWindowFrame frame;
        int minWidth, minHeight;
        TWindowRect placed;
    } cases[] = {
        {"fits with its frame", {100, 80, 1200, 800}, frame, 640, 480, {100, 80, 1200, 800}},
        {"the whole work area", {0, 0, 1600, 1000}, frame, 640, 480, {2, 30, 1596, 968}},
        {"larger than the work area", {0, 0, 2666, 1666}, frame, 1066, 800, {2, 30, 1596, 968}},
        {"the frame over the top edge", {300, 10, 800, 600}, frame, 640, 480, {300, 30, 800, 600}},
        {"the frame over the bottom edge", {300, 400, 800, 600}, frame, 640, 480, {300, 398, 800, 600}},
        {"the minimum and the frame larger than the area", {0, 0, 500, 500}, frame, 1600, 1000, {2, 30, 1596, 968}},
        {"no frame", {0, 0, 1600, 1000}, {}, 640, 480, {0, 0, 1600, 1000}},
        {"absurd frame sides are held", {0, 0, 1600, 1000}, {INT32_MIN, INT32_MAX, -5, 0}, 640, 480,
         {0, 1000, 1600, 1}},
    };
    // The whole area 1600x1000 becomes 2,30 and 1600-2-2 = 1596 by 1000-30-2 = 968, so the frame
    // fits inside; a window at top 400 and 600 high would put its bottom border at 1002, so it
    // moves up to 1000-2-600 = 398; a minimum larger than the area gives way to the area less the
    // frame.
    for (const auto& c : cases) {
        const TWindowRect r = FitWindowRect(c.stored, {area}, defaults, c.minWidth, c.minHeight, c.frame);
        EXPECT_EQ(r, c.placed) << c.what << ": " << r.Left << "," << r.Top << " " << r.Width << "x" << r.Height;
    }
}

// The scale commands one after another, as the main window applies them: at
// every scale the window with its frame stays on the work area; a window
// that the work area cut or moved returns to its size and place when the
// scale returns; one the user moved or resized meanwhile keeps that.
TEST(WindowPlace, AScaleThatReturnsGivesTheWindowItsSizeAndPlaceBack) {
    const TWindowRect area{0, 0, 1600, 1000};
    const TWindowRect defaults{8, 8, 640, 480};
    // A step: a new scale, or the user (or the window system) giving the
    // window another rectangle at the scale it has.
    struct Step {
        int scale;             // 0: the window gets `set`
        TWindowRect set;
        TWindowRect expected;  // the window's rectangle after the step ({}: not checked)
    };
    struct Case {
        const char* what;
        TWindowRect stored;  // at scale 100
        TWindowFrame frame;
        std::vector<Step> steps;
    } cases[] = {
        {"No scale to Scale 4 and back",
         {100, 50, 1200, 800},
         {2, 30, 2, 2},
         {{90, {}, {100, 50, 1333, 888}},
          {80, {}, {}},
          {70, {}, {}},
          {60, {}, {2, 30, 1596, 968}},
          {100, {}, {100, 50, 1200, 800}}}},
        {"the whole work area, Scale 4 and back", {2, 30, 1596, 968}, {2, 30, 2, 2},
         {{60, {}, {2, 30, 1596, 968}}, {100, {}, {2, 30, 1596, 968}}}},
        {"a window at the bottom right, Scale 2 and back",
         {700, 400, 800, 500},
         {2, 30, 2, 2},
         {{80, {}, {598, 373, 1000, 625}}, {100, {}, {700, 400, 800, 500}}}},
        {"shifted by its frame when shown",
         {100, 50, 1200, 800},
         {2, 30, 2, 2},
         {{0, {102, 80, 1200, 800}, {}}, {60, {}, {}}, {100, {}, {100, 50, 1200, 800}}}},
        {"moved by the user at Scale 4",
         {100, 50, 1200, 800},
         {2, 30, 2, 2},
         {{60, {}, {2, 30, 1596, 968}}, {0, {2, 130, 1596, 868}, {}}, {100, {}, {2, 130, 957, 520}}}},
        {"resized by the user at Scale 2",
         {100, 50, 1200, 800},
         {2, 30, 2, 2},
         {{80, {}, {}}, {0, {100, 50, 1000, 700}, {}}, {100, {}, {100, 50, 800, 560}}}},
        {"without a frame", {0, 0, 1600, 1000}, {}, {{60, {}, {0, 0, 1600, 1000}}, {100, {}, {0, 0, 1600, 1000}}}},
    };
    for (const auto& c : cases) {
        int scale = 100;
        // The minimum window at scale s is the design size times 100/s: at 60, 640x480 becomes
        // 1066x800.
        auto minimumAt = [](int s, int design) { return design * 100 / s; };
        // Fitting turns the wish into a rectangle at the current scale, holds it on the area with
        // that minimum and the frame, and keeps the result in Placed, which the next
        // NextWindowWish compares with the window.
        auto fit = [&](TWindowWish wish) {
            wish.Placed = FitWindowRect(WishedWindowRect(wish, scale), {area}, defaults, minimumAt(scale, 640),
                                        minimumAt(scale, 480), c.frame);
            return wish;
        };
        // The stored rectangle is fitted at 100 before any step. In the user-moved case the window
        // set to 2,130,1596,868 at 60 becomes the wish, so back at 100 it keeps that place and
        // scales to 1596*60/100 = 957 by 868*60/100 = 520.
        TWindowWish wish = fit({c.stored, scale, {}});
        TWindowRect window = wish.Placed;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            // A step without a scale only sets the window's rectangle, as the user or the window
            // system would, without fitting; the next scale step has to notice the change.
            if (step.scale == 0) {
                window = step.set;
                continue;
            }
            const int old = scale;
            scale = step.scale;
            // The wish is updated from the window as it is, at the scale it was placed for, before
            // the new scale applies. At 90 the stored 1200x800 becomes 1200*100/90 = 1333 by
            // 800*100/90 = 888 and still fits; at 60 it would be 2000x1333, so the area with its
            // frame gives 2,30,1596,968; back at 100 the kept wish gives 100,50,1200,800 again.
            wish = fit(NextWindowWish(wish, window, old, c.frame));
            window = wish.Placed;
            const std::string at = std::string(c.what) + ", step " + std::to_string(i + 1) + " (scale " +
                                   std::to_string(scale) + "): " + std::to_string(window.Left) + "," +
                                   std::to_string(window.Top) + " " + std::to_string(window.Width) + "x" +
                                   std::to_string(window.Height);
            // At every scale step the window plus its frame must lie inside the work area.
            EXPECT_GE(window.Left - c.frame.Left, area.Left) << at;
            EXPECT_GE(window.Top - c.frame.Top, area.Top) << at;
            EXPECT_LE(window.Left + window.Width + c.frame.Right, area.Left + area.Width) << at;
            EXPECT_LE(window.Top + window.Height + c.frame.Bottom, area.Top + area.Height) << at;
            // An expected rectangle left empty has width 0 and is not compared.
            if (step.expected.Width > 0) {
                EXPECT_EQ(window, step.expected) << at;
            }
        }
    }
}

// The wish kept between scales: what it takes from the window and what it
// gives at another scale.
TEST(WindowPlace, WishesAcrossScales) {
    // Wanted 100,50,2000,1333 at scale 60 is what the window asks for; Placed 2,30,1596,968 is
    // what the work area gave it.
    const TWindowWish wish{{100, 50, 2000, 1333}, 60, {2, 30, 1596, 968}};
    const TWindowFrame frame{2, 30, 2, 2};
    struct Case {
        const char* what;
        TWindowWish wish;
        TWindowRect current;
        TWindowFrame frame;
        TWindowWish next;  // Placed not compared
    } cases[] = {
        {"as placed: the wish goes on", wish, {2, 30, 1596, 968}, frame, {{100, 50, 2000, 1333}, 60, {}}},
        {"shifted by the frame", wish, {4, 60, 1596, 968}, frame, {{100, 50, 2000, 1333}, 60, {}}},
        {"moved beyond the frame", wish, {40, 60, 1596, 968}, frame, {{40, 60, 2000, 1333}, 60, {}}},
        {"resized", wish, {2, 30, 1000, 700}, frame, {{100, 50, 1000, 700}, 80, {}}},
        {"nothing wanted yet", {}, {10, 20, 900, 600}, frame, {{10, 20, 900, 600}, 80, {}}},
        {"without a frame, one pixel is a move", wish, {3, 30, 1596, 968}, {}, {{3, 30, 2000, 1333}, 60, {}}},
    };
    for (const auto& c : cases) {
        // The window is compared with Placed: a difference of exactly the frame offsets (4-2,
        // 60-30) is no move and the wish stays; a larger move takes the new place but keeps the
        // wanted size and scale; a new size takes that size at the current scale 80 and keeps the
        // wanted place; with nothing wanted the window is taken whole; with no frame, one pixel
        // counts as a move.
        const TWindowWish next = NextWindowWish(c.wish, c.current, 80, c.frame);
        EXPECT_EQ(next.Wanted, c.next.Wanted) << c.what;
        EXPECT_EQ(next.Scale, c.next.Scale) << c.what;
    }
    // The size at another scale: by the ratio, within the window system's
    // limits; the place as it is.
    EXPECT_EQ(WishedWindowRect(wish, 100), (TWindowRect{100, 50, 1200, 799}));
    EXPECT_EQ(WishedWindowRect(wish, 60), wish.Wanted);
    EXPECT_EQ(WishedWindowRect({{5, 6, 30000, 30000}, 100, {}}, 60), (TWindowRect{5, 6, 32767, 32767}));
    EXPECT_EQ(WishedWindowRect({{5, 6, 700, 500}, 0, {}}, 60), (TWindowRect{5, 6, 700, 500}));
}

// A settings file the user made owner-only stays so through the saves.
TEST(Settings, AnOwnerOnlyFileStaysOwnerOnly) {
    TempDir dir;
    const std::string path = dir.file("ulvet-dlms.xml");
    TSettings settings(path);
    // The file is made owner read and write only; after a close write and a port write its
    // permission bits, st_mode & 0777, must still be 0600.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    settings.WriteAtClose(settings.Read());
    settings.WritePlacePort(1, "COM3");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
