// Reading and writing a frame of parameters against the test meter, with a
// stand-in window thread serving the worker's synchronised steps.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "../e2e/E2e_support.h"
#include "Dlms_factory.h"
#include "Frame_test_support.h"
#include "User_frame_worker.h"
#include "Window_thread.h"

using namespace frame_test;

namespace {

// kFirmwareAlias is answered through another logical name, as the firmware check below shows; a
// read of kUnknown gets an error from the meter.
const Ln kFirmwareAlias{0, 0, 0, 2, 111, 255};
const Ln kUnknown{0, 0, 128, 9, 9, 255};

// Adds one manual frame to the session's profile and binds a RecordingPage to it; tests then add
// parameters, call BuildRows, then Read or Write.
struct FrameSession : e2e::PageSession {
    FrameSession() : e2e::PageSession(true) {
        frame = profile.Frames.Add(std::make_unique<TFrameElement>());
        frame->Title = "Frame";
        frame->Type = kFrameManual;
        page.SetNodeData(&profile, frame);
    }
    TParamElement* Add(std::unique_ptr<TParamElement> p) { return frame->Params.Add(std::move(p)); }
    // Returns the first parameter with this title; an unknown title fails the test.
    TParamElement* Row(const std::string& title) {
        for (auto& p : frame->Params)
            if (p && p->Title == title) return p.get();
        ADD_FAILURE() << "no row " << title;
        return nullptr;
    }
    // Synchronize must be called from the worker and hands each step to the window thread, which
    // the test thread acts as. StopRequested polls stop, and InvalidateView counts repaints.
    TFrameRunControl Control(bool parameterizing = false) {
        TFrameRunControl c;
        c.Synchronize = [this](const std::function<void()>& step) {
            EXPECT_FALSE(window.OnWindowThread()) << "steps come from the worker";
            window.Synchronize(step);
        };
        c.StopRequested = [this] { return stop.load(); };
        c.InvalidateView = [this] { ++repaints; };
        c.Parameterizing = parameterizing;
        return c;
    }
    TFrameRunResult Read(bool parameterizing = false) {
        // window.Run runs the reader off this thread while this thread serves its steps, which is
        // why hook thread ids can later be compared with this thread's id.
        return window.Run([&] { return TUserFrameReader(page, &profile, frame, Control(parameterizing)).Run(); });
    }
    TFrameRunResult Write(bool parameterizing = false) {
        return window.Run([&] { return TUserFrameWriter(page, &profile, frame, Control(parameterizing)).Run(); });
    }
    // Every hook ran on the window thread.
    void ExpectHooksOnWindowThread() {
        // page.threads holds the thread of each hook call.
        for (auto id : page.threads) EXPECT_EQ(id, std::this_thread::get_id());
    }
    // Text and colour must both match on the same logged line.
    bool LoggedLine(const std::string& text, uint32_t colour) {
        for (const auto& l : host.Lines())
            if (l.text == text && l.colour == colour) return true;
        return false;
    }

    TFrameElement* frame;
    RecordingPage page;
    WindowThread window;
    // Read by StopRequested on the worker while tests set it here, hence atomic.
    std::atomic<bool> stop{false};
    int repaints = 0;
};

}  // namespace

