// The object-list page: reading the object list with the registers' scalers
// and units from the test meter, what a failed or stopped read keeps, the
// alignment of the scaler results after a failed entry, the meter file's
// object-list part, and the page's rows. Also the meter-profile page's rows
// after an association.

#include <gtest/gtest.h>

#include <filesystem>

#include "../e2e/E2e_support.h"
#include "Meter_file_objects.h"
#include "Meterprofile_frame_logic.h"
#include "Objectlist_frame_logic.h"
#include "Version.h"
#include "Window_thread.h"
#include "Xml_file.h"

namespace {

// A session whose profile has not read the object list yet.
struct ListSession : e2e::TcpSession {
    ListSession() { UseManagement(); }

    // Builds the reader's run control. Each synchronized step goes through the window thread. The
    // stop check polls the atomic flag, so a hook that sets it on the window thread is seen by the
    // reader on its next check.
    TFrameRunControl Control() {
        TFrameRunControl c;
        c.Synchronize = [this](const std::function<void()>& step) { window.Synchronize(step); };
        c.StopRequested = [this] { return stop.load(); };
        return c;
    }
    // Each hook records its name in steps, so tests can compare the exact order of calls. With
    // stopAtCollapse set, the collapse hook raises the stop flag and aborts the DLMS link, so the
    // read is stopped before it asks the meter for anything.
    TObjectListRunHooks Hooks() {
        TObjectListRunHooks h;
        h.CollapseMeterNode = [this] {
            EXPECT_TRUE(window.OnWindowThread());
            steps.push_back("collapse");
            if (stopAtCollapse) {
                stop = true;
                Dlms().SetAbort(true);
            }
        };
        h.ExpandMeterNode = [this] { steps.push_back("expand"); };
        // replaced is true when the whole list was stored and false when only the scalers were.
        // Refilling the page from the profile here is what makes Rows() follow the new list.
        h.StoreObjectList = [this](bool replaced) {
            EXPECT_TRUE(window.OnWindowThread());
            steps.push_back(replaced ? "store list" : "store scalers");
            page.Fill(&profile);
        };
        return h;
    }
    // Runs a fresh TObjectListReader on the window thread and returns its result. Afterwards the
    // abort and stop flags are cleared, so a stop in one Read does not carry into the next Read of
    // the same test.
    TFrameRunResult Read(bool list, bool scalers) {
        steps.clear();
        const TFrameRunResult r = window.Run(
            [&] { return TObjectListReader(page, &profile, list, scalers, Control(), Hooks()).Run(); });
        Dlms().SetAbort(false);
        stop = false;
        return r;
    }
    // The scaler and unit the meter holds for a register.
    std::pair<int8_t, uint8_t> MeterScaler(const e2e::Ln& ln, int attribute = 3) {
        // Expects the standard six-byte structure {scaler int8, unit enum}, where the scaler sits
        // at index 3 and the unit at index 5. The int8_t cast keeps a negative scaler's sign, for
        // example 0xFF becoming -1.
        const e2e::Bytes b = meter.AttributeValue(e2e::Find(profile, ln)->GetClassId(), ln, static_cast<uint8_t>(attribute));
        EXPECT_EQ(b.size(), 6u);
        return {static_cast<int8_t>(b.at(3)), b.at(5)};
    }
    bool Logged(const std::string& text) { return host.Logged(text); }

    TObjectListFrameLogic page;
    WindowThread window;
    std::atomic<bool> stop{false};
    bool stopAtCollapse = false;
    std::vector<std::string> steps;
};

// Keeps only the low four bits of id + 1 and sets 0x80. For example 0x83 gives 0x84, and 0x8F
// wraps to 0x80.
uint8_t NextId(uint8_t id) { return static_cast<uint8_t>(((id + 1) & 0x0F) | 0x80); }

// A GET-response-normal with the given data, for the nth exchange from now.
e2e::Bytes GetReply(uint8_t invokeId, const e2e::Bytes& data) {
    e2e::Bytes apdu(4 + data.size());
    apdu[0] = 0xC4;
    apdu[1] = 0x01;
    apdu[2] = invokeId;
    apdu[3] = 0x00;
    std::copy(data.begin(), data.end(), apdu.begin() + 4);
    return apdu;
}

}  // namespace

