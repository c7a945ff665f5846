// Typing into the tariff grids: the edit gate, the in-place edit of a cell
// (open, text reports, Escape, close), the validation and normalisation of
// each typed entry, the calendar name, and how each cell is drawn.
//
// A grid's entries form a list from row 1 down. A valid entry is written in
// its normal form (and fills the other columns of a free row with defaults).
// An entry committed empty in a filled row shortens the list: that row and
// every row below it become free rows (where the empty text is itself a
// value, an Ulvet season's week 0 or an empty tariff set, it is taken as
// that value). Any other entry is refused: the cell gets its text back and
// the hint says why (an entry that cannot be read, a day the month does not
// have, a year outside 2000..2100, an entry after a free row); no row is
// freed. The grid's menu ("---") frees rows too.

#include "Tariff_editor.h"
#include "Tariff_util.h"

using namespace tariffutil;

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The days of a month; year 0 stands for every year (29 days in February).
int DaysInMonth(int month, int year) {
    static const int days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && year != 0 && !IsLeapYear(year)) return 28;
    return days[month - 1];
}

// The first of the separators in order of preference ("." before "-" before "/").
size_t FindSeparator(const std::string& text, const char* separators) {
    for (const char* s = separators; *s; ++s) {
        const size_t pos = text.find(*s);
        if (pos != std::string::npos) return pos;
    }
    return std::string::npos;
}

// The text after a first letter ("W", "D", "T"; either case) as an integer.
int NumberAfterLetter(const std::string& text, char letter) {
    std::string rest = text;
    if (!rest.empty() && (rest[0] == letter || rest[0] == letter - 'A' + 'a')) rest.erase(0, 1);
    return ParseInt(rest, -1);
}


// A year text that stands for every year: none, or a run of "x" and "?".
bool EveryYear(const std::string& text) {
    for (char c : text)
        if (c != 'x' && c != 'X' && c != '?') return false;
    return true;
}

}  // namespace

// ------------------------------------------------------------------ the edit

void TTariffEditor::SelectCell(TGridId id, int col, int row) {
    TTariffGrid& g = Grid(id);
    g.Editable = EditingAllowed() && !(id == TGridId::Weeks && family_ == TFamily::Ulvet);
    Validate(id);
    g.Col = col;
    g.Row = row;
}

bool TTariffEditor::BeginEdit(TGridId id, int col, int row, std::string* text) {
    TTariffGrid& g = Grid(id);
    if (!g.Editable || col < 1 || row < 1 || col >= g.ColCount() || row >= g.RowCount()) return false;
    TCellEditState& s = edits_[static_cast<size_t>(GridIndex(id))];
    if (s.Editing && (s.Col != col || s.Row != row)) Validate(id);
    s.Editing = true;
    s.Col = col;
    s.Row = row;
    s.StartText = g.Cell(col, row);
    s.EditText = s.StartText;
    if (text) *text = s.StartText;
    return true;
}

void TTariffEditor::EditChanged(TGridId id, const std::string& text) {
    TCellEditState& s = edits_[static_cast<size_t>(GridIndex(id))];
    if (s.Editing) s.EditText = text;
}

TCellOutcome TTariffEditor::EndEdit(TGridId id) { return Validate(id); }

void TTariffEditor::CancelEdit(TGridId id) {
    TCellEditState& s = edits_[static_cast<size_t>(GridIndex(id))];
    if (!s.Editing) return;
    s.Editing = false;
    EntryHint.clear();
    Grid(id).SetCell(s.Col, s.Row, s.StartText);
    Rebuild(id);
}

TCellOutcome TTariffEditor::EnterText(TGridId id, int col, int row, const std::string& text) {
    SelectCell(id, col, row);
    if (!BeginEdit(id, col, row)) return TCellOutcome::None;
    EditChanged(id, text);
    return EndEdit(id);
}

TCellOutcome TTariffEditor::Validate(TGridId id) {
    TCellEditState& s = edits_[static_cast<size_t>(GridIndex(id))];
    if (!s.Editing) return TCellOutcome::None;
    EntryHint.clear();
    const TCellOutcome outcome = ValidateCell(id, s);
    s.Editing = false;
    Rebuild(id);
    return outcome;
}

void TTariffEditor::FreeRows(TGridId id, int fromRow) {
    TTariffGrid& g = Grid(id);
    for (int r = fromRow; r < g.RowCount(); ++r) {
        switch (id) {
        case TGridId::Seasons:
            g.SetCell(1, r, kNoSeasonStart);
            g.SetCell(2, r, kNoValue);
            break;
        case TGridId::Weeks:
            for (int c = 1; c <= 7; ++c) g.SetCell(c, r, kNoValue);
            break;
        case TGridId::Days:
        case TGridId::Workdays:
        case TGridId::Weekdays:
            g.SetCell(1, r, kNoSwitchTime);
            g.SetCell(2, r, kNoValue);
            break;
        case TGridId::Holidays:
            g.SetCell(0, r, "");
            g.SetCell(1, r, kNoDate);
            g.SetCell(2, r, kNoValue);
            break;
        }
    }
}

