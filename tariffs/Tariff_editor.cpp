// The tariff editor's state and what it shows: the grids as built, the
// schedule and day-profile selectors, the calendar records placed in the
// grids, and the hooks of the page's read and write (binding the rows,
// marking them for writing, taking their error texts).

#include "Tariff_editor.h"

#include <stdexcept>

#include "Cosem_classes.h"
#include "Dlmsactivitycalendar.h"
#include "Dlmsholidaystable.h"
#include "Exception.h"
#include "Host.h"
#include "Language.h"
#include "Tariff_util.h"

using namespace tariffutil;

namespace {

const std::string kEmpty;
const char* const kNumero = "\u2116";  // the numero sign of the fixed headers

// Builds the translation key from the family's group, a slash and the name, so "WeeksCaption"
// becomes the key "<group>/WeeksCaption", and returns that key's translation.
std::string GroupText(TFamily family, const char* name) {
    return Translate(std::string(FamilyGroup(family)) + "/" + name);
}

}  // namespace

// ------------------------------------------------------------------ plain data

const std::string& TTariffGrid::Cell(int col, int row) const {
    // Any coordinate outside the rows or columns yields the shared empty text instead of throwing,
    // so callers may probe row -1 or a row past the end. That empty text lives at namespace scope
    // because it is returned by reference.
    if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount()) return kEmpty;
    return Cells[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

void TTariffGrid::SetCell(int col, int row, const std::string& text) {
    // A write outside the grid is dropped without notice; a caller that needs a new row must grow
    // the grid with SetRowCount first.
    if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount()) return;
    Cells[static_cast<size_t>(row)][static_cast<size_t>(col)] = text;
}

void TTariffGrid::SetRowCount(int rows) {
    // A negative count is clamped to zero. New rows get ColCount empty cells, so ColWidths must be
    // set before the first call; existing rows keep their texts.
    if (rows < 0) rows = 0;
    Cells.resize(static_cast<size_t>(rows), std::vector<std::string>(static_cast<size_t>(ColCount())));
}

// Column 0, the fixed label or row number, is never tested, so a row whose only text is its label
// counts as free. An id the switch does not name yields false.
bool RowUsed(const TTariffGrid& g, TGridId id, int r) {
    switch (id) {
    case TGridId::Seasons: return g.Cell(1, r) != kNoSeasonStart || g.Cell(2, r) != kNoValue;
    case TGridId::Weeks:
        for (int c = 1; c <= 7; ++c)
            if (g.Cell(c, r) != kNoValue) return true;
        return false;
    case TGridId::Days:
    case TGridId::Workdays:
    case TGridId::Weekdays: return g.Cell(1, r) != kNoSwitchTime || g.Cell(2, r) != kNoValue;
    case TGridId::Holidays: return g.Cell(1, r) != kNoDate || g.Cell(2, r) != kNoValue;
    }
    return false;
}

std::string TCombo::Text() const {
    // An Index of -1 (nothing chosen) or one past the list gives an empty text instead of
    // throwing.
    if (Index < 0 || Index >= static_cast<int>(Items.size())) return std::string();
    return Items[static_cast<size_t>(Index)];
}

int CellNumber(const std::string& cell, int def) {
    // The first character, the letter, is skipped: "W3" parses "3" and "D12" parses "12". An empty
    // cell returns def without parsing.
    if (cell.empty()) return def;
    return ParseInt(std::string_view(cell).substr(1), def);
}

// ------------------------------------------------------------------ construction

TTariffEditor::TTariffEditor(TFamily family) : family_(family) {
    // BuildGrids must run first: ApplyTexts ends in ShowSchedule, which needs the grids, the edit
    // states and the day selectors that BuildGrids creates.
    BuildGrids();
    ApplyTexts();
}

std::vector<TGridId> TTariffEditor::GridIds() const {
    // This order is the slot of each grid in grids_ and edits_, since GridIndex searches it and
    // BuildGrids pushes in the same order. Ulvet has five grids, the other families four.
    if (family_ == TFamily::Ulvet)
        return {TGridId::Seasons, TGridId::Weeks, TGridId::Workdays, TGridId::Weekdays, TGridId::Holidays};
    return {TGridId::Seasons, TGridId::Weeks, TGridId::Days, TGridId::Holidays};
}

std::vector<TGridId> TTariffEditor::DayGridIds() const {
    if (family_ == TFamily::Ulvet) return {TGridId::Workdays, TGridId::Weekdays};
    return {TGridId::Days};
}

// Linear search over the family's list; -1 for a grid the family lacks, such as Days for Ulvet or
// Workdays for Tiben.
int TTariffEditor::GridIndex(TGridId id) const {
    const std::vector<TGridId> ids = GridIds();
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == id) return static_cast<int>(i);
    return -1;
}

