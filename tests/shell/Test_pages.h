#pragma once
// Pages for the main-window tests, built on the page base the way the meter
// pages are: a frame page that shows a frame of parameters with the frame
// logic in the base's value list and reads it on a page worker with the
// frame reader; meters and object lists get the plain base page (connect
// and disconnect, nothing to read).
#include <memory>
#include <string>

#include "../comm/Dlms_test_support.h"
#include "Frame_base.h"
#include "Main_controller.h"
#include "Meter_sim.h"
#include "Frame_thread.h"
#include "Meter_tree.h"
#include "User_frame_logic.h"
#include "User_frame_worker.h"

namespace shell_test {

class TestFramePage;

class TestFrameReadThread : public TBaseFrameThread {
public:
    explicit TestFrameReadThread(TestFramePage* page);

protected:
    void Execute() override;

private:
    TestFramePage* page_;
};

class TestFramePage : public TBaseFrame, public TUserFrameLogic {
public:
    TestFramePage(QWidget* owner, int scale) : TBaseFrame(owner, scale) { ValueList->show(); }
    ~TestFramePage() override { StopAndWait(); }

    void SetNode(TMeterNode* node) override {
        TBaseFrame::SetNode(node);
        if (!Node) return;
        SetNodeData(Node->Data.Profile, Node->Data.FrameElement());
        Rebuild();
    }
    void NodeForgotten() override { SetNodeData(nullptr, nullptr); }
    void Rebuild() {
        const TFrameLayout& layout = BuildRows(nullptr, 0, 0);
        SetCaption(layout.Header);
        TValueListModel& m = ValueList->Model();
        m.BeginRebuild();
        m.SetColumns(layout.Columns);
        m.Clear();
        for (const TUserRowData& r : layout.Rows) m.AddRow(nullptr, kUserRowKind, r.GridRow);
        m.EndRebuild();
        ValueList->FitColumns();
    }
    void UpdateView(TMeterNode*) override {
        ValueList->Model().Refresh();
        ValueList->FitColumns();
    }
    // The frame row of a list row (null for none).
    const TUserRowData* RowData(const TValueRow* row) const {
        const auto& rows = Layout().Rows;
        if (!row || row->Id < 1 || row->Id > static_cast<int>(rows.size())) return nullptr;
        return &rows[static_cast<size_t>(row->Id - 1)];
    }
    std::string ValueListGetText(const TValueRow& row, int column) const override {
        const TUserRowData* d = RowData(&row);
        return d ? CellText(*d, column) : std::string();
    }
    int Read() override {
        if (!ActiveNode || !ActiveNode->Data.FrameElement()) return -1;
        return StartWorker(new TestFrameReadThread(this));
    }
    // A row whose read failed is painted as such (the frame logic's look).
    void ValueListCellPaint(const TValueRow& row, int column, bool focused, TCellPaint& paint) const override {
        TBaseFrame::ValueListCellPaint(row, column, focused, paint);
        const TUserRowData* d = RowData(&row);
        if (!d) return;
        const TCellLook look = CellLook(*d, row.Index(), column, focused);
        if (look.Background == TCellBackground::Error) paint.Background = QColor(255, 200, 200);
        if (look.Background == TCellBackground::ErrorFocused) paint.Background = QColor(230, 120, 120);
        paint.Bold = look.Bold;
    }
    std::string GetCellInfoHint(const THitInfo& hit) override {
        const TUserRowData* d = RowData(hit.Row);
        return d ? CellInfoHint(*d, hit.Column) : std::string();
    }
    std::string GetCellStatusHint(const THitInfo& hit) override {
        const TUserRowData* d = RowData(hit.Row);
        return d ? CellStatusHint(*d, hit.Column) : std::string();
    }
    std::string GetHeaderInfoHint(const THitInfo& hit) override { return HeaderInfoHint(hit.Column); }
};

inline TestFrameReadThread::TestFrameReadThread(TestFramePage* page)
    : TBaseFrameThread(page, TSide::Read), page_(page) {}

inline void TestFrameReadThread::Execute() {
    TFrameElement* frame = Node ? Node->Data.FrameElement() : nullptr;
    TUserFrameReader reader(*page_, Profile, frame, RunControl());
    reader.Run();
    Synchronize([this] { page_->UpdateView(nullptr); });
}

// The page maker of the tests: frame pages for frames, the base page for
// meters and object lists.
inline TBaseFrame* MakeTestPage(int kind, QWidget* owner, int scale) {
    if (IsFrameKind(kind)) return new TestFramePage(owner, scale);
    if (kind == kNodeMeter || kind == kNodeObjectList) return new TBaseFrame(owner, scale);
    return nullptr;
}

// ---------------------------------------------------------------- meters

using TestLn = dlms_test::Ln;
inline const TestLn kTestFrequency{1, 0, 14, 7, 0, 255};
inline const TestLn kTestSerial{0, 0, 96, 1, 0, 255};

// A test meter whose clock stands still (exact texts).
inline meter_sim::MeterConfig FrozenMeter() {
    meter_sim::MeterConfig config;
    config.clockStart = meter_sim::ParseLocalTime("2024-03-15 10:20:30");
    config.clockFrozen = true;
    return config;
}

// A parameter row reading attribute 2.
inline std::unique_ptr<TParamElement> FrameParam(const std::string& title, uint16_t classId, const TestLn& ln) {
    auto p = std::make_unique<TParamElement>();
    p->Title = title;
    p->Column = "Value";
    p->ClassId = classId;
    p->LogicalName = ln;
    p->Index = 2;
    p->Flags = kParamUserEnabled;
    return p;
}

// A meter with the settings given (those of a test meter session), its
// object-list node and `frames` frames of five readable rows each (the
// first with a row the meter refuses when denied is set), added to the
// controller's list and tree; returns the meter node.
inline TMeterNode* AddTestMeter(TMainController& c, const TProfileSettings& settings, const std::string& name,
                                int frames, bool denied = false) {
    TProfileElement* p = c.Profiles().Add(std::make_unique<TProfileElement>());
    static_cast<TProfileSettings&>(*p) = settings;
    p->ProfileName = name;
    for (int i = 0; i < frames; ++i) {
        auto frame = std::make_unique<TFrameElement>();
        frame->Title = i == 0 ? "Instant values" : "Frame " + std::to_string(i + 1);
        frame->Type = kFrameManual;
        frame->Flags = 1;
        frame->Params.Add(FrameParam("Clock", 8, dlms_test::kClock));
        frame->Params.Add(FrameParam("Active energy import", 3, dlms_test::kActiveImport));
        frame->Params.Add(FrameParam("Voltage L1", 3, dlms_test::kVoltage));
        frame->Params.Add(FrameParam("Frequency", 3, kTestFrequency));
        frame->Params.Add(FrameParam("Serial number", 1, kTestSerial));
        if (denied && i == 0) frame->Params.Add(FrameParam("No access", 1, dlms_test::kDenied));
        p->Frames.Add(std::move(frame));
    }
    TMeterNode* meter = AddNode(c.Tree(), nullptr, kNodeMeter, {}, 0, {}, p);
    AddNode(c.Tree(), meter, kNodeObjectList, {}, 0, {}, p);
    BuildFrameNodes(c.Tree(), meter, p);
    return meter;
}

}  // namespace shell_test
