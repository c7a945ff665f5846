// The demo tree that `make run` gives a first start (data/demo): it loads
// without a complaint, its meters reach the test meter with the settings
// they hold, and the object list each keeps is the one the test meter
// reports to its client. With ULVET_WRITE_DEMO=1 the test writes the demo
// files afresh from the test meter instead (after a change of the test
// meter's objects).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Dlms.h"
#include "Dlmsobjectlist.h"
#include "Meter_sim.h"
#include "Read_write_object.h"
#include "Shell_test_util.h"

namespace {

const std::string kDemo = std::string(ULVET_SOURCE_DIR) + "/data/demo";
constexpr uint8_t kAssociation[6] = {0, 0, 40, 0, 0, 255};

// Reads the object list of the profile's association from the meter.
void ReadObjectList(TProfileElement& profile, TDLMSObjectList& list) {
    profile.AssociationPassword = profile.Password;
    profile.DLMS.reset(new TDLMS(&profile));
    profile.DLMS->Connect();
    std::vector<TDLMSReadWriteObject> items{TDLMSReadWriteObject(15, kAssociation, 2)};
    std::vector<uint8_t> result;
    profile.DLMS->Get(items, result);
    size_t pos = 0;
    ASSERT_EQ(DecodeLength(result, pos), 1u);
    TDLMS::DecodeObjectList(result, pos, list);
    profile.DLMS->Disconnect();
    profile.DLMS.reset();
}

std::string Describe(const TDLMSObjectElement& e) {
    std::string s = std::to_string(e.GetClassId()) + " v" + std::to_string(e.GetVersion()) + " " +
                    e.GetLogicalName().ToText() + " a";
    for (int i = 1; i <= e.GetAttributeAccessCount(); ++i) s += std::to_string(e.GetAttributeAccess(i));
    s += " m";
    for (int i = 1; i <= e.GetMethodAccessCount(); ++i) s += std::to_string(e.GetMethodAccess(i));
    return s;
}

std::unique_ptr<TFrameElement> DemoFrame(const std::string& title, int type,
                                         std::vector<std::tuple<std::string, std::array<uint8_t, 6>, uint16_t>> rows) {
    auto f = std::make_unique<TFrameElement>();
    f->Title = title;
    f->Type = type;
    f->Flags = kFrameEnabled;
    for (const auto& [name, ln, classId] : rows) {
        auto p = std::make_unique<TParamElement>();
        p->Title = name;
        p->Flags = kParamUserEnabled;
        p->Column = "Value";
        p->LogicalName = ln;
        p->ClassId = classId;
        p->Index = 2;
        f->AddUserParam(std::move(p));
    }
    return f;
}

// Writes the demo tree from scratch, with the object lists the test meter
// reports now.
void WriteDemo(uint16_t port) {
    TMeterTree tree;
    TProfileList profiles;
    TMeterStorage storage(kDemo, tree, profiles);
    storage.Clock = [] { return shell_test::FixedTime(); };
    std::filesystem::remove_all(storage.MetersFolder());
    TMeterNode* folder = AddNode(tree, nullptr, kNodeFolder, "Demo", 1, {}, nullptr);
    for (bool management : {false, true}) {
        TProfileElement* p = profiles.Add(std::make_unique<TProfileElement>());
        p->ProfileName = management ? "Test meter, management client" : "Test meter, public client";
        p->CommunicationMedia = kMediaTcp;
        p->IPAddress = "127.0.0.1";
        p->IPPort = port;
        p->ClientAddress = management ? 1 : 16;
        p->Authentication = management ? kAuthLow : kAuthNone;
        p->Password = management ? "12345678" : "";
        ReadObjectList(*p, p->ObjectList);
        p->IPPort = 4059;
        p->Frames.Add(DemoFrame("Energies", kFrameManual,
                                {{"Active energy import", {1, 0, 1, 8, 0, 255}, 3},
                                 {"Active energy export", {1, 0, 2, 8, 0, 255}, 3},
                                 {"Reactive energy import", {1, 0, 3, 8, 0, 255}, 3},
                                 {"Reactive energy export", {1, 0, 4, 8, 0, 255}, 3}}));
        p->Frames.Add(DemoFrame("Clock", kFrameDateTime, {{"Meter time", {0, 0, 1, 0, 0, 255}, 8}}));
        TMeterNode* m = AddNode(tree, folder, kNodeMeter, {}, 0, {}, p);
        AddNode(tree, m, kNodeObjectList, {}, 0, {}, p);
    }
    ASSERT_TRUE(storage.SaveAll(nullptr));
}

}  // namespace

TEST(Demo, TheDemoMetersReachTheTestMeterAndKeepItsObjectList) {
    TestHost host;
    ScopedHost scoped(host);
    meter_sim::Meter meter(meter_sim::MeterConfig{});
    const uint16_t port = meter.StartTcp();
    if (std::getenv("ULVET_WRITE_DEMO")) WriteDemo(port);

    TempDir home;
    std::filesystem::copy(kDemo + "/meters", home.path() + "/meters", std::filesystem::copy_options::recursive);
    TMeterTree tree;
    TProfileList profiles;
    TMeterStorage storage(home.path(), tree, profiles);
    storage.LoadMeters(nullptr);
    EXPECT_TRUE(host.Lines().empty());
    EXPECT_EQ(shell_test::Shape(tree.Root()), "Demo{Test meter, public client;Test meter, management client;}");
    ASSERT_EQ(profiles.Count(), 2);
    for (const auto& p : profiles) {
        SCOPED_TRACE(p->ProfileName);
        // What `make run` starts: the test meter on its default loopback port.
        EXPECT_EQ(p->CommunicationMedia, kMediaTcp);
        EXPECT_EQ(p->IPAddress, "127.0.0.1");
        EXPECT_EQ(p->IPPort, 4059);
        EXPECT_FALSE(p->PasswordRequest);
        EXPECT_EQ(p->Frames.Count(), 2);
        p->IPPort = port;
        TDLMSObjectList fromMeter;
        ASSERT_NO_THROW(ReadObjectList(*p, fromMeter));
        ASSERT_EQ(p->ObjectList.Count(), fromMeter.Count());
        for (size_t i = 0; i < fromMeter.Count(); ++i)
            EXPECT_EQ(Describe(*p->ObjectList.At(i)), Describe(*fromMeter.At(i)));
    }
    EXPECT_GT(profiles[1]->ObjectList.Count(), 20u);
}
