// A write that meets a lost connection: the link says "Port error: Write
// failed" as for any failed write, but of the time-out kind, so that the
// client serves the item again over a new connection, as it does when the
// loss shows at the purge before the write. Which of the two meets the loss
// first is up to the port's reader thread; the outcome must not be.

#include <gtest/gtest.h>

#include "Exception.h"
#include "Hdlc.h"
#include "Hdlc_frame.h"
#include "Hdlc_test_access.h"
#include "Profile.h"
#include "Zport.h"

namespace {

// An open port whose writes end as the test says.
class ScriptedPort : public TZPort {
public:
    explicit ScriptedPort(int32_t writeResult, bool sendDone = true) : TZPort(100, 100, 10), write_(writeResult) {
        SendDone = sendDone;
        AllocateBuffers();
    }
    ~ScriptedPort() override { FreeBuffers(); }

    int32_t Configure(const std::string&) override { return kPortOk; }
    int32_t GetConfiguration(std::string& text) override {
        text = "scripted";
        return kPortOk;
    }
    int32_t Close() override { return kPortOk; }
    bool IsOpen() const override { return true; }
    int32_t Purge() override { return kPortOk; }
    int32_t WriteAndWait(int32_t length, const uint8_t* source) override { return Write(length, source); }
    int32_t Write(int32_t length, const uint8_t*) override { return write_ == kPortOk ? length : write_; }
    int32_t Read(uint8_t*) override { return kPortTimeout; }
    int32_t Poll(uint8_t*) override { return kPortNoFrame; }

protected:
    int32_t OpenConnection() override { return kPortOk; }

private:
    int32_t write_;
};

struct Outcome {
    std::string message;
    TErrorKind kind = TErrorKind::Failure;
    bool lost = false;
};

Outcome SendOneFrame(ScriptedPort& port) {
    TProfileElement profile;
    THDLC link(&profile, &port);
    Outcome o;
    try {
        THDLCTestAccess::SendFrame(link, hdlc::kCtrlRR, nullptr, false, 0);
        o.message = "(sent)";
    } catch (const Exception& e) {
        o.message = e.Message();
        o.kind = e.Kind();
    }
    o.lost = link.ConnectionLost.load();
    return o;
}

}  // namespace

TEST(LinkWrite, AWriteOnALostConnectionIsATimeOutForTheClient) {
    ScriptedPort lost(kPortDisconnected);
    const Outcome o = SendOneFrame(lost);
    EXPECT_EQ(o.message, "Port error: Write failed");
    EXPECT_EQ(o.kind, TErrorKind::Timeout);
    EXPECT_TRUE(o.lost);
}

TEST(LinkWrite, OtherFailedWritesStayPlainFailures) {
    for (int32_t result : {kPortWritePending, kPortBadLength, kPortNotOpen}) {
        ScriptedPort refused(result);
        const Outcome o = SendOneFrame(refused);
        EXPECT_EQ(o.message, "Port error: Write failed") << result;
        EXPECT_EQ(o.kind, TErrorKind::Failure) << result;
        EXPECT_FALSE(o.lost) << result;
    }
    ScriptedPort unfinished(kPortOk, false);  // taken, but never finished
    const Outcome o = SendOneFrame(unfinished);
    EXPECT_EQ(o.message, "Port error: Write failed");
    EXPECT_EQ(o.kind, TErrorKind::Failure);

    ScriptedPort fine(kPortOk);
    EXPECT_EQ(SendOneFrame(fine).message, "(sent)");
}
