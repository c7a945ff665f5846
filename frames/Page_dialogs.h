#pragma once
// The dialogs of the pages that stand above them in the window (the Columns
// dialog of the load-profile page). A page reaches them only through
// IPageDialogs (IPageHost::PageDialogs), which the main window implements
// with the real dialogs (TPageDialogs, Dlg_columns.h) and tests replace; a
// request is plain data. No Qt header here.

#include <vector>

#include "Dialogs.h"
#include "Dlms_data_type.h"
#include "Profile_columns.h"

class TProfileElement;

// What the Columns dialog shows: one tick row per column of a load-profile
// table ("{class, logical name, attribute, data index} name"), ticked by
// the choice.
struct TColumnChoice {
    std::vector<TDLMSDataType> Columns;      // the columns' capture-object definitions
    TColumnBits Chosen;                      // the choice; the ticks after OK
    const TProfileElement* Meter = nullptr;  // names the columns' objects (null: numbers only)
};

class IPageDialogs {
public:
    virtual ~IPageDialogs() = default;
    // The Columns dialog: its modal result, kMrOk after OK with
    // request.Chosen holding the ticks (no bit beyond its size).
    virtual int ChooseColumns(TColumnChoice& request) = 0;
};