TCellOutcome TTariffEditor::ValidateCell(TGridId id, TCellEditState& s) {
    TTariffGrid& g = Grid(id);
    const int C = s.Col;
    const int R = s.Row;
    const std::string text = Trimmed(s.EditText);
    const bool ulvet = family_ == TFamily::Ulvet;

    auto previousFree = [&](int col, const char* placeholder) { return R >= 2 && g.Cell(col, R - 1) == placeholder; };
    // The cell gets its text back; the hint names the entry and the reason.
    auto refuse = [&](const char* reason) {
        g.SetCell(C, R, s.StartText);
        const std::string why = Text(reason);
        EntryHint = text.empty() ? why : text + ": " + why;
        return TCellOutcome::Refused;
    };
    auto invalid = [&]() { return refuse("InvalidEntryText"); };
    auto gap = [&]() { return refuse("PreviousRowFreeText"); };
    // A free cell opened and left as it was: nothing was entered.
    if (text == Trimmed(s.StartText) &&
        (text == kNoSeasonStart || text == kNoValue || text == kNoSwitchTime || text == kNoDate)) {
        g.SetCell(C, R, s.StartText);
        return TCellOutcome::Refused;
    }
    // Emptied: the list ends above this row. The Ulvet season week and
    // tariff set read the empty text as a value (below).
    const bool emptyIsValue = ulvet && C == 2 &&
                              (id == TGridId::Seasons || id == TGridId::Workdays || id == TGridId::Weekdays);
    if (text.empty() && !emptyIsValue) {
        if (!RowUsed(g, id, R)) {
            // A free row stays free: nothing was entered.
            g.SetCell(C, R, s.StartText);
            return TCellOutcome::Refused;
        }
        FreeRows(id, R);
        return TCellOutcome::Freed;
    }

    switch (id) {
    case TGridId::Seasons:
        if (C == 1) {
            const size_t sep = FindSeparator(text, ".-/");
            if (sep == std::string::npos) return invalid();
            const int day = ParseInt(text.substr(0, sep), -1);
            const int month = ParseInt(text.substr(sep + 1), -1);
            if (month < 1 || month > 12 || day < 1 || day > 31) return invalid();
            // Every year: 29 February is a day of some years.
            if (day > DaysInMonth(month, 0)) return refuse("NoSuchDayText");
            if (previousFree(1, kNoSeasonStart)) return gap();
            g.SetCell(1, R, TwoDigits(day) + "." + TwoDigits(month));
            if (g.Cell(2, R) == kNoValue) g.SetCell(2, R, "W1");
            return TCellOutcome::Valid;
        }
        if (C == 2) {
            const int week = ulvet && text.empty() ? 0 : NumberAfterLetter(text, 'W');
            if (week < (ulvet ? 0 : 1) || week > 12) return invalid();
            if (previousFree(2, kNoValue)) return gap();
            g.SetCell(2, R, week == 0 ? std::string() : "W" + std::to_string(week));
            if (g.Cell(1, R) == kNoSeasonStart) g.SetCell(1, R, "01.01");
            return TCellOutcome::Valid;
        }
        return refuse("InvalidEntryText");

    case TGridId::Weeks: {
        if (ulvet || C < 1 || C > 7) return invalid();
        const int profile = NumberAfterLetter(text, 'D');
        if (profile < 1 || profile > 24) return invalid();
        if (previousFree(1, kNoValue)) return gap();
        const std::string cell = "D" + std::to_string(profile);
        g.SetCell(C, R, cell);
        for (int c = 1; c <= 7; ++c)
            if (g.Cell(c, R) == kNoValue) g.SetCell(c, R, cell);
        return TCellOutcome::Valid;
    }

    case TGridId::Days:
    case TGridId::Workdays:
    case TGridId::Weekdays:
        if (C == 1) {
            const size_t sep = FindSeparator(text, ":-");
            if (sep == std::string::npos) return invalid();
            const int hour = ParseInt(text.substr(0, sep), -1);
            const int minute = ParseInt(text.substr(sep + 1), -1);
            if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return invalid();
            if (previousFree(2, kNoValue)) return gap();
            g.SetCell(1, R, TwoDigits(hour) + ":" + TwoDigits(minute));
            if (g.Cell(2, R) == kNoValue) g.SetCell(2, R, ulvet ? "A" : "T1");
            return TCellOutcome::Valid;
        }
        if (C == 2) {
            std::string cell;
            if (ulvet) {
                int set = 0;
                if (!ParseTariffLetters(text, set)) return invalid();
                cell = TariffLetters(set);
            } else {
                const int tariff = NumberAfterLetter(text, 'T');
                if (tariff < 1 || tariff > 4) return invalid();
                cell = "T" + std::to_string(tariff);
            }
            if (previousFree(2, kNoValue)) return gap();
            g.SetCell(2, R, cell);
            if (g.Cell(1, R) == kNoSwitchTime) g.SetCell(1, R, "00:00");
            return TCellOutcome::Valid;
        }
        return invalid();

    case TGridId::Holidays:
        if (C == 1) {
            const size_t sep = FindSeparator(text, ".-/");
            if (sep == std::string::npos) return invalid();
            const int day = ParseInt(text.substr(0, sep), -1);
            const std::string rest = text.substr(sep + 1);
            const size_t sep2 = FindSeparator(rest, ".-/");
            const int month = ParseInt(sep2 == std::string::npos ? rest : rest.substr(0, sep2), -1);
            const std::string yearText = sep2 == std::string::npos ? std::string() : rest.substr(sep2 + 1);
            if (month < 1 || month > 12 || day < 1 || day > 31) return invalid();
            int year = 0;  // every year
            if (!EveryYear(yearText)) {
                year = ParseInt(yearText, -1);
                if (year < 2000 || year > 2100) return refuse("YearRangeText");
            }
            if (day > DaysInMonth(month, year)) return refuse("NoSuchDayText");
            if (previousFree(2, kNoValue)) return gap();
            g.SetCell(1, R, TwoDigits(day) + "." + TwoDigits(month) + "." + (year ? std::to_string(year) : "xxxx"));
            if (g.Cell(2, R) == kNoValue) g.SetCell(2, R, ulvet ? "D ?" : "D1");
            g.SetCell(0, R, std::to_string(R));
            return TCellOutcome::Valid;
        }
        if (C == 2) {
            const int profile = ulvet && text == "D ?" ? 0 : NumberAfterLetter(text, 'D');
            if (profile < (ulvet ? 0 : 1) || profile > 24) return invalid();
            if (previousFree(2, kNoValue)) return gap();
            g.SetCell(2, R, profile == 0 ? std::string("D ?") : "D" + std::to_string(profile));
            if (g.Cell(1, R) == kNoDate) g.SetCell(1, R, "01.01.xxxx");
            g.SetCell(0, R, std::to_string(R));
            return TCellOutcome::Valid;
        }
        return invalid();
    }
    return invalid();
}

