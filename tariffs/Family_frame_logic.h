#pragma once
// The logic of the family parameter pages and of the tariff editor pages
// built on them, without widgets. A family page's logic is a frame of
// parameters of its family (Morvask meters show their model name in the
// meter-type row); a tariff editor page's logic adds the editor of the
// schedules, which the page's read, CFG load and write hooks bind to the
// rows and unbind. Before a hook takes the editor's values it asks the view
// for what is being edited (TFrameChange::TakeInput); after it changed what
// the editor shows it tells the view (TFrameChange::Values). Everything runs
// on the window thread.

#include <string>

#include "Frame_cfg.h"
#include "Tariff_editor.h"
#include "Tariff_tables.h"
#include "User_frame_logic.h"

class TFamilyFrameLogic : public TUserFrameLogic {
public:
    explicit TFamilyFrameLogic(TFamily family) : family_(family) {}

    TFamily Family() const { return family_; }

    // Morvask: the meter-type row shows the model name ("Morvask1",
    // "Morvask3"); every other row and family as a frame of parameters.
    int ShowValue(TParamElement* param, std::string& text) override;

private:
    TFamily family_;
};

class TTariffPageLogic : public TFamilyFrameLogic {
public:
    explicit TTariffPageLogic(TFamily family) : TFamilyFrameLogic(family), Editor(family) {}

    TTariffEditor Editor;

    // Read and CFG load: the rows let go before, bound after.
    void ResetData() override;
    void ProcessData() override;
    // A CFG file into the page. It is loaded into a stand-in of the frame
    // (copies of the rows, the family's ShowValue) and checked there; only
    // when all of it loaded does the page take the values, bind the rows
    // again and show the active schedule. A failure is the one red "Load
    // configuration error: ..." line and leaves the page as it was: its rows,
    // the grids, the schedule shown, the chosen day profiles and the error
    // texts.
    bool LoadCfg(const std::string& fileName, const TCfgProgress& progress = {});
    // Write: the schedule rows marked with the write check before, the rows'
    // error texts taken after.
    void BeforeWrite() override;
    void AfterWrite() override;
};
