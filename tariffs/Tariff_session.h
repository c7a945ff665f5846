#pragma once
// The tariff page's traffic with the meter: reading its rows into their
// value objects, writing the marked rows back (SET of an attribute, ACTION of
// a method), and the whole read and write of a page around the editor's
// hooks. Plain C++ on the core: it runs on a page's worker thread; only the
// editor's hooks belong to the window thread, and a page hands them over
// there (ReadTariffPage and WriteTariffPage call them directly and are for
// callers that are on the window thread or have no window).
//
// A write never activates a schedule that did not reach the meter whole:
// once a schedule row (the calendar or the special days) failed, the
// activation rows of that write (the activation date, activate now) are
// skipped and the reason is logged.

#include <string>

#include "Profile.h"
#include "Tariff_tables.h"

class TDLMS;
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

// Whether the page's write sends this row: marked, not locked, with a value
// object, a class and an attribute or method that the object list allows.
bool RowWritable(const TParamElement& row);

// Reads one row into its value object (made on first use with the row's
// class and logical name) and sets its value text. A method row only gets
// its parameter text. Returns "" or the row's error text; raises only what
// ends the whole read (no connection, the user's stop).
std::string ReadTariffRow(TDLMS& client, TParamElement& row);
// Writes one row from its value object: SET of its attribute or ACTION of
// its method. Returns "" or the row's error text; raises only what ends the
// whole write.
std::string WriteTariffRow(TDLMS& client, TParamElement& row);

// The page's read: ResetData, every row with the read flag, a class and an
// attribute read (write marks cleared, error texts set per row; Morvask's
// meter type shows its model name), then ProcessData. An error outside the
// requests ends the read without ProcessData: every row still to be read
// gets its text, it is logged in red and the result is false.
bool ReadTariffPage(TDLMS& client, TParamList& rows, TTariffEditor& editor);
// The page's write: BeforeWrite, every marked row in list order through the
// write gate (marks cleared), then AfterWrite. An error outside the requests
// ends the write without AfterWrite: every row still marked gets its text,
// it is logged in red and the result is false.
bool WriteTariffPage(TDLMS& client, TParamList& rows, TTariffEditor& editor);
