// What keeps a passive calendar from being written: a season that names a
// week profile, or a week profile that names a day profile, which the passive
// calendar does not hold. Each problem names the grid row as the grids show
// it ("Seasons S2: W3 does not exist", "Weeks W1, We: D5 does not exist").
// And a table the grids cannot hold whole, which a write would send cut
// ("Seasons: the table is longer than the page shows (300)").
//
// References follow the family's forms: Tiben names weeks by decimal
// numbers, Ulvet by the number after "W" (its position in the week table;
// W00 is no week at all), Morvask by the week profile's whole name; a week's
// days name day profiles by day_id in every family.

#include <set>

#include "Dlmsactivitycalendar.h"
#include "Exception.h"
#include "Tariff_editor.h"
#include "Tariff_util.h"

using namespace tariffutil;

namespace {

// The name of a record as text, its bytes one character each, trailing
// blanks left out (Morvask fills names with blanks).
std::string RecordName(const TDLMSDataType& name) {
    size_t n = name.Bytes.size();
    while (n > 0 && (name.Bytes[n - 1] == ' ' || name.Bytes[n - 1] == 0)) --n;
    return textcodec::Latin1ToUtf8(name.Bytes.data(), n);
}

// The number after an Ulvet "W" (-1 for any other name).
int UlvetWeekNumber(const std::string& name) {
    if (name.size() != 3 || name[0] != 'W') return -1;
    return ParseInt(name.substr(1), -1);
}

// The day profiles the selectors offer: D1 to D24, day_id 0 to 23.
constexpr uint64_t kLastShownDayId = 23;

}  // namespace

std::vector<TTariffEditor::TCalendarProblem> TTariffEditor::TableCuts(uint8_t kind) const {
    std::vector<TCalendarProblem> cuts;
    TDLMSDataType* table = Value(kind);
    if (table == nullptr || ReadFailed(kind)) return cuts;
    const std::vector<TDLMSDataType>& items = table->Items;
    const std::string longer = ": " + Text("TableCutText") + " (";
    auto cut = [&](TGridId grid, const std::string& name, size_t count) {
        cuts.push_back({grid, name + longer + std::to_string(count) + ")"});
    };
    constexpr size_t rows = kMaxGridDataRows;
    const uint8_t active = static_cast<uint8_t>(kind >= TariffKind::PassiveName ? kind - 4 : kind);
    try {
        switch (active) {
        case TariffKind::ActiveSeasons:
        case TariffKind::ActiveWeeks: {
            // Tiben places a record by its number, the others by position.
            const bool seasons = active == TariffKind::ActiveSeasons;
            bool beyond = items.size() > rows && family_ != TFamily::Tiben;
            for (size_t i = 0; i < items.size() && !beyond && family_ == TFamily::Tiben; ++i) {
                TDLMSDataType& item = table->Items[i];
                const TDLMSDataType& name = seasons ? TSeasonProfileStruct::GetSeasonProfileName(item)
                                                    : TWeekProfileStruct::GetWeekProfileName(item);
                beyond = ParseInt(name.ToText(), -1) >= static_cast<int>(rows);
            }
            const TGridId grid = seasons ? TGridId::Seasons : TGridId::Weeks;
            if (beyond) cut(grid, GroupCaption(grid), items.size());
            break;
        }
        case TariffKind::ActiveDays: {
            const std::vector<TGridId> dayGrids = DayGridIds();
            bool beyond = false;
            for (TDLMSDataType& profile : table->Items) {
                const uint64_t id = TDayProfileStruct::GetDayId(profile).AsUInt64();
                if (id > kLastShownDayId) {
                    beyond = true;
                    continue;
                }
                const size_t points = TDayProfileStruct::GetDaySchedule(profile).size();
                if (points <= rows) continue;
                // Ulvet: the even day ids are the workdays, the odd ones the weekdays.
                const TGridId grid = dayGrids[dayGrids.size() > 1 ? id % 2 : 0];
                cut(grid, GroupCaption(grid) + " D" + std::to_string(id + 1), points);
            }
            if (beyond) {
                std::string name;
                for (TGridId grid : dayGrids) name += (name.empty() ? "" : ", ") + GroupCaption(grid);
                cuts.insert(cuts.begin(), {dayGrids.front(), name + longer + std::to_string(items.size()) + ")"});
            }
            break;
        }
        default: break;
        }
    } catch (const Exception&) {
        // A record too short to read: the grid says so when it shows it.
    }
    return cuts;
}

std::vector<TTariffEditor::TCalendarProblem> TTariffEditor::CalendarCuts(bool passive) const {
    using namespace TariffKind;
    std::vector<TCalendarProblem> cuts;
    for (uint8_t kind : {ActiveSeasons, ActiveWeeks, ActiveDays}) {
        std::vector<TCalendarProblem> more = TableCuts(static_cast<uint8_t>(passive ? kind + 4 : kind));
        cuts.insert(cuts.end(), more.begin(), more.end());
    }
    return cuts;
}