TEST(FrameRead, RowsValuesAndPerRowErrors) {
    FrameSession s;
    s.Add(Param("Voltage", "Value", 3, e2e::kVoltage, 2));
    // The Clock row starts marked, to show that a read clears the mark.
    s.Add(Param("Clock", "Value", 8, e2e::kClock, 2, kParamUserEnabled | kParamWriteMarked));
    s.Add(Param("Denied", "Value", 1, e2e::kNoAccess, 2));
    s.Add(Param("Unknown", "Value", 1, kUnknown, 2));
    s.Add(Param("Firmware", "Value", 1, kFirmwareAlias, 2));
    s.Add(Param("Disconnect", "Value", 70, e2e::kDisconnect, -1));
    // Unlike the other rows, this one lacks kParamUserEnabled, so it is not read, yet its write
    // mark is still cleared.
    s.Add(Param("Hidden", "Value", 1, e2e::kU16, 2, kParamShow | kParamWriteMarked));
    s.page.BuildRows(nullptr, 0, 0);
    // An earlier value that a failing read must leave in place.
    s.Row("Denied")->ValueText = "old value";
    // Clearing the log leaves only the run's own lines for LoggedLine.
    s.host.Clear();

    const TFrameRunResult r = s.Read();
    EXPECT_EQ(r.Ending, TFrameRunResult::Completed);
    TParamElement* voltage = s.Row("Voltage");
    EXPECT_EQ(voltage->ErrorText, "");
    EXPECT_NE(voltage->ValueText.find(" V"), std::string::npos) << voltage->ValueText;
    ASSERT_TRUE(voltage->Object);
    EXPECT_GT(voltage->Object->GetUnit(), 0) << "the scaler_unit came with the value";
    EXPECT_EQ(s.Row("Clock")->ValueText, s.ReadBack(e2e::kClock, 2));
    EXPECT_EQ(s.Row("Clock")->DataType, s.Object(e2e::kClock).GetAttributeType(2));
    EXPECT_EQ(s.Row("Clock")->Flags & kParamWriteMarked, 0) << "a read clears the marks";
    EXPECT_EQ(s.Row("Hidden")->Flags & kParamWriteMarked, 0) << "also of rows it does not read";
    EXPECT_EQ(s.Row("Hidden")->ValueText, "");

    // Errors stay in their rows; an earlier value stays as it was.
    EXPECT_EQ(s.Row("Denied")->ErrorText, e2e::kDeniedText);
    EXPECT_EQ(s.Row("Denied")->ValueText, "old value");
    EXPECT_FALSE(s.Row("Denied")->Object) << "a failed read makes no object";
    EXPECT_NE(s.Row("Unknown")->ErrorText, "");
    // The firmware alias asks 0-0:0.2.1*255 and shows what the meter says of it.
    const std::string direct = dlms_test::ErrorText(e2e::Get(s.Dlms(), {dlms_test::Item(1, {0, 0, 0, 2, 1, 255}, 2)})[0]);
    EXPECT_NE(direct, "");
    EXPECT_EQ(s.Row("Firmware")->ErrorText, direct);
    EXPECT_NE(s.Row("Firmware")->ValueText, "01121701");

    // A method row sends nothing and shows its parameter text.
    TParamElement* method = s.Row("Disconnect");
    ASSERT_TRUE(method->Object);
    EXPECT_EQ(method->ErrorText, "");
    // With 0x10 set and 0x80 clear, that is writable and unlocked, the row shows its method
    // parameter text; otherwise its text stays empty.
    EXPECT_EQ(method->ValueText, (method->Flags & 0x90) == 0x10 ? method->Object->GetMethodParameterText(1) : "");

    // Hooks in order, on the window thread.
    ASSERT_FALSE(s.page.calls.empty());
    // ResetData opens the run and ProcessData closes it; GetAccessSelection and ShowValue are
    // called for the voltage row between them.
    EXPECT_EQ(s.page.calls.front(), "ResetData");
    EXPECT_EQ(s.page.calls.back(), "ProcessData");
    EXPECT_NE(std::find(s.page.calls.begin(), s.page.calls.end(), "GetAccessSelection Voltage"), s.page.calls.end());
    EXPECT_NE(std::find(s.page.calls.begin(), s.page.calls.end(), "ShowValue Voltage = " + voltage->ValueText),
              s.page.calls.end());
    s.ExpectHooksOnWindowThread();
    // After the run no cell is left marked as in progress.
    EXPECT_EQ(s.page.ActiveRow, -1);
    EXPECT_EQ(s.page.ActiveColumn, -1);
    EXPECT_GT(s.repaints, 0);
    // Progress lines are logged in the panel colour.
    EXPECT_TRUE(s.LoggedLine("Reading values", clWarningPanel));
    EXPECT_TRUE(s.LoggedLine("Data processing", clWarningPanel));
}