bool TTariffEditor::HasGrid(TGridId id) const { return GridIndex(id) >= 0; }

TTariffGrid& TTariffEditor::Grid(TGridId id) {
    const int i = GridIndex(id);
    // Throws instead of returning a dangling reference; a caller that may meet an absent grid
    // tests HasGrid first.
    if (i < 0) throw std::out_of_range("no such grid in this family");
    return grids_[static_cast<size_t>(i)];
}

// The const overload reuses the non-const lookup, so both share one search and one exception.
const TTariffGrid& TTariffEditor::Grid(TGridId id) const { return const_cast<TTariffEditor*>(this)->Grid(id); }

// A selector's slot is its grid's position in DayGridIds: for Ulvet, slot 0 is Workdays and slot 1
// Weekdays; the other families have only Days, in slot 0.
TCombo& TTariffEditor::DayCombo(TGridId dayGrid) {
    const std::vector<TGridId> ids = DayGridIds();
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == dayGrid) return dayCombos_[i];
    throw std::out_of_range("not a day-profile grid of this family");
}

const TCombo& TTariffEditor::DayCombo(TGridId dayGrid) const {
    return const_cast<TTariffEditor*>(this)->DayCombo(dayGrid);
}

const TCellEditState& TTariffEditor::EditState(TGridId id) const {
    const int i = GridIndex(id);
    // Same rule as Grid: the edit states line up with the grids, so a grid the family lacks has no
    // edit state.
    if (i < 0) throw std::out_of_range("no such grid in this family");
    return edits_[static_cast<size_t>(i)];
}

// Each grid gets its column widths, which fix its column count, then its caption row and its rows;
// the matching edit state is pushed in the same pass, so grids_ and edits_ keep the same indices.
void TTariffEditor::BuildGrids() {
    const bool ulvet = family_ == TFamily::Ulvet;
    for (TGridId id : GridIds()) {
        TTariffGrid g;
        std::vector<std::string> header;
        switch (id) {
        case TGridId::Seasons:
            g.ColWidths = {3000, 5000, 3000};
            header = {std::string("S") + kNumero, Translate("Common/DDMMText"), std::string("W") + kNumero};
            break;
        case TGridId::Weeks:
            g.ColWidths = {3000, 2500, 2500, 2500, 2500, 2500, 2500, 2500};
            header = {std::string("W") + kNumero,         Translate("Common/DayMoText"),
                      Translate("Common/DayTuText"),      Translate("Common/DayWeText"),
                      Translate("Common/DayThText"),      Translate("Common/DayFrText"),
                      Translate("Common/DaySaText"),      Translate("Common/DaySuText")};
            break;
        case TGridId::Days:
        case TGridId::Workdays:
        case TGridId::Weekdays:
            // Ulvet's tariff column is wider and its caption has no numero sign, since Ulvet
            // tariffs are shown as letters from TariffLetters rather than as numbered texts.
            g.ColWidths = {500, 5000, ulvet ? 7000 : 3000};
            header = {"", Translate("Common/HHMMText"), ulvet ? std::string("T") : std::string("T") + kNumero};
            break;
        case TGridId::Holidays:
            g.ColWidths = {2000, 8000, 3000};
            header = {"", Translate("Common/DDMMYYYYText"), std::string("D") + kNumero};
            break;
        }
        // Seasons and weeks get 12 data rows with fixed labels S1..S12 or W1..W12. The day grids
        // and holidays get 24 data rows, which makes 25 rows with the caption row.
        const bool longGrid = id != TGridId::Seasons && id != TGridId::Weeks;
        g.SetRowCount(longGrid ? 25 : 13);
        // Each case gives the header exactly as many texts as it gives widths (3 or 8), so
        // indexing the header by column stays in range.
        for (int c = 0; c < g.ColCount(); ++c) g.SetCell(c, 0, header[static_cast<size_t>(c)]);
        if (!longGrid)
            for (int r = 1; r <= 12; ++r) g.SetCell(0, r, (id == TGridId::Seasons ? "S" : "W") + std::to_string(r));
        grids_.push_back(std::move(g));
        edits_.emplace_back();
    }
    // One selector per day grid. ClearGrids then fills every grid with placeholders and every
    // selector with its items.
    dayCombos_.resize(DayGridIds().size());
    ClearGrids();
}

void TTariffEditor::ApplyTexts() {
    ScheduleLabel = GroupText(family_, "ScheduleLabelCaption") + ":";
    NameLabel = GroupText(family_, "NameLabelCaption") + ":";
    // Item 0 must stay the active schedule: PassiveShown tests Index != 0, and ProcessData uses
    // item 0's text when it logs active-calendar cuts.
    ScheduleType.Items = {GroupText(family_, "ActiveText"), GroupText(family_, "PassiveText")};
    // Choosing item 0 shows the active schedule, which leaves every grid read-only until the user
    // picks Passive.
    ShowSchedule(0);
}

