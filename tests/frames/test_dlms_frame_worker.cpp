// The object page's read, write and execute runs against the test meter,
// with a stand-in window thread serving the worker's synchronised steps.

#include <gtest/gtest.h>

#include "../e2e/E2e_support.h"
#include "Dlms_frame_worker.h"
#include "Window_thread.h"

namespace {

// The flag is handed to the e2e session; false gives the public client used in the errors test.
struct ObjectPageSession : e2e::PageSession {
    explicit ObjectPageSession(bool management = true) : e2e::PageSession(management) {}

    // Builds the node without showing it, for runs on an object the page may already show.
    TObjectNodeRef Node(const e2e::Ln& ln, int16_t kind = kObjectNodeKind, int32_t number = 0) {
        TObjectNodeRef n;
        n.Kind = kind;
        n.Profile = &profile;
        n.Element = e2e::Find(profile, ln);
        n.Number = number;
        return n;
    }
    // Shows the object on the page, as the main window does on a selection.
    TObjectNodeRef Show(const e2e::Ln& ln, int16_t kind = kObjectNodeKind, int32_t number = 0) {
        TObjectNodeRef n = Node(ln, kind, number);
        page.SetNode(n);
        return n;
    }
    // Synchronize hands each worker step to the window thread and checks it did not come from
    // there; StopRequested polls the stop flag; InvalidateView runs on the window thread and
    // records what is being worked on.
    TFrameRunControl Control() {
        TFrameRunControl c;
        c.Synchronize = [this](const std::function<void()>& step) {
            EXPECT_FALSE(window.OnWindowThread()) << "steps come from the worker";
            window.Synchronize(step);
        };
        c.StopRequested = [this] { return stop.load(); };
        c.InvalidateView = [this] {
            EXPECT_TRUE(window.OnWindowThread());
            // The mark is recorded only while an element is current: an attribute number as it
            // stands, a method negated, so method 1 is recorded as -1.
            if (page.CurrentElement) worked.push_back(page.CurrentAttribute > 0 ? page.CurrentAttribute : -page.CurrentMethod);
        };
        return c;
    }
    // Runs the reader through window.Run, so the worker's Synchronize steps have a window thread
    // to land on.
    TFrameRunResult Read(const TObjectNodeRef& n) {
        return window.Run([&] { return TDLMSFrameReader(page, n, Control()).Run(); });
    }
    TFrameRunResult Write(const TObjectNodeRef& n) {
        return window.Run([&] { return TDLMSFrameWriter(page, n, Control()).Run(); });
    }
    // at() throws instead of reading past the rows when the attribute has no row.
    const TDLMSFrameRow& AttributeRow(int i) { return page.Rows().at(static_cast<size_t>(page.AttributeRow(i))); }
    const TDLMSFrameRow& MethodRow(int i) { return page.Rows().at(static_cast<size_t>(page.MethodRow(i))); }
    // Dereferences the entry's object, so it may only be called after a read has attached one.
    TDLMSObject& Held(const e2e::Ln& ln) { return *e2e::Find(profile, ln)->GetObject(); }
    // A line counts only when both its text and its colour match.
    bool Logged(const std::string& text, uint32_t colour) {
        for (const auto& l : host.Lines())
            if (l.text == text && l.colour == colour) return true;
        return false;
    }

    TDLMSFrameLogic page;
    WindowThread window;
    std::atomic<bool> stop{false};
    std::vector<int> worked;  // the attribute (or -method) marked at each repaint
};

}  // namespace