TEST(FrameRead, TheScalerUnitIsAskedOnlyWhileUnknown) {
    FrameSession s;
    s.Add(Param("Voltage", "Value", 3, e2e::kVoltage, 2));
    s.page.BuildRows(nullptr, 0, 0);
    // The first read also asks for scaler_unit, two requests; the second uses the unit the row's
    // object already holds, one request.
    uint64_t before = s.meter.stats().apdus;
    s.Read();
    EXPECT_EQ(s.meter.stats().apdus - before, 2u) << "value and scaler_unit";
    const std::string first = s.Row("Voltage")->ValueText;
    before = s.meter.stats().apdus;
    s.Read();
    EXPECT_EQ(s.meter.stats().apdus - before, 1u) << "the row's object knows its unit";
    EXPECT_EQ(s.Row("Voltage")->ValueText, first);
}

TEST(FrameRead, ACycleRepeatLogsNoProgressAndAStopEndsTheRun) {
    FrameSession s;
    s.Add(Param("A", "Value", 1, e2e::kU16, 2));
    s.Add(Param("B", "Value", 1, e2e::kCurrentTariff, 2));
    s.page.BuildRows(nullptr, 0, 0);
    s.host.Clear();
    TFrameRunControl control = s.Control();
    // In a cycle repeat the reader logs no progress lines.
    control.CycleRepeat = true;
    s.window.Run([&] { return TUserFrameReader(s.page, &s.profile, s.frame, control).Run(); });
    EXPECT_FALSE(s.host.Logged("Reading values"));
    EXPECT_FALSE(s.host.Logged("Data processing"));

    // Stop after the first row: the second keeps its text, no ProcessData.
    s.Row("B")->ValueText = "untouched";
    // ShowValue runs for the first row, so setting stop there ends the run before row B is read.
    struct StopPage : RecordingPage {
        std::atomic<bool>* stop = nullptr;
        int ShowValue(TParamElement* p, std::string& t) override {
            *stop = true;  // the user presses Stop while the first row is shown
            return RecordingPage::ShowValue(p, t);
        }
    } stopping;
    stopping.stop = &s.stop;
    stopping.SetNodeData(&s.profile, s.frame);
    // In this parameterizing run the stop is also reported as the ParamErrorText Break.
    const TFrameRunResult r =
        s.window.Run([&] { return TUserFrameReader(stopping, &s.profile, s.frame, s.Control(true)).Run(); });
    EXPECT_EQ(r.Ending, TFrameRunResult::Stopped);
    EXPECT_EQ(s.Row("B")->ValueText, "untouched");
    EXPECT_EQ(s.Row("B")->ErrorText, "");
    EXPECT_TRUE(s.LoggedLine("Break", clBlack));
    EXPECT_EQ(std::count(stopping.calls.begin(), stopping.calls.end(), "ProcessData"), 0);
    EXPECT_EQ(r.ParamErrorText, "Break");
}