TEST(ObjectListRead, TheListAndTheScalersAndUnitsComeFromTheMeter) {
    ListSession s;
    const TFrameRunResult r = s.Read(true, true);
    EXPECT_EQ(r.Ending, TFrameRunResult::Completed);
    // The scalers are stored together with the list in a single store call, between collapse and
    // expand.
    EXPECT_EQ(s.steps, (std::vector<std::string>{"collapse", "store list", "expand"}));
    ASSERT_GT(s.profile.ObjectList.Count(), 20u);
    EXPECT_EQ(s.page.Rows().size(), s.profile.ObjectList.Count());
    EXPECT_FALSE(s.page.DeviceIdText.empty()) << "the serial number";
    // For these plain registers the scaler_unit is attribute 3, the default of MeterScaler.
    for (const e2e::Ln& ln : {e2e::kVoltage, e2e::kFrequency, e2e::kActiveImport}) {
        const TDLMSObjectElement* e = e2e::Find(s.profile, ln);
        const auto [scaler, unit] = s.MeterScaler(ln);
        EXPECT_EQ(e->GetScaler(), scaler);
        EXPECT_EQ(e->GetUnit(), unit);
    }
    const auto [scaler, unit] = s.MeterScaler(e2e::kMaximumDemand);  // an extended register: attribute 3
    EXPECT_EQ(e2e::Find(s.profile, e2e::kMaximumDemand)->GetUnit(), unit);
    EXPECT_EQ(e2e::Find(s.profile, e2e::kMaximumDemand)->GetScaler(), scaler);
    EXPECT_TRUE(s.Logged("Reading list of objects"));
    EXPECT_TRUE(s.Logged("Reading units of measure"));

    // The page's rows.
    const int row = [&] {
        for (size_t i = 0; i < s.page.Rows().size(); ++i)
            if (s.page.Rows()[i] == e2e::Find(s.profile, e2e::kClock)) return static_cast<int>(i);
        return -1;
    }();
    ASSERT_GE(row, 0);
    EXPECT_EQ(s.page.CellText(row, 0), "0-0:1.0.0*255");
    EXPECT_EQ(s.page.CellText(row, 1), "8 - Clock");
    EXPECT_EQ(s.page.ObjectToSelect(row, 0), e2e::Find(s.profile, e2e::kClock));
    // Only the logical-name column selects the object. Rows are read-only, so a commit is dropped.
    EXPECT_EQ(s.page.ObjectToSelect(row, 1), nullptr);
    EXPECT_EQ(s.page.CommitText(row, 0, "x"), TCommitResult::Dropped);
    EXPECT_EQ(TObjectListFrameLogic::HeaderText(), "Objects:");
    EXPECT_EQ(TObjectListFrameLogic::Columns(), (std::vector<std::string>{"logical_name", "class_id", "description"}));
}

TEST(ObjectListRead, AFailedOrStoppedReadKeepsTheOldList) {
    ListSession s;
    s.Read(true, false);
    // The count and the first pointer are kept. Comparing pointers later proves the old entries
    // themselves survive, not equal copies of them.
    const size_t count = s.profile.ObjectList.Count();
    const TDLMSObjectElement* first = s.profile.ObjectList.At(0);

    // A list whose second entry is cut short: nothing of it is taken.
    const uint8_t id = s.Dlms().InvokeId;
    const e2e::Bytes cut = {0x01, 0x02, 0x02, 0x04, 0x12, 0x00, 0x08, 0x11, 0x00, 0x09, 0x06, 0, 0, 1, 0, 0, 255,
                            0x02, 0x02, 0x01, 0x00, 0x01, 0x00, 0x02, 0x04, 0x12, 0x00};
    // The invoke id is advanced twice from the session's current one, to match the exchange this
    // replacement reply stands in for.
    s.meter.faults().ReplaceReply(GetReply(NextId(NextId(id)), cut), 2, 0xC0);
    s.host.Clear();
    EXPECT_EQ(s.Read(true, false).Ending, TFrameRunResult::Failed);
    EXPECT_EQ(s.profile.ObjectList.Count(), count);
    EXPECT_EQ(s.profile.ObjectList.At(0), first) << "the very same entries";
    // Even on failure, collapse and expand stay paired; only the store call is missing.
    EXPECT_EQ(s.steps, (std::vector<std::string>{"collapse", "expand"})) << "nothing stored";
    bool red = false;
    // An rfind at position 0 is a starts-with test: the error line must begin with the marker.
    for (const auto& l : s.host.Lines()) red = red || (l.colour == clError && l.text.rfind("-ERROR- ", 0) == 0);
    EXPECT_TRUE(red);

    // A stop while the list is asked for.
    s.stopAtCollapse = true;
    s.host.Clear();
    EXPECT_EQ(s.Read(true, true).Ending, TFrameRunResult::Stopped);
    EXPECT_EQ(s.profile.ObjectList.At(0), first);
    EXPECT_TRUE(s.host.Logged("Break"));
    EXPECT_EQ(s.steps.back(), "expand");
}

