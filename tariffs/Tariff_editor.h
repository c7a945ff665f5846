#pragma once
// The tariff-schedule editor without its widgets: the grids of seasons, week
// profiles, day profiles and special days as plain cell texts, the schedule
// and day-profile selectors, the calendar name, the error texts, the bound
// rows of the page, and every rule that moves texts between the grids and the
// meter's activity calendar and special days table.
//
// A view shows the grids and forwards what the user does: a typed text, a
// cell selection, Escape, a right press, a menu command, a mouse move with
// Shift. It reads back cells, row counts, the editing option, colours and
// hints from here. The editor works on the calendar objects of the bound rows
// (the value objects of the page's parameters) and never talks to a meter.
//
// The three families differ in how records are placed in rows, how weeks,
// tariffs and names are written and which grids exist (Ulvet: two day-profile
// grids, a week grid that is never edited); TTariffEditor takes the family and
// applies its rules.
//
// Everything runs on the window thread. The read and write of the page call
// ResetData, ProcessData, BeforeWrite and AfterWrite through synchronised
// calls, never while a grid handler runs.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "Profile.h"
#include "Tariff_tables.h"

class TDLMSDataType;

enum class TGridId : uint8_t { Seasons, Weeks, Days, Workdays, Weekdays, Holidays };

// Placeholders of free cells.
inline constexpr const char* kNoSeasonStart = "--.--";
inline constexpr const char* kNoValue = "---";  // week, day profile, tariff
inline constexpr const char* kNoSwitchTime = "--:--";
inline constexpr const char* kNoDate = "--.--.----";

// A grid grows beyond its designed rows only for records read from a meter,
// and never beyond this many data rows (row 0 holds the captions).
inline constexpr int kMaxGridDataRows = 256;

// One grid: rows of cell texts, row 0 the captions, column 0 fixed.
struct TTariffGrid {
    std::vector<int> ColWidths;                  // design widths; divide by the scale percent
    std::vector<std::vector<std::string>> Cells;  // Cells[row][column]
    bool Editable = false;                       // the editing option of the grid
    int Col = 1;                                 // current cell
    int Row = 1;

    int ColCount() const { return static_cast<int>(ColWidths.size()); }
    int RowCount() const { return static_cast<int>(Cells.size()); }
    // The empty text outside the grid.
    const std::string& Cell(int col, int row) const;
    // Ignored outside the grid.
    void SetCell(int col, int row, const std::string& text);
    // New rows have empty cells; rows beyond the count are dropped.
    void SetRowCount(int rows);
};

// Whether a data row of grid id holds an entry: a cell of its tested
// columns (seasons 1-2, weeks 1-7, day grids 1-2, holidays 1-2) differs
// from its placeholder.
bool RowUsed(const TTariffGrid& grid, TGridId id, int row);

// A drop-down list.
struct TCombo {
    std::vector<std::string> Items;
    int Index = -1;
    // The chosen item's text; empty when none is chosen.
    std::string Text() const;
};

// The in-place edit of one grid.
struct TCellEditState {
    bool Editing = false;
    std::string StartText;  // the cell's text when the editor opened
    std::string EditText;   // what the editor reported last
    int Col = 0;
    int Row = 0;
};

// How an edit ended.
enum class TCellOutcome : uint8_t {
    None,     // no edit was open
    Valid,    // the cell holds the normalised value
    Refused,  // the cell got its text back (EntryHint says why); no other cell changed
    Freed,    // emptied in a filled row: that row and every row below it are free rows
};

// One item of the grid popup menu; a separator has tag -1.
struct TPopupItem {
    std::string Caption;
    int Tag = -1;
    bool Separator = false;
};

// What a mouse press in a grid asks of the view.
struct TMouseDownResult {
    bool FocusMainPanel = false;     // the press was outside the data cells
    std::vector<TPopupItem> Menu;    // empty: no menu
};

// Colours of a drawn cell, as roles the view maps to its palette.
enum class TGridBackground : uint8_t { Fixed, Error, Highlight, Window, InfoBk };
enum class TGridForeground : uint8_t { WindowText, White };
struct TGridCellStyle {
    bool Bold = false;
    TGridBackground Background = TGridBackground::Window;
    TGridForeground Foreground = TGridForeground::WindowText;
    bool LineAfter = false;  // a silver line at the cell's right edge (after Friday)
};

class TTariffEditor {
public:
    explicit TTariffEditor(TFamily family);

    TFamily Family() const { return family_; }

    // ---- what the view shows
    // The grids of the family in layout order (Seasons, Weeks, the day grids, Holidays).
    std::vector<TGridId> GridIds() const;
    bool HasGrid(TGridId id) const;
    TTariffGrid& Grid(TGridId id);
    const TTariffGrid& Grid(TGridId id) const;
    // The day-profile grids of the family: Days, or Workdays and Weekdays.
    std::vector<TGridId> DayGridIds() const;
    // The selector of a day-profile grid.
    TCombo& DayCombo(TGridId dayGrid);
    const TCombo& DayCombo(TGridId dayGrid) const;