TEST(FrameRead, AMeterThatCannotBeReachedEndsTheRunWithItsErrorInEveryRow) {
    // The meter cannot be reached: nothing listens on its port, it never
    // answers, or it falls silent on an open association. The first row's
    // request fails for the link, not for the row: the run ends there with
    // the red error line, every row that is read carries the message, and
    // the rows after it do not wait for the same time-outs again.
    enum class Way { Refused, Silent, SilentLater };
    // Each way gets a fresh session, so settings and faults do not carry over.
    for (Way way : {Way::Refused, Way::Silent, Way::SilentLater}) {
        FrameSession s;
        s.profile.ResponseTimeout = 10;  // each wait for the meter: half a second more
        s.profile.RepeateAttempts = 1;
        s.profile.DiscToNDMTimeout = 0;
        if (way == Way::Refused) {
            // Binding to port 0 takes a free loopback port; closing the socket without listening
            // leaves that port refusing connections.
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
            socklen_t len = sizeof a;
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
            close(fd);
            s.profile.IPPort = ntohs(a.sin_port);
        }
        s.profile.DLMS.reset();  // a client with the settings above
        // SilentLater opens the association first, so the meter falls silent on an open link.
        if (way == Way::SilentLater) s.Dlms().Connect();
        if (way != Way::Refused) s.meter.faults().SetSilent(true);
        s.Add(Param("A", "V", 1, e2e::kU16, 2));
        s.Add(Param("B", "V", 3, e2e::kVoltage, 2));
        // kParamShow alone keeps this row from being read, so it must not get the link error.
        s.Add(Param("Not read", "V", 1, e2e::kU16, 2, kParamShow));
        s.page.BuildRows(nullptr, 0, 0);
        s.Row("B")->ValueText = "old value";
        s.host.Clear();
        // After the link fails, no row may open another association.
        const uint64_t associations = s.meter.stats().associations;

        const TFrameRunResult r = s.Read(true);
        const int way_ = static_cast<int>(way);
        EXPECT_EQ(r.Ending, TFrameRunResult::Failed) << way_;
        const std::string message = s.Row("A")->ErrorText;
        EXPECT_NE(message, "") << way_;
        EXPECT_EQ(s.Row("B")->ErrorText, message) << way_;
        EXPECT_EQ(s.Row("B")->ValueText, "old value") << way_;
        EXPECT_EQ(s.Row("Not read")->ErrorText, "") << way_;
        EXPECT_EQ(r.ParamErrorText, message) << way_;
        // The red line carries the rows' message with the -ERROR- prefix.
        EXPECT_TRUE(s.LoggedLine("-ERROR- " + message, clError)) << way_ << ": " << message;
        EXPECT_FALSE(s.host.Logged("Data processing")) << way_;
        EXPECT_EQ(std::count(s.page.calls.begin(), s.page.calls.end(), "ProcessData"), 0) << way_;
        EXPECT_EQ(s.page.ActiveRow, -1) << way_;
        EXPECT_EQ(s.meter.stats().associations, associations) << way_;
        // The faults are cleared before the session is torn down.
        s.meter.faults().Clear();
    }
}

TEST(FrameRead, AnErrorOutsideTheRowsGoesToEveryRowAndTheLog) {
    FrameSession s;
    s.Add(Param("A", "Value", 1, e2e::kU16, 2));
    s.Add(Param("Not read", "Value", 1, e2e::kU16, 2, kParamShow));
    // ResetData fails before any row is read; the error belongs to no single row, so every row
    // that would be read takes it.
    struct FailingPage : RecordingPage {
        void ResetData() override { throw Exception("Reset failed"); }
    } failing;
    failing.SetNodeData(&s.profile, s.frame);
    failing.BuildRows(nullptr, 0, 0);
    const TFrameRunResult r =
        s.window.Run([&] { return TUserFrameReader(failing, &s.profile, s.frame, s.Control(true)).Run(); });
    EXPECT_EQ(r.Ending, TFrameRunResult::Failed);
    EXPECT_EQ(r.ParamErrorText, "Reset failed");
    EXPECT_EQ(s.Row("A")->ErrorText, "Reset failed");
    // The row that is not read stays without the message.
    EXPECT_EQ(s.Row("Not read")->ErrorText, "");
    EXPECT_TRUE(s.LoggedLine("-ERROR- Reset failed", clError));
    EXPECT_EQ(std::count(failing.calls.begin(), failing.calls.end(), "ProcessData"), 0);
}