TEST(ObjectPageRead, ARegisterShowsItsValuesWithScalerAndUnit) {
    ObjectPageSession s;
    const TObjectNodeRef n = s.Show(e2e::kVoltage);
    // Showing the object creates no object on the entry.
    EXPECT_EQ(e2e::Find(s.profile, e2e::kVoltage)->GetObject(), nullptr) << "nothing read yet";
    s.host.Clear();
    // The meter's APDU counter is read before and after the run, so only this run's GETs are
    // counted.
    const uint64_t before = s.meter.stats().apdus;
    EXPECT_EQ(s.Read(n).Ending, TFrameRunResult::Completed);
    EXPECT_EQ(s.meter.stats().apdus - before, 2u) << "attributes 2 and 3, one GET each";
    // Attribute 1 is never marked: the read starts at attribute 2.
    EXPECT_EQ(s.worked, (std::vector<int>{2, 3}));
    ASSERT_NE(e2e::Find(s.profile, e2e::kVoltage)->GetObject(), nullptr) << "the entry keeps the object";
    TDLMSObject& o = s.Held(e2e::kVoltage);
    EXPECT_EQ(s.AttributeRow(2).Value, o.GetAttributeText(2));
    EXPECT_EQ(s.AttributeRow(2).Value, s.ReadBack(e2e::kVoltage, 2));
    EXPECT_EQ(s.AttributeRow(3).Value, s.ReadBack(e2e::kVoltage, 3));
    // The scaler_unit text carries the unit, which for this register includes "V".
    EXPECT_NE(s.AttributeRow(3).Value.find("V"), std::string::npos) << s.AttributeRow(3).Value;
    EXPECT_EQ(s.AttributeRow(2).Status, "");
    EXPECT_TRUE(s.Logged("Read 1-0:32.7.0*255", clWarningPanel));
    // After the run no attribute or element is current and the entry is no longer busy.
    EXPECT_EQ(s.page.CurrentAttribute, -1);
    EXPECT_EQ(s.page.CurrentElement, nullptr);
    EXPECT_FALSE(s.page.Busy(n.Element));
}

TEST(ObjectPageRead, OneAttributeNodeSendsOneGetEvenWithoutReadAccess) {
    ObjectPageSession s;
    const TObjectNodeRef n = s.Show(e2e::kClock, kAttributeNodeKind, 2);
    s.host.Clear();
    const uint64_t before = s.meter.stats().apdus;
    s.Read(n);
    // A single attribute node sends exactly one GET.
    EXPECT_EQ(s.meter.stats().apdus - before, 1u);
    EXPECT_EQ(s.AttributeRow(2).Value, s.ReadBack(e2e::kClock, 2));
    // The other attributes keep the never-read text of a single space.
    EXPECT_EQ(s.AttributeRow(3).Value, " ") << "the others are not read";
    EXPECT_TRUE(s.Logged("Read 0-0:1.0.0*255 (time)", clWarningPanel));
}

TEST(ObjectPageRead, ErrorsStayInTheirRowsAndUnreadableAttributesAreMarked) {
    ObjectPageSession s(false);  // the public client: the local port's passwords are not listed for it
    const TObjectNodeRef denied = s.Show(e2e::kNoAccess, kAttributeNodeKind, 2);
    s.Read(denied);
    // A denied read leaves the meter's error text as the row's status, an empty value and the
    // error background, and the held object records the same error.
    EXPECT_EQ(s.AttributeRow(2).Status, e2e::kDeniedText);
    EXPECT_EQ(s.AttributeRow(2).Value, "");
    EXPECT_EQ(s.page.CellLook(s.page.AttributeRow(2), 1, false).Look.Background, TCellBackground::Error);
    EXPECT_EQ(s.Held(e2e::kNoAccess).GetAttributeError(2), e2e::kDeniedText);
    EXPECT_FALSE(s.Held(e2e::kNoAccess).IsAttributeValid(2));

    const TObjectNodeRef port = s.Show(e2e::kLocalPort);
    const uint64_t before = s.meter.stats().apdus;
    s.Read(port);
    TDLMSObject& o = s.Held(e2e::kLocalPort);
    int unreadable = 0;
    // Starts at 2 because attribute 1 takes no GET in these reads.
    for (int i = 2; i <= o.GetAttributeCount(); ++i) {
        const bool may = e2e::Find(s.profile, e2e::kLocalPort)->CanReadAttribute(i);
        if (!may) {
            ++unreadable;
            EXPECT_EQ(s.AttributeRow(i).Status, kNoReadMark);
            EXPECT_EQ(s.page.CellText(s.page.AttributeRow(i), 1), kNoReadMark);
            // Unreadable attributes show kNoReadMark in both status and value without the error
            // look.
            EXPECT_NE(s.page.CellLook(s.page.AttributeRow(i), 1, false).Look.Background, TCellBackground::Error)
                << "the mark is no error";
        } else {
            EXPECT_EQ(s.AttributeRow(i).Status, "") << i;
        }
    }
    EXPECT_EQ(unreadable, 3) << "the three passwords";
    // Only readable attributes take a GET; for example, with 9 attributes and 3 unreadable, 9 - 1
    // - 3 = 5 GETs.
    EXPECT_EQ(s.meter.stats().apdus - before, static_cast<uint64_t>(o.GetAttributeCount() - 1 - unreadable));
}

