// Script tables, the special days table and the activity calendar of the test meter.

#include "Sim_families.h"

#include <algorithm>

namespace meter_sim {

namespace {

// ---------------------------------------------------------------- script table

class ScriptTable : public CosemObject {
public:
    ScriptTable(const Obis& ln, Value scripts) : CosemObject(9, 0, ln) {
        AddAttr(kRead, std::move(scripts));
        AddMethod(1, TScalar(kLongUnsigned));  // execute
    }

protected:
    uint8_t Run(int, const Value& param, CallContext& ctx, std::optional<Value>&) override {
        for (const Value& script : Attr(2).items) {
            if (script.items.size() != 2 || script.items[0].num != param.num) continue;
            for (const Value& a : script.items[1].items) {
                if (a.items.size() != 5 || a.items[2].bytes.size() != 6) return kOtherReason;
                Obis ln;
                std::copy(a.items[2].bytes.begin(), a.items[2].bytes.end(), ln.begin());
                CosemObject* o = ctx.model.Find(ln);
                if (!o || o->ClassId() != a.items[1].num) return kOtherReason;
                std::optional<Value> ignored;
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
    static constexpr size_t kMaxEntries = 64;

    explicit SpecialDaysTable(const Obis& ln) : CosemObject(11, 0, ln) {
        std::vector<Value> entries;
        entries.push_back(Entry(1, {0xFF, 0xFF, 0x01, 0x01, 0xFF}, 2));  // 1 January, every year
        entries.push_back(Entry(2, {0xFF, 0xFF, 12, 25, 0xFF}, 2));  // 25 December
        AddAttr(kReadWrite, Value::Array(std::move(entries)), TArray(EntryTemplate(), kMaxEntries));
        AddMethod(1, EntryTemplate());           // insert
        AddMethod(1, TScalar(kLongUnsigned));    // delete
    }

protected:
    uint8_t Run(int method, const Value& param, CallContext&, std::optional<Value>&) override {
        std::vector<Value>& items = Attr(2).items;
        uint16_t index = static_cast<uint16_t>(method == 1 ? param.items[0].num : param.num);
        auto it = std::find_if(items.begin(), items.end(), [&](const Value& e) { return e.items[0].num == index; });
        if (method == 2) {
            if (it != items.end()) items.erase(it);
            return kSuccess;
        }
        if (it != items.end()) {
            *it = param;
            return kSuccess;
        }
        if (items.size() >= kMaxEntries) return kTemporaryFailure;
        auto pos = std::find_if(items.begin(), items.end(), [&](const Value& e) { return e.items[0].num > index; });
        items.insert(pos, param);
        return kSuccess;
    }

private:
    static Value Entry(uint16_t index, Bytes date, uint8_t dayId) {
        return Value::Struct({Value::U16(index), Value::Octets(std::move(date)), Value::U8(dayId)});
    }
    static Value EntryTemplate() { return TStruct({TScalar(kLongUnsigned), TOctets(5), TScalar(kUnsigned)}); }
};

// ---------------------------------------------------------------- activity calendar

class ActivityCalendar : public CosemObject {
public:
    explicit ActivityCalendar(const Obis& ln) : CosemObject(20, 0, ln) {
        Value season = Value::Array({Value::Struct({Value::Octets("S1"),
                                                    Value::Octets(Bytes{0xFF, 0xFF, 1, 1, 0xFF, 0, 0, 0, 0xFF, 0x80, 0x00, 0xFF}),
                                                    Value::Octets("W1")})});
        Value week = Value::Array({Value::Struct({Value::Octets("W1"), Value::U8(1), Value::U8(1), Value::U8(1),
                                                  Value::U8(1), Value::U8(1), Value::U8(2), Value::U8(2)})});
        auto action = [](uint8_t h, uint16_t script) {
            return Value::Struct({Value::Octets(Bytes{h, 0, 0, 0}), LnValue(kTariffScriptsLn), Value::U16(script)});
        };
        Value day = Value::Array({Value::Struct({Value::U8(1), Value::Array({action(0, 1), action(7, 2), action(23, 1)})}),
                                  Value::Struct({Value::U8(2), Value::Array({action(0, 1)})})});
        AddAttr(kRead, Value::Octets("ACTIVE"));  // 2 calendar_name_active
        AddAttr(kRead, season);                   // 3 season_profile_active
        AddAttr(kRead, week);                     // 4 week_profile_table_active
        AddAttr(kRead, day);                      // 5 day_profile_table_active
        AddAttr(kReadWrite, Value::Octets(""), TOctets(0, 32));     // 6 calendar_name_passive
        AddAttr(kReadWrite, Value::Array({}), SeasonTemplate());    // 7 season_profile_passive
        AddAttr(kReadWrite, Value::Array({}), WeekTemplate());      // 8 week_profile_table_passive
        AddAttr(kReadWrite, Value::Array({}), DayTemplate());       // 9 day_profile_table_passive
        AddAttr(kReadWrite, UnspecifiedDateTime(), TDateTime());    // 10 activate_passive_calendar_time
        AddMethod(1, TAny());  // activate_passive_calendar
    }

protected:
    uint8_t Run(int, const Value& param, CallContext&, std::optional<Value>&) override {
        if (!IsDummy(param)) return kTypeUnmatched;
        for (int a = 2; a <= 5; ++a) Attr(a) = Attr(a + 4);
        return kSuccess;
    }

private:
    static Value SeasonTemplate() { return TArray(TStruct({TOctets(0, 16), TDateTime(), TOctets(0, 16)}), 16); }
    static Value WeekTemplate() {
        Value d = TScalar(kUnsigned);
        return TArray(TStruct({TOctets(0, 16), d, d, d, d, d, d, d}), 16);
    }
    static Value DayTemplate() {
        Value action = TStruct({TOctets(4), TOctets(6), TScalar(kLongUnsigned)});
        return TArray(TStruct({TScalar(kUnsigned), TArray(action, 32)}), 16);
    }
};

}  // namespace

Value ScriptAction(uint8_t service, uint16_t classId, const Obis& ln, int8_t index, Value parameter) {
    return Value::Struct({Value::Enum(service), Value::U16(classId), LnValue(ln), Value::I8(index),
                          std::move(parameter)});
}

std::unique_ptr<CosemObject> MakeScriptTable(const Obis& ln, Value scripts) {
    return std::make_unique<ScriptTable>(ln, std::move(scripts));
}

std::unique_ptr<CosemObject> MakeSpecialDaysTable(const Obis& ln) { return std::make_unique<SpecialDaysTable>(ln); }

std::unique_ptr<CosemObject> MakeActivityCalendar(const Obis& ln) { return std::make_unique<ActivityCalendar>(ln); }

}  // namespace meter_sim