TEST(FrameWrite, MarkedRowsAreWrittenAndTheMarksConsumed) {
    FrameSession s;
    s.Add(Param("Limit", "Value", 1, e2e::kU16, 2));
    s.Add(Param("Tariff", "Value", 1, e2e::kCurrentTariff, 2));
    s.Add(Param("Unmarked", "Value", 1, e2e::kU16, 2));
    s.page.BuildRows(nullptr, 0, 0);
    s.Read();
    // The earlier read filled Access; the 2 bit is the write right the edit needs.
    ASSERT_EQ(s.Row("Limit")->Access & 2, 2);
    const TUserRowData row = s.page.Layout().Rows[0];
    // The edit puts 4321 into the row's object, and the toggle then marks it for writing.
    ASSERT_TRUE(s.page.CommitEdit(row, 1, "4321"));
    ASSERT_TRUE(s.page.ToggleWriteMark(row, 1, false));
    // A read-only row marked by force: the meter refuses it, the run goes on.
    TParamElement* tariff = s.Row("Tariff");
    // Forcing the write right and the marked flag makes the writer try a row the meter refuses.
    tariff->Access |= 2;
    tariff->Flags |= kParamWritable | kParamWriteMarked;
    // Only the writer's hooks are left to compare.
    s.page.calls.clear();

    const TFrameRunResult r = s.Write();
    EXPECT_EQ(r.Ending, TFrameRunResult::Completed);
    EXPECT_EQ(r.ParamErrorText, "") << "no batch, no result";
    // The meter now holds UINT16 4321, that is 0x10E1.
    EXPECT_EQ(s.meter.AttributeValue(1, e2e::kU16, 2), (e2e::Bytes{0x12, 0x10, 0xE1}));
    EXPECT_EQ(s.Row("Limit")->ErrorText, "");
    EXPECT_EQ(s.Row("Limit")->Flags & kParamWriteMarked, 0);
    EXPECT_EQ(tariff->ErrorText, e2e::kDeniedText);
    // Outside a batch even a refused write uses up the mark.
    EXPECT_EQ(tariff->Flags & kParamWriteMarked, 0);
    // No ShowValue or other hook runs between BeforeWrite and AfterWrite.
    EXPECT_EQ(s.page.calls, (std::vector<std::string>{"BeforeWrite", "AfterWrite"}));
    s.ExpectHooksOnWindowThread();
    EXPECT_TRUE(s.LoggedLine("Writing values", clWarningPanel));
}

TEST(FrameWrite, ABatchKeepsTheMarksAndReportsTheFirstError) {
    FrameSession s;
    s.Add(Param("Never read", "Value", 1, e2e::kNoAccess, 2));
    s.Add(Param("Tariff", "Value", 1, e2e::kCurrentTariff, 2));
    s.Add(Param("Limit", "Value", 1, e2e::kU16, 2));
    s.page.BuildRows(nullptr, 0, 0);
    s.Read();
    // Every row, even the unreadable one, is made writable and marked.
    for (auto& p : s.frame->Params) {
        p->Access |= 2;
        p->Flags |= kParamWritable | kParamWriteMarked;
    }
    // Never read has no object because its read was denied.
    ASSERT_FALSE(s.Row("Never read")->Object);
    // Outside a batch a skipped row is no error of the run.
    TFrameRunResult r = s.Write(false);
    EXPECT_EQ(r.ParamErrorText, "");
    // The write outside a batch used up the marks, so they are set again.
    for (auto& p : s.frame->Params) p->Flags |= kParamWriteMarked;

    r = s.Write(true);
    EXPECT_EQ(r.ParamErrorText, "Writing without Reading is not allowed") << "a skipped marked row fails the place";
    // In a batch the marks stay; the skipped row comes first, so its text is the run's error,
    // while Tariff still records the denial.
    for (auto& p : s.frame->Params) EXPECT_TRUE(p->Flags & kParamWriteMarked) << p->Title;
    EXPECT_EQ(s.Row("Tariff")->ErrorText, e2e::kDeniedText);
    EXPECT_EQ(s.Row("Limit")->ErrorText, "");

    // The first error is the meter's refusal when every marked row was read.
    s.Row("Never read")->Flags &= ~kParamWriteMarked;
    r = s.Write(true);
    EXPECT_EQ(r.ParamErrorText, e2e::kDeniedText);
}