// A list read that fails before any list arrives says why, not how the
// missing list would not decode.
TEST(ObjectListRead, AFailedReadReportsItsOwnFailure) {
    ListSession s;
    const uint8_t id = s.Dlms().InvokeId;
    // The list refused by the meter: read-write-denied in place of the data.
    s.meter.faults().ReplaceReply({0xC4, 0x01, NextId(NextId(id)), 0x01, 0x03}, 2, 0xC0);
    EXPECT_EQ(s.Read(true, false).Ending, TFrameRunResult::Failed);
    bool reason = false, decoder = false;
    for (const auto& l : s.host.Lines()) {
        // The reason must appear in an error-coloured line. The decoder's message must appear in
        // no line at all.
        reason = reason || (l.colour == clError && l.text.find(e2e::kDeniedText) != std::string::npos);
        decoder = decoder || l.text.find("Decode Error") != std::string::npos;
    }
    EXPECT_TRUE(reason);
    EXPECT_FALSE(decoder);
}

// What its meter file could not hold is not taken: the meter would be
// refused at the next start. The bound is lowered to the list's own size.
TEST(ObjectListRead, AListTooLongForTheMeterFileIsRefusedAndTheOldListKept) {
    ListSession s;
    s.Read(true, false);
    const size_t count = s.profile.ObjectList.Count();
    const TDLMSObjectElement* first = s.profile.ObjectList.At(0);
    const int64_t stored = StoredObjectListSize(s.profile.ObjectList);
    const int64_t bound = MeterFileMaxSize();
    // The bound is set to exactly the list's stored size, and the read is then refused. It is
    // restored right after the read, before any check, so later tests see the usual bound.
    SetMeterFileMaxSize(stored);
    s.host.Clear();
    const TFrameRunResult r = s.Read(true, true);
    SetMeterFileMaxSize(bound);
    EXPECT_EQ(r.Ending, TFrameRunResult::Failed);
    EXPECT_EQ(s.profile.ObjectList.Count(), count);
    EXPECT_EQ(s.profile.ObjectList.At(0), first) << "the very same entries";
    EXPECT_EQ(s.steps, (std::vector<std::string>{"collapse", "expand"})) << "nothing stored";
    bool red = false;
    for (const auto& l : s.host.Lines())
        red = red || (l.colour == clError && l.text.find("Object list too large to be stored: " +
                                                            std::to_string(count)) != std::string::npos);
    EXPECT_TRUE(red);

    // With room for it, the same list is taken.
    SetMeterFileMaxSize(stored + stored / 8);
    const TFrameRunResult again = s.Read(true, false);
    SetMeterFileMaxSize(bound);
    EXPECT_EQ(again.Ending, TFrameRunResult::Completed);
    // An accepted read replaces the entries with new ones, so the first pointer changes while the
    // count stays the same.
    EXPECT_NE(s.profile.ObjectList.At(0), first);
    EXPECT_EQ(s.profile.ObjectList.Count(), count);
}