// The group box caption of each grid comes from its own key in the family's group; an id the
// switch does not name gives an empty caption.
std::string TTariffEditor::GroupCaption(TGridId id) const {
    switch (id) {
    case TGridId::Seasons: return GroupText(family_, "SeasonsCaption");
    case TGridId::Weeks: return GroupText(family_, "WeeksCaption");
    case TGridId::Days: return GroupText(family_, "DaysCaption");
    case TGridId::Workdays: return GroupText(family_, "WorkdaysCaption");
    case TGridId::Weekdays: return GroupText(family_, "WeekdaysCaption");
    case TGridId::Holidays: return GroupText(family_, "HolidaysCaption");
    }
    return std::string();
}

std::string TTariffEditor::Text(const char* name) const { return GroupText(family_, name); }

const std::string& TTariffEditor::GridError(TGridId id) const { return const_cast<TTariffEditor*>(this)->ErrorOf(id); }

// Days, Workdays and Weekdays all fall to the default, so the day grids share DaysError; GridError
// returns the same string for all three.
std::string& TTariffEditor::ErrorOf(TGridId id) {
    switch (id) {
    case TGridId::Seasons: return SeasonsError;
    case TGridId::Weeks: return WeeksError;
    case TGridId::Holidays: return SpecialDaysError;
    default: return DaysError;
    }
}

// Busy is false when the view has set no OperationRunning callback, so only the schedule choice
// gates editing then.
bool TTariffEditor::EditingAllowed() const { return PassiveShown() && !Busy(); }

// ------------------------------------------------------------------ grids reset

void TTariffEditor::ResetDayGrid(TTariffGrid& g) {
    // Shrinks a day grid that grew for a long profile back to 24 data rows. Unlike ClearGrids, it
    // blanks column 0 and leaves the selector alone.
    g.SetRowCount(25);
    for (int r = 1; r < 25; ++r) {
        g.SetCell(0, r, "");
        g.SetCell(1, r, kNoSwitchTime);
        g.SetCell(2, r, kNoValue);
    }
}

// The caption row and the S1..S12 and W1..W12 labels are left as built. Rows added for meter
// records beyond the designed counts are dropped by the SetRowCount calls.
void TTariffEditor::ClearGrids() {
    TTariffGrid& seasons = Seasons();
    seasons.SetRowCount(13);
    for (int r = 1; r <= 12; ++r) {
        seasons.SetCell(1, r, kNoSeasonStart);
        seasons.SetCell(2, r, kNoValue);
    }
    TTariffGrid& weeks = Weeks();
    weeks.SetRowCount(13);
    for (int r = 1; r <= 12; ++r)
        for (int c = 1; c <= 7; ++c) weeks.SetCell(c, r, kNoValue);
    const std::vector<TGridId> dayGrids = DayGridIds();
    for (size_t k = 0; k < dayGrids.size(); ++k) {
        TTariffGrid& g = Grid(dayGrids[k]);
        g.SetRowCount(25);
        for (int r = 1; r <= 24; ++r) {
            g.SetCell(1, r, kNoSwitchTime);
            g.SetCell(2, r, kNoValue);
        }
        TCombo& combo = dayCombos_[k];
        combo.Items.clear();
        if (family_ == TFamily::Ulvet) {
            // Workdays hold the odd profiles D1, D3 .. D23, weekdays the even ones.
            for (int i = 1; i <= 12; ++i) combo.Items.push_back("D" + std::to_string(2 * i - (k == 0 ? 1 : 0)));
        } else {
            for (int i = 1; i <= 24; ++i) combo.Items.push_back("D" + std::to_string(i));
        }
        // Index 0 picks the first profile; ShowSchedule shows it through ShowFirstDayProfile once
        // the rows are bound.
        combo.Index = 0;
    }
    TTariffGrid& holidays = Holidays();
    holidays.SetRowCount(25);
    for (int r = 1; r <= 24; ++r) {
        holidays.SetCell(0, r, "");
        holidays.SetCell(1, r, kNoDate);
        holidays.SetCell(2, r, kNoValue);
    }
    for (TTariffGrid& g : grids_) {
        // After rows were dropped, a current row past the end is pulled back to the last row, so
        // the view never selects a missing row.
        if (g.Row >= g.RowCount()) g.Row = g.RowCount() - 1;
    }
}

// ------------------------------------------------------------------ bound rows

TParamElement* TTariffEditor::BoundRow(uint8_t kind) const {
    // IsSchedule screens the kind before it is used as an offset from ActiveName into the nine
    // bound-row slots.
    if (!TariffKind::IsSchedule(kind)) return nullptr;
    return rows_[kind - TariffKind::ActiveName];
}

