// The batch parameterization end to end, headless: the main window's logic
// as the batch's host, the page of a frame of parameters, and several test
// meters on pseudo-terminals, one per place. The frame is read from the meter's own
// port, a value edited and marked; the batch then disconnects, writes every
// place on its port, fails the place whose meter refuses the password (and
// tries it again in later passes), marks a place without a port, and puts
// the meter's own port back when it is stopped. A focused node whose page
// cannot write ends every place in error, and the batch ends by itself.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../comm/Dlms_test_support.h"
#include "../frames/Page_test_support.h"
#include "Dlms.h"
#include "Dlms_class_registry.h"
#include "Fake_dialogs.h"
#include "Frame_page.h"
#include "Frame_user.h"
#include "Host.h"
#include "Main_controller.h"
#include "Param_host.h"
#include "Qt_test_app.h"
#include "Shell_test_util.h"
#include "Test_pages.h"

using page_test::WaitFor;

namespace {

const dlms_test::Ln kLimit{0, 0, 128, 0, 0, 255};  // long-unsigned, read-write

meter_sim::MeterConfig Config(const std::string& serial) {
    meter_sim::MeterConfig config = shell_test::FrozenMeter();
    config.serialNumber = serial;
    return config;
}

struct Batch {
    bool app = (TestApp(), true);
    TempHome home;
    TempDir cwd;
    ScopedCwd inCwd{cwd.path()};
    FakeDialogs dialogs;
    // Meter 0 stands at the meter's own port; 1 to 3 at the places.
    std::vector<std::unique_ptr<meter_sim::Meter>> meters;
    std::vector<std::string> ttys;
    std::unique_ptr<TMainController> c;
    QWidget pageOwner;
    TMeterNode* meter = nullptr;
    TMeterNode* frameNode = nullptr;

    Batch() {
        RegisterInterfaceClasses();
        for (int i = 0; i < 4; ++i) {
            meters.push_back(std::make_unique<meter_sim::Meter>(Config("5000000" + std::to_string(i))));
            ttys.push_back(meters.back()->StartPty());
        }
        c = shell_test::StartedController(dialogs);
        c->SetScale(100);
        c->WindowCalls().AssignPage = [this](TMeterNode* node) {
            TBaseFrame* page = nullptr;
            if (node->Data.Kind == kFrameManual)
                page = new TUserFrame(&pageOwner, 100);
            else if (node->Data.Kind == kNodeMeter || node->Data.Kind == kNodeObjectList)
                page = new TBaseFrame(&pageOwner, 100);
            if (!page) return;
            node->Data.Page = page;
            page->SetNode(node);
        };
        // A serial meter of the management client at meter 0's port.
        TProfileSettings settings;
        settings.CommunicationMedia = kMediaSerial;
        settings.ComPort = ttys[0];
        settings.ClientAddress = 1;
        settings.Authentication = 1;
        settings.Password = "12345678";
        settings.DiscToNDMTimeout = 0;
        settings.ResponseTimeout = 1000;
        settings.InterframeTimeout = 20;
        settings.InactivityTimeout = 600000;
        meter = shell_test::AddTestMeter(*c, settings, "Batch", 1);
        frameNode = meter->Child(1);
        TFrameElement* frame = frameNode->Data.FrameElement();
        frame->Params.Clear();
        frame->Params.Add(shell_test::FrameParam("Limit", 1, kLimit));
    }
    ~Batch() { c->ReleaseAllClients(); }

    void Focus(TMeterNode* node) {
        c->FocusNode(node);
        if (!node->Data.Page) c->WindowCalls().AssignPage(node);
        if (TFramePage* page = AsFramePage(node->Data.Page)) page->SetNode(node);
        c->Operations().ApplySelection();
    }
    bool WaitReady() { return WaitFor([&] { return !c->Operations().Actions().Stop; }, 30000); }
    TUserFrame& Page() { return *static_cast<TUserFrame*>(frameNode->Data.Page); }
    // Reads the frame at the meter's own port, types the value and marks it.
    void PrepareFrame(const std::string& value) {
        Focus(frameNode);
        c->Operations().StartRead(false);
        ASSERT_TRUE(WaitReady());
        // Writable, as the meter's object list says.
        TParamElement* limit = frameNode->Data.FrameElement()->Params.at(0).get();
        limit->Flags |= kParamWritable;
        limit->Access = 0x02;
        const TUserRowData row = Page().Logic().Layout().Rows.at(0);
        ASSERT_TRUE(Page().Logic().CommitEdit(row, 1, value));
        ASSERT_TRUE(Page().Logic().ToggleWriteMark(row, 1, false));
    }
    void Places(const std::vector<std::string>& ports) {
        c->SetPlaceCount(static_cast<int>(ports.size()));
        for (size_t i = 0; i < ports.size(); ++i) c->SetPlacePort(ports[i], static_cast<int>(i) + 1);
    }
    // The log and the places, for a failure's message.
    std::string Trace(const TParamRunner& runner) const {
        std::string t;
        const TLogRows& rows = c->LogModel().Rows();
        for (size_t i = 0; i < rows.Count(); ++i) t += rows.At(i).Text + "\n";
        for (int p = 1; p <= c->PlaceCount(); ++p)
            t += "place " + std::to_string(p) + ": " + std::to_string(State(p)) + " " + runner.StateText(p) + "\n";
        return t;
    }
    int32_t State(int place) const { return c->PlaceState(place); }
    dlms_test::Bytes Limit(int i) const { return meters[static_cast<size_t>(i)]->AttributeValue(1, kLimit, 2); }
};

}  // namespace