TEST(FrameWrite, AStopInABatchFailsThePlace) {
    FrameSession s;
    s.Add(Param("Limit", "Value", 1, e2e::kU16, 2));
    s.page.BuildRows(nullptr, 0, 0);
    s.Read();
    s.Row("Limit")->Flags |= kParamWriteMarked;
    // Stop is already requested when the writer starts, so it ends as Stopped and AfterWrite is
    // skipped.
    s.stop = true;
    const TFrameRunResult r = s.Write(true);
    EXPECT_EQ(r.Ending, TFrameRunResult::Stopped);
    EXPECT_EQ(r.ParamErrorText, "Break");
    EXPECT_EQ(std::count(s.page.calls.begin(), s.page.calls.end(), "AfterWrite"), 0);
    EXPECT_TRUE(s.LoggedLine("Break", clBlack));
}

TEST(FrameWrite, AMethodThatReturnsDataRanAsTheObjectPageHasIt) {
    // The meter answers the ACTION of a marked method row with return data:
    // the method ran, the row holds no error and a batch place does not
    // fail. A refusal still fails the row and the place.
    const struct Case {
        const char* what;
        e2e::Bytes reply;  // after C7 01 and the invoke id; empty: the meter's own
        std::string error;
    } cases[] = {
        {"returns data", {0x00, 0x01, 0x00, 0x11, 0x05}, ""},
        {"returns an array", {0x00, 0x01, 0x00, 0x01, 0x02, 0x12, 0x00, 0x01, 0x12, 0x00, 0x02}, ""},
        {"returns nothing", {}, ""},
        {"refused", {0x03, 0x00}, e2e::kDeniedText},
    };
    for (const Case& c : cases) {
        FrameSession s;
        s.Add(Param("Adjust to quarter", "Value", 8, e2e::kClock, -1));
        s.page.BuildRows(nullptr, 0, 0);
        s.Read();
        TParamElement* method = s.Row("Adjust to quarter");
        ASSERT_TRUE(method->Object) << c.what;
        ASSERT_TRUE(TUserFrameLogic::MayToggleWriteMark(*method)) << c.what << ": the management client may run it";
        method->Flags |= kParamWriteMarked;
        if (!c.reply.empty()) {
            // The reply needs the next request's invoke id: the client's counter plus one in the
            // low four bits, with 0x80 set; InvokeId 15 gives (16 & 0x0F) | 0x80 = 0x80.
            const uint8_t id = static_cast<uint8_t>(((s.Dlms().InvokeId + 1) & 0x0F) | 0x80);
            e2e::Bytes apdu{0xC7, 0x01, id};
            apdu.insert(apdu.end(), c.reply.begin(), c.reply.end());
            // The meter's answer is replaced with this APDU; cases with an empty reply keep the
            // meter's own answer.
            s.meter.faults().ReplaceReply(apdu, 1, 0xC3);
        }
        const TFrameRunResult r = s.Write(true);
        EXPECT_EQ(r.Ending, TFrameRunResult::Completed) << c.what;
        // Return data of any shape counts as success; only the refusal sets both the row error and
        // the run's error.
        EXPECT_EQ(method->ErrorText, c.error) << c.what;
        EXPECT_EQ(r.ParamErrorText, c.error) << c.what;
        // The meter ran it (the clock stands at 10:20:30).
        EXPECT_EQ(meter_sim::FormatLocalTime(s.meter.MeterTime()), "2024-03-15 10:15:00") << c.what;
    }
}