TDLMSDataType* TTariffEditor::Value(uint8_t kind) const {
    TParamElement* row = BoundRow(kind);
    if (row == nullptr || !row->Object) return nullptr;
    const bool special = kind == TariffKind::SpecialDays;
    // The object's class must match the kind: the special days row needs a special days table,
    // every other schedule kind an activation calendar. A row bound to another object yields null,
    // and its grid stays at its placeholders.
    if (row->Object->GetClassId() != (special ? kClassSpecialDaysTable : kClassActivityCalendar)) return nullptr;
    // The special days table's entries are attribute 2. A calendar kind reads the attribute
    // numbered one less than the kind, so the calendar kinds follow the calendar's attribute
    // order.
    return AttributeAs<TDLMSDataType>(row->Object->GetAttributeValue(special ? 2 : kind - 1));
}

// ------------------------------------------------------------------ showing

void TTariffEditor::ShowSchedule(int index) {
    // An out-of-range index falls back to the active schedule, item 0.
    if (index < 0 || index >= static_cast<int>(ScheduleType.Items.size())) index = 0;
    ScheduleType.Index = index;
    // Clearing first keeps nothing of the previously shown schedule wherever the new one has no
    // record.
    ClearGrids();
    const bool passive = PassiveShown();
    Seasons().Editable = passive;
    // Ulvet's week grid is never editable, not even for the passive schedule.
    Weeks().Editable = passive && family_ != TFamily::Ulvet;
    for (TGridId id : DayGridIds()) Grid(id).Editable = passive;
    NameReadOnly = !passive;

    ShowName();
    using namespace TariffKind;
    // A grid's error text and contents are taken only when the row's value is usable; an unbound
    // row or one with a missing or wrong object leaves the grid at its placeholders and its error
    // text as it was.
    if (TParamElement* row = Value(ViewKind(ActiveDays)) ? BoundRow(ViewKind(ActiveDays)) : nullptr) {
        DaysError = row->ErrorText;
        ShowFirstDayProfile();
    }
    if (TParamElement* row = Value(ViewKind(ActiveWeeks)) ? BoundRow(ViewKind(ActiveWeeks)) : nullptr) {
        WeeksError = row->ErrorText;
        ShowWeeks();
    }
    const bool weeksUsable = Value(ViewKind(ActiveWeeks)) != nullptr;
    // Tiben shows its seasons on their own. Ulvet and Morvask need the same schedule's week table
    // to be usable, and Morvask's ShowSeasons looks each season's week up by name in that table.
    if (Value(ViewKind(ActiveSeasons)) && (family_ == TFamily::Tiben || weeksUsable)) {
        SeasonsError = BoundRow(ViewKind(ActiveSeasons))->ErrorText;
        ShowSeasons();
    }
    // There is one special days row for both schedules, so it takes no ViewKind.
    if (Value(SpecialDays)) {
        SpecialDaysError = BoundRow(SpecialDays)->ErrorText;
        ShowSpecialDays();
    }
    // The cut notes come last and only fill error texts that are still empty, so a row's own error
    // takes precedence.
    NoteCalendarCuts();
    NoteSpecialDaysCut();
}

std::string TTariffEditor::SpecialDaysCutText() const {
    // With 300 entries read, this gives the translated text followed by " (300)".
    return Text("SpecialDaysCutText") + " (" + std::to_string(specialDaysCount_) + ")";
}

void TTariffEditor::NoteSpecialDaysCut() {
    // The holiday error gets the cut note only while it is empty, so a read or write error of the
    // row takes precedence.
    if (specialDaysCut_ && SpecialDaysError.empty()) SpecialDaysError = SpecialDaysCutText();
}

std::string TTariffEditor::CalendarNameText(const TDLMSDataType& name) const {
    // Tiben names go through ToText. The others take the raw bytes up to the first zero byte and
    // convert them from Latin-1, so zero padding is not shown.
    if (family_ == TFamily::Tiben) return name.ToText();
    size_t n = 0;
    while (n < name.Bytes.size() && name.Bytes[n] != 0) ++n;
    return textcodec::Latin1ToUtf8(name.Bytes.data(), n);
}

void TTariffEditor::ShowName() {
    const uint8_t kind = ViewKind(TariffKind::ActiveName);
    const TDLMSDataType* name = Value(kind);
    // An unusable name row leaves NameText, NameRed and NameError as they were.
    if (name == nullptr) return;
    const TParamElement* row = BoundRow(kind);
    // A name that failed to read is not shown; one that failed to write
    // stays as the user wrote it. Either way the edit turns red.
    NameText = ReadFailed(kind) ? std::string() : CalendarNameText(*name);
    // NameRed follows the row's error text whether reading or writing failed.
    NameRed = !row->ErrorText.empty();
    NameError = row->ErrorText;
}

