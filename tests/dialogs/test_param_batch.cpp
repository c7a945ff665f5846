// The batch parameterization's runner against a fake main window: the order
// of disconnects and writes over the places and passes, the states and
// texts of the places, failing and refusing meters, Stop, a meter whose
// client is being released, the meter's port put back at the end; and the
// place grid's rules (count text, toggles, cell looks).
#include <gtest/gtest.h>

#include "Host.h"
#include "Param_fake_host.h"

namespace {

using Ops = std::vector<std::string>;

// The fixture fills places 1..n from the port list, so place p's port is ports[p]. It counts the
// runner's Changed and Ended notifications.
struct Batch {
    FakeParamHost host;
    // The runner is declared after the host and so is built after it, because it holds a reference
    // to the host.
    TParamRunner runner{host};
    int changes = 0;
    int ends = 0;

    explicit Batch(std::vector<std::string> ports) {
        host.count = static_cast<int>(ports.size());
        for (size_t i = 0; i < ports.size(); ++i) host.ports[i + 1] = ports[i];
        runner.Changed = [this] { ++changes; };
        runner.Ended = [this] { ++ends; };
    }
    int32_t State(int place) const { return host.states[place]; }
};

}  // namespace

// Start begins the first write at once. Posted steps do nothing until that operation ends. Pumping
// then alternates a disconnect with the next write and ends with a release. " COM2 " is trimmed to
// "COM2" before use.
TEST(ParamBatch, EveryPlaceIsWrittenOnItsPortAfterTheLastConnectionIsClosed) {
    Batch b({"COM1", " COM2 ", "/dev/ttyUSB0"});
    ASSERT_TRUE(b.runner.Start());
    EXPECT_TRUE(b.runner.Running());
    // The first write runs; nothing else happens until it ends.
    EXPECT_EQ(b.host.ops, (Ops{"write COM1"}));
    EXPECT_EQ(b.State(1), kPlaceWriting);
    EXPECT_EQ(b.runner.CurrentPlace(), 1);
    b.host.RunPosted();
    EXPECT_EQ(b.host.ops.size(), 1u);

    b.host.Pump();
    EXPECT_EQ(b.host.ops, (Ops{"write COM1", "disconnect", "write COM2", "disconnect", "write /dev/ttyUSB0", "release"}));
    for (int p = 1; p <= 3; ++p) {
        EXPECT_EQ(b.State(p), kPlaceSuccess) << p;
        EXPECT_EQ(b.runner.StateText(p), "") << p;
    }
    EXPECT_FALSE(b.runner.Running());
    EXPECT_EQ(b.ends, 1);
    // The meter has its own port again and no connection to a place.
    EXPECT_EQ(b.host.meterPort, "COM7");
    EXPECT_FALSE(b.host.connected);
    // One separator before each write; Ready in white, then an empty line.
    int separators = 0;
    for (const auto& l : b.host.lines) separators += l.first.empty() && l.second == clWindow;
    // Three writes give three separators. The empty line after "Ready" has the same look, which
    // makes four.
    EXPECT_EQ(separators, 4);
    ASSERT_GE(b.host.lines.size(), 2u);
    EXPECT_EQ(b.host.lines[b.host.lines.size() - 2], std::make_pair(std::string("Ready"), clWarningPanel));
    EXPECT_EQ(b.host.lines.back(), std::make_pair(std::string(), clWindow));
}