TEST(ObjectListRead, AFailedScalerEntrySkipsOnlyItself) {
    ListSession s;
    s.Read(true, false);
    // The registers in the order the read asks them (readable scaler_unit).
    std::vector<TDLMSObjectElement*> asked;
    // This mirrors the read's choice of registers. Only classes 3 to 5 are read; class 5 uses
    // attribute 4 and the others attribute 3, and only where that attribute is readable.
    for (const auto& e : s.profile.ObjectList) {
        const uint16_t c = e->GetClassId();
        const int a = c == 5 ? 4 : 3;
        if ((c >= 3 && c <= 5) && e->CanReadAttribute(a)) asked.push_back(e.get());
    }
    ASSERT_GE(asked.size(), 4u);
    // A preset pair that differs from the meter's makes a skipped entry visible.
    asked[1]->SetScalerUnit(5, 99);  // what the second register holds before

    // The second register's entry is an octet string: it cannot be a scaler_unit.
    uint8_t id = NextId(s.Dlms().InvokeId);  // the device identifier's GET
    id = NextId(id);                         // the first register
    id = NextId(id);                         // the second
    s.meter.faults().ReplaceReply(GetReply(id, {0x09, 0x04, 0x02, 0x02, 0x0F, 0x00}), 3, 0xC0);
    // One undecodable entry does not fail the read. The scalers are still stored.
    EXPECT_EQ(s.Read(false, true).Ending, TFrameRunResult::Completed);
    EXPECT_EQ(s.steps, (std::vector<std::string>{"collapse", "store scalers", "expand"}));
    EXPECT_EQ(asked[1]->GetScaler(), 5);
    EXPECT_EQ(asked[1]->GetUnit(), 99) << "keeps its earlier pair";
    // Every other register must hold its own meter pair. If the results shifted after the failed
    // entry, each later register would get its neighbour's pair.
    for (size_t k = 0; k < asked.size(); ++k) {
        if (k == 1) continue;
        const TLogicalName& ln = asked[k]->GetLogicalName();
        // The profile's logical name is copied into the six-byte form that MeterScaler takes.
        const e2e::Ln bytes{ln.Bytes[0], ln.Bytes[1], ln.Bytes[2], ln.Bytes[3], ln.Bytes[4], ln.Bytes[5]};
        const auto [scaler, unit] = s.MeterScaler(bytes, asked[k]->GetClassId() == 5 ? 4 : 3);
        EXPECT_EQ(asked[k]->GetScaler(), scaler) << ln.ToText();
        EXPECT_EQ(asked[k]->GetUnit(), unit) << ln.ToText();
    }
}

TEST(ObjectListRead, ReadResults) {
    // Only the object-list node kind gives 0 or 1: it gives 1 with both flags false and 0 when
    // either flag is set. The object node kind and kind 0 give -1.
    EXPECT_EQ(TObjectListFrameLogic::ReadResult(kObjectListNodeKind, false, false), 1);
    EXPECT_EQ(TObjectListFrameLogic::ReadResult(kObjectListNodeKind, true, false), 0);
    EXPECT_EQ(TObjectListFrameLogic::ReadResult(kObjectListNodeKind, false, true), 0);
    EXPECT_EQ(TObjectListFrameLogic::ReadResult(kObjectNodeKind, true, true), -1);
    EXPECT_EQ(TObjectListFrameLogic::ReadResult(0, true, true), -1);
}

