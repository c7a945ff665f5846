// The meter tree file and the meter files: exact files written, round trips,
// and what a broken or hostile file does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "Dialogs.h"
#include "Dlmsobjectlist.h"
#include "Language.h"
#include "Shell_test_util.h"

using namespace shell_test;

namespace {

const char* const kName1 = "profile202403050907030042.xml";
const char* const kName2 = "profile202403050907030043.xml";
const char* const kName3 = "profile202403050907030044.xml";

std::string Doc(const std::string& id, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<doc app=\"ulvet-dlms\" id=\"" + id +
           "\" ver=\"1.0\">\n" + body + "</doc>\n";
}

mode_t Mode(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

std::unique_ptr<TDLMSObjectElement> Entry(uint16_t classId, std::array<uint8_t, 6> ln, std::vector<uint8_t> attributes,
                                          std::vector<uint8_t> methods) {
    auto e = std::make_unique<TDLMSObjectElement>();
    e->SetClassId(classId);
    e->SetLogicalNameBytes(ln.data());
    for (size_t i = 0; i < attributes.size(); ++i) e->AddAttributeAccess(static_cast<int8_t>(i + 1), attributes[i]);
    for (size_t i = 0; i < methods.size(); ++i) e->AddMethodAccess(static_cast<int8_t>(i + 1), methods[i]);
    return e;
}

std::unique_ptr<TParamElement> Param(const std::string& title, std::array<uint8_t, 6> ln, uint16_t classId,
                                     int8_t index, uint8_t kind = kParamKindUser) {
    auto p = std::make_unique<TParamElement>();
    p->Kind = kind;
    p->Title = title;
    p->Flags = kParamUserEnabled;
    p->Column = "Value";
    p->LogicalName = ln;
    p->ClassId = classId;
    p->Index = index;
    return p;
}

std::unique_ptr<TFrameElement> Frame(const std::string& title, int type, uint16_t flags = kFrameEnabled) {
    auto f = std::make_unique<TFrameElement>();
    f->Title = title;
    f->Type = type;
    f->Flags = flags;
    return f;
}

// A profile with settings, an object list and frames of every kind that is stored.
void FillProfile(TProfileElement& p) {
    p.ProfileName = "Feeder 7";
    p.DeviceID = "Ulvet M3";
    p.CommunicationMedia = kMediaTcp;
    p.IPAddress = "127.0.0.1";
    p.IPPort = 4059;
    p.ClientAddress = 1;
    p.Authentication = kAuthLow;
    p.Password = "12345678";
    p.PasswordRequest = true;
    p.ServerPhysicalAddress = 17;
    p.ServerScheme = 2;
    p.ObjectList.Add(Entry(3, {1, 0, 1, 8, 0, 255}, {1, 1, 1}, {0}));
    p.ObjectList.At(0)->SetScalerUnit(-2, 30);
    p.ObjectList.Add(Entry(8, {0, 0, 1, 0, 0, 255}, {1, 3, 1}, {1, 1}));
    auto manual = Frame("Energies", kFrameManual);
    manual->AddUserParam(Param("A+", {1, 0, 1, 8, 0, 255}, 3, 2));
    manual->AddUserParam(Param("Reset", {1, 0, 1, 8, 0, 255}, 3, -1));
    manual->Params.Add(Param("cell", {0, 0, 0, 0, 0, 0}, 0, 2, kParamKindProfileCell));
    auto clock = Frame("Clock", kFrameDateTime);
    clock->AddUserParam(Param("Time", {0, 0, 1, 0, 0, 255}, 8, 2));
    manual->SubFrames.Add(std::move(clock));
    p.Frames.Add(std::move(manual));
    auto tariffs = Frame("Tariffs", kFrameMorvaskTariffs, 0);
    tariffs->AddUserParam(Param("Calendar", {0, 0, 13, 0, 0, 255}, 20, 2));
    p.Frames.Add(std::move(tariffs));
}

// A folder holding a sub-folder and two meters, and a meter at the top level.
void StationTree(TreeFixture& f) {
    TMeterNode* station = f.Folder(nullptr, "Station");
    f.Folder(station, "Empty");
    f.Meter(station, "M1");
    f.Meter(station, "M2");
    f.Meter(nullptr, "M3");
}

}  // namespace

TEST(MeterFileName, TwentyNineCharactersOfUtcTime) {
    EXPECT_EQ(MeterFileNameAt(FixedTime()), "profile202403050907030042.xml");
    EXPECT_EQ(MeterFileNameAt(FixedTime()).size(), 29u);
}

TEST(MeterFileName, OnlyPlainNamesInsideTheFolder) {
    struct Case {
        const char* name;
        bool plain;
    } cases[] = {{"profile202403050907030042.xml", true}, {"a..b.xml", true},   {"meter 1.xml", true},
                 {"", false},   {".", false},  {"..", false},     {"../settings.xml", false},
                 {"/etc/passwd", false},       {"sub/m.xml", false}, {"a\\b.xml", false}, {"a\nb.xml", false}};
    for (const auto& c : cases) EXPECT_EQ(IsPlainMeterFileName(c.name), c.plain) << c.name;
}

TEST(MeterStorage, NewNamesAreUniqueOnDiskAndInMemory) {
    TreeFixture f;
    f.tick = 0;
    f.storage.Clock = [] { return FixedTime(); };
    std::filesystem::create_directory(f.storage.MetersFolder());
    WriteTextFile(f.storage.MeterFilePath(kName1), "x");
    TMeterNode* m = f.Meter(nullptr, "A");
    m->Data.Profile->FileName = kName2;
    EXPECT_EQ(f.storage.NewMeterFileName(), kName3);
}

TEST(MeterStorage, TreeFileHoldsFoldersAndMetersInTreeOrder) {
    TreeFixture f;
    StationTree(f);
    ASSERT_TRUE(f.storage.SaveMeterTree());
    EXPECT_EQ(f.TreeText(), Doc("meters",
                                "\t<folder title=\"Station\">\n"
                                "\t\t<folder title=\"Empty\" />\n"
                                "\t\t<file name=\"profile202403050907030042.xml\" />\n"
                                "\t\t<file name=\"profile202403050907030043.xml\" />\n"
                                "\t</folder>\n"
                                "\t<file name=\"profile202403050907030044.xml\" />\n"));
    // The tree names only meter files that exist: a meter that has none yet
    // gets it, whole, before it is named.
    for (const char* name : {kName1, kName2, kName3})
        EXPECT_NE(ReadTextFile(f.storage.MeterFilePath(name)).find("</config>"), std::string::npos) << name;
    EXPECT_EQ(Mode(f.storage.MetersFolder()), 0700u);
    EXPECT_EQ(Mode(f.storage.TreeFileName()), 0600u);
}

TEST(MeterStorage, SaveAllAndLoadGiveTheSameTree) {
    TreeFixture f;
    StationTree(f);
    struct Recorder : IProgress {
        int maximum = -1, position = -1;
        void SetMaximum(int m) override { maximum = m; }
        void SetPosition(int p) override { position = p; }
    } recorder;
    EXPECT_EQ(f.storage.CountMeters(), 3);
    ASSERT_TRUE(f.storage.SaveAll(&recorder));
    EXPECT_EQ(recorder.position, 3);
    for (const char* name : {kName1, kName2, kName3}) {
        EXPECT_TRUE(std::filesystem::exists(f.storage.MeterFilePath(name))) << name;
        EXPECT_EQ(Mode(f.storage.MeterFilePath(name)), 0600u) << name;
    }

    TMeterTree tree;
    TProfileList profiles;
    TMeterStorage loader(f.home.path(), tree, profiles);
    loader.LoadMeters(&recorder);
    EXPECT_EQ(recorder.maximum, 3);
    EXPECT_EQ(Shape(tree.Root()), "Station{Empty{}M1;M2;}M3;");
    ASSERT_EQ(profiles.Count(), 3);
    EXPECT_EQ(profiles[0]->FileName, kName1);
    // Every meter has its object-list node first.
    TMeterNode* m1 = tree.FirstTopLevel()->Child(1);
    ASSERT_EQ(m1->Data.Kind, kNodeMeter);
    EXPECT_EQ(m1->FirstChild()->Data.Kind, kNodeObjectList);
    EXPECT_TRUE(f.host.Lines().empty());
}

TEST(MeterStorage, MeterFileHoldsSettingsObjectListAndFrames) {
    TreeFixture f;
    TMeterNode* m = f.Meter(nullptr, "x");
    FillProfile(*m->Data.Profile);
    ASSERT_TRUE(f.storage.SaveMeterFile(*m->Data.Profile, kMeterPartsAll));
    const std::string path = f.storage.MeterFilePath(kName1);
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_EQ(ReadTextFile(path),
              Doc("meter",
                  "\t<meter ProfileName=\"Feeder 7\" DeviceID=\"Ulvet M3\">\n"
                  "\t\t<config>\n"
                  "\t\t\t<ManufacturerID></ManufacturerID>\n"
                  "\t\t\t<MeterSerNum></MeterSerNum>\n"
                  "\t\t\t<CommunicationMedia>1</CommunicationMedia>\n"
                  "\t\t\t<StartProtocol>1</StartProtocol>\n"
                  "\t\t\t<Authentication>1</Authentication>\n"
                  "\t\t\t<AppContext>1</AppContext>\n"
                  "\t\t\t<Password>12345678</Password>\n"
                  "\t\t\t<PasswordRequest>1</PasswordRequest>\n"
                  "\t\t\t<WithCipher>0</WithCipher>\n"
                  "\t\t\t<Client>\n\t\t\t\t<Address>1</Address>\n\t\t\t</Client>\n"
                  "\t\t\t<Server>\n\t\t\t\t<Scheme>2</Scheme>\n\t\t\t\t<LogicalAddress>1</LogicalAddress>\n"
                  "\t\t\t\t<PhysicalAddress>17</PhysicalAddress>\n\t\t\t</Server>\n"
                  "\t\t\t<Com>\n\t\t\t\t<Port>COM1</Port>\n\t\t\t\t<Data>8</Data>\n\t\t\t\t<Parity>0</Parity>\n"
                  "\t\t\t\t<Stop>0</Stop>\n\t\t\t\t<Baud>19200</Baud>\n\t\t\t\t<UseTibenPorts>0</UseTibenPorts>\n"
                  "\t\t\t</Com>\n"
                  "\t\t\t<Modem>\n\t\t\t\t<Init></Init>\n\t\t\t\t<Dial></Dial>\n\t\t\t</Modem>\n"
                  "\t\t\t<IP>\n\t\t\t\t<Address>127.0.0.1</Address>\n\t\t\t\t<Port>4059</Port>\n\t\t\t</IP>\n"
                  "\t\t\t<Cosem>\n\t\t\t\t<TxBufSize>256</TxBufSize>\n\t\t\t\t<RxBufSize>256</RxBufSize>\n"
                  "\t\t\t</Cosem>\n"
                  "\t\t\t<HDLC>\n\t\t\t\t<TxBufSize>128</TxBufSize>\n\t\t\t\t<RxBufSize>128</RxBufSize>\n"
                  "\t\t\t\t<TxWindow>1</TxWindow>\n\t\t\t\t<RxWindow>1</RxWindow>\n\t\t\t</HDLC>\n"
                  "\t\t\t<Timeout>\n\t\t\t\t<Interframe>50</Interframe>\n\t\t\t\t<Inactivity>20000</Inactivity>\n"
                  "\t\t\t\t<Response>5000</Response>\n\t\t\t\t<DiscToNDM>500</DiscToNDM>\n\t\t\t</Timeout>\n"
                  "\t\t\t<RepeateAttempts>3</RepeateAttempts>\n"
                  "\t\t</config>\n"
                  "\t\t<dlms>\n"
                  "\t\t\t<object logical_name=\"1-0:1.8.0*255\" class_id=\"3\" version=\"0\" scaler=\"-2\" "
                  "unit=\"30\">\n"
                  "\t\t\t\t<attribute access=\"1\" />\n\t\t\t\t<attribute access=\"1\" />\n"
                  "\t\t\t\t<attribute access=\"1\" />\n\t\t\t\t<method access=\"0\" />\n"
                  "\t\t\t</object>\n"
                  "\t\t\t<object logical_name=\"0-0:1.0.0*255\" class_id=\"8\" version=\"0\">\n"
                  "\t\t\t\t<attribute access=\"1\" />\n\t\t\t\t<attribute access=\"3\" />\n"
                  "\t\t\t\t<attribute access=\"1\" />\n\t\t\t\t<method access=\"1\" />\n"
                  "\t\t\t\t<method access=\"1\" />\n"
                  "\t\t\t</object>\n"
                  "\t\t</dlms>\n"
                  "\t\t<frames>\n"
                  "\t\t\t<frame title=\"Energies\" enabled=\"1\" type=\"100\">\n"
                  "\t\t\t\t<frame title=\"Clock\" enabled=\"1\" type=\"101\">\n"
                  "\t\t\t\t\t<parameter title=\"Time\" enabled=\"3\" column=\"Value\">\n"
                  "\t\t\t\t\t\t<object logical_name=\"0-0:1.0.0*255\" class_id=\"8\" index=\"2\" />\n"
                  "\t\t\t\t\t</parameter>\n"
                  "\t\t\t\t</frame>\n"
                  "\t\t\t\t<parameter title=\"A+\" enabled=\"3\" column=\"Value\">\n"
                  "\t\t\t\t\t<object logical_name=\"1-0:1.8.0*255\" class_id=\"3\" index=\"2\" />\n"
                  "\t\t\t\t</parameter>\n"
                  "\t\t\t\t<parameter title=\"Reset\" enabled=\"3\" column=\"Value\">\n"
                  "\t\t\t\t\t<object logical_name=\"1-0:1.8.0*255\" class_id=\"3\" index=\"-1\" />\n"
                  "\t\t\t\t</parameter>\n"
                  "\t\t\t</frame>\n"
                  "\t\t\t<frame title=\"Tariffs\" enabled=\"0\" type=\"150\" />\n"
                  "\t\t</frames>\n"
                  "\t</meter>\n"));
}

TEST(MeterStorage, MeterFileLoadsBackIntoTheSameProfileAndNodes) {
    TreeFixture f;
    TMeterNode* m = f.Meter(nullptr, "x");
    FillProfile(*m->Data.Profile);
    ASSERT_TRUE(f.storage.SaveAll(nullptr));

    TMeterTree tree;
    TProfileList profiles;
    TMeterStorage loader(f.home.path(), tree, profiles);
    std::vector<TMeterNode*> listNodes;
    loader.OnMeterLoaded = [&](TMeterNode* n) { listNodes.push_back(n); };
    loader.LoadMeters(nullptr);
    ASSERT_EQ(profiles.Count(), 1);
    TProfileElement& p = *profiles[0];
    TProfileElement expected;
    FillProfile(expected);
    expected.FileName = kName1;
    EXPECT_TRUE(static_cast<TProfileSettings&>(p) == static_cast<TProfileSettings&>(expected));
    ASSERT_EQ(p.ObjectList.Count(), 2u);
    EXPECT_EQ(p.ObjectList.At(0)->GetScaler(), -2);
    EXPECT_EQ(p.ObjectList.At(0)->GetUnit(), 30);
    EXPECT_EQ(p.ObjectList.At(1)->GetAttributeAccess(2), 3);
    EXPECT_EQ(p.ObjectList.At(1)->GetMethodAccessCount(), 2);
    ASSERT_EQ(p.Frames.Count(), 2);
    EXPECT_EQ(p.Frames[0]->Params.Count(), 2);  // the load-profile cell is not stored
    EXPECT_FALSE(p.Frames[0]->NoUserParams);
    EXPECT_EQ(p.Frames[0]->SubFrames[0]->Params[0]->ClassId, 8);
    EXPECT_EQ(p.Frames[0]->Params[1]->Index, -1);
    EXPECT_EQ(p.Frames[1]->Params.Count(), 0);  // tariff frames keep no parameters
    EXPECT_EQ(p.Frames[1]->Flags, 0);

    // Nodes: the object list with a register (3 attributes, 1 method) and a
    // clock (9 attributes, 6 methods), then the enabled frame and its sub-frame.
    ASSERT_EQ(listNodes.size(), 1u);
    TMeterNode* meter = tree.FirstTopLevel();
    ASSERT_EQ(meter->ChildCount(), 2);
    TMeterNode* list = meter->Child(0);
    EXPECT_EQ(list, listNodes[0]);
    ASSERT_EQ(list->ChildCount(), 2);
    EXPECT_EQ(list->Child(0)->Child(0)->ChildCount(), 3);
    EXPECT_EQ(list->Child(0)->Child(1)->ChildCount(), 1);
    EXPECT_EQ(list->Child(1)->Child(0)->ChildCount(), 9);
    EXPECT_EQ(list->Child(1)->Child(1)->ChildCount(), 6);
    EXPECT_EQ(meter->Child(1)->Data.Kind, kFrameManual);
    EXPECT_EQ(meter->Child(1)->FirstChild()->Data.Kind, kFrameDateTime);
    EXPECT_TRUE(f.host.Lines().empty());
}

TEST(MeterStorage, SettingsAreReadLikeTheFileSaysWithDefaultsForTheRest) {
    TreeFixture f;
    std::filesystem::create_directory(f.storage.MetersFolder());
    WriteTextFile(f.storage.TreeFileName(), Doc("meters", "<file name=\"m.xml\"/>"));
    WriteTextFile(f.storage.MeterFilePath("m.xml"),
                  Doc("meter",
                      "<meter ProfileName=\" Spaced \"><config>"
                      "<AppContext>3</AppContext><Client><Address>65552</Address></Client>"
                      "<PasswordRequest>true</PasswordRequest><WithCipher>TRUE</WithCipher>"
                      "<Com><UseTibenPorts>1.0</UseTibenPorts><Baud>9600</Baud></Com>"
                      "<IP><Port>abc</Port></IP>"
                      "</config><frames><frame title=\"F\" enabled=\"1\" type=\"100\">"
                      "<parameter title=\"P\"/></frame></frames></meter>"));
    f.storage.LoadMeters(nullptr);
    ASSERT_EQ(f.profiles.Count(), 1);
    const TProfileElement& p = *f.profiles[0];
    EXPECT_EQ(p.ProfileName, "Spaced");
    EXPECT_EQ(p.AppContext, 1);
    EXPECT_EQ(p.ClientAddress, 16);  // the low 16 bits
    EXPECT_TRUE(p.PasswordRequest);
    EXPECT_TRUE(p.WithCipher);
    EXPECT_FALSE(p.UseTibenPorts);  // "1.0" is no boolean: the default
    EXPECT_EQ(p.ComBaud, 9600);
    EXPECT_EQ(p.IPPort, 4059);
    EXPECT_EQ(p.ComPort, "COM1");
    const TParamElement& param = *p.Frames[0]->Params[0];
    EXPECT_EQ(param.Index, 2);
    EXPECT_EQ(param.LogicalName, (std::array<uint8_t, 6>{0, 0, 0, 0, 0, 255}));
    EXPECT_EQ(param.ClassId, 0);
}

TEST(MeterStorage, ABadObjectIsLoggedAndOnlyItIsSkipped) {
    struct Case {
        const char* object;
        bool loads;
    } cases[] = {
        {"<object logical_name=\"1-0:1.8.0*255\" class_id=\"3\" version=\"0\"/>", true},
        {"<object logical_name=\"1-0:1.8.0*255\" class_id=\"70000\" version=\"0\"/>", false},
        {"<object logical_name=\"1-0:1.8.0*255\" version=\"0\"/>", false},
        {"<object logical_name=\"1-0:1.8.0*255\" class_id=\"3\" version=\"256\"/>", false},
        {"<object logical_name=\"1-0:1\" class_id=\"3\" version=\"0\"/>", false},
        {"<object logical_name=\" \" class_id=\"3\" version=\"0\"/>", false},
        {"<object logical_name=\"1-0:1.8.0*255\" class_id=\"1\" version=\"0\"><attribute access=\"300\"/></object>",
         false},
        {"<object logical_name=\"1-0:1.8.0*255\" class_id=\"3\" version=\"0\" scaler=\"200\"/>", false},
        {"<object logical_name=\"1-0:1.8.0*255\" class_id=\"1\" version=\"0\" scaler=\"200\"/>", true},
    };
    for (const auto& c : cases) {
        TreeFixture f;
        std::filesystem::create_directory(f.storage.MetersFolder());
        WriteTextFile(f.storage.TreeFileName(), Doc("meters", "<file name=\"m.xml\"/>"));
        WriteTextFile(f.storage.MeterFilePath("m.xml"),
                      Doc("meter", std::string("<meter><dlms>") + c.object +
                                       "<object logical_name=\"0-0:1.0.0*255\" class_id=\"8\" version=\"0\"/>"
                                       "</dlms></meter>"));
        f.storage.LoadMeters(nullptr);
        ASSERT_EQ(f.profiles.Count(), 1) << c.object;
        EXPECT_EQ(f.profiles[0]->ObjectList.Count(), c.loads ? 2u : 1u) << c.object;
        EXPECT_EQ(f.host.Logged("XML file bad object: " + f.storage.MeterFilePath("m.xml")), !c.loads) << c.object;
    }
}

TEST(MeterStorage, MoreAttributesThanAnIdCanNameMakeABadObject) {
    TreeFixture f;
    std::filesystem::create_directory(f.storage.MetersFolder());
    WriteTextFile(f.storage.TreeFileName(), Doc("meters", "<file name=\"m.xml\"/>"));
    std::string many;
    for (int i = 0; i < 128; ++i) many += "<attribute access=\"1\"/>";
    WriteTextFile(f.storage.MeterFilePath("m.xml"),
                  Doc("meter", "<meter><dlms><object logical_name=\"0-0:1.0.0*255\" class_id=\"1\" version=\"0\">" +
                                   many + "</object></dlms></meter>"));
    f.storage.LoadMeters(nullptr);
    ASSERT_EQ(f.profiles.Count(), 1);
    EXPECT_EQ(f.profiles[0]->ObjectList.Count(), 0u);
}

TEST(MeterStorage, UnsafeAndRepeatedFileNamesAreLoggedAndSkipped) {
    TreeFixture f;
    std::filesystem::create_directory(f.storage.MetersFolder());
    WriteTextFile(f.home.file("secret.xml"), Doc("meter", "<meter ProfileName=\"outside\"/>"));
    WriteTextFile(f.storage.MeterFilePath("m.xml"), Doc("meter", "<meter ProfileName=\"M\"/>"));
    WriteTextFile(f.storage.TreeFileName(), Doc("meters",
                                                "<file name=\"../secret.xml\"/>"
                                                "<file name=\"" + f.home.file("secret.xml") + "\"/>"
                                                "<file name=\"m.xml\"/><file name=\"m.xml\"/>"
                                                "<file name=\"\"/>"));
    f.storage.LoadMeters(nullptr);
    EXPECT_EQ(Shape(f.tree.Root()), "M;");
    EXPECT_TRUE(f.host.Logged("Meter file name not allowed: ../secret.xml"));
    EXPECT_TRUE(f.host.Logged("Meter file name not allowed: " + f.home.file("secret.xml")));
    EXPECT_TRUE(f.host.Logged("Meter file already in the tree: m.xml"));
    // The next save keeps only what was loaded.
    ASSERT_TRUE(f.storage.SaveMeterTree());
    EXPECT_EQ(f.TreeText(), Doc("meters", "\t<file name=\"m.xml\" />\n"));
}

TEST(MeterStorage, AMeterFileThatFailsToLoadKeepsItsEntry) {
    TreeFixture f;
    std::filesystem::create_directory(f.storage.MetersFolder());
    WriteTextFile(f.storage.MeterFilePath("broken.xml"), "<doc app=\"ulvet-dlms\" id=\"meter\"><meter>");
    WriteTextFile(f.storage.MeterFilePath("foreign.xml"), Doc("language", ""));
    WriteTextFile(f.storage.MeterFilePath("good.xml"), Doc("meter", "<meter ProfileName=\"Good\"/>"));
    const std::string tree = Doc("meters",
                                 "\t<folder title=\"F\">\n"
                                 "\t\t<file name=\"broken.xml\" />\n"
                                 "\t\t<file name=\"missing.xml\" />\n"
                                 "\t</folder>\n"
                                 "\t<file name=\"foreign.xml\" />\n"
                                 "\t<file name=\"good.xml\" />\n");
    WriteTextFile(f.storage.TreeFileName(), tree);
    f.storage.LoadMeters(nullptr);
    EXPECT_EQ(Shape(f.tree.Root()), "F{!broken.xml;!missing.xml;}!foreign.xml;Good;");
    EXPECT_EQ(f.profiles.Count(), 1);
    EXPECT_TRUE(f.host.Logged("Error loading XML file: " + f.storage.MeterFilePath("broken.xml")));
    EXPECT_TRUE(f.host.Logged("Error creating XML file: " + f.storage.MeterFilePath("missing.xml")));
    EXPECT_TRUE(f.host.Logged("Error XML file: " + f.storage.MeterFilePath("foreign.xml")));
    // Saving the tree and saving everything keep the entries and leave their
    // files alone.
    ASSERT_TRUE(f.storage.SaveMeterTree());
    EXPECT_EQ(f.TreeText(), tree);
    EXPECT_TRUE(f.storage.SaveAll(nullptr));
    EXPECT_EQ(f.TreeText(), tree);
    EXPECT_FALSE(std::filesystem::exists(f.storage.MeterFilePath("missing.xml")));
    EXPECT_EQ(ReadTextFile(f.storage.MeterFilePath("foreign.xml")), Doc("language", ""));
}

TEST(MeterStorage, AFolderWithoutTitleKeepsItsMeters) {
    TreeFixture f;
    std::filesystem::create_directory(f.storage.MetersFolder());
    WriteTextFile(f.storage.MeterFilePath("m.xml"), Doc("meter", "<meter ProfileName=\"M\"/>"));
    WriteTextFile(f.storage.TreeFileName(),
                  Doc("meters", "<folder><file name=\"m.xml\"/></folder><folder title=\"\"/>"
                                "<!-- a comment --><other/>text"));
    f.storage.LoadMeters(nullptr);
    EXPECT_EQ(Shape(f.tree.Root()), "Folder{M;}Folder{}");
}

TEST(MeterStorage, NestingBeyondTheLimitIsLoggedNotFollowed) {
    TreeFixture f;
    std::filesystem::create_directory(f.storage.MetersFolder());
    std::string deep;
    for (int i = 0; i < kMaxFolderDepth + 5; ++i) deep += "<folder title=\"d\">";
    for (int i = 0; i < kMaxFolderDepth + 5; ++i) deep += "</folder>";
    WriteTextFile(f.storage.TreeFileName(), Doc("meters", deep));
    f.storage.LoadMeters(nullptr);
    int depth = 0;
    for (TMeterNode* n = f.tree.FirstTopLevel(); n; n = n->FirstChild()) ++depth;
    EXPECT_EQ(depth, kMaxFolderDepth);
    EXPECT_TRUE(f.host.Logged("XML file nested too deeply"));

    std::string frames;
    for (int i = 0; i < kMaxFrameDepth + 1; ++i) frames += "<frame title=\"f\" enabled=\"1\" type=\"100\">";
    for (int i = 0; i < kMaxFrameDepth + 1; ++i) frames += "</frame>";
    WriteTextFile(f.storage.MeterFilePath("m.xml"), Doc("meter", "<meter><frames>" + frames + "</frames></meter>"));
    WriteTextFile(f.storage.TreeFileName(), Doc("meters", "<file name=\"m.xml\"/>"));
    f.host.Clear();
    f.storage.LoadMeters(nullptr);
    // The meter loads with the frames it can hold; only what is too deep is
    // left out, and the log says so.
    EXPECT_EQ(Shape(f.tree.Root()), "Default;");
    int frameDepth = 0;
    for (const TFrameElement* fr = f.profiles[0]->Frames[0].get(); fr;
         fr = fr->SubFrames.Count() ? fr->SubFrames[0].get() : nullptr)
        ++frameDepth;
    EXPECT_EQ(frameDepth, kMaxFrameDepth);
    EXPECT_TRUE(f.host.Logged("XML file nested too deeply: " + f.storage.MeterFilePath("m.xml")));
}

TEST(MeterStorage, AFailedTreeSaveLeavesThePreviousFileWhole) {
    TreeFixture f;
    f.Meter(nullptr, "M1");
    ASSERT_TRUE(f.storage.SaveMeterTree());
    const std::string before = f.TreeText();
    f.Meter(nullptr, "M2");
    // The new tree file cannot be written where it goes first.
    std::filesystem::create_directory(f.storage.MetersFolder() + "/.meters.xml.new");
    EXPECT_FALSE(f.storage.SaveMeterTree());
    EXPECT_EQ(f.TreeText(), before);
    EXPECT_FALSE(f.host.Lines().empty());
    EXPECT_EQ(f.host.Lines().back().colour, clError);
}

TEST(MeterStorage, AFailedMeterFileSaveIsReportedAndTheOthersAreWritten) {
    TreeFixture f;
    TMeterNode* m1 = f.Meter(nullptr, "M1");
    f.Meter(nullptr, "M2");
    m1->Data.Profile->FileName = "taken.xml";
    std::filesystem::create_directories(f.storage.MeterFilePath("taken.xml"));
    EXPECT_FALSE(f.storage.SaveAll(nullptr));
    EXPECT_TRUE(std::filesystem::exists(f.storage.MeterFilePath(kName1)));
    EXPECT_EQ(f.TreeText(), Doc("meters", "\t<file name=\"taken.xml\" />\n"
                                          "\t<file name=\"profile202403050907030042.xml\" />\n"));
    EXPECT_EQ(f.host.Lines().size(), 1u);
}

TEST(MeterStorage, PartsAreReplacedAndTheRestOfTheFileStays) {
    TreeFixture f;
    TMeterNode* m = f.Meter(nullptr, "M");
    TProfileElement& p = *m->Data.Profile;
    FillProfile(p);
    ASSERT_TRUE(f.storage.SaveMeterFile(p, kMeterPartsAll));
    const std::string path = f.storage.MeterFilePath(kName1);
    // Settings only: the object list and frames stay as they were.
    p.ObjectList.Clear();
    p.Frames.Clear();
    p.ComBaud = 9600;
    ASSERT_TRUE(f.storage.SaveMeterFile(p, kMeterPartSettings));
    std::string text = ReadTextFile(path);
    EXPECT_NE(text.find("<Baud>9600</Baud>"), std::string::npos);
    EXPECT_NE(text.find("<dlms>"), std::string::npos);
    EXPECT_NE(text.find("<frames>"), std::string::npos);
    // The fast panel writes its keys only.
    p.ComPort = "/dev/ttyUSB0";
    p.ComBaud = 4800;
    ASSERT_TRUE(f.storage.SaveComPort(p));
    text = ReadTextFile(path);
    EXPECT_NE(text.find("<Port>/dev/ttyUSB0</Port>"), std::string::npos);
    EXPECT_NE(text.find("<Baud>9600</Baud>"), std::string::npos);
    // Frames without any frame: no "frames" element; the object list is
    // written last in "meter".
    p.ObjectList.Add(Entry(1, {0, 0, 96, 1, 0, 255}, {1, 1}, {}));
    ASSERT_TRUE(f.storage.SaveMeterFile(p, kMeterPartsAll));
    text = ReadTextFile(path);
    EXPECT_EQ(text.find("<frames"), std::string::npos);
    EXPECT_LT(text.find("</config>"), text.find("<dlms>"));
    EXPECT_LT(text.find("</dlms>"), text.find("</meter>"));
}

// The first write of a new meter's file with its object list: made ready on
// the window thread (the settings and frames taken there, as they are then)
// and run on another thread, it writes the file whole and once: the
// settings, the frames, then the list. Until it has run, a save of the tree
// or a Save all on the window thread leaves the file to it: neither writes
// it there, and the tree names it only once it exists. A write made ready
// and dropped unrun leaves the file to the tree's saves again.
TEST(MeterStorage, ANewMetersFileIsWrittenWholeByItsFirstListWriteOnAnotherThread) {
    TreeFixture f;
    TMeterNode* m = f.Meter(nullptr, "M");
    TProfileElement& p = *m->Data.Profile;
    FillProfile(p);
    f.Meter(nullptr, "Other");
    ASSERT_TRUE(p.FileName.empty());

    const std::function<bool()> write = f.storage.PrepareObjectListWrite(p);
    ASSERT_TRUE(write);
    ASSERT_EQ(p.FileName, kName1);
    const std::string path = f.storage.MeterFilePath(kName1);
    EXPECT_FALSE(f.storage.HasMeterFile(p));
    EXPECT_TRUE(f.storage.FirstWritePending(kName1));

    // Saves on the window thread meanwhile: the other meter's file is
    // written and named, this one is neither.
    ASSERT_TRUE(f.storage.SaveMeterTree());
    ASSERT_TRUE(f.storage.SaveAll(nullptr));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(f.TreeText(), Doc("meters", "\t<file name=\"profile202403050907030043.xml\" />\n"));

    bool written = false;
    std::thread writer([&] { written = write(); });
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_TRUE(f.storage.HasMeterFile(p));
    EXPECT_FALSE(f.storage.FirstWritePending(kName1));
    EXPECT_EQ(Mode(path), 0600u);
    const std::string text = ReadTextFile(path);
    EXPECT_LT(text.find("</config>"), text.find("<frames>"));
    EXPECT_LT(text.find("</frames>"), text.find("<dlms>"));
    EXPECT_LT(text.find("</dlms>"), text.find("</meter>"));
    ASSERT_TRUE(f.storage.SaveMeterTree());
    EXPECT_EQ(f.TreeText(), Doc("meters", "\t<file name=\"profile202403050907030042.xml\" />\n"
                                          "\t<file name=\"profile202403050907030043.xml\" />\n"));

    // It loads back whole: the settings, the frames and the list.
    TMeterTree tree;
    TProfileList profiles;
    TMeterStorage loader(f.home.path(), tree, profiles);
    loader.LoadMeters(nullptr);
    ASSERT_EQ(profiles.Count(), 2);
    const TProfileElement& back = *profiles[0];
    EXPECT_EQ(back.ProfileName, "Feeder 7");
    EXPECT_EQ(back.DeviceID, "Ulvet M3");
    EXPECT_EQ(back.Password, "12345678");
    EXPECT_EQ(back.IPPort, 4059);
    EXPECT_EQ(back.ServerPhysicalAddress, 17);
    ASSERT_EQ(back.Frames.Count(), 2);
    EXPECT_EQ(back.Frames[0]->Title, "Energies");
    ASSERT_EQ(back.Frames[0]->SubFrames.Count(), 1);
    EXPECT_EQ(back.Frames[0]->SubFrames[0]->Params.Count(), 1);
    EXPECT_EQ(back.Frames[1]->Title, "Tariffs");
    ASSERT_EQ(back.ObjectList.Count(), 2u);
    EXPECT_EQ(back.ObjectList.At(0)->GetLogicalName().ToText(), "1-0:1.8.0*255");
    EXPECT_EQ(back.ObjectList.At(0)->GetScaler(), -2);
    EXPECT_EQ(back.ObjectList.At(0)->GetUnit(), 30);
    EXPECT_EQ(back.ObjectList.At(1)->GetMethodAccessCount(), 2);
    EXPECT_TRUE(f.host.Lines().empty());

    // A later write of the list replaces the list only.
    p.ObjectList.At(0)->SetScalerUnit(-1, 27);
    const std::function<bool()> again = f.storage.PrepareObjectListWrite(p);
    EXPECT_FALSE(f.storage.FirstWritePending(kName1));
    ASSERT_TRUE(again && again());
    EXPECT_NE(ReadTextFile(path).find("scaler=\"-1\" unit=\"27\""), std::string::npos);

    // A write made ready and dropped: the tree's save writes the file itself.
    TMeterNode* third = f.Meter(nullptr, "Third");
    {
        const std::function<bool()> dropped = f.storage.PrepareObjectListWrite(*third->Data.Profile);
        ASSERT_TRUE(dropped);
        EXPECT_TRUE(f.storage.FirstWritePending(third->Data.Profile->FileName));
    }
    EXPECT_FALSE(f.storage.FirstWritePending(third->Data.Profile->FileName));
    ASSERT_TRUE(f.storage.SaveMeterTree());
    EXPECT_TRUE(f.storage.HasMeterFile(*third->Data.Profile));
    EXPECT_NE(f.TreeText().find(third->Data.Profile->FileName), std::string::npos);
}

// A first write that fails is logged in red and leaves nothing: no meter
// file, not in part, and no temporary; the file is then the tree's to write.
TEST(MeterStorage, AFailedFirstListWriteIsLoggedAndLeavesNoFile) {
    TreeFixture f;
    TMeterNode* m = f.Meter(nullptr, "M");
    TProfileElement& p = *m->Data.Profile;
    FillProfile(p);
    std::function<bool()> write;
    {
        // The draft made under a bound the whole file does not fit.
        const int64_t bound = MeterFileMaxSize();
        SetMeterFileMaxSize(1000);
        write = f.storage.PrepareObjectListWrite(p);
        SetMeterFileMaxSize(bound);
    }
    ASSERT_TRUE(write);
    bool written = true;
    std::thread writer([&] { written = write(); });
    writer.join();
    write = nullptr;
    EXPECT_FALSE(written);
    const std::string path = f.storage.MeterFilePath(p.FileName);
    ASSERT_EQ(f.host.Lines().size(), 1u);
    EXPECT_EQ(f.host.Lines()[0].text, "Error saving XML file: " + path + ": File too large");
    EXPECT_EQ(f.host.Lines()[0].colour, clError);
    EXPECT_FALSE(f.storage.HasMeterFile(p));
    EXPECT_FALSE(f.storage.FirstWritePending(p.FileName));
    EXPECT_TRUE(std::filesystem::is_empty(f.storage.MetersFolder()));
    ASSERT_TRUE(f.storage.SaveMeterTree());
    EXPECT_TRUE(f.storage.HasMeterFile(p));
    EXPECT_NE(f.TreeText().find(p.FileName), std::string::npos);
}

TEST(MeterStorage, AForeignMeterFileIsNeverOverwritten) {
    TreeFixture f;
    TMeterNode* m = f.Meter(nullptr, "M");
    m->Data.Profile->FileName = "foreign.xml";
    std::filesystem::create_directory(f.storage.MetersFolder());
    WriteTextFile(f.storage.MeterFilePath("foreign.xml"), "not xml at all");
    EXPECT_FALSE(f.storage.SaveMeterFile(*m->Data.Profile, kMeterPartsAll));
    EXPECT_EQ(ReadTextFile(f.storage.MeterFilePath("foreign.xml")), "not xml at all");
}

namespace {

std::vector<std::string> KeptFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().find("-kept-") != std::string::npos) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(MeterStorage, KeptFilesAreNamedByTheTimeBesideTheOriginal) {
    EXPECT_EQ(TMeterStorage::KeptFileName("meters.xml", FixedTime(), 0), "meters-kept-20240305090703.xml");
    EXPECT_EQ(TMeterStorage::KeptFileName("meters.xml", FixedTime(), 2), "meters-kept-20240305090703-2.xml");
    EXPECT_EQ(TMeterStorage::KeptFileName("noext", FixedTime(), 0), "noext-kept-20240305090703");
}

// What the tree could not take in from meters.xml (folders nested too deeply,
// entries it refused, elements it has no place for) is never cut away by a
// save: the file is kept as it was read before the tree replaces it.
TEST(MeterStorage, ATreeFileTheTreeCouldNotTakeInWholeIsKeptBeforeItIsReplaced) {
    std::string deep;
    for (int i = 0; i < kMaxFolderDepth + 3; ++i) deep += "<folder title=\"d\">";
    deep += "<file name=\"deep.xml\"/>";
    for (int i = 0; i < kMaxFolderDepth + 3; ++i) deep += "</folder>";
    struct Case {
        const char* what;
        std::string body;
        bool kept;
    } cases[] = {
        {"folders nested too deeply", deep, true},
        {"a name outside the folder", "<file name=\"m.xml\"/><file name=\"../x.xml\"/>", true},
        {"a name twice", "<file name=\"m.xml\"/><file name=\"m.xml\"/>", true},
        {"an element of no known kind", "<file name=\"m.xml\"/><group title=\"G\"><file name=\"g.xml\"/></group>",
         true},
        {"comments and blanks only besides", "<!-- note -->\n<file name=\"m.xml\"/>\n", false},
    };
    for (const auto& c : cases) {
        TreeFixture f;
        std::filesystem::create_directory(f.storage.MetersFolder());
        WriteTextFile(f.storage.MeterFilePath("m.xml"), Doc("meter", "<meter ProfileName=\"M\"/>"));
        const std::string before = Doc("meters", c.body);
        WriteTextFile(f.storage.TreeFileName(), before);
        f.storage.LoadMeters(nullptr);
        f.host.Clear();
        // Any save of the tree: after an add, a drag, a delete, or Save all.
        EXPECT_TRUE(f.storage.SaveMeterTree()) << c.what;
        const std::string kept = f.storage.MeterFilePath("meters-kept-20240305090703.xml");
        if (c.kept) {
            EXPECT_EQ(ReadTextFile(kept), before) << c.what;
            EXPECT_TRUE(f.host.Logged("File not read in whole kept as: " + kept)) << c.what;
            EXPECT_EQ(f.host.Lines().front().colour, clError) << c.what;
        } else {
            EXPECT_FALSE(std::filesystem::exists(kept)) << c.what;
        }
        EXPECT_NE(f.TreeText(), before) << c.what;
        // Once kept, the next saves just write the tree.
        EXPECT_TRUE(f.storage.SaveAll(nullptr)) << c.what;
        EXPECT_EQ(KeptFiles(f.storage.MetersFolder()).size(), c.kept ? 1u : 0u) << c.what;
    }
}

// A kept name already taken gets the next one; nothing is overwritten.
TEST(MeterStorage, AKeptFileNeverReplacesAnother) {
    TreeFixture f;
    std::filesystem::create_directory(f.storage.MetersFolder());
    WriteTextFile(f.storage.MeterFilePath("meters-kept-20240305090703.xml"), "earlier");
    WriteTextFile(f.storage.TreeFileName(), "broken");
    f.storage.LoadMeters(nullptr);
    EXPECT_TRUE(f.storage.SaveMeterTree());
    EXPECT_EQ(ReadTextFile(f.storage.MeterFilePath("meters-kept-20240305090703.xml")), "earlier");
    EXPECT_EQ(ReadTextFile(f.storage.MeterFilePath("meters-kept-20240305090703-1.xml")), "broken");
}

// A meter file with frames nested too deeply loads without them (the log
// says so); before its frames are written again the file is kept as it was.
// A write of other parts leaves the frames in the file alone.
TEST(MeterStorage, AMeterFileWhoseFramesWereCutIsKeptBeforeItsFramesAreWritten) {
    TreeFixture f;
    std::filesystem::create_directory(f.storage.MetersFolder());
    std::string frames;
    for (int i = 0; i < kMaxFrameDepth + 2; ++i) frames += "<frame title=\"f\" enabled=\"1\" type=\"100\">";
    for (int i = 0; i < kMaxFrameDepth + 2; ++i) frames += "</frame>";
    WriteTextFile(f.storage.MeterFilePath("m.xml"),
                  Doc("meter", "<meter ProfileName=\"M\"><config><Password>pw</Password></config><frames>" + frames +
                                   "</frames></meter>"));
    ::chmod(f.storage.MeterFilePath("m.xml").c_str(), 0600);
    WriteTextFile(f.storage.TreeFileName(), Doc("meters", "<file name=\"m.xml\"/>"));
    f.storage.LoadMeters(nullptr);
    ASSERT_EQ(f.profiles.Count(), 1);
    TProfileElement& p = *f.profiles[0];
    EXPECT_TRUE(f.host.Logged("XML file nested too deeply: " + f.storage.MeterFilePath("m.xml")));

    p.ComPort = "COM7";
    ASSERT_TRUE(f.storage.SaveComPort(p));
    ASSERT_TRUE(f.storage.SaveMeterFile(p, kMeterPartSettings));
    EXPECT_TRUE(KeptFiles(f.storage.MetersFolder()).empty());
    const auto frameCount = [](const std::string& text) {
        int n = 0;
        for (size_t at = text.find("<frame "); at != std::string::npos; at = text.find("<frame ", at + 1)) ++n;
        return n;
    };
    const std::string settled = ReadTextFile(f.storage.MeterFilePath("m.xml"));
    EXPECT_EQ(frameCount(settled), kMaxFrameDepth + 2);
    EXPECT_NE(settled.find("<Port>COM7</Port>"), std::string::npos);

    f.host.Clear();
    ASSERT_TRUE(f.storage.SaveAll(nullptr));
    const std::string kept = f.storage.MeterFilePath("m-kept-20240305090703.xml");
    EXPECT_EQ(ReadTextFile(kept), settled);
    EXPECT_EQ(frameCount(ReadTextFile(f.storage.MeterFilePath("m.xml"))), kMaxFrameDepth);
    EXPECT_EQ(Mode(kept), 0600u);
    EXPECT_TRUE(f.host.Logged("File not read in whole kept as: " + kept));
    ASSERT_TRUE(f.storage.SaveAll(nullptr));
    EXPECT_EQ(KeptFiles(f.storage.MetersFolder()), std::vector<std::string>{"m-kept-20240305090703.xml"});
}
