// Script tables, the special days table and the activity calendar of the test meter.

#include "Sim_families.h"

#include <algorithm>
#include <array>
#include <string>

namespace meter_sim {

namespace {

// ---------------------------------------------------------------- script table

class ScriptTable : public CosemObject {
public:
    // Class 9: attribute 2 holds the scripts, each a structure of id and action array; method 1
    // runs the script whose id is the long-unsigned parameter.
    ScriptTable(const Obis& ln, Value scripts) : CosemObject(9, 0, ln) {
        AddAttr(kRead, std::move(scripts));
        AddMethod(1, TScalar(kLongUnsigned));  // execute
    }

protected:
    // Runs the first script with a matching id, its actions in order; the first failing action
    // ends the run with its code and leaves earlier actions applied. Scripts not shaped as two
    // items are skipped, and an unknown id gives kOtherReason.
    uint8_t Run(int, const Value& param, CallContext& ctx, std::optional<Value>&) override {
        for (const Value& script : Attr(2).items) {
            if (script.items.size() != 2 || script.items[0].num != param.num) continue;
            for (const Value& a : script.items[1].items) {
                // An action must be the five-item structure ScriptAction builds, with a 6-byte
                // logical name.
                if (a.items.size() != 5 || a.items[2].bytes.size() != 6) return kOtherReason;
                Obis ln;
                std::copy(a.items[2].bytes.begin(), a.items[2].bytes.end(), ln.begin());
                CosemObject* o = ctx.model.Find(ln);
                if (!o || o->ClassId() != a.items[1].num) return kOtherReason;
                std::optional<Value> ignored;
                // Service 1 writes an attribute; any other service invokes a method. The same
                // context is passed on, so the target sees the caller's association.
                uint8_t r = a.items[0].num == 1
                                ? o->Set(static_cast<int>(a.items[3].num), a.items[4], ctx)
                                : o->Invoke(static_cast<int>(a.items[3].num), a.items[4], ctx, ignored);
                if (r != kSuccess) return r;
            }
            return kSuccess;
        }
        return kOtherReason;  // no such script
    }
};

// ---------------------------------------------------------------- special days

class SpecialDaysTable : public CosemObject {
public:
    // Class 11: the entry array is writable, but its template caps the count at capacity; method 1
    // inserts an entry, method 2 deletes by index.
    SpecialDaysTable(const Obis& ln, std::vector<Value> entries, size_t capacity)
        : CosemObject(11, 0, ln), capacity_(capacity) {
        AddAttr(kReadWrite, Value::Array(std::move(entries)), TArray(EntryTemplate(), capacity));
        AddMethod(1, EntryTemplate());           // insert
        AddMethod(1, TScalar(kLongUnsigned));    // delete
    }

