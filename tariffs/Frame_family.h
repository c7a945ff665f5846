#pragma once
// The family parameter pages of the tariff schedules: a frame of parameters
// whose rows come from the family's built-in table (Tariff_tables.h), not
// from a frame the user defined. Which rows a page takes depends on the
// client address of the meter: clients 1 and 2 get the tariff-schedule rows,
// every other client only the rows that identify the meter.
//
// A page builds its rows once, for the node it is given first; the same node
// again changes nothing. The tariff editors derive from these pages.

#include "Frame_user.h"
#include "Tariff_tables.h"

class TFamilyFrame : public TUserFrame {
    Q_OBJECT
public:
    TFamilyFrame(QWidget* owner, int scale, TFamily family);

    TFamily Family() const { return family_; }

    const TConstParamDescr* ParamTable = nullptr;  // static, not owned
    int ParamCount = 0;
    uint8_t AccessMask = 0;  // chosen by the last SetNode that built rows

    // Binds the page to a node: the access mask from the meter's client
    // address and the frame's parameters built from the family table. A node
    // without a meter or frame is stored and builds nothing; the node already
    // shown changes nothing.
    void SetNode(TMeterNode* node) override;

private:
    TFamily family_;
};

// The family pages, each the base of its family's tariff editor.
class TTibenFrame : public TFamilyFrame {
public:
    TTibenFrame(QWidget* owner, int scale) : TFamilyFrame(owner, scale, TFamily::Tiben) {}
};

class TUlvetFrame : public TFamilyFrame {
public:
    TUlvetFrame(QWidget* owner, int scale) : TFamilyFrame(owner, scale, TFamily::Ulvet) {}
};

// Morvask meters show their model name ("Morvask1", "Morvask3") in the
// meter-type row; the meter-number row reads the same object and shows it
// whole.
class TMorvaskFrame : public TFamilyFrame {
public:
    TMorvaskFrame(QWidget* owner, int scale) : TFamilyFrame(owner, scale, TFamily::Morvask) {}
    int ShowValue(TParamElement* param, std::string& text) override;
};
