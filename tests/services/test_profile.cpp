/*
 * Tests the profile data model: the defaults of TProfileElement, TFrameElement and TParamElement,
 * what Assign copies, and the order in which owned parts are released. Tracked subclasses log
 * their label from their destructor into gEvents. EventLog installs RecordRelease as the client
 * release function, so each test compares one event list covering both destruction and client
 * release. FakeClient pointers are only numbers passed to the release and printed in decimal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Profile.h"
#include "TestHost.h"

namespace {

// Records the order in which things are destroyed or released.
std::vector<std::string>* gEvents = nullptr;

// An element that logs its label when it is destroyed.
template <class Base>
class Tracked : public Base {
public:
    // Forwards the remaining arguments to Base, so any element constructor can be wrapped.
    template <class... Args>
    explicit Tracked(std::string label, Args&&... args) : Base(std::forward<Args>(args)...), label_(std::move(label)) {}
    // The body runs before Base's destructor, so the label is logged before anything the element
    // owns is destroyed.
    ~Tracked() override { gEvents->push_back(label_); }

private:
    std::string label_;
};

std::unique_ptr<TFrameElement> TrackedFrame(const std::string& name) {
    return std::make_unique<Tracked<TFrameElement>>("frame " + name);
}
std::unique_ptr<TParamElement> TrackedParam(const std::string& name) {
    return std::make_unique<Tracked<TParamElement>>("param " + name);
}
std::unique_ptr<TDLMSObject> TrackedObject(const std::string& name) {
    return std::make_unique<Tracked<TDLMSObject>>("object " + name, int16_t(1));
}

// Stands in for the client module's release: records the client it was given.
void RecordRelease(TDLMS* client) noexcept {
    // The pointer value is printed in decimal: FakeClient(0x1000) logs client 4096.
    gEvents->push_back("client " + std::to_string(reinterpret_cast<uintptr_t>(client)));
}

// A fake client address: never dereferenced, only handed to the release.
TDLMS* FakeClient(uintptr_t n) { return reinterpret_cast<TDLMS*>(n); }

struct EventLog {
    std::vector<std::string> events;
    TDLMSReleaseFunction previous;
    // SetDLMSRelease returns the function it replaces; the destructor puts it back and detaches
    // gEvents, so later tests see neither the recorder nor this vector.
    EventLog() : previous(SetDLMSRelease(RecordRelease)) { gEvents = &events; }
    ~EventLog() {
        SetDLMSRelease(previous);
        gEvents = nullptr;
    }
};

}  // namespace

TEST(Profile, DefaultProfileHasEveryDefault) {
    TProfileElement p;
    EXPECT_EQ(p.FileName, "");
    EXPECT_EQ(p.ProfileName, "Default");
    EXPECT_EQ(p.DeviceID, "");
    EXPECT_EQ(p.ManufacturerID, "");
    EXPECT_EQ(p.MeterSerNum, "");
    EXPECT_EQ(p.Password, "");
    EXPECT_EQ(p.AssociationPassword, "");
    EXPECT_EQ(p.ComPort, "COM1");
    EXPECT_EQ(p.ModemInit, "");
    EXPECT_EQ(p.ModemDial, "");
    EXPECT_EQ(p.IPAddress, "");
    EXPECT_EQ(p.Authentication, 0);
    EXPECT_EQ(p.AppContext, 1);
    EXPECT_FALSE(p.WithCipher);
    EXPECT_EQ(p.ComBaud, 19200);
    EXPECT_EQ(p.CosemTxBufSize, 256);
    EXPECT_EQ(p.CosemRxBufSize, 256);
    EXPECT_EQ(p.HDLCTxBufSize, 128);
    EXPECT_EQ(p.HDLCRxBufSize, 128);
    EXPECT_EQ(p.InterframeTimeout, 50);
    EXPECT_EQ(p.InactivityTimeout, 20000);
    EXPECT_EQ(p.ResponseTimeout, 5000);
    EXPECT_EQ(p.DiscToNDMTimeout, 500);
    EXPECT_EQ(p.RepeateAttempts, 3);
    EXPECT_EQ(p.ClientAddress, 16);
    EXPECT_EQ(p.ServerLogicalAddress, 1);
    EXPECT_EQ(p.ServerPhysicalAddress, 1);
    EXPECT_EQ(p.IPPort, 4059);
    EXPECT_EQ(p.CommunicationMedia, 0);
    EXPECT_EQ(p.StartProtocol, 1);
    EXPECT_EQ(p.ComData, 8);
    EXPECT_EQ(p.ComStop, 0);
    EXPECT_EQ(p.ServerScheme, 1);
    EXPECT_EQ(p.ComParity, 0);
    EXPECT_EQ(p.HDLCTxWindow, 1);
    EXPECT_EQ(p.HDLCRxWindow, 1);
    EXPECT_FALSE(p.UseTibenPorts);
    EXPECT_FALSE(p.PasswordRequest);
    EXPECT_TRUE(p.Frames.empty());
    EXPECT_TRUE(p.ObjectList.Empty());
    EXPECT_EQ(p.DLMS, nullptr);
}

TEST(Profile, FramesAndParametersStartWithTheirDefaults) {
    TFrameElement f;
    EXPECT_EQ(f.Title, "");
    EXPECT_EQ(f.Subtitle, "");
    EXPECT_TRUE(f.CellMap.empty());
    EXPECT_TRUE(f.SubFrames.empty());
    EXPECT_TRUE(f.Params.empty());
    // A new frame reports that no user parameters have been added.
    EXPECT_TRUE(f.NoUserParams);

    TParamElement r;
    EXPECT_EQ(r.Kind, 0);
    EXPECT_EQ(r.Title, "");
    EXPECT_EQ(r.DataType, 255);
    EXPECT_EQ(r.Column, "");
    EXPECT_EQ(r.ValueText, "");
    EXPECT_EQ(r.ErrorText, "");
    EXPECT_EQ(r.Object, nullptr);
    EXPECT_EQ(r.Value, nullptr);
    EXPECT_EQ(r.CellColumn, -1);
    EXPECT_EQ(r.CellRecord, 0);
}

TEST(Profile, AssignCopiesTheSettingsButNotTheFileContextOrLists) {
    TProfileElement source;
    source.FileName = "profile20240101.xml";
    source.ProfileName = "Meter A";
    source.DeviceID = "dev";
    source.ManufacturerID = "ULV";
    source.MeterSerNum = "123";
    source.Password = "secret";
    source.AssociationPassword = "typed";
    source.ComPort = "COM7";
    source.ModemInit = "ATZ";
    source.ModemDial = "ATD1";
    source.IPAddress = "10.0.0.1";
    source.Authentication = 1;
    source.AppContext = 2;
    source.WithCipher = true;
    source.ComBaud = 9600;
    source.CosemTxBufSize = 512;
    source.CosemRxBufSize = 1024;
    source.HDLCTxBufSize = 64;
    source.HDLCRxBufSize = 96;
    source.InterframeTimeout = 30;
    source.InactivityTimeout = 60000;
    source.ResponseTimeout = 3000;
    source.DiscToNDMTimeout = 250;
    source.RepeateAttempts = 5;
    source.ClientAddress = 1;
    source.ServerLogicalAddress = 17;
    source.ServerPhysicalAddress = 4711;
    source.IPPort = 4060;
    source.CommunicationMedia = 1;
    source.StartProtocol = 2;
    source.ComData = 7;
    source.ComStop = 2;
    source.ServerScheme = 4;
    source.ComParity = 2;
    source.HDLCTxWindow = 7;
    source.HDLCRxWindow = 3;
    source.UseTibenPorts = true;
    source.PasswordRequest = true;
    source.Frames.Add(std::make_unique<TFrameElement>());

    TProfileElement target;
    // Add returns the element it took, so the title can be set in place.
    target.Frames.Add(std::make_unique<TFrameElement>())->Title = "kept";
    target.ObjectList.Add(std::make_unique<TDLMSObjectElement>());
    target.Assign(source);

    // Slicing source to its TProfileSettings part gives the expected values. FileName and
    // AppContext are then set back to the target's defaults, because Assign keeps the target's own
    // values for those two while copying everything else, AssociationPassword included.
    TProfileSettings expected = source;
    expected.FileName = "";
    expected.AppContext = 1;
    const TProfileSettings& got = target;
    EXPECT_TRUE(got == expected);
    EXPECT_EQ(got.AssociationPassword, "typed");
    EXPECT_EQ(got.FileName, "");
    EXPECT_EQ(got.AppContext, 1);
    // Every field of the source differs from its default, so a field that
    // Assign left out would show above.

    // The lists of the target are neither copied nor cleared.
    ASSERT_EQ(target.Frames.Count(), 1);
    EXPECT_EQ(target.Frames[0]->Title, "kept");
    EXPECT_EQ(target.ObjectList.Count(), 1u);
    EXPECT_EQ(target.DLMS, nullptr);
}

TEST(Profile, DestroyingAProfileReleasesItsClientFirst) {
    EventLog log;
    {
        auto p = std::make_unique<TProfileElement>();
        p->Frames.Add(TrackedFrame("f1"));
        auto element = std::make_unique<TDLMSObjectElement>();
        p->ObjectList.Add(std::move(element));
        p->DLMS.reset(FakeClient(0x1000));
        EXPECT_TRUE(log.events.empty());
    }
    // The client is released before the frame list is destroyed; the object list element is
    // untracked and logs nothing.
    EXPECT_EQ(log.events, (std::vector<std::string>{"client 4096", "frame f1"}));

    // Without a client nothing is released.
    log.events.clear();
    { TProfileElement p; }
    // A null DLMS pointer never reaches the release function.
    EXPECT_TRUE(log.events.empty());

    // Assign drops the target's client through the release as well.
    TProfileElement source, target;
    target.DLMS.reset(FakeClient(0x2000));
    target.Assign(source);
    // 0x2000 is 8192: Assign releases the target's client and leaves the pointer null.
    EXPECT_EQ(log.events, (std::vector<std::string>{"client 8192"}));
    EXPECT_EQ(target.DLMS, nullptr);
}

TEST(Profile, ParameterDeletesItsObjectButNeverItsValue) {
    EventLog log;
    TDLMSDataType bufferValue;  // owned by a page's buffer, not by the row
    {
        auto row = TrackedParam("r");
        row->Object = TrackedObject("o");
        row->Value = &bufferValue;
    }
    // The row logs first, then its owned Object is destroyed; Value points at a stack variable and
    // is left alone.
    EXPECT_EQ(log.events, (std::vector<std::string>{"param r", "object o"}));

    // An object lent to a temporary row is taken back before the row dies.
    log.events.clear();
    auto lent = TrackedObject("lent");
    {
        TParamElement temporary;
        // reset hands the pointer to the row and release takes it back without deleting, so lent
        // stays owned only by its own unique_ptr and nothing is logged.
        temporary.Object.reset(lent.get());
        temporary.Object.release();
    }
    EXPECT_TRUE(log.events.empty());
}

TEST(Profile, ListsDeleteTheirElementsThroughVirtualDestructors) {
    EventLog log;
    TFrameList frames;
    auto outer = TrackedFrame("outer");
    outer->SubFrames.Add(TrackedFrame("inner"));
    outer->Params.Add(TrackedParam("p1"));
    frames.Add(std::move(outer));
    frames.Add(TrackedFrame("second"));
    // Reordering keeps ownership.
    std::swap(frames[0], frames[1]);
    frames.Clear();
    EXPECT_TRUE(frames.empty());
    // Clear empties the list front to back, and each frame logs itself before its sub-lists are
    // destroyed.
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"frame second", "frame outer", "param p1", "frame inner"}));

    log.events.clear();
    TProfileList profiles;
    profiles.Add(std::make_unique<TProfileElement>())->DLMS.reset(FakeClient(0x10));
    profiles.Add(std::make_unique<TProfileElement>());
    profiles.Clear();
    EXPECT_TRUE(profiles.empty());
    // Only the first profile has a client, so there is a single release for 0x10, logged as 16.
    EXPECT_EQ(log.events, (std::vector<std::string>{"client 16"}));
}

TEST(Profile, AppendingAUserParameterClearsNoUserParams) {
    TFrameElement f;
    // A row added straight to Params does not count as a user parameter.
    f.Params.Add(std::make_unique<TParamElement>());  // a row built by a page
    EXPECT_TRUE(f.NoUserParams);
    auto row = std::make_unique<TParamElement>();
    // The row enters with kParamUserEnabled; AddUserParam appends it and clears NoUserParams, and
    // the stored Flags must read 3 afterwards.
    row->Flags = kParamUserEnabled;
    TParamElement* added = f.AddUserParam(std::move(row));
    EXPECT_FALSE(f.NoUserParams);
    ASSERT_EQ(f.Params.Count(), 2);
    EXPECT_EQ(f.Params[1].get(), added);
    EXPECT_EQ(added->Flags, 3);
}

TEST(Profile, ClientWithoutReleaseFunctionIsReportedNotFreed) {
    TestHost host;
    ScopedHost installed(host);
    // With no release function installed, destroying a profile that holds a client logs a message
    // to the host instead of freeing it; the previous function is restored afterwards for the
    // other tests.
    TDLMSReleaseFunction previous = SetDLMSRelease(nullptr);
    { TProfileElement p; p.DLMS.reset(FakeClient(0x30)); }
    SetDLMSRelease(previous);
    EXPECT_TRUE(host.Logged("no release function"));
}
