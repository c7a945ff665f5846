// The passive calendar and the special days rebuilt from the grids after
// every edit: each grid's entries (its rows down to the first free one)
// become records in the calendar objects of the bound rows, in the forms and
// with the names of the meter family.
//
// A rebuild builds its records into a temporary list and replaces the
// target only when every row parsed; otherwise the target keeps what it had
// and the grid's caption shows the error. Day profiles are found and replaced
// by their day_id, never by their position in the table. A table that its
// grid shows cut (longer than the grid) is never rebuilt: it stays as read,
// and the grid keeps saying so.

#include <algorithm>

#include "Dlmsactivitycalendar.h"
#include "Dlmsholidaystable.h"
#include "Exception.h"
#include "Tariff_editor.h"
#include "Tariff_util.h"

using namespace tariffutil;

namespace {

const char* const kTariffScript = "<0,0,10,0,100,255>";  // script table 0-0:10.0.100*255
const char* const kNoScript = "<0,0,0,0,0,0>";

std::string TwoDigitNumber(const char* letter, int n) {
    return std::string(letter) + (n >= 0 && n < 10 ? "0" : "") + std::to_string(n);
}

// The Ulvet tariff set of a cell; a cell with another character gives the
// empty set.
int TariffSet(const std::string& cell) {
    int set = 0;
    return ParseTariffLetters(cell, set) ? set : 0;
}

// Runs the building of a grid's records into a temporary list: true when
// every row parsed; otherwise the failure goes to the grid's and the row's
// error text.
template <class Build>
bool BuildRecords(std::string& gridError, TParamElement& row, Build&& build) {
    try {
        build();
        return true;
    } catch (const Exception& e) {
        gridError = e.Message();
        row.ErrorText = e.Message();
        return false;
    }
}

}  // namespace

void TTariffEditor::Rebuild(TGridId id) {
    if (Busy()) return;
    switch (id) {
    case TGridId::Seasons:
        if (PassiveShown()) RebuildSeasons();
        break;
    case TGridId::Weeks:
        if (PassiveShown()) RebuildWeeks();
        break;
    case TGridId::Days:
    case TGridId::Workdays:
    case TGridId::Weekdays:
        if (PassiveShown()) RebuildDayProfile(id);
        break;
    case TGridId::Holidays:
        RebuildSpecialDays();
        break;
    }
}

// The week name a Morvask season gets for the week cell W<n>: the name of the
// passive week profile that the weeks grid shows in row n, or, when there is
// none, the name the weeks rebuild gives that row.
std::string TTariffEditor::MorvaskWeekName(int n) const {
    TDLMSDataType* weeks = Value(TariffKind::PassiveWeeks);
    if (weeks != nullptr && n >= 1 && n <= static_cast<int>(weeks->Items.size())) {
        const TBytes& name = TWeekProfileStruct::GetWeekProfileName(weeks->Items[static_cast<size_t>(n - 1)]).Bytes;
        return std::string(name.begin(), name.end());
    }
    return PadRight("week" + std::to_string(std::max(n, 1) - 1), 6);
}

TDLMSDataType* TTariffEditor::StartRebuild(uint8_t kind, std::string& gridError) {
    TDLMSDataType* target = Value(kind);
    if (target == nullptr) return nullptr;
    // The content is the user's now, no longer a failed read or write.
    gridError.clear();
    BoundRow(kind)->ErrorText.clear();
    SetReadFailed(kind, false);
    return target;
}

void TTariffEditor::RebuildSeasons() {
    const bool cut = !TableCuts(TariffKind::PassiveSeasons).empty();
    TDLMSDataType* target = StartRebuild(TariffKind::PassiveSeasons, SeasonsError);
    if (target == nullptr) return;
    if (cut) {
        NoteCalendarCuts();
        return;
    }
    const TTariffGrid& g = Seasons();
    std::vector<TDLMSDataType> built;
    const bool parsed = BuildRecords(SeasonsError, *BoundRow(TariffKind::PassiveSeasons), [&] {
        for (int i = 1; i < g.RowCount(); ++i) {
            const std::string& start = g.Cell(1, i);
            const std::string& week = g.Cell(2, i);
            if (start == kNoSeasonStart || week == kNoValue) break;
            const int n = CellNumber(week);
            const std::string seasonStart = start + ".xxxx 00:00";
            switch (family_) {
            case TFamily::Tiben:
                built.push_back(TSeasonProfileStruct(std::to_string(i - 1), seasonStart,
                                                     std::to_string(std::max(n, 1) - 1)));
                break;
            case TFamily::Ulvet:
                built.push_back(TSeasonProfileStruct(TwoDigitNumber("S", i), seasonStart, TwoDigitNumber("W", n)));
                break;
            case TFamily::Morvask: {
                TSeasonProfileStruct season(PadRight("se" + std::to_string(i - 1), 6), seasonStart, "");
                const std::string weekName = MorvaskWeekName(n);
                season.GetWeekName().Bytes.assign(weekName.begin(), weekName.end());
                built.push_back(std::move(season));
                break;
            }
            }
        }
    });
    if (parsed) target->Items = std::move(built);
}

