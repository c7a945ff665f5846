#pragma once
// The family parameter pages of the tariff schedules: a frame of parameters
// whose rows come from the family's built-in table (Tariff_tables.h), not
// from a frame the user defined. Which rows a page takes depends on the
// client address of the meter: clients 1 and 2 get the tariff-schedule rows,
// every other client only the rows that identify the meter.
//
// A page builds its rows for the node it is given and builds them again
// when the meter's client address has changed since (the settings were
// edited): when the node is given again and before a read. Otherwise the
// same node again changes nothing. Its logic is a TFamilyFrameLogic
// (Family_frame_logic.h), or the one a tariff editor gives it. The tariff
// editors derive from these pages.

#include <memory>

#include "Family_frame_logic.h"
#include "Frame_user.h"
#include "Tariff_tables.h"

class TFamilyFrame : public TUserFrame {
    Q_OBJECT
public:
    // With the page's logic (null: a TFamilyFrameLogic of the family).
    TFamilyFrame(QWidget* owner, int scale, TFamily family, std::unique_ptr<TFamilyFrameLogic> logic = nullptr);

    TFamily Family() const { return family_; }
    // The page's logic.
    TFamilyFrameLogic& Logic() const { return static_cast<TFamilyFrameLogic&>(TUserFrame::Logic()); }

    const TConstParamDescr* ParamTable = nullptr;  // static, not owned
    int ParamCount = 0;
    uint8_t AccessMask = 0;  // chosen by the last SetNode that built rows

    // Binds the page to a node: the access mask from the meter's client
    // address and the frame's parameters built from the family table. A node
    // without a meter or frame is stored and builds nothing; the node already
    // shown changes nothing unless its meter's client address now asks for
    // other rows.
    void SetNode(TMeterNode* node) override;
    // Reads the rows the meter's client address gives now.
    int Read() override;

protected:
    // Builds the rows again when the meter's client address asks for
    // another access mask than the rows were built for; never while a worker
    // holds the rows. True when they were built again.
    bool FollowClientAddress();

private:
    // The node's meter and frame into the logic, and the rows of the mask.
    void Build(TProfileElement* profile, TFrameElement* frame);
    TFamily family_;
};

// The family pages, each the base of its family's tariff editor.
class TTibenFrame : public TFamilyFrame {
public:
    static constexpr TFamily kFamily = TFamily::Tiben;
    TTibenFrame(QWidget* owner, int scale, std::unique_ptr<TFamilyFrameLogic> logic = nullptr)
        : TFamilyFrame(owner, scale, kFamily, std::move(logic)) {}
};

class TUlvetFrame : public TFamilyFrame {
public:
    static constexpr TFamily kFamily = TFamily::Ulvet;
    TUlvetFrame(QWidget* owner, int scale, std::unique_ptr<TFamilyFrameLogic> logic = nullptr)
        : TFamilyFrame(owner, scale, kFamily, std::move(logic)) {}
};

// Morvask meters show their model name ("Morvask1", "Morvask3") in the
// meter-type row; the meter-number row reads the same object and shows it
// whole.
class TMorvaskFrame : public TFamilyFrame {
public:
    static constexpr TFamily kFamily = TFamily::Morvask;
    TMorvaskFrame(QWidget* owner, int scale, std::unique_ptr<TFamilyFrameLogic> logic = nullptr)
        : TFamilyFrame(owner, scale, kFamily, std::move(logic)) {}
};