    TCombo ScheduleType;            // item 0 Active, item 1 Passive
    std::string ScheduleLabel;      // "Schedule:"
    std::string NameLabel;          // "Name:"
    std::string NameText;           // the calendar name shown
    bool NameReadOnly = true;
    bool NameRed = false;           // red background, white text
    // The group box caption of a grid ("Seasons"), without a colon.
    std::string GroupCaption(TGridId id) const;

    // Error texts of the shown schedule; empty = no error.
    std::string NameError, SeasonsError, WeeksError, DaysError, SpecialDaysError;
    // The error text of a grid (the day grids share DaysError).
    const std::string& GridError(TGridId id) const;

    bool PassiveShown() const { return ScheduleType.Index != 0; }

    // The view tells whether an operation runs on the page's meter (the node
    // lies on the active path): no edit and no rebuild then.
    std::function<bool()> OperationRunning;
    // Editing is allowed: the passive schedule is shown and no operation runs.
    bool EditingAllowed() const;

    // ---- showing (the selectors' change handlers)
    // Shows schedule item 0 (Active) or 1 (Passive) from the bound rows.
    void ShowSchedule(int index);
    // Chooses item `item` of a day-profile selector and shows that profile.
    void SelectDayProfile(TGridId dayGrid, int item);
    // Every grid back to its designed rows and placeholders.
    void ClearGrids();

    // ---- hooks of the page's read, CFG load and write
    // Unbinds the rows, clears the grids, the name and the error texts
    // (before a read or a load).
    void ResetData();
    // Binds the page's rows by kind and shows the active schedule (after a
    // read or a load). Morvask: the meter-type row shows its model name again.
    void ProcessData(TParamList& params);
    // Gives the schedule rows (kinds 3 to 11) the write mark of the write check row.
    void BeforeWrite(TParamList& params);
    // Takes the rows' error texts after a write; the grids keep what they show.
    void AfterWrite();

    // The bound row of a kind 3 .. 11; null while unbound.
    TParamElement* BoundRow(uint8_t kind) const;

    // ---- what a write may send
    // A season that names a week profile, or a week profile that names a day
    // profile, which the passive calendar does not hold: the grid and the
    // text that says which row.
    struct TCalendarProblem {
        TGridId Grid;
        std::string Text;
    };
    // Empty when the passive calendar may be written. A passive table that
    // its grid cannot hold whole (CalendarCuts) is a problem too.
    std::vector<TCalendarProblem> PassiveCalendarProblems() const;
    // The calendar tables of a schedule that the grids cannot hold whole:
    // seasons or week profiles beyond the grid's rows, day profiles beyond
    // those the selectors offer (D1 to D24), a day profile with more switch
    // points than its grid's rows. The grid shows what fits; the text names
    // the table and its count ("Seasons: the table is longer than the page
    // shows (300)"). Such a table is never rebuilt from its grid: it stays
    // as read, and a passive one keeps the passive calendar from the write.
    std::vector<TCalendarProblem> CalendarCuts(bool passive) const;
    // The special days table read holds entries beyond the rows the grid
    // shows: it is never written (the grid would write it cut).
    bool SpecialDaysCut() const { return specialDaysCut_; }
    // BeforeWrite kept schedule rows from the write (a passive calendar that
    // names a missing profile, special days that do not fit): the write
    // activates nothing.
    bool ScheduleRefused() const { return scheduleRefused_; }

    // ---- rebuilding the passive calendar from a grid
    void Rebuild(TGridId id);

    // ---- cell editing
    // The grid's cell selection: the editing option follows the gate, an
    // edit still open in the grid is validated, the cell becomes current.
    void SelectCell(TGridId id, int col, int row);
    // Opens the in-place editor on a cell; false when the grid is not
    // editable or the cell is fixed. text gets the cell's text.
    bool BeginEdit(TGridId id, int col, int row, std::string* text = nullptr);
    // The editor's text while it is open.
    void EditChanged(TGridId id, const std::string& text);
    // The editor closed, the grid was left or another cell chosen: the edit
    // is validated, normalised and the grid's part of the calendar rebuilt.
    // An entry emptied in a filled row frees that row and the rows below it.
    TCellOutcome EndEdit(TGridId id);
    // Escape: the cell gets its text back; the rebuild still runs.
    void CancelEdit(TGridId id);
    // A whole typed entry, as a view forwards it: select, open, type, close.
    TCellOutcome EnterText(TGridId id, int col, int row, const std::string& text);
    const TCellEditState& EditState(TGridId id) const;
    // Why the last entry was refused, for the hint; empty after any other
    // outcome (and after a free cell left as it was).
    std::string EntryHint;
    // Whether a typed character reaches a grid or the name edit.
    bool KeyAllowed() const { return EditingAllowed(); }