TEST(ObjectListFile, TheMeterFileKeepsTheListItsScalersAndAccessRights) {
    ListSession s;
    s.Read(true, true);
    const std::string path = (std::filesystem::path(::testing::TempDir()) / "profile_objects.xml").string();
    // Any earlier file is removed, so the permission check below sees the file this save creates.
    std::filesystem::remove(path);
    ASSERT_TRUE(SaveObjectListFile(s.profile, path));
    // The saved meter file must not be readable by others.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);

    TMyXmlFile file(path, ULVET_PROGRAM_ID, false, "meter");
    TDLMSObjectList loaded;
    ReadObjectList(file, loaded);
    ASSERT_EQ(loaded.Count(), s.profile.ObjectList.Count());
    for (size_t i = 0; i < loaded.Count(); ++i) {
        const TDLMSObjectElement& a = *loaded.At(i);
        const TDLMSObjectElement& b = *s.profile.ObjectList.At(i);
        // Entries are compared index by index, so a save followed by a load must also keep the
        // list order.
        EXPECT_TRUE(TObjectListFrameLogic::SameObject(a, b));
        EXPECT_EQ(a.GetVersion(), b.GetVersion());
        EXPECT_EQ(a.GetAttributeAccessCount(), b.GetAttributeAccessCount());
        EXPECT_EQ(a.GetMethodAccessCount(), b.GetMethodAccessCount());
        for (int k = 1; k <= b.GetAttributeAccessCount(); ++k) EXPECT_EQ(a.GetAttributeAccess(k), b.GetAttributeAccess(k));
        // Scaler and unit are compared only for classes 3 to 5, the classes whose scalers the read
        // fetches.
        if (b.GetClassId() >= 3 && b.GetClassId() <= 5) {
            EXPECT_EQ(a.GetScaler(), b.GetScaler());
            EXPECT_EQ(a.GetUnit(), b.GetUnit());
        }
    }

    // A bad entry is skipped and logged; the others load.
    TMyXmlFile edit(path, ULVET_PROGRAM_ID, false, "meter");
    TXmlNode first = edit.FindNode(TXmlNode(), "meter/dlms/object/");
    // The first object's logical name is given only four of its six groups.
    edit.SetValue(first, "logical_name", "1-0:1.8");
    edit.Save();
    TMyXmlFile again(path, ULVET_PROGRAM_ID, false, "meter");
    TDLMSObjectList partial;
    s.host.Clear();
    ReadObjectList(again, partial);
    // Only the damaged entry is dropped, and the loading goes on past it.
    EXPECT_EQ(partial.Count(), loaded.Count() - 1);
    EXPECT_TRUE(s.host.Logged("XML file bad object"));
}

TEST(MeterProfilePage, RowsShowTheLastAssociationAndTheLinkFigures) {
    ListSession s;
    TMeterProfileFrameLogic page;
    page.SetProfile(&s.profile);
    EXPECT_EQ(page.HeaderText(), "Meter: Default");
    // Before any association, every row has a label but no client or server values.
    ASSERT_EQ(page.RowIds().size(), 22u);
    for (int id : page.RowIds()) {
        EXPECT_NE(page.CellText(id, 0), "");
        EXPECT_EQ(page.CellText(id, 1), "") << "no client yet";
        EXPECT_EQ(page.CellText(id, 2), "");
    }

    s.Read(true, false);  // connects and associates (client 1, the password)
    page.Refresh();
    // CellText takes ids from RowIds, not positions. There are 22 rows, yet ids up to 27 are used
    // here.
    EXPECT_EQ(page.CellText(6, 1), "true");
    EXPECT_EQ(page.CellText(7, 1), "1 -> *.1");
    EXPECT_EQ(page.CellText(7, 2), "*.1 <- 1");
    EXPECT_EQ(page.CellText(9, 1), "Logical Name");
    EXPECT_EQ(page.CellText(13, 1), "Low Security");
    EXPECT_EQ(page.CellText(15, 1), "true") << "the password was sent";
    EXPECT_EQ(page.CellText(15, 2), "false");
    EXPECT_EQ(page.CellText(18, 1), "6");
    EXPECT_EQ(page.CellText(19, 1), "00.7E.1F");
    EXPECT_EQ(page.CellText(20, 1), "");
    EXPECT_EQ(page.CellText(20, 2), "7");
    EXPECT_EQ(page.CellText(21, 1), std::to_string(s.profile.CosemTxBufSize));
    EXPECT_EQ(page.CellText(22, 1), std::to_string(s.profile.HDLCTxBufSize));
    EXPECT_NE(page.CellText(22, 2), "0");
    EXPECT_EQ(page.CellText(24, 1), "");
    EXPECT_EQ(page.CellText(24, 2), "true");
    EXPECT_EQ(page.CellText(25, 2), "0");
    EXPECT_EQ(page.CellText(27, 2), "0");
    EXPECT_EQ(page.CellText(6, 3), "???");

    // The two-byte scheme names the lower address.
    s.profile.ServerScheme = 2;
    page.Refresh();
    EXPECT_EQ(page.CellText(7, 1).substr(0, 5), "1 -> ");
    EXPECT_EQ(page.CellText(7, 1).find('*'), std::string::npos);
}

TEST(MeterProfilePage, SecurityLevelNames) {
    EXPECT_EQ(SecurityLevelName(0), "Lowest Security");
    EXPECT_EQ(SecurityLevelName(7), "High Security ECDSA");
    // Levels without a name fall back to their number as text.
    EXPECT_EQ(SecurityLevelName(8), "8");
}
