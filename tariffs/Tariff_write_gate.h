#pragma once
// What keeps a write of a tariff page from activating a schedule that did not
// reach the meter whole: once a schedule row (the calendar or the special
// days) failed, the activation rows of that write (the activation date,
// activate now) are skipped, and the reason is logged and shown on them. The
// page's write worker asks the gate row by row, on the window thread.

#include <string>

#include "Profile.h"
#include "Tariff_tables.h"

class TTariffEditor;

// Whether a row activates the passive calendar: its activation date
// (activity calendar attribute 10) or activate_passive_calendar (method 1).
bool IsActivationRow(const TParamElement& row);

// Decides, during one write of a tariff page, which rows are sent.
class TTariffWriteGate {
public:
    // With the page's editor: schedule rows its BeforeWrite kept from the
    // write count as failed.
    explicit TTariffWriteGate(TFamily family, const TTariffEditor* editor = nullptr)
        : family_(family), editor_(editor) {}
    // False for an activation row after a failed schedule row; reason then
    // holds the text to log and to show on the row.
    bool MaySend(const TParamElement& row, std::string* reason = nullptr) const;
    // The outcome of a row that was sent.
    void Sent(const TParamElement& row, bool ok);

private:
    TFamily family_;
    const TTariffEditor* editor_;
    bool scheduleFailed_ = false;
};