TEST(ObjectPageRead, AStopEndsTheRunWithTheBreakAndLeavesTheRest) {
    ObjectPageSession s;
    const TObjectNodeRef n = s.Show(e2e::kClock);
    TFrameRunControl c = s.Control();
    // The session's own repaint is kept and called first, so marks are still recorded.
    auto repaint = c.InvalidateView;
    c.InvalidateView = [&] {
        repaint();
        if (s.page.CurrentAttribute == 4) s.stop = true;  // the user stops while attribute 4 is asked
    };
    s.host.Clear();
    // Runs the reader with the modified control instead of the session's Read.
    const TFrameRunResult r = s.window.Run([&] { return TDLMSFrameReader(s.page, n, c).Run(); });
    EXPECT_EQ(r.Ending, TFrameRunResult::Stopped);
    EXPECT_TRUE(s.Logged("Break", clBlack));
    // Attributes asked before the stop keep their read values.
    EXPECT_NE(s.AttributeRow(2).Value, " ");
    EXPECT_EQ(s.AttributeRow(5).Value, " ") << "not read after the stop";
    // A stopped run still clears the busy mark.
    EXPECT_FALSE(s.page.Busy(n.Element));
}

TEST(ObjectPageWrite, EditedAndReadValuesAreWrittenUnreadOnesRefused) {
    ObjectPageSession s;
    const TObjectNodeRef zone = s.Show(e2e::kClock, kAttributeNodeKind, 3);
    s.Read(zone);
    // Attribute 3 is read first, then edited by a committed text.
    ASSERT_EQ(s.page.CommitText(s.page.AttributeRow(3), 1, "-120"), TCommitResult::Stored);
    // The written value is checked on the meter with ReadBack.
    EXPECT_EQ(s.Write(zone).Ending, TFrameRunResult::Completed);
    EXPECT_EQ(s.AttributeRow(3).Status, "");
    EXPECT_EQ(s.ReadBack(e2e::kClock, 3), "-120");

    // The time was never read and not edited: writing it would send an empty date-time.
    const uint64_t before = s.meter.stats().apdus;
    const TObjectNodeRef time = s.Node(e2e::kClock, kAttributeNodeKind, 2);
    s.Write(time);
    EXPECT_EQ(s.meter.stats().apdus, before) << "nothing sent";
    // The refusal goes into attribute 2's row status, and no APDU is sent.
    EXPECT_EQ(s.AttributeRow(2).Status, "Writing without Reading is not allowed");

    // The whole object: only what may be written and holds a value goes out.
    s.host.Clear();
    // Writing the whole object sends the attributes that are writable and hold a value.
    s.Write(s.Node(e2e::kClock));
    EXPECT_TRUE(s.Logged("Write 0-0:1.0.0*255", clWarningPanel));
    EXPECT_EQ(s.AttributeRow(3).Status, "");
    EXPECT_EQ(s.AttributeRow(2).Status, "Writing without Reading is not allowed");
    const TDLMSObjectElement& e = *e2e::Find(s.profile, e2e::kClock);
    // Attributes the entry may not write keep an empty status: they are skipped rather than
    // refused.
    for (int i = 4; i <= s.Held(e2e::kClock).GetAttributeCount(); ++i) {
        if (!e.CanWriteAttribute(i)) {
            EXPECT_EQ(s.AttributeRow(i).Status, "") << i;
        }
    }
}

TEST(ObjectPageWrite, ARegisterAndAProfileWriteBackWhatTheyRead) {
    ObjectPageSession s;
    const TObjectNodeRef u16 = s.Show(e2e::kU16);
    s.Read(u16);
    ASSERT_EQ(s.page.CommitText(s.page.AttributeRow(2), 1, "4321"), TCommitResult::Stored);
    s.Write(u16);
    EXPECT_EQ(s.AttributeRow(2).Status, "");
    // Stored returns the meter's raw bytes for the attribute, compared here with a fixed encoding.
    EXPECT_EQ(s.Stored(e2e::kU16, 2), (e2e::Bytes{0x12, 0x10, 0xE1}));

    // A register whose value the meter does not let write: the error stays in the row.
    const TObjectNodeRef energy = s.Show(e2e::kActiveImport, kAttributeNodeKind, 2);
    s.Read(energy);
    s.Write(energy);
    // The meter refuses this write, and its error stays in the row.
    EXPECT_NE(s.AttributeRow(2).Status, "");

    // The load profile's capture objects, read and written back unchanged.
    const e2e::Bytes captured = s.Stored(e2e::kLoadProfile, 3);
    const TObjectNodeRef capture = s.Show(e2e::kLoadProfile, kAttributeNodeKind, 3);
    s.Read(capture);
    EXPECT_EQ(s.AttributeRow(3).Status, "");
    s.Write(capture);
    EXPECT_EQ(s.AttributeRow(3).Status, "");
    EXPECT_EQ(s.Stored(e2e::kLoadProfile, 3), captured);
}