// ------------------------------------------------------------------ the name

std::string TTariffEditor::FitName(const std::string& text) const {
    std::u32string name = textcodec::DecodeUtf8(Trimmed(text));
    const size_t length = family_ == TFamily::Tiben ? 6 : 8;
    if (name.size() > length) name.resize(length);
    if (family_ != TFamily::Tiben)
        while (name.size() < length) name += U' ';
    return textcodec::EncodeUtf8(name);
}

void TTariffEditor::NameEdited(const std::string& text) {
    NameText = text;
    // The calendar objects are the page's read or write thread's while an
    // operation runs on the meter.
    if (!PassiveShown() || Busy()) return;
    const uint8_t kind = TariffKind::PassiveName;
    if (Value(kind) == nullptr) return;
    TParamElement* row = BoundRow(kind);
    try {
        row->Object->SetAttributeText(FitName(text), 6, dtOctetString);
    } catch (const Exception& e) {
        NameError = e.Message();
        NameRed = true;
        return;
    }
    SetReadFailed(kind, false);
    row->ErrorText.clear();
    NameError.clear();
    NameRed = false;
}

// ------------------------------------------------------------------ drawing

TGridCellStyle TTariffEditor::CellStyle(TGridId id, int col, int row, bool selected, bool gridFocused) const {
    TGridCellStyle style;
    style.Bold = row == 0;
    style.LineAfter = id == TGridId::Weeks && col == 5;
    if (col == 0 || row == 0) {
        const bool red = row == 0 && !GridError(id).empty();
        style.Background = red ? TGridBackground::Error : TGridBackground::Fixed;
        style.Foreground = red ? TGridForeground::White : TGridForeground::WindowText;
    } else if (selected && gridFocused) {
        style.Background = TGridBackground::Highlight;
        style.Foreground = TGridForeground::White;
    } else {
        style.Background = row % 2 ? TGridBackground::Window : TGridBackground::InfoBk;
    }
    return style;
}
