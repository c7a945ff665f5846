#pragma once
// The tariff-schedule editors: the family page's value list on top (meter
// type and number, clock, current tariff, "Write tariff schedule", the
// activation rows), below it the schedule panel and the grids of the active
// or passive schedule (Tariff_view.h over a TTariffEditor).
//
// The page's logic (TTariffPageLogic, Family_frame_logic.h) holds the editor.
// The page's read binds the calendar and special-day rows to the editor at
// its end and shows the active schedule; the user edits the passive one; the
// page's write sends the schedule rows when "Write tariff schedule" is
// marked, and never activates a schedule that did not reach the meter whole
// (TTariffWriteGate). The reports take what the editor shows.
//
// TTarifsTibenFrame, TTarifsUlvetFrame and TTarifsMorvaskFrame are the pages
// the main window makes for frame types 151, 152 and 150.

#include <memory>
#include <string>

#include "Family_frame_logic.h"
#include "Frame_family.h"
#include "Tariff_editor.h"
#include "Tariff_report.h"

class TTariffView;

// What the three editor pages share: the widgets of the editor (the page's
// logic holds the editor itself), and the work of the page's reports. The
// page owns it.
class TTariffPageParts {
public:
    TTariffPageParts(TUserFrame& page, TTariffEditor& editor);
    ~TTariffPageParts();
    TTariffPageParts(const TTariffPageParts&) = delete;
    TTariffPageParts& operator=(const TTariffPageParts&) = delete;

    TTariffEditor& Editor;        // the page logic's
    TTariffView* View = nullptr;  // in the page's main panel, below the value list

    void SaveTxt(const std::string& fileName);
    void SaveXls(const std::string& fileName);
    // A CFG file into the page under the progress window (the page's logic
    // loads it; a failure changes nothing).
    void LoadCfg(TTariffPageLogic& logic, const std::string& fileName);
    // The node went away: the rows are let go.
    void Forget();
    // Shows the editor and the page's rows again.
    void Refresh();
    // The grids' open edits go into the editor.
    void CommitEdits();
    // The value list as the reports take it.
    TValueListSnapshot Snapshot() const;

private:
    using TReportSaver = bool (*)(TTariffEditor&, const std::string&, const TValueListSnapshot&, const std::string&,
                                  const std::function<void(int)>&);
    // A report of the shown values under the progress titled progressKey.
    void SaveReport(const std::string& progressKey, TReportSaver save, const std::string& fileName);
    // The value list as high as its rows need, at least the design height.
    void FitValueList();
    // The grids at a scale (built anew when there are grids already).
    void MakeView(int scale);
    TUserFrame& page_;
    int designHeight_ = 0;
};

template <class FamilyPage>
class TTarifsFrame : public FamilyPage {
public:
    TTarifsFrame(QWidget* owner, int scale)
        : FamilyPage(owner, scale, std::make_unique<TTariffPageLogic>(FamilyPage::kFamily)),
          Parts(*this, Logic().Editor) {}
    ~TTarifsFrame() override {
        // Hidden while whole: hiding lays the value list out, which asks
        // the page for its texts.
        // The workers call the hooks, which reach the editor and its view:
        // they end first.
        this->StopAndWait();
    }

    TTariffPageParts Parts;

    // The page's logic.
    TTariffPageLogic& Logic() const { return static_cast<TTariffPageLogic&>(TUserFrame::Logic()); }

    void LoadCfg(const std::string& fileName) override {
        if (this->Running()) {
            FamilyPage::LoadCfg(fileName);  // refused while a worker holds the rows
            return;
        }
        Parts.LoadCfg(Logic(), fileName);
    }
    void SaveTxt(const std::string& fileName) override { Parts.SaveTxt(fileName); }
    void SaveXls(const std::string& fileName) override { Parts.SaveXls(fileName); }
    void UpdateView(TMeterNode* node) override {
        FamilyPage::UpdateView(node);
        Parts.Refresh();
    }
    void NodeForgotten() override {
        Parts.Forget();
        FamilyPage::NodeForgotten();
    }
    int Write() override;

protected:
    // The grids' open edits go into the editor before a hook takes its
    // values (TakeInput); the value list and the grids show the editor
    // again after (Values).
    void LogicChanged(TFrameChange change) override {
        if (change == TFrameChange::TakeInput)
            Parts.CommitEdits();
        else if (change == TFrameChange::Values)
            Parts.Refresh();
        else
            FamilyPage::LogicChanged(change);
    }
};

class TTarifsTibenFrame : public TTarifsFrame<TTibenFrame> {
public:
    using TTarifsFrame::TTarifsFrame;
};

class TTarifsUlvetFrame : public TTarifsFrame<TUlvetFrame> {
public:
    using TTarifsFrame::TTarifsFrame;
};

class TTarifsMorvaskFrame : public TTarifsFrame<TMorvaskFrame> {
public:
    using TTarifsFrame::TTarifsFrame;
};

// Writes the marked rows of a tariff page through the family's write gate:
// after a schedule row failed, the activation rows of the same write are
// skipped, logged and marked with the reason.
class TTariffWriteThread : public TUserFrameWriteThread {
public:
    // The family and the editor are the page logic's.
    TTariffWriteThread(TUserFrame* page, const TTariffPageLogic& logic);

protected:
    void Execute() override;

private:
    TFamily family_;
    const TTariffEditor* editor_;  // the page's; asked on the window thread only
};

template <class FamilyPage>
int TTarifsFrame<FamilyPage>::Write() {
    this->BreakFlag = false;
    if (!this->HasFrameToRun()) return -1;
    return this->StartFrameWorker(new TTariffWriteThread(this, Logic()));
}

// Registers the tariff editors for their frame types with the main window's
// page factory.
void RegisterTariffPages();