TEST(ParamMeters, EveryPlaceIsWrittenOnItsOwnPortAndTheMetersPortComesBack) {
    Batch b;
    b.meters[2]->faults().SetRejectPassword(true);
    b.PrepareFrame("4321");
    const dlms_test::Bytes before = b.Limit(0);
    ASSERT_GE(b.meter->Data.Profile->DLMS->IsAlive(), 0) << "the read left the connection open";
    b.Places({b.ttys[1], b.ttys[2], " ", b.ttys[3]});

    b.c->Operations().SetParameterizing(true);
    TMainParamHost host(*b.c);
    TParamRunner runner(host);
    std::string refused;  // the error shown for place 2
    runner.Changed = [&] {
        if (b.State(2) == kPlaceError) refused = runner.StateText(2);
    };
    ASSERT_TRUE(runner.Start());
    // The first pass: places 1 and 4 written, place 2 refused, place 3 has no port.
    ASSERT_TRUE(WaitFor([&] { return b.State(1) == kPlaceSuccess && b.State(4) == kPlaceSuccess; }, 60000))
        << b.Trace(runner);
    EXPECT_EQ(b.State(3), kPlaceNoPort);
    // Place 2 is tried again in the next passes.
    ASSERT_TRUE(WaitFor([&] { return b.meters[2]->stats().rejectedAssociations >= 2; },
                        60000));
    runner.Stop();
    ASSERT_TRUE(WaitFor([&] { return !runner.Running(); }, 30000));
    ASSERT_TRUE(b.WaitReady());
    b.c->Operations().SetParameterizing(false);

    const dlms_test::Bytes written{0x12, 0x10, 0xE1};
    EXPECT_EQ(b.Limit(1), written);
    EXPECT_EQ(b.Limit(3), written);
    EXPECT_NE(b.Limit(2), written);
    EXPECT_EQ(b.Limit(0), before) << "the meter's own port is no place";
    EXPECT_NE(b.State(2), kPlaceSuccess);
    EXPECT_NE(refused, "") << "a failed place shows its error";
    EXPECT_NE(b.State(2), kPlacePreparing);
    EXPECT_NE(b.State(2), kPlaceWriting);
    EXPECT_EQ(b.State(1), kPlaceSuccess);
    // The meter has its own port again, and its next read reaches meter 0.
    EXPECT_EQ(b.meter->Data.Profile->ComPort, b.ttys[0]);
    EXPECT_TRUE(b.frameNode->Data.FrameElement()->Params.at(0)->Flags & kParamWriteMarked)
        << "the batch keeps the mark for every place";
    const auto reads = b.meters[0]->stats().associations;
    b.c->Operations().StartRead(false);
    ASSERT_TRUE(b.WaitReady());
    EXPECT_GT(b.meters[0]->stats().associations, reads);
    EXPECT_EQ(b.frameNode->Data.FrameElement()->Params.at(0)->ErrorText, "");
}

TEST(ParamMeters, APlaceWhoseWriteCannotStartEndsInErrorAndTheBatchEnds) {
    Batch b;
    b.Places({b.ttys[1], b.ttys[2]});
    // The meter node's page writes nothing.
    b.Focus(b.meter);
    b.c->Operations().SetParameterizing(true);
    TMainParamHost host(*b.c);
    TParamRunner runner(host);
    int ended = 0;
    runner.Ended = [&] { ++ended; };
    ASSERT_TRUE(runner.Start());
    ASSERT_TRUE(WaitFor([&] { return !runner.Running(); }, 30000));
    b.c->Operations().SetParameterizing(false);
    EXPECT_EQ(ended, 1);
    for (int p = 1; p <= 2; ++p) {
        EXPECT_EQ(b.State(p), kPlaceError) << p;
        EXPECT_EQ(runner.StateText(p), "Writing is not available") << p;
    }
    EXPECT_EQ(b.meter->Data.Profile->ComPort, b.ttys[0]);
    EXPECT_FALSE(b.c->Operations().Actions().Stop);
}