void TTariffEditor::ShowSeasons() {
    const uint8_t kind = ViewKind(TariffKind::ActiveSeasons);
    TDLMSDataType* seasons = Value(kind);
    // A season table that failed to read leaves the grid at its placeholders; ShowSchedule has
    // already copied the row's error text.
    if (seasons == nullptr || ReadFailed(kind)) return;
    TDLMSDataType* weeks = Value(ViewKind(TariffKind::ActiveWeeks));
    TTariffGrid& g = Seasons();
    try {
        int position = 0;
        // The row of each record depends on the family. Tiben: the record's name "n" gives row n+1
        // and its week "w" gives W(w+1), so name "0" with week "2" fills row 1 with W3. Ulvet and
        // Morvask use the record's position in the table.
        for (TDLMSDataType& season : seasons->Items) {
            ++position;
            int r = -1;
            std::string week;
            switch (family_) {
            case TFamily::Tiben: {
                const int n = ParseInt(TSeasonProfileStruct::GetSeasonProfileName(season).ToText(), -1);
                const int w = ParseInt(TSeasonProfileStruct::GetWeekName(season).ToText(), -1);
                // Negative or unparsable numbers and names from 256 upward are skipped, which
                // keeps r within 1..256.
                if (n < 0 || w < 0 || n >= kMaxGridDataRows) continue;
                r = n + 1;
                week = "W" + std::to_string(static_cast<long long>(w) + 1);
                break;
            }
            case TFamily::Ulvet: {
                r = position;
                const std::u32string name =
                    textcodec::DecodeUtf8(TSeasonProfileStruct::GetSeasonProfileName(season).ToText());
                const std::u32string weekName = textcodec::DecodeUtf8(TSeasonProfileStruct::GetWeekName(season).ToText());
                // Ulvet needs three-character names starting with S and W; "W00" parses to 0 and
                // leaves the week cell empty, while "W05" gives W5.
                if (name.size() != 3 || name[0] != U'S') continue;
                if (weekName.size() != 3 || weekName[0] != U'W') continue;
                const int w = ParseInt(textcodec::EncodeUtf8(weekName.substr(1)), -1);
                if (w < 0) continue;
                week = w == 0 ? std::string() : "W" + std::to_string(w);
                break;
            }
            case TFamily::Morvask: {
                r = position;
                if (weeks == nullptr) continue;
                const std::string weekName = TSeasonProfileStruct::GetWeekName(season).ToText();
                int found = 0;
                // Morvask resolves the week by name: the first week profile with that name, at
                // index k, is shown as W(k+1). A name not found skips the season.
                for (size_t k = 0; k < weeks->Items.size() && found == 0; ++k) {
                    if (TWeekProfileStruct::GetWeekProfileName(weeks->Items[k]).ToText() == weekName) found = static_cast<int>(k) + 1;
                }
                if (found == 0) continue;
                week = "W" + std::to_string(found);
                break;
            }
            }
            // Positions past 256 are skipped; a table that long is reported by CalendarCuts
            // instead.
            if (r < 1 || r > kMaxGridDataRows) continue;
            // Growth fills every new row: with 13 rows and r = 15, rows 13..15 get the labels
            // S13..S15 and placeholders.
            if (r >= g.RowCount()) {
                const int first = g.RowCount();
                g.SetRowCount(r + 1);
                for (int k = first; k <= r; ++k) {
                    g.SetCell(0, k, "S" + std::to_string(k));
                    g.SetCell(1, k, kNoSeasonStart);
                    g.SetCell(2, k, kNoValue);
                }
            }
            const std::string start = TSeasonProfileStruct::GetSeasonStart(season).ToText();
            // Only a start text of at least 10 characters with dots at positions 2 and 5 is shown,
            // as its first five characters, the day and month; anything else shows the no-start
            // placeholder.
            const bool dated = CharCount(start) >= 10 && start[2] == '.' && start[5] == '.';
            g.SetCell(1, r, dated ? FirstChars(start, 5) : kNoSeasonStart);
            g.SetCell(2, r, week);
        }
    } catch (const Exception& e) {
        SeasonsError = e.Message();
    }
}