    // The user changed the calendar name (typed, pasted): stored into the
    // passive calendar, fitted to the family's length. Showing a schedule
    // never calls it.
    void NameEdited(const std::string& text);
    // The name as the family stores it (Tiben at most 6 characters, Ulvet and
    // Morvask exactly 8, blank-filled).
    std::string FitName(const std::string& text) const;

    // ---- drawing, menu, hints
    TGridCellStyle CellStyle(TGridId id, int col, int row, bool selected, bool gridFocused) const;
    // A press of a mouse button on a cell (col, row; -1 outside the cells).
    TMouseDownResult MouseDown(TGridId id, int col, int row, bool rightButton);
    // The popup items for a right press on a cell of an editable grid; empty
    // when the cell opens no menu.
    std::vector<TPopupItem> PopupItems(TGridId id, int col, int row) const;
    // A menu command (the item's tag) on the current cell of its grid.
    void RunCommand(int tag);
    // The hint over a grid cell (row 0 with Shift: the grid's error) and
    // over the name edit; empty hides the hint window.
    std::string GridHint(TGridId id, int col, int row, bool shift) const;
    std::string NameHint(bool shift) const;

private:
    int GridIndex(TGridId id) const;
    TTariffGrid& Seasons() { return Grid(TGridId::Seasons); }
    TTariffGrid& Weeks() { return Grid(TGridId::Weeks); }
    TTariffGrid& Holidays() { return Grid(TGridId::Holidays); }
    void BuildGrids();
    void ApplyTexts();
    bool Busy() const { return OperationRunning && OperationRunning(); }
    // A text of the family's group ("Tiben/...").
    std::string Text(const char* name) const;

    // Bound rows, by kind 3 .. 11.
    TParamElement*& Slot(uint8_t kind) { return rows_[kind - TariffKind::ActiveName]; }
    bool ReadFailed(uint8_t kind) const { return readFailed_[kind - TariffKind::ActiveName]; }
    void SetReadFailed(uint8_t kind, bool failed) { readFailed_[kind - TariffKind::ActiveName] = failed; }
    // The value of a bound row with its object (the row's attribute), null
    // when the row is not usable.
    TDLMSDataType* Value(uint8_t kind) const;
    // The kind of the row behind a part of the shown schedule.
    uint8_t ViewKind(uint8_t activeKind) const { return PassiveShown() ? activeKind + 4 : activeKind; }
    std::string& ErrorOf(TGridId id);

    // Filling (the calendar shown).
    void ShowName();
    void ShowSeasons();
    void ShowWeeks();
    void ShowSpecialDays();
    void ShowDayProfile(TGridId dayGrid);
    void ShowFirstDayProfile();
    int DayIdOfItem(TGridId dayGrid, int item) const;
    void ResetDayGrid(TTariffGrid& grid);
    std::string TariffText(int selector) const;
    std::string CalendarNameText(const TDLMSDataType& name) const;

    // The special days that do not fit: the grid's error while nothing else is wrong.
    std::string SpecialDaysCutText() const;
    void NoteSpecialDaysCut();
    // The calendar tables of a row kind (3 .. 10) that do not fit their grid.
    std::vector<TCalendarProblem> TableCuts(uint8_t kind) const;
    // The tables of the shown schedule that do not fit: their grids' errors
    // while nothing else is wrong.
    void NoteCalendarCuts();

    // Rebuilding.
    // The target of a usable row with the grid's and the row's error texts
    // cleared; null when the row is not usable.
    TDLMSDataType* StartRebuild(uint8_t kind, std::string& gridError);
    void RebuildSeasons();
    void RebuildWeeks();
    void RebuildDayProfile(TGridId dayGrid);
    void RebuildSpecialDays();
    std::string MorvaskWeekName(int cellNumber) const;

    // Validation.
    TCellOutcome Validate(TGridId id);
    TCellOutcome ValidateCell(TGridId id, TCellEditState& s);
    void FreeRows(TGridId id, int fromRow);

    TFamily family_;
    std::vector<TTariffGrid> grids_;
    std::vector<TCombo> dayCombos_;
    std::vector<TCellEditState> edits_;
    std::array<TParamElement*, 9> rows_{};
    std::array<bool, 9> readFailed_{};
    bool specialDaysCut_ = false;
    size_t specialDaysCount_ = 0;  // entries of the table read, when cut
    bool scheduleRefused_ = false;
};

// The number written after a cell's first character ("W3", "D12", "T2");
// def when the rest is not a decimal integer.
int CellNumber(const std::string& cell, int def = 0);
