// The clock of the test meter.

#include "Sim_families.h"

#include <algorithm>

#include "Sim_time.h"

namespace meter_sim {

namespace {

// ---------------------------------------------------------------- clock

class ClockObject : public CosemObject {
public:
    explicit ClockObject(const Obis& ln) : CosemObject(8, 0, ln) {
        AddAttr(kReadWrite, Value(), TDateTime());                 // 2 time
        AddAttr(kReadWrite, Value::I16(0), TScalar(kLong));        // 3 time_zone
        AddAttr(kRead, Value::U8(0));                              // 4 status
        AddAttr(kReadWrite, UnspecifiedDateTime(), TDateTime());   // 5 daylight_savings_begin
        AddAttr(kReadWrite, UnspecifiedDateTime(), TDateTime());   // 6 daylight_savings_end
        AddAttr(kReadWrite, Value::I8(60), TScalar(kInteger));     // 7 daylight_savings_deviation
        AddAttr(kReadWrite, Value::Bool(false), TScalar(kBoolean));  // 8 daylight_savings_enabled
        AddAttr(kRead, Value::Enum(1));                            // 9 clock_base: internal crystal
        for (int m = 1; m <= 4; ++m) AddMethod(1, TAny());         // adjust_to_quarter .. adjust_to_preset_time
        AddMethod(1, TStruct({TDateTime(), TDateTime(), TDateTime()}));  // preset_adjusting_time
        AddMethod(1, TScalar(kLong));                              // shift_time
    }

protected:
    Value Read(int attr, CallContext& ctx) override {
        if (attr == 2) return DateTimeValue(ctx.model.Now(), ctx.model.Deviation());
        if (attr == 3) return Value::I16(ctx.model.TimeZone());
        return Attr(attr);
    }

    uint8_t Write(int attr, const Value& v, CallContext& ctx) override {
        if (attr == 2) {
            std::optional<int64_t> t = ToMeterLocal(v.bytes, ctx);
            if (!t) return kOtherReason;
            ctx.model.SetNow(*t);
            return kSuccess;
        }
        if (attr == 3) {
            if (v.num < -720 || v.num > 720) return kOtherReason;
            ctx.model.SetTimeZone(static_cast<int16_t>(v.num));
            return kSuccess;
        }
        Attr(attr) = v;
        return kSuccess;
    }

    uint8_t Run(int method, const Value& param, CallContext& ctx, std::optional<Value>&) override {
        Model& m = ctx.model;
        switch (method) {
        case 1: case 2: case 3: {
            if (!IsDummy(param)) return kTypeUnmatched;
            int64_t unit = method == 1 ? 900 : method == 3 ? 60 : std::max<int64_t>(1, m.Config().profilePeriod);
            int64_t now = m.Now();
            m.SetNow((now + unit / 2) / unit * unit);
            return kSuccess;
        }
        case 4:
            if (!IsDummy(param)) return kTypeUnmatched;
            if (!preset_) return kOtherReason;
            m.SetNow(*preset_);
            preset_.reset();
            return kSuccess;
        case 5: {
            std::optional<int64_t> t = ToMeterLocal(param.items[0].bytes, ctx);
            if (!t) return kOtherReason;
            preset_ = t;
            return kSuccess;
        }
        case 6:
            if (param.num < -900 || param.num > 900) return kOtherReason;
            m.SetNow(m.Now() + param.num);
            return kSuccess;
        default:
            return kObjectUndefined;
        }
    }

private:
    // A written date-time in the meter's local time: every field of the date
    // and time must be given; a given deviation converts from that zone.
    static std::optional<int64_t> ToMeterLocal(const Bytes& b, CallContext& ctx) {
        if (b.size() != 12) return std::nullopt;
        DateTimeFields f = SplitDateTime(b);
        std::optional<int64_t> t = LocalSeconds(f);
        if (!t) return std::nullopt;
        if (f.deviation != kDeviationUnspecified) {
            if (f.deviation < -720 || f.deviation > 720) return std::nullopt;
            // local = UTC - deviation
            *t += (static_cast<int64_t>(f.deviation) - ctx.model.Deviation()) * 60;
        }
        return t;
    }

    std::optional<int64_t> preset_;
};

}  // namespace

std::unique_ptr<CosemObject> MakeClock(const Obis& ln) { return std::make_unique<ClockObject>(ln); }

}  // namespace meter_sim