void TTariffEditor::NoteCalendarCuts() {
    // In the passive view the note says what it means for the write.
    const std::string head = PassiveShown() ? Text("CalendarNotWrittenText") + ": " : std::string();
    for (const TCalendarProblem& cut : CalendarCuts(PassiveShown())) {
        std::string& error = ErrorOf(cut.Grid);
        if (error.empty()) error = head + cut.Text;
    }
}

std::vector<TTariffEditor::TCalendarProblem> TTariffEditor::PassiveCalendarProblems() const {
    std::vector<TCalendarProblem> problems = CalendarCuts(true);
    TDLMSDataType* seasons = Value(TariffKind::PassiveSeasons);
    TDLMSDataType* weeks = Value(TariffKind::PassiveWeeks);
    TDLMSDataType* days = Value(TariffKind::PassiveDays);
    const std::string missing = " " + Text("MissingProfileText");
    const bool tiben = family_ == TFamily::Tiben;

    try {
        // The row a record shows in: Tiben by its number, the others by position.
        auto rowOf = [&](const TDLMSDataType& name, size_t position) {
            const int n = tiben ? ParseInt(name.ToText(), -1) : -1;
            return n >= 0 ? static_cast<long long>(n) + 1 : static_cast<long long>(position) + 1;
        };

        if (seasons != nullptr) {
            for (size_t i = 0; i < seasons->Items.size(); ++i) {
                TDLMSDataType& season = seasons->Items[i];
                const TDLMSDataType& weekName = TSeasonProfileStruct::GetWeekName(season);
                bool found = false;
                std::string shown;  // the week as the seasons grid shows it
                switch (family_) {
                case TFamily::Tiben: {
                    const int w = ParseInt(weekName.ToText(), -1);
                    shown = w >= 0 ? "W" + std::to_string(static_cast<long long>(w) + 1) : RecordName(weekName);
                    for (size_t k = 0; weeks != nullptr && k < weeks->Items.size() && !found; ++k) {
                        TDLMSDataType& week = weeks->Items[k];
                        found = w >= 0 && ParseInt(TWeekProfileStruct::GetWeekProfileName(week).ToText(), -1) == w;
                    }
                    break;
                }
                case TFamily::Ulvet: {
                    const int w = UlvetWeekNumber(RecordName(weekName));
                    shown = w >= 0 ? "W" + std::to_string(w) : RecordName(weekName);
                    const size_t count = weeks != nullptr ? weeks->Items.size() : 0;
                    found = w == 0 || (w > 0 && static_cast<size_t>(w) <= count);
                    break;
                }
                case TFamily::Morvask:
                    shown = RecordName(weekName);
                    for (size_t k = 0; weeks != nullptr && k < weeks->Items.size() && !found; ++k) {
                        TDLMSDataType& week = weeks->Items[k];
                        found = TWeekProfileStruct::GetWeekProfileName(week).Bytes == weekName.Bytes;
                    }
                    break;
                }
                if (found) continue;
                const long long row = rowOf(TSeasonProfileStruct::GetSeasonProfileName(season), i);
                problems.push_back({TGridId::Seasons, GroupCaption(TGridId::Seasons) + " S" + std::to_string(row) +
                                                          ": " + shown + missing});
            }
        }

        if (weeks != nullptr) {
            std::set<uint64_t> dayIds;
            if (days != nullptr)
                for (TDLMSDataType& day : days->Items) dayIds.insert(TDayProfileStruct::GetDayId(day).AsUInt64());
            const TTariffGrid& grid = Grid(TGridId::Weeks);
            for (size_t i = 0; i < weeks->Items.size(); ++i) {
                TDLMSDataType& week = weeks->Items[i];
                for (int d = 0; d < 7; ++d) {
                    const uint64_t id = TWeekProfileStruct::GetDayId(week, d).AsUInt64();
                    if (dayIds.count(id)) continue;
                    const long long row = rowOf(TWeekProfileStruct::GetWeekProfileName(week), i);
                    const std::string day = grid.Cell(d + 1, 0);
                    problems.push_back({TGridId::Weeks, GroupCaption(TGridId::Weeks) + " W" + std::to_string(row) +
                                                            ", " + day + ": D" + std::to_string(id + 1) + missing});
                    break;  // the week's first missing day says enough
                }
            }
        }
    } catch (const Exception& e) {
        // A record too short to read cannot be checked: it is not written either.
        problems.push_back({TGridId::Seasons, e.Message()});
    }
    return problems;
}