// A place that fails is written again in each later pass until Stop. A place that succeeded is
// written once only, as shown by "write COM2" counted as 1.
TEST(ParamBatch, FailedPlacesAreWrittenAgainInEveryPassUntilStop) {
    Batch b({"COM1", "COM2", "COM3"});
    b.host.outcome["COM1"] = "Access denied";
    b.host.outcome["COM3"] = "Port error: Read timeout";
    ASSERT_TRUE(b.runner.Start());
    b.host.Pump(4);  // write, disconnect, write, disconnect: place 3 is being written
    EXPECT_EQ(b.State(1), kPlaceError);
    EXPECT_EQ(b.runner.StateText(1), "Access denied");
    EXPECT_EQ(b.State(2), kPlaceSuccess);
    EXPECT_EQ(b.State(3), kPlaceWriting);
    b.host.Pump(1);
    EXPECT_EQ(b.State(3), kPlaceError);
    EXPECT_EQ(b.runner.StateText(3), "Port error: Read timeout");

    // Pass 2: place 1 again, first the disconnect from place 3; its old
    // text goes when its write starts. Place 2 is done.
    EXPECT_EQ(b.State(1), kPlacePreparing);
    // At the start of pass 2, place 1 is Preparing while the disconnect from place 3 runs. It
    // keeps its error text until its own write begins.
    EXPECT_EQ(b.runner.StateText(1), "Access denied");
    b.host.Pump(1);
    EXPECT_EQ(b.State(1), kPlaceWriting);
    EXPECT_EQ(b.runner.StateText(1), "");
    b.host.Pump(12);  // a few passes more
    EXPECT_TRUE(b.runner.Running());
    EXPECT_EQ(b.host.Count("write COM2"), 1);
    EXPECT_GE(b.host.Count("write COM1"), 3);
    EXPECT_GE(b.host.Count("write COM3"), 3);

    // Stop forwards "stop" to the running operation. The batch stays running until that operation
    // ends. Only then is the meter's port put back and Ended raised, once.
    b.runner.Stop();
    EXPECT_EQ(b.host.ops.back(), "stop");
    EXPECT_TRUE(b.runner.Running()) << "the batch ends after the stopped operation";
    b.host.Pump();
    EXPECT_FALSE(b.runner.Running());
    EXPECT_EQ(b.host.Count("stop"), 1);
    EXPECT_EQ(b.host.meterPort, "COM7");
    EXPECT_EQ(b.ends, 1);
    // No place is left looking busy.
    for (int p = 1; p <= 3; ++p) EXPECT_NE(b.State(p), kPlaceWriting) << p;
    EXPECT_EQ(b.State(2), kPlaceSuccess);
}

// A port that is empty or only blank marks the place NoPort, and the place is passed over without
// any operation. An Off place is skipped as well. A place already at Success from earlier is
// written again.
TEST(ParamBatch, PlacesOffWithoutPortsOrAlreadyWrittenAreSkipped) {
    Batch b({"COM1", "", "   ", "COM4", "COM5"});
    b.host.states[4] = kPlaceOff;
    b.host.states[5] = kPlaceSuccess;  // from an earlier batch: written again
    ASSERT_TRUE(b.runner.Start());
    b.host.Pump();
    // No disconnect comes between COM1 and COM5, because places 2 to 4 started nothing.
    EXPECT_EQ(b.host.ops, (Ops{"write COM1", "disconnect", "write COM5", "release"}));
    EXPECT_EQ(b.State(1), kPlaceSuccess);
    EXPECT_EQ(b.State(2), kPlaceNoPort);
    EXPECT_EQ(b.State(3), kPlaceNoPort);
    EXPECT_EQ(b.State(4), kPlaceOff);
    EXPECT_EQ(b.State(5), kPlaceSuccess);

    // The next Start tries the places without ports again and writes every
    // place that is on once more.
    b.host.ports[2] = "COM2";
    b.host.ops.clear();
    // A new Start tries the NoPort places again with their current port text. Place 3 is still
    // blank and stays NoPort.
    ASSERT_TRUE(b.runner.Start());
    b.host.Pump();
    EXPECT_EQ(b.host.ops, (Ops{"write COM1", "disconnect", "write COM2", "disconnect", "write COM5", "release"}));
    EXPECT_EQ(b.State(3), kPlaceNoPort);
}

// Start still returns true here. The batch ends within Start: "Ready" is logged, Ended fires once
// and the port is back, with no operation run.
TEST(ParamBatch, WithEveryPlaceOffStartEndsAtOnceWithReady) {
    Batch b({"COM1", "COM2"});
    b.host.states[1] = b.host.states[2] = kPlaceOff;
    ASSERT_TRUE(b.runner.Start());
    EXPECT_FALSE(b.runner.Running());
    EXPECT_EQ(b.ends, 1);
    EXPECT_TRUE(b.host.ops.empty());
    EXPECT_TRUE(b.host.Logged("Ready", clWarningPanel));
    EXPECT_EQ(b.host.meterPort, "COM7");
}