    static Value Entry(uint16_t index, Bytes date, uint8_t dayId) {
        return Value::Struct({Value::U16(index), Value::Octets(std::move(date)), Value::U8(dayId)});
    }

protected:
    // Insert takes a whole entry and reads its index from item 0, while delete takes the bare
    // index.
    uint8_t Run(int method, const Value& param, CallContext&, std::optional<Value>&) override {
        std::vector<Value>& items = Attr(2).items;
        uint16_t index = static_cast<uint16_t>(method == 1 ? param.items[0].num : param.num);
        auto it = std::find_if(items.begin(), items.end(), [&](const Value& e) { return e.items[0].num == index; });
        if (method == 2) {
            // Deleting an index that is not present still succeeds.
            if (it != items.end()) items.erase(it);
            return kSuccess;
        }
        // An existing index is replaced in place; the count is unchanged, so capacity is not
        // checked.
        if (it != items.end()) {
            *it = param;
            return kSuccess;
        }
        if (items.size() >= capacity_) return kTemporaryFailure;
        // New entries go before the first larger index; indexes 0, 1, 5 plus 3 become 0, 1, 3, 5.
        auto pos = std::find_if(items.begin(), items.end(), [&](const Value& e) { return e.items[0].num > index; });
        items.insert(pos, param);
        return kSuccess;
    }

private:
    // Index, a date of exactly 5 octets, day id.
    static Value EntryTemplate() { return TStruct({TScalar(kLongUnsigned), TOctets(5), TScalar(kUnsigned)}); }
    size_t capacity_;
};

// A date of the special days table: year 0xFFFF is every year.
Bytes SpecialDate(uint16_t year, uint8_t month, uint8_t day) {
    // Year big-endian, then month, day and 0xFF for an unspecified day of week; 2024 gives 0x07
    // 0xE8.
    return {static_cast<uint8_t>(year >> 8), static_cast<uint8_t>(year), month, day, 0xFF};
}

// The special days of a meter of the family.
std::vector<Value> FamilySpecialDays(MeterFamily family) {
    using E = SpecialDaysTable;
    // The generic table numbers from 1 with day id 2; the other families number from 0.
    switch (family) {
    case MeterFamily::Generic:
        return {E::Entry(1, SpecialDate(0xFFFF, 1, 1), 2), E::Entry(2, SpecialDate(0xFFFF, 12, 25), 2)};
    case MeterFamily::Tiben:
    case MeterFamily::Morvask:
        return {E::Entry(0, SpecialDate(0xFFFF, 1, 1), 1), E::Entry(1, SpecialDate(2024, 5, 9), 1),
                E::Entry(2, SpecialDate(0xFFFF, 12, 25), 1)};
    case MeterFamily::Ulvet:
        // Day id 255: a special day without a day profile of its own.
        return {E::Entry(0, SpecialDate(0xFFFF, 1, 1), 1), E::Entry(1, SpecialDate(2024, 5, 9), 255),
                E::Entry(2, SpecialDate(0xFFFF, 12, 25), 3)};
    }
    return {};
}

// ---------------------------------------------------------------- activity calendar

// One calendar (active or passive) in plain figures.
struct SeasonDef {
    // Name, start month and day, and the name of the week profile the season uses.
    std::string name;
    uint8_t month, day;
    std::string week;
};
struct WeekDef {
    std::string name;
    std::array<uint8_t, 7> dayIds;  // Monday .. Sunday
};
struct SwitchDef {
    // Switch time and the selector passed to the script.
    uint8_t hour, minute;
    uint16_t selector;
};
struct DayDef {
    // The id that week profiles list in dayIds.
    uint8_t id;
    std::vector<SwitchDef> switches;
};
struct CalendarDef {
    std::string name;
    std::vector<SeasonDef> seasons;
    std::vector<WeekDef> weeks;
    std::vector<DayDef> days;
};

// Every year at 00:00, deviation and status not specified.
Bytes SeasonStart(uint8_t month, uint8_t day) {
    // Hundredths are 0xFF as well.
    return {0xFF, 0xFF, month, day, 0xFF, 0, 0, 0, 0xFF, 0x80, 0x00, 0xFF};
}

struct CalendarValues {
    Value name, seasons, weeks, days;
};

// Turns the plain figures into COSEM values: a season is name, start date-time and week name; a
// week is its name followed by seven day ids; a day is its id and an array of actions. Every
// action names the same script.
CalendarValues EncodeCalendar(const CalendarDef& c, const Obis& script) {
    CalendarValues v;
    v.name = Value::Octets(c.name);
    std::vector<Value> seasons, weeks, days;
    for (const SeasonDef& s : c.seasons)
        seasons.push_back(Value::Struct({Value::Octets(s.name), Value::Octets(SeasonStart(s.month, s.day)),
                                         Value::Octets(s.week)}));
    for (const WeekDef& w : c.weeks) {
        std::vector<Value> items{Value::Octets(w.name)};
        for (uint8_t id : w.dayIds) items.push_back(Value::U8(id));
        weeks.push_back(Value::Struct(std::move(items)));
    }
    for (const DayDef& d : c.days) {
        std::vector<Value> actions;
        for (const SwitchDef& a : d.switches)
            actions.push_back(Value::Struct({Value::Octets(Bytes{a.hour, a.minute, 0, 0}), LnValue(script),
                                             Value::U16(a.selector)}));
        days.push_back(Value::Struct({Value::U8(d.id), Value::Array(std::move(actions))}));
    }
    v.seasons = Value::Array(std::move(seasons));
    v.weeks = Value::Array(std::move(weeks));
    v.days = Value::Array(std::move(days));
    return v;
}

// The active and passive calendars of a meter of the family (the generic
// meter has no passive one) and the script its switch points run.
struct FamilyCalendar {
    CalendarDef active, passive;
    Obis script = kTariffScriptsLn;
};

// The generic meter's passive calendar has an empty name and empty arrays. Morvask selectors start
// from 0, and all names are space-padded to 6 characters.
FamilyCalendar CalendarOf(MeterFamily family) {
    FamilyCalendar f;
    switch (family) {
    case MeterFamily::Generic:
        f.active = {"ACTIVE", {{"S1", 1, 1, "W1"}}, {{"W1", {1, 1, 1, 1, 1, 2, 2}}},
                    {{1, {{0, 0, 1}, {7, 0, 2}, {23, 0, 1}}}, {2, {{0, 0, 1}}}}};
        f.passive = {"", {}, {}, {}};
        break;
    case MeterFamily::Tiben:
        f.active = {"TB2024",
                    {{"0", 1, 1, "0"}, {"1", 4, 1, "1"}, {"2", 10, 1, "0"}},
                    {{"0", {0, 0, 0, 0, 0, 1, 1}}, {"1", {2, 2, 2, 2, 2, 1, 1}}},
                    {{0, {{0, 0, 1}, {7, 0, 2}, {23, 0, 1}}},
                     {1, {{0, 0, 1}}},
                     {2, {{0, 0, 1}, {6, 30, 3}, {22, 0, 4}}}}};
        f.passive = {"TB2025", {{"0", 3, 1, "0"}}, {{"0", {0, 0, 0, 0, 0, 1, 1}}},
                     {{0, {{0, 0, 1}, {8, 0, 2}}}, {1, {{0, 0, 1}}}}};
        break;
    case MeterFamily::Ulvet:
        // Selectors are tariff sets: bit 0 A, bit 1 B, ...
        f.active = {"ULVET24 ",
                    {{"S01", 1, 1, "W01"}, {"S02", 4, 1, "W02"}, {"S03", 10, 1, "W01"}},
                    {{"W01", {0, 0, 0, 0, 0, 1, 1}}, {"W02", {2, 2, 2, 2, 2, 3, 3}}},
                    {{0, {{0, 0, 0x01}, {7, 0, 0x0A}, {23, 0, 0x01}}},
                     {1, {{0, 0, 0x02}}},
                     {2, {{0, 0, 0x01}, {6, 30, 0x04}}},
                     {3, {{0, 0, 0x12}}}}};
        // Week W00 of the second season: the season has no week profile.
        f.passive = {"ULVET25 ", {{"S01", 3, 1, "W01"}, {"S02", 9, 1, "W00"}}, {{"W01", {0, 0, 0, 0, 0, 1, 1}}},
                     {{0, {{0, 0, 0x01}, {8, 0, 0x02}}}, {1, {{0, 0, 0x04}}}}};
        // Ulvet switch points name an all-zero logical name in place of kTariffScriptsLn.
        f.script = Obis{0, 0, 0, 0, 0, 0};
        break;
    case MeterFamily::Morvask:
        f.active = {"MV-2024 ",
                    {{"se0   ", 1, 1, "week0 "}, {"se1   ", 4, 1, "week1 "}, {"se2   ", 10, 1, "week0 "}},
                    {{"week0 ", {0, 0, 0, 0, 0, 1, 1}}, {"week1 ", {2, 2, 2, 2, 2, 1, 1}}},
                    {{0, {{0, 0, 0}, {7, 0, 1}, {23, 0, 0}}},
                     {1, {{0, 0, 0}}},
                     {2, {{0, 0, 0}, {6, 30, 2}, {22, 0, 3}}}}};
        f.passive = {"MV-2025 ", {{"se0   ", 3, 1, "week0 "}}, {{"week0 ", {0, 0, 0, 0, 0, 1, 1}}},
                     {{0, {{0, 0, 0}, {8, 0, 1}}}, {1, {{0, 0, 0}}}}};
        break;
    }
    return f;
}

// Pads with spaces and never truncates: "se1" becomes "se1   ".
std::string Padded(std::string text, size_t n) {
    if (text.size() < n) text.resize(n, ' ');
    return text;
}

// "S" or "W" and a number of at least two digits (S01, W12, S100).
std::string TwoDigitName(char letter, size_t n) {
    // 5 gives "S05", 12 "W12", 100 "S100".
    return std::string(1, letter) + (n < 10 ? "0" : "") + std::to_string(n);
}

// The name of season or week profile k (from 0) in the family's form.
std::string RecordName(MeterFamily family, bool season, size_t k) {
    // For k = 2: Tiben "2", Ulvet "S03" or "W03", Morvask "se2   " or "week2 ", generic "S3" or
    // "W3". Morvask names longer than 6 stay as they are.
    switch (family) {
    case MeterFamily::Tiben: return std::to_string(k);
    case MeterFamily::Ulvet: return TwoDigitName(season ? 'S' : 'W', k + 1);
    case MeterFamily::Morvask: return Padded((season ? "se" : "week") + std::to_string(k), 6);
    case MeterFamily::Generic: break;
    }
    return (season ? "S" : "W") + std::to_string(k + 1);
}

// Tariff 1 as the family's script selector: Morvask counts from 0, Ulvet
// sets bit 0 (A).
uint16_t FirstTariff(MeterFamily family) { return family == MeterFamily::Morvask ? 0 : 1; }

// The calendar grown to n seasons and week profiles, day profiles up to n
// (256 at most) and n switch points in its first day profile.
void Grow(CalendarDef& c, MeterFamily family, size_t n) {
    // Steps, in this order: add day profiles with the lowest unused ids, each a single switch at
    // 00:00 to the first tariff, until there are min(n, 256). Add week profiles up to n, each
    // using day k mod the day count on all seven days. Add seasons up to n, season k on week k.
    // Add switch points to the first day up to n. With n = 3 on the empty generic passive: days 0,
    // 1, 2; W1..W3; S1 1 Jan, S2 1 Feb, S3 1 Mar; first day switches 00:00, 00:01, 00:02.
    const uint16_t tariff = FirstTariff(family);
    std::array<bool, 256> used{};
    for (const DayDef& d : c.days) used[d.id] = true;
    // Also stops when all 256 ids are used. For n >= 1 this leaves at least one day, which the
    // modulo below needs.
    for (size_t id = 0; c.days.size() < std::min<size_t>(n, 256) && id < used.size(); ++id)
        if (!used[id]) c.days.push_back({static_cast<uint8_t>(id), {{0, 0, tariff}}});
    for (size_t k = c.weeks.size(); k < n; ++k) {
        const uint8_t id = c.days[k % c.days.size()].id;
        c.weeks.push_back({RecordName(family, false, k), {id, id, id, id, id, id, id}});
    }
    for (size_t k = c.seasons.size(); k < n; ++k)
        c.seasons.push_back({RecordName(family, true, k), static_cast<uint8_t>(1 + k % 12),
                             static_cast<uint8_t>(1 + (k / 12) % 28), c.weeks[k].name});
    std::vector<SwitchDef>& switches = c.days.front().switches;
    for (size_t k = switches.size(); k < n; ++k)
        switches.push_back({static_cast<uint8_t>((k / 60) % 24), static_cast<uint8_t>(k % 60), tariff});
}

class ActivityCalendar : public CosemObject {
public:
    // Grow runs only when calendarEntries > 0, which also keeps Grow's modulo off an empty day
    // list. The passive templates accept at least 16 seasons and weeks, 24 days and 32 switches,
    // or n if larger; days stay capped at 256, the number of distinct byte ids.
    ActivityCalendar(const Obis& ln, const MeterConfig& config) : CosemObject(20, 0, ln) {
        FamilyCalendar f = CalendarOf(config.family);
        if (config.calendarEntries > 0) {
            Grow(f.active, config.family, config.calendarEntries);
            Grow(f.passive, config.family, config.calendarEntries);
        }
        const CalendarValues active = EncodeCalendar(f.active, f.script);
        const CalendarValues passive = EncodeCalendar(f.passive, f.script);
        const size_t n = config.calendarEntries;
        AddAttr(kRead, active.name);                                       // 2 calendar_name_active
        AddAttr(kRead, active.seasons);                                    // 3 season_profile_active
        AddAttr(kRead, active.weeks);                                      // 4 week_profile_table_active
        AddAttr(kRead, active.days);                                       // 5 day_profile_table_active
        AddAttr(kReadWrite, passive.name, TOctets(0, 32));                 // 6 calendar_name_passive
        AddAttr(kReadWrite, passive.seasons, SeasonTemplate(std::max<size_t>(16, n)));  // 7 season_profile_passive
        AddAttr(kReadWrite, passive.weeks, WeekTemplate(std::max<size_t>(16, n)));      // 8 week_profile_table_passive
        AddAttr(kReadWrite, passive.days, DayTemplate(std::max<size_t>(24, std::min<size_t>(n, 256)),
                                                      std::max<size_t>(32, n)));       // 9 day_profile_table_passive
        AddAttr(kReadWrite, UnspecifiedDateTime(), TDateTime());           // 10 activate_passive_calendar_time
        AddMethod(1, TAny());  // activate_passive_calendar
    }

protected:
    uint8_t Run(int, const Value& param, CallContext&, std::optional<Value>&) override {
        if (!IsDummy(param)) return kTypeUnmatched;
        // Copies passive attributes 6..9 onto active 2..5; the passive ones keep their values.
        // Attribute 10 is not read here, so activation happens only through this method.
        for (int a = 2; a <= 5; ++a) Attr(a) = Attr(a + 4);
        return kSuccess;
    }

private:
    static Value SeasonTemplate(size_t seasons) {
        // Name up to 16 octets, start date-time, week name up to 16 octets.
        return TArray(TStruct({TOctets(0, 16), TDateTime(), TOctets(0, 16)}), seasons);
    }
    static Value WeekTemplate(size_t weeks) {
        Value d = TScalar(kUnsigned);
        return TArray(TStruct({TOctets(0, 16), d, d, d, d, d, d, d}), weeks);
    }
    static Value DayTemplate(size_t days, size_t switches) {
        // Start time exactly 4 octets, script logical name exactly 6, selector.
        Value action = TStruct({TOctets(4), TOctets(6), TScalar(kLongUnsigned)});
        return TArray(TStruct({TScalar(kUnsigned), TArray(action, switches)}), days);
    }
};

}  // namespace

// The five items ScriptTable::Run reads: service (1 = write attribute, else invoke method), class,
// logical name, index and parameter.
Value ScriptAction(uint8_t service, uint16_t classId, const Obis& ln, int8_t index, Value parameter) {
    return Value::Struct({Value::Enum(service), Value::U16(classId), LnValue(ln), Value::I8(index),
                          std::move(parameter)});
}

std::unique_ptr<CosemObject> MakeScriptTable(const Obis& ln, Value scripts) {
    return std::make_unique<ScriptTable>(ln, std::move(scripts));
}

std::unique_ptr<CosemObject> MakeSpecialDaysTable(const Obis& ln, const MeterConfig& config) {
    std::vector<Value> entries = FamilySpecialDays(config.family);
    // More entries, one a day through the year, after the family's own.
    uint16_t index = entries.empty() ? 0 : static_cast<uint16_t>(entries.back().items[0].num + 1);
    const uint8_t dayId = entries.empty() ? 0 : static_cast<uint8_t>(entries.front().items[2].num);
    // Dates run 1..28 in each month: k = 30 is Feb 3. They can coincide with family dates such as
    // Jan 1. The loop also stops before index 0xFFFF.
    for (uint32_t k = 0; entries.size() < config.specialDays && index < 0xFFFF; ++k, ++index) {
        const uint8_t month = static_cast<uint8_t>(1 + (k / 28) % 12);
        const uint8_t day = static_cast<uint8_t>(1 + k % 28);
        entries.push_back(SpecialDaysTable::Entry(index, SpecialDate(0xFFFF, month, day), dayId));
    }
    // At least 64, so a small table still accepts inserts.
    const size_t capacity = std::max<size_t>(64, config.specialDays);
    return std::make_unique<SpecialDaysTable>(ln, std::move(entries), capacity);
}

std::unique_ptr<CosemObject> MakeActivityCalendar(const Obis& ln, const MeterConfig& config) {
    return std::make_unique<ActivityCalendar>(ln, config);
}

}  // namespace meter_sim