void TTariffEditor::RebuildWeeks() {
    if (family_ == TFamily::Ulvet) return;  // the Ulvet week table is never edited
    const bool cut = !TableCuts(TariffKind::PassiveWeeks).empty();
    TDLMSDataType* target = StartRebuild(TariffKind::PassiveWeeks, WeeksError);
    if (target == nullptr) return;
    if (cut) {
        NoteCalendarCuts();
        return;
    }
    const TTariffGrid& g = Weeks();
    std::vector<TDLMSDataType> built;
    const bool parsed = BuildRecords(WeeksError, *BoundRow(TariffKind::PassiveWeeks), [&] {
        for (int i = 1; i < g.RowCount(); ++i) {
            if (g.Cell(1, i) == kNoValue) break;
            std::array<int, 7> dayIds{};
            for (int d = 0; d < 7; ++d) dayIds[static_cast<size_t>(d)] = std::max(CellNumber(g.Cell(d + 1, i)), 1) - 1;
            const std::string name = family_ == TFamily::Tiben ? std::to_string(i - 1)
                                                               : PadRight("week" + std::to_string(i - 1), 6);
            built.push_back(TWeekProfileStruct(name, dayIds));
        }
    });
    if (!parsed) return;

    // Morvask seasons name their week profile: a season that named the week
    // profile of a row now names the new profile of that row.
    TDLMSDataType* seasons = family_ == TFamily::Morvask ? Value(TariffKind::PassiveSeasons) : nullptr;
    if (seasons != nullptr) {
        std::vector<TBytes> oldNames;
        for (TDLMSDataType& week : target->Items) oldNames.push_back(TWeekProfileStruct::GetWeekProfileName(week).Bytes);
        for (TDLMSDataType& season : seasons->Items) {
            TBytes& weekName = TSeasonProfileStruct::GetWeekName(season).Bytes;
            const auto old = std::find(oldNames.begin(), oldNames.end(), weekName);
            const size_t k = static_cast<size_t>(old - oldNames.begin());
            if (old != oldNames.end() && k < built.size())
                weekName = TWeekProfileStruct::GetWeekProfileName(built[k]).Bytes;
        }
    }
    target->Items = std::move(built);
}

void TTariffEditor::RebuildDayProfile(TGridId dayGrid) {
    // A day table that failed to read is unknown: the user's profile starts a
    // new one. A table whose write failed is kept.
    const bool startAnew = ReadFailed(TariffKind::PassiveDays);
    const bool cut = !TableCuts(TariffKind::PassiveDays).empty();
    TDLMSDataType* target = StartRebuild(TariffKind::PassiveDays, DaysError);
    if (target == nullptr) return;
    if (cut) {
        NoteCalendarCuts();
        return;
    }

    const TCombo& combo = DayCombo(dayGrid);
    if (combo.Index < 0) return;
    const uint64_t dayId = static_cast<uint64_t>(DayIdOfItem(dayGrid, combo.Index));

    const TTariffGrid& g = Grid(dayGrid);
    const char* script = family_ == TFamily::Ulvet ? kNoScript : kTariffScript;
    std::vector<TDLMSDataType> actions;
    const bool parsed = BuildRecords(DaysError, *BoundRow(TariffKind::PassiveDays), [&] {
        for (int i = 1; i < g.RowCount(); ++i) {
            const std::string& time = g.Cell(1, i);
            const std::string& tariff = g.Cell(2, i);
            if (tariff == kNoValue) break;
            int selector = 0;
            switch (family_) {
            case TFamily::Tiben: selector = std::max(CellNumber(tariff), 1); break;
            case TFamily::Morvask: selector = std::max(CellNumber(tariff), 1) - 1; break;
            case TFamily::Ulvet: selector = TariffSet(tariff); break;
            }
            actions.push_back(TDayProfileActionStruct(time == kNoSwitchTime ? std::string("00:00") : time, script, selector));
        }
    });
    if (!parsed) return;

    std::vector<TDLMSDataType> table;
    if (!startAnew) table = target->Items;
    auto it = std::find_if(table.begin(), table.end(), [&](TDLMSDataType& p) {
        return TDayProfileStruct::GetDayId(p).AsUInt64() == dayId;
    });
    if (actions.empty()) {
        // A profile without switch points is no profile.
        if (it != table.end()) table.erase(it);
    } else {
        if (it == table.end()) {
            // A new profile goes before the first one with a higher day_id.
            it = std::find_if(table.begin(), table.end(), [&](TDLMSDataType& p) {
                return TDayProfileStruct::GetDayId(p).AsUInt64() > dayId;
            });
            it = table.insert(it, TDayProfileStruct(static_cast<int>(dayId), TDayScheduleArray()));
        }
        TDayProfileStruct::GetDaySchedule(*it) = std::move(actions);
    }
    target->Items = std::move(table);
}

void TTariffEditor::RebuildSpecialDays() {
    TDLMSDataType* target = StartRebuild(TariffKind::SpecialDays, SpecialDaysError);
    if (target == nullptr) return;
    if (specialDaysCut_) {
        // The grid holds part of the table only: the table stays as read
        // (and is not written), the grid keeps saying so.
        NoteSpecialDaysCut();
        return;
    }
    const TTariffGrid& g = Holidays();
    std::vector<TDLMSDataType> built;
    const bool parsed = BuildRecords(SpecialDaysError, *BoundRow(TariffKind::SpecialDays), [&] {
        for (int i = 1; i < g.RowCount(); ++i) {
            const std::string& profile = g.Cell(2, i);
            if (profile == kNoValue) break;
            const int n = CellNumber(profile);
            int dayId = std::max(n, 1) - 1;
            if (family_ == TFamily::Ulvet) dayId = n >= 1 && n <= 24 ? n - 1 : 255;
            built.push_back(TSpecDayEntryStruct(i - 1, g.Cell(1, i), dayId));
        }
    });
    if (parsed) target->Items = std::move(built);
}