// Without a focused meter Start returns false and leaves everything untouched. No state changes,
// nothing is logged and Ended is not raised.
TEST(ParamBatch, WithoutAFocusedMeterStartDoesNothing) {
    Batch b({"COM1"});
    b.host.hasMeter = false;
    b.host.states[1] = kPlaceError;
    EXPECT_FALSE(b.runner.Start());
    EXPECT_FALSE(b.runner.Running());
    EXPECT_EQ(b.State(1), kPlaceError);
    EXPECT_TRUE(b.host.ops.empty());
    EXPECT_TRUE(b.host.lines.empty());
    EXPECT_EQ(b.ends, 0);
}

// When a write or disconnect cannot start, or a disconnect leaves the port open, the place ends in
// Error with the matching text and the next place is tried. In the refused-write case the meter is
// not connected, so no disconnect comes between the writes. In the other cases each place stops at
// its disconnect and never writes.
TEST(ParamBatch, AnOperationThatCannotStartEndsItsPlaceInErrorAndTheBatchEnds) {
    struct Case {
        const char* name;
        bool connected, writeStarts, disconnectStarts, keepsOpen;
        const char* text;
        Ops ops;
    };
    const Case cases[] = {
        {"write refused", false, false, true, false, "Writing is not available", {"write COM1", "write COM2"}},
        {"disconnect refused", true, true, false, false, "Disconnecting is not available",
         {"disconnect", "disconnect"}},
        {"port stays open", true, true, true, true, "Disconnecting is not available",
         {"disconnect", "disconnect"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Batch b({"COM1", "COM2"});
        b.host.connected = c.connected;
        b.host.writeStarts = c.writeStarts;
        b.host.disconnectStarts = c.disconnectStarts;
        b.host.disconnectKeepsOpen = c.keepsOpen;
        ASSERT_TRUE(b.runner.Start());
        b.host.Pump();
        // Never waits: the places end in error and a pass that started
        // nothing ends the batch.
        EXPECT_FALSE(b.runner.Running());
        EXPECT_EQ(b.ends, 1);
        for (int p = 1; p <= 2; ++p) {
            EXPECT_EQ(b.State(p), kPlaceError) << p;
            EXPECT_EQ(b.runner.StateText(p), c.text) << p;
        }
        EXPECT_EQ(b.host.ops, c.ops);
        EXPECT_EQ(b.host.meterPort, "COM7");
        EXPECT_TRUE(b.host.Logged("Ready", clWarningPanel));
    }
}

// A meter that is already connected is disconnected first, with place 1 shown as Preparing. The
// port is switched to the place's port only after that disconnect has ended.
TEST(ParamBatch, AConnectedMeterIsDisconnectedBeforeTheFirstPlace) {
    Batch b({"COM1"});
    b.host.connected = true;
    ASSERT_TRUE(b.runner.Start());
    EXPECT_EQ(b.host.ops, (Ops{"disconnect"}));
    EXPECT_EQ(b.State(1), kPlacePreparing);
    EXPECT_EQ(b.host.meterPort, "COM7") << "the port changes only once the connection is closed";
    b.host.Pump();
    EXPECT_EQ(b.host.ops, (Ops{"disconnect", "write COM1", "release"}));
    EXPECT_EQ(b.State(1), kPlaceSuccess);
}

// While the meter's client is busy with a release, the runner starts nothing. Wake-ups only
// re-check that state. Once the client is free, the writes go ahead.
TEST(ParamBatch, AReleaseOfTheMetersClientIsWaitedFor) {
    Batch b({"COM1", "COM2"});
    b.host.busy = true;
    ASSERT_TRUE(b.runner.Start());
    b.host.RunPosted();
    EXPECT_TRUE(b.host.ops.empty());
    EXPECT_EQ(b.State(1), kPlacePreparing);
    // Extra wake-ups change nothing while it runs.
    b.host.WakeUp();
    b.host.WakeUp();
    b.host.RunPosted();
    EXPECT_TRUE(b.host.ops.empty());

    b.host.busy = false;
    b.host.WakeUp();
    b.host.Pump(2);
    EXPECT_EQ(b.host.ops, (Ops{"write COM1", "disconnect", "write COM2"}));

    // At the end the port waits for a release too (the idle disconnect
    // started one while the last write ran).
    b.host.busy = true;
    // After the last write the runner keeps the place's port, COM2, and stays running until the
    // busy client is free. Only then does it put back COM7 and release.
    b.host.EndOperation();
    b.host.RunPosted();
    EXPECT_TRUE(b.runner.Running());
    EXPECT_EQ(b.host.meterPort, "COM2");
    b.host.busy = false;
    b.host.WakeUp();
    b.host.RunPosted();
    EXPECT_FALSE(b.runner.Running());
    EXPECT_EQ(b.host.meterPort, "COM7");
    EXPECT_EQ(b.host.ops.back(), "release");
}

// Each Stop call sends "stop" to the running write. The write ends with the text "Break" and an
// Error state for place 1. Place 2 is left On and never written.
TEST(ParamBatch, StopDuringAWriteRecordsItsResultAndPutsThePortBack) {
    Batch b({"COM1", "COM2"});
    ASSERT_TRUE(b.runner.Start());
    b.runner.Stop();
    b.runner.Stop();  // each press reaches the running operation
    EXPECT_EQ(b.host.Count("stop"), 2);
    b.host.Pump();
    EXPECT_FALSE(b.runner.Running());
    EXPECT_EQ(b.State(1), kPlaceError);
    EXPECT_EQ(b.runner.StateText(1), "Break");
    EXPECT_EQ(b.State(2), kPlaceOn);
    EXPECT_EQ(b.host.Count("write COM2"), 0);
    EXPECT_EQ(b.host.meterPort, "COM7");
    EXPECT_FALSE(b.host.connected);

    // Stop between the disconnect and the write: the place waits for the next Start.
    Batch c({"COM1"});
    c.host.connected = true;
    ASSERT_TRUE(c.runner.Start());
    c.runner.Stop();
    c.host.Pump();
    EXPECT_FALSE(c.runner.Running());
    EXPECT_EQ(c.State(1), kPlaceOn);
    EXPECT_EQ(c.host.Count("write COM1"), 0);
}

// The prompt pumps the runner's posted steps while the write starts. The runner starts no second
// write from that re-entry, so each port is written exactly once.
TEST(ParamBatch, AStepReenteredFromAModalPromptStartsNothingTwice) {
    Batch b({"COM1", "COM2"});
    // The password prompt runs the events while the write starts.
    b.host.duringStart = [&] {
        b.host.WakeUp();
        b.host.RunPosted();
    };
    ASSERT_TRUE(b.runner.Start());
    b.host.Pump();
    EXPECT_EQ(b.host.ops, (Ops{"write COM1", "disconnect", "write COM2", "release"}));
    EXPECT_EQ(b.State(1), kPlaceSuccess);
    EXPECT_EQ(b.State(2), kPlaceSuccess);
}

// Destroying the runner during a batch sends one more "stop", on top of the explicit Stop, and
// clears the host's WakeUp hook. A step posted earlier then runs as a no-op.
TEST(ParamBatch, TheWindowGoneDuringABatchStopsTheOperation) {
    FakeParamHost host;
    host.ports[1] = "COM1";
    {
        TParamRunner runner(host);
        ASSERT_TRUE(runner.Start());
        runner.Stop();  // posts a step
        ASSERT_TRUE(runner.Running());
    }
    EXPECT_EQ(host.Count("stop"), 2);
    EXPECT_EQ(host.WakeUp, nullptr);
    host.RunPosted();  // the step posted before is dropped
    host.EndOperation();
    EXPECT_EQ(host.meterPort, "COM1") << "not while the write still uses the client";
}

// ---------------------------------------------------------------- the grid

TEST(ParamBatch, PlaceCountText) {
    // Text is trimmed and read as an integer. Empty, blank or non-numeric text, including "1x" and
    // "-", gives -1. Negative numbers are kept as they are. A value too large for int32 is clamped
    // to 2147483647.
    const std::pair<const char*, int> cases[] = {
        {"", -1}, {"  ", -1}, {"abc", -1}, {"1x", -1}, {"-", -1}, {"0", 0}, {"7", 7}, {" 12 ", 12},
        {"150", 150}, {"-3", -3}, {"99999999999999", 2147483647},
    };
    for (const auto& [text, count] : cases) EXPECT_EQ(PlaceCountFromText(text), count) << text;
}

TEST(ParamBatch, TogglingPlaces) {
    // Toggling turns Off into On and every other state, even the unknown 5, into Off. StartState
    // resets all states to On except Off, which stays Off.
    EXPECT_EQ(ToggledPlaceState(kPlaceOff), kPlaceOn);
    for (int32_t s : {kPlaceOn, kPlacePreparing, kPlaceWriting, kPlaceError, kPlaceNoPort, kPlaceSuccess, 5})
        EXPECT_EQ(ToggledPlaceState(s), kPlaceOff) << s;
    for (int32_t s : {kPlaceOn, kPlacePreparing, kPlaceError, kPlaceSuccess, 4}) EXPECT_EQ(StartState(s), kPlaceOn);
    EXPECT_EQ(StartState(kPlaceOff), kPlaceOff);

    FakeParamHost host;
    host.states[3] = kPlaceError;
    // TogglePlaces looks at place 1 only. When place 1 is not Off, all 96 places go Off, including
    // place 3 in Error. When place 1 is Off, all 96 go On.
    TogglePlaces(host);  // place 1 on: every place off
    for (int p = 1; p <= 96; ++p) EXPECT_EQ(host.states[p], kPlaceOff) << p;
    TogglePlaces(host);
    for (int p = 1; p <= 96; ++p) EXPECT_EQ(host.states[p], kPlaceOn) << p;
    host.states[1] = kPlaceSuccess;
    TogglePlaces(host);
    EXPECT_EQ(host.states[50], kPlaceOff);
}

// Row 0 and columns 0 and 1 form the fixed header, and row 0 and column 0 are bold. Column 0's
// font follows the place state: Off gives Off, and Preparing, Writing or the unknown 5 give Busy.
// In the data cells (column 2, rows 3 and 4), Off is hatched, Success and Error get their own
// backgrounds, and NoPort looks like Error. A cell with text shows as Error even while writing.
// Column 2 in rows 1 and 2 keeps the Grid or InfoBk background whatever the state.
TEST(ParamBatch, CellLooks) {
    using B = TPlaceBackground;
    using F = TPlaceFont;
    struct Case {
        int column, row;
        int32_t state;
        bool text;
        B background;
        F font;
        bool bold, centered;
    };
    const Case cases[] = {
        {0, 0, kPlaceOn, false, B::Fixed, F::Normal, true, true},
        {1, 0, kPlaceOff, false, B::Fixed, F::Normal, true, true},
        {2, 0, kPlaceOn, false, B::Fixed, F::Normal, true, false},
        {0, 1, kPlaceOn, false, B::Fixed, F::Normal, true, true},
        {0, 1, kPlaceOff, false, B::Fixed, F::Off, true, true},
        {0, 2, kPlacePreparing, false, B::Fixed, F::Busy, true, true},
        {0, 2, kPlaceWriting, false, B::Fixed, F::Busy, true, true},
        {0, 2, 5, false, B::Fixed, F::Busy, true, true},
        {1, 2, kPlaceWriting, false, B::Fixed, F::Normal, false, true},
        {1, 3, kPlaceOff, false, B::Fixed, F::Off, false, true},
        {2, 3, kPlaceOff, false, B::OffHatch, F::Off, false, false},
        {2, 3, kPlaceSuccess, false, B::Success, F::Normal, false, false},
        {2, 3, kPlaceError, false, B::Error, F::OnError, false, false},
        {2, 3, kPlaceNoPort, false, B::Error, F::OnError, false, false},
        {2, 4, kPlaceWriting, true, B::Error, F::OnError, false, false},
        {2, 1, kPlaceOn, false, B::Grid, F::Normal, false, false},
        {2, 2, kPlaceOn, false, B::InfoBk, F::Normal, false, false},
        {2, 2, kPlaceWriting, false, B::InfoBk, F::Normal, false, false},
    };
    for (const Case& c : cases) {
        const TPlaceCellLook l = PlaceCellLook(c.column, c.row, c.state, c.text);
        const std::string where = std::to_string(c.column) + "," + std::to_string(c.row) + " state " +
                                  std::to_string(c.state) + (c.text ? " text" : "");
        EXPECT_EQ(l.Background, c.background) << where;
        EXPECT_EQ(l.Font, c.font) << where;
        EXPECT_EQ(l.Bold, c.bold) << where;
        EXPECT_EQ(l.Centered, c.centered) << where;
    }
}
