// Data objects and the register family of the test meter.

#include "Sim_families.h"

namespace meter_sim {

namespace {

// ---------------------------------------------------------------- data, register

class DataObject : public CosemObject {
public:
    // Class 1 with one attribute (2) whose access and write template the caller chooses.
    DataObject(const Obis& ln, uint8_t access, Value value, Value tmpl = TAny())
        : CosemObject(1, 0, ln) {
        AddAttr(access, std::move(value), std::move(tmpl));
    }
};

// The status word of the latest load-profile row.
class StatusData : public CosemObject {
public:
    explicit StatusData(const Obis& ln) : CosemObject(1, 0, ln) { AddAttr(kRead, Value::U8(0)); }

protected:
    // Ignores the stored 0 and recomputes on every read, so the value follows LatestRowIndex as it
    // moves.
    Value Read(int, CallContext& ctx) override {
        return Value::U8(ctx.model.Row(ctx.model.LatestRowIndex()).status);
    }
};


// Class 3: attribute 2 is the value, 3 scaler_unit, method 1 reset. When column_ is not kOwnValue,
// attribute 2 is taken from that column of the latest load-profile row.
class RegisterObject : public CosemObject {
public:
    RegisterObject(const Obis& ln, Value value, int8_t scaler, uint8_t unit, bool resettable,
                   int column = kOwnValue)
        : CosemObject(3, 0, ln), column_(column) {
        AddAttr(kRead, std::move(value));
        AddAttr(kRead, ScalerUnit(scaler, unit));
        // The reset method exists either way, so MethodCount is 1, but its access is 0 unless
        // resettable.
        AddMethod(resettable ? 1 : 0, TAny());  // reset (data: integer 0)
    }

protected:
    Value Read(int attr, CallContext& ctx) override {
        if (attr == 2 && column_ != kOwnValue)
            return Value::U32(RowValue(ctx.model.Row(ctx.model.LatestRowIndex()), column_));
        return Attr(attr);
    }
    uint8_t Run(int, const Value& param, CallContext&, std::optional<Value>&) override {
        // Any parameter IsDummy rejects leaves the value untouched.
        if (!IsDummy(param)) return kTypeUnmatched;
        // Only the number is zeroed; the value keeps its type tag.
        Attr(2).num = 0;
        return kSuccess;
    }

private:
    int column_;
};

// Class 4: attributes 2 value, 3 scaler_unit, 4 status, 5 capture_time; method 1 reset.
class ExtendedRegister : public CosemObject {
public:
    ExtendedRegister(const Obis& ln, Value value, int8_t scaler, uint8_t unit, int64_t captured, int16_t deviation)
        : CosemObject(4, 0, ln) {
        AddAttr(kRead, std::move(value));
        AddAttr(kRead, ScalerUnit(scaler, unit));
        AddAttr(kRead, Value::U8(0));  // status
        AddAttr(kRead, DateTimeValue(captured, deviation));
        AddMethod(1, TAny());  // reset
    }

protected:
    uint8_t Run(int, const Value& param, CallContext& ctx, std::optional<Value>&) override {
        if (!IsDummy(param)) return kTypeUnmatched;
        Attr(2).num = 0;
        // The reset restamps capture_time with the meter clock and its deviation.
        Attr(5) = DateTimeValue(ctx.model.Now(), ctx.model.Deviation());
        return kSuccess;
    }
};

}  // namespace

std::unique_ptr<CosemObject> MakeData(const Obis& ln, uint8_t access, Value value, Value tmpl) {
    return std::make_unique<DataObject>(ln, access, std::move(value), std::move(tmpl));
}

std::unique_ptr<CosemObject> MakeStatusData(const Obis& ln) { return std::make_unique<StatusData>(ln); }

std::unique_ptr<CosemObject> MakeRegister(const Obis& ln, Value value, int8_t scaler, uint8_t unit, bool resettable,
                                          int column) {
    return std::make_unique<RegisterObject>(ln, std::move(value), scaler, unit, resettable, column);
}

std::unique_ptr<CosemObject> MakeExtendedRegister(const Obis& ln, Value value, int8_t scaler, uint8_t unit,
                                                  int64_t captured, int16_t deviation) {
    return std::make_unique<ExtendedRegister>(ln, std::move(value), scaler, unit, captured, deviation);
}

}  // namespace meter_sim
