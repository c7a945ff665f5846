#pragma once
// The load-profile page against the test meter: the meter over loopback TCP
// with a profile of a given number of rows, a profile that reaches it with
// its object list (scalers and units of the registers included), and a
// load-profile page on a frame of its profile, read by the frame read worker
// (its steps run on the calling thread).

#include <gtest/gtest.h>

#include "../e2e/E2e_support.h"
#include "Profile_page.h"
#include "Profile_test_util.h"
#include "User_frame_worker.h"

namespace profile_test {

struct MeterPage {
    explicit MeterPage(uint32_t rows = 1000) : session(Config(rows)), frame(ProfileFrame()) {
        EnsureClasses();
        e2e::ReadObjectList(session);
        for (const auto& e : session.profile.ObjectList) {
            if (e->GetClassId() != 3) continue;
            TDLMSObject& o = e2e::ObjectOf(*e);
            EXPECT_EQ(e2e::ReadAttributes(session.Dlms(), o, {3})[0], "");
            e->SetScalerUnit(static_cast<int8_t>(o.GetScaler()), static_cast<uint8_t>(o.GetUnit()));
        }
        page.SetNode(&session.profile, frame.get());
    }

    static meter_sim::MeterConfig Config(uint32_t rows) {
        meter_sim::MeterConfig config = e2e::FrozenMeter();
        config.profileRows = rows;
        return config;
    }

    void Read(const TProfileSelection& s) {
        page.Selection = s;
        TFrameRunControl control;
        control.Synchronize = [](const std::function<void()>& step) { step(); };
        control.StopRequested = [] { return false; };
        const TFrameRunResult result = TUserFrameReader(page, &session.profile, frame.get(), control).Run();
        ASSERT_EQ(result.Ending, TFrameRunResult::Completed);
    }

    const meter_sim::MeterConfig& Meter() const { return session.meter.config(); }

    e2e::TcpSession session;
    std::unique_ptr<TFrameElement> frame;
    TProfilePage page;
};

}  // namespace profile_test