TEST(ObjectPageWrite, NothingIsWrittenOrRunBeforeARead) {
    ObjectPageSession s;
    s.host.Clear();
    const uint64_t before = s.meter.stats().apdus;
    s.Show(e2e::kOperatingTime);
    // Both a write and a method run fail before any read, send no APDU and log their errors in the
    // error colour.
    EXPECT_EQ(s.Write(s.Node(e2e::kOperatingTime)).Ending, TFrameRunResult::Failed);
    EXPECT_EQ(s.Write(s.Node(e2e::kOperatingTime, kMethodNodeKind, 1)).Ending, TFrameRunResult::Failed);
    EXPECT_EQ(s.meter.stats().apdus, before);
    EXPECT_TRUE(s.Logged("-ERROR- Writing without Reading is not allowed ", clError));
    EXPECT_TRUE(s.Logged("-ERROR- Method executing without Reading is not allowed ", clError));
}

TEST(ObjectPageExecute, AMethodRunsAndARefusalStaysInItsRow) {
    ObjectPageSession s;
    const TObjectNodeRef n = s.Show(e2e::kOperatingTime);
    s.Read(n);
    s.host.Clear();
    // A method node goes through the writer, which executes the method.
    EXPECT_EQ(s.Write(s.Node(e2e::kOperatingTime, kMethodNodeKind, 1)).Ending, TFrameRunResult::Completed);
    EXPECT_TRUE(s.Logged("Execute 0-0:96.8.0*255 (reset)", clWarningPanel));
    EXPECT_EQ(s.MethodRow(1).Status, "");
    EXPECT_EQ(s.worked.back(), -1) << "the method row was marked";
    // Reading again after the reset shows the value the method left, "0" both on the meter and in
    // the held object.
    s.Read(n);
    EXPECT_EQ(s.ReadBack(e2e::kOperatingTime, 2), s.AttributeRow(2).Value);
    EXPECT_EQ(s.Held(e2e::kOperatingTime).GetAttributeText(2), "0");

    // The energy register's reset is denied by the meter.
    const TObjectNodeRef energy = s.Show(e2e::kActiveImport);
    s.Read(energy);
    s.Write(s.Node(e2e::kActiveImport, kMethodNodeKind, 1));
    EXPECT_NE(s.MethodRow(1).Status, "");
    // The meter's refusal is stored on the held object as the method error and shown as the row's
    // status.
    EXPECT_EQ(s.Held(e2e::kActiveImport).GetMethodError(1), s.MethodRow(1).Status);
}

TEST(ObjectPageEdit, NoEditIsCommittedWhileAWorkerWorksOnTheObject) {
    ObjectPageSession s;
    const TObjectNodeRef n = s.Show(e2e::kU16);
    s.Read(n);
    TFrameRunControl c = s.Control();
    auto repaint = c.InvalidateView;
    // Starts as Dropped, so a commit that was never tried would also fail the check below.
    TCommitResult during = TCommitResult::Dropped;
    bool mayEdit = true;
    c.InvalidateView = [&] {
        repaint();
        // Both checks run inside the repaint while attribute 2 is being read, so the entry is
        // busy.
        if (s.page.CurrentAttribute == 2) {
            mayEdit = s.page.MayEdit(s.page.AttributeRow(2), 1);
            during = s.page.CommitText(s.page.AttributeRow(2), 1, "7");
        }
    };
    s.window.Run([&] { return TDLMSFrameReader(s.page, n, c).Run(); });
    EXPECT_FALSE(mayEdit);
    EXPECT_EQ(during, TCommitResult::Busy);
    // Once the run ends the entry is no longer busy, so the cell may be edited again.
    EXPECT_TRUE(s.page.MayEdit(s.page.AttributeRow(2), 1)) << "again after the run";
}