void TTariffEditor::ShowWeeks() {
    const uint8_t kind = ViewKind(TariffKind::ActiveWeeks);
    TDLMSDataType* weeks = Value(kind);
    if (weeks == nullptr || ReadFailed(kind)) return;
    TTariffGrid& g = Weeks();
    try {
        int position = 0;
        for (TDLMSDataType& week : weeks->Items) {
            ++position;
            int r = position;
            // Tiben places a week profile by its name number, "0" at row 1; the other families
            // place it by its position in the table.
            if (family_ == TFamily::Tiben) {
                const int n = ParseInt(TWeekProfileStruct::GetWeekProfileName(week).ToText(), -1);
                if (n < 0 || n >= kMaxGridDataRows) continue;
                r = n + 1;
            }
            if (r > kMaxGridDataRows) continue;
            if (r >= g.RowCount()) {
                g.SetRowCount(r + 1);
                for (int c = 1; c <= 7; ++c) g.SetCell(c, r, kNoValue);
            }
            for (int d = 0; d < 7; ++d)
                g.SetCell(d + 1, r, "D" + std::to_string(TWeekProfileStruct::GetDayId(week, d).AsUInt64() + 1));
        }
    } catch (const Exception& e) {
        // As with seasons, rows filled before the failing record stay, and the message becomes the
        // week error.
        WeeksError = e.Message();
    }
}

void TTariffEditor::ShowSpecialDays() {
    TDLMSDataType* entries = Value(TariffKind::SpecialDays);
    if (entries == nullptr || ReadFailed(TariffKind::SpecialDays)) return;
    TTariffGrid& g = Holidays();
    try {
        for (TDLMSDataType& entry : entries->Items) {
            // The row is the index's low 16 bits plus one: index 0 goes to row 1 and index 0x10005
            // to row 6. Rows past 256 are skipped; ProcessData has already marked the table cut.
            const uint64_t r = (TSpecDayEntryStruct::GetIndex(entry).AsUInt64() & 0xFFFF) + 1;
            if (r > static_cast<uint64_t>(kMaxGridDataRows)) continue;
            const int row = static_cast<int>(r);
            if (row >= g.RowCount()) {
                const int first = g.RowCount();
                g.SetRowCount(row + 1);
                for (int k = first; k <= row; ++k) {
                    g.SetCell(0, k, "");
                    g.SetCell(1, k, kNoDate);
                    g.SetCell(2, k, kNoValue);
                }
            }
            const uint64_t dayId = TSpecDayEntryStruct::GetDayId(entry).AsUInt64();
            // Holidays have no fixed labels, so column 0 shows the row number only for rows that
            // hold a record.
            g.SetCell(0, row, std::to_string(row));
            g.SetCell(1, row, FirstChars(TSpecDayEntryStruct::GetSpecialDayDate(entry).ToText(), 10));
            // Ulvet day ids above 23 show "D ?" because its selectors offer only D1 to D24; id 4
            // shows D5.
            g.SetCell(2, row, family_ == TFamily::Ulvet && dayId > 23 ? std::string("D ?") : "D" + std::to_string(dayId + 1));
        }
    } catch (const Exception& e) {
        // Rows filled before the failing entry stay, and the message becomes the holiday error.
        SpecialDaysError = e.Message();
    }
}

int TTariffEditor::DayIdOfItem(TGridId dayGrid, int item) const {
    if (family_ != TFamily::Ulvet) return item;
    // Ulvet items map to alternating ids: Workdays item i gives id 2i (shown D(2i+1)), and
    // Weekdays item i gives id 2i+1. The other families use the item as the id.
    return 2 * item + (dayGrid == TGridId::Weekdays ? 1 : 0);
}

std::string TTariffEditor::TariffText(int selector) const {
    switch (family_) {
    // Tiben shows the selector as it is (1 gives T1), Morvask one higher (0 gives T1), and Ulvet
    // as letters.
    case TFamily::Tiben: return "T" + std::to_string(selector);
    case TFamily::Morvask: return "T" + std::to_string(selector + 1);
    case TFamily::Ulvet: return TariffLetters(selector);
    }
    return std::string();
}

void TTariffEditor::SelectDayProfile(TGridId dayGrid, int item) {
    TCombo& combo = DayCombo(dayGrid);
    // An out-of-range item gives -1, so ShowDayProfile leaves the grid as it is.
    combo.Index = item >= 0 && item < static_cast<int>(combo.Items.size()) ? item : -1;
    ShowDayProfile(dayGrid);
}

void TTariffEditor::ShowDayProfile(TGridId dayGrid) {
    const TCombo& combo = DayCombo(dayGrid);
    const uint8_t kind = ViewKind(TariffKind::ActiveDays);
    // Returns before the reset when nothing is chosen or the table failed to read, so the grid
    // keeps what ClearGrids left.
    if (combo.Index < 0 || ReadFailed(kind)) return;
    TTariffGrid& g = Grid(dayGrid);
    ResetDayGrid(g);
    TDLMSDataType* table = Value(kind);
    if (table == nullptr) return;
    // Only the first profile whose day id matches is shown, and the break below ends the search;
    // when no profile matches, the grid keeps the placeholders from ResetDayGrid.
    const uint64_t wanted = static_cast<uint64_t>(DayIdOfItem(dayGrid, combo.Index));
    try {
        for (TDLMSDataType& profile : table->Items) {
            if (TDayProfileStruct::GetDayId(profile).AsUInt64() != wanted) continue;
            int r = 1;
            for (TDLMSDataType& action : TDayProfileStruct::GetDaySchedule(profile)) {
                // Switch points past 256 are not shown; CalendarCuts names such a profile.
                if (r > kMaxGridDataRows) break;
                if (r >= g.RowCount()) {
                    g.SetRowCount(r + 1);
                    g.SetCell(0, r, "");
                    g.SetCell(1, r, kNoSwitchTime);
                    g.SetCell(2, r, kNoValue);
                }
                const std::string time = TDayProfileActionStruct::GetStartTime(action).ToText();
                // "hh:mm:ss" shows as "hh:mm". A time in another form keeps the placeholder, but
                // its tariff is still shown.
                if (CharCount(time) >= 8 && time[2] == ':' && time[5] == ':') g.SetCell(1, r, FirstChars(time, 5));
                // Only the selector's low 16 bits reach TariffText.
                g.SetCell(2, r, TariffText(static_cast<int>(TDayProfileActionStruct::GetScriptSelector(action).AsUInt64() & 0xFFFF)));
                ++r;
            }
            break;
        }
    } catch (const Exception& e) {
        DaysError = e.Message();
    }
}

void TTariffEditor::ShowFirstDayProfile() {
    // Every day grid shows its first profile.
    for (TGridId id : DayGridIds()) SelectDayProfile(id, 0);
}

// ------------------------------------------------------------------ page hooks

void TTariffEditor::ResetData() {
    // Everything bound from the previous read is let go, so nothing of it can be shown or written
    // until ProcessData binds the new rows.
    rows_.fill(nullptr);
    readFailed_.fill(false);
    specialDaysCut_ = false;
    specialDaysCount_ = 0;
    // The name and the error texts were the rows'; the rows are let go.
    NameText.clear();
    NameError.clear();
    NameRed = false;
    SeasonsError.clear();
    WeeksError.clear();
    DaysError.clear();
    SpecialDaysError.clear();
    ClearGrids();
    for (TCombo& combo : dayCombos_) combo.Index = 0;
}

void TTariffEditor::ProcessData(TParamList& params) {
    rows_.fill(nullptr);
    readFailed_.fill(false);
    // Binding starts empty, so a kind absent from this read stays unbound. When a kind occurs
    // twice, the later row replaces the earlier one.
    for (const std::unique_ptr<TParamElement>& p : params) {
        if (!p) continue;
        if (TariffKind::IsSchedule(p->Kind)) {
            Slot(p->Kind) = p.get();
        } else if (family_ == TFamily::Morvask && p->Kind == TariffKind::MeterType) {
            MorvaskMeterTypeText(p->Kind, p->ValueText);
        }
    }
    // What failed now failed to read; a later write error is no read error.
    bool bound = false;
    // An error text present right after the read marks that kind as failed to read; bound records
    // whether any schedule row was found at all.
    for (uint8_t kind = TariffKind::ActiveName; kind <= TariffKind::SpecialDays; ++kind)
        if (const TParamElement* row = BoundRow(kind)) {
            SetReadFailed(kind, !row->ErrorText.empty());
            bound = true;
        }

    // Special days beyond the grid's rows: shown cut, never written.
    specialDaysCut_ = false;
    specialDaysCount_ = 0;
    // The cut is counted before ShowSchedule, whose NoteSpecialDaysCut needs it. The row formula
    // is the same as in ShowSpecialDays.
    if (TDLMSDataType* entries = Value(TariffKind::SpecialDays); entries && !ReadFailed(TariffKind::SpecialDays)) {
        try {
            for (TDLMSDataType& entry : entries->Items) {
                const uint64_t row = (TSpecDayEntryStruct::GetIndex(entry).AsUInt64() & 0xFFFF) + 1;
                if (row > static_cast<uint64_t>(kMaxGridDataRows)) specialDaysCut_ = true;
            }
        } catch (const Exception&) {
            // A record the grid cannot read either: ShowSpecialDays says so.
        }
        // The count is kept even when nothing is cut; only the cut text uses it.
        specialDaysCount_ = entries->Items.size();
    }

    // After every read or load, the active schedule is shown, whichever schedule was chosen
    // before.
    ShowSchedule(0);
    if (!bound) {
        // The client's rows hold no schedule (the identification rows only):
        // the grids say why they stay empty.
        const std::string note = Text("ScheduleNotReadText");
        // Without any bound schedule row, all four grids carry the same note, replacing whatever
        // ShowSchedule left; the name error is left alone.
        SeasonsError = WeeksError = DaysError = SpecialDaysError = note;
        Host().ReportMessage(note, clError, kLogKindNormal);
    }
    // Calendar tables beyond their grids: shown cut, never rebuilt, the
    // passive calendar never written.
    for (const TCalendarProblem& cut : CalendarCuts(false))
        Host().ReportMessage(ScheduleType.Items[0] + ", " + cut.Text, clError, kLogKindNormal);
    // Passive cuts are logged with the "not written" text, because BeforeWrite will refuse the
    // passive calendar.
    for (const TCalendarProblem& cut : CalendarCuts(true))
        Host().ReportMessage(Text("CalendarNotWrittenText") + ": " + cut.Text, clError, kLogKindNormal);
    if (specialDaysCut_)
        Host().ReportMessage(GroupCaption(TGridId::Holidays) + ": " + SpecialDaysCutText(), clError, kLogKindNormal);
}

void TTariffEditor::BeforeWrite(TParamList& params) {
    scheduleRefused_ = false;
    bool write = false;
    for (const std::unique_ptr<TParamElement>& p : params) {
        if (p && p->Kind == TariffKind::WriteCheck) {
            // The first write check row decides. Without one, write stays false and every schedule
            // row loses its mark.
            write = (p->Flags & kParamWriteMarked) != 0;
            break;
        }
    }
    for (const std::unique_ptr<TParamElement>& p : params) {
        if (!p || !TariffKind::IsSchedule(p->Kind)) continue;
        if (write)
            p->Flags |= kParamWriteMarked;
        else
            p->Flags &= static_cast<uint16_t>(~kParamWriteMarked);
    }
    if (!write) return;

    // Rows that must not reach the meter keep their value, lose the mark and
    // carry the reason; the log says it in red.
    auto refuse = [&](uint8_t kind, const std::string& reason) {
        for (const std::unique_ptr<TParamElement>& p : params) {
            if (!p || p->Kind != kind) continue;
            p->Flags &= static_cast<uint16_t>(~kParamWriteMarked);
            p->ErrorText = reason;
        }
        scheduleRefused_ = true;
    };

    // A passive calendar whose seasons or weeks name a missing profile is
    // never written, not even in part.
    const std::vector<TCalendarProblem> problems = PassiveCalendarProblems();
    if (!problems.empty()) {
        const std::string head = Text("CalendarNotWrittenText") + ": ";
        for (const TCalendarProblem& problem : problems)
            Host().ReportMessage(head + problem.Text, clError, kLogKindNormal);
        // A row carries the first problem of its own grid (the day grids are
        // one part), else of the next grid named, else the first problem.
        auto part = [](TGridId grid) {
            return grid == TGridId::Workdays || grid == TGridId::Weekdays ? TGridId::Days : grid;
        };
        auto reasonFor = [&](std::initializer_list<TGridId> grids) {
            for (TGridId grid : grids)
                for (const TCalendarProblem& problem : problems)
                    if (part(problem.Grid) == grid) return head + problem.Text;
            // Fallback: with problems only in the day grids, the seasons and weeks rows carry the
            // first problem, while the day-profile row finds its own.
            return head + problems.front().Text;
        };
        using namespace TariffKind;
        // The passive name, seasons, weeks and day-profile rows lose their marks together, so no
        // part of a faulty passive calendar is sent.
        refuse(PassiveName, reasonFor({TGridId::Seasons}));
        refuse(PassiveSeasons, reasonFor({TGridId::Seasons}));
        refuse(PassiveWeeks, reasonFor({TGridId::Weeks}));
        refuse(PassiveDays, reasonFor({TGridId::Days, TGridId::Weeks}));
    }
    // Special days the grid does not hold whole are never written.
    if (specialDaysCut_) {
        const std::string reason = SpecialDaysCutText();
        Host().ReportMessage(GroupCaption(TGridId::Holidays) + ": " + reason, clError, kLogKindNormal);
        refuse(TariffKind::SpecialDays, reason);
    }
}

void TTariffEditor::AfterWrite() {
    using namespace TariffKind;
    // Only the error texts are taken; the grids are not refilled, so what the user typed stays
    // shown.
    const uint8_t nameKind = ViewKind(ActiveName);
    if (Value(nameKind)) {
        NameError = BoundRow(nameKind)->ErrorText;
        NameRed = !NameError.empty();
    }
    if (Value(ViewKind(ActiveSeasons))) SeasonsError = BoundRow(ViewKind(ActiveSeasons))->ErrorText;
    if (Value(ViewKind(ActiveWeeks))) WeeksError = BoundRow(ViewKind(ActiveWeeks))->ErrorText;
    if (Value(ViewKind(ActiveDays))) DaysError = BoundRow(ViewKind(ActiveDays))->ErrorText;
    if (Value(SpecialDays)) SpecialDaysError = BoundRow(SpecialDays)->ErrorText;
    // As after a read, cut notes fill only grid errors that are still empty.
    NoteCalendarCuts();
    NoteSpecialDaysCut();
}
