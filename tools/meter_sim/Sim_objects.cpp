#include "Sim_objects.h"

#include <algorithm>
#include <chrono>

#include "Sim_time.h"

namespace meter_sim {

// ---------------------------------------------------------------- byte sources

namespace {

class MemoryBytes : public ByteSource {
public:
    explicit MemoryBytes(Bytes b) : bytes_(std::move(b)) {}
    size_t Size() const override { return bytes_.size(); }
    void Read(size_t offset, size_t count, Bytes& out) const override {
        out.insert(out.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(offset + count));
    }

private:
    Bytes bytes_;
};

class ConcatBytes : public ByteSource {
public:
    explicit ConcatBytes(std::vector<Source> parts) : parts_(std::move(parts)) {
        for (const Source& p : parts_) size_ += p->Size();
    }
    size_t Size() const override { return size_; }
    void Read(size_t offset, size_t count, Bytes& out) const override {
        for (const Source& p : parts_) {
            if (count == 0) return;
            size_t s = p->Size();
            if (offset >= s) {
                offset -= s;
                continue;
            }
            size_t n = std::min(count, s - offset);
            p->Read(offset, n, out);
            count -= n;
            offset = 0;
        }
    }

private:
    std::vector<Source> parts_;
    size_t size_ = 0;
};

}  // namespace

Source MemorySource(Bytes bytes) { return std::make_shared<MemoryBytes>(std::move(bytes)); }
Source ConcatSource(std::vector<Source> parts) { return std::make_shared<ConcatBytes>(std::move(parts)); }

Bytes ReadAll(const ByteSource& source) {
    Bytes out;
    out.reserve(source.Size());
    source.Read(0, source.Size(), out);
    return out;
}

// ---------------------------------------------------------------- templates

Value TAny() { return Value::Int(kDontCare, 0); }
Value TScalar(uint8_t tag) { return Value::Int(tag, 0); }

Value TOctets(size_t exact, size_t max) {
    Value t = Value::Octets(Bytes());
    t.num = static_cast<int64_t>(exact);
    t.bits = static_cast<uint32_t>(max);
    return t;
}

Value TArray(Value element, size_t maxCount) {
    Value t = Value::Array({std::move(element)});
    t.num = static_cast<int64_t>(maxCount);
    return t;
}

Value TStruct(std::vector<Value> elements) { return Value::Struct(std::move(elements)); }

bool Matches(const Value& v, const Value& t) {
    if (t.tag == kDontCare) return true;
    if (v.tag != t.tag) return false;
    switch (t.tag) {
    case kArray:
        if (t.num > 0 && v.items.size() > static_cast<size_t>(t.num)) return false;
        if (t.items.empty()) return true;
        for (const Value& item : v.items)
            if (!Matches(item, t.items[0])) return false;
        return true;
    case kStructure:
        if (v.items.size() != t.items.size()) return false;
        for (size_t i = 0; i < v.items.size(); ++i)
            if (!Matches(v.items[i], t.items[i])) return false;
        return true;
    case kOctetString: case kVisibleString: case kUtf8String:
        if (t.num > 0 && v.bytes.size() != static_cast<size_t>(t.num)) return false;
        if (t.bits > 0 && v.bytes.size() > t.bits) return false;
        return true;
    default:
        return true;
    }
}

// ---------------------------------------------------------------- object base

CosemObject::CosemObject(uint16_t classId, uint8_t version, const Obis& ln)
    : classId_(classId), version_(version), ln_(ln) {}

void CosemObject::AddAttr(uint8_t access, Value initial, Value tmpl) {
    attrs_.push_back(Slot{access, std::move(initial), std::move(tmpl)});
}

void CosemObject::AddSecretAttr(uint8_t access, Value initial, Value tmpl) {
    attrs_.push_back(Slot{access, std::move(initial), std::move(tmpl), true});
}

void CosemObject::AddMethod(uint8_t access, Value paramTemplate) {
    methods_.push_back(MethodSlot{access, std::move(paramTemplate)});
}

uint8_t CosemObject::AttributeAccess(int attr) const {
    if (attr == 1) return kRead;
    if (attr < 2 || attr > AttributeCount()) return kNoAccess;
    return attrs_[static_cast<size_t>(attr - 2)].access;
}

uint8_t CosemObject::AttributeAccessFor(int attr, bool management) const {
    uint8_t access = AttributeAccess(attr);
    if (management) return access;
    if (attr >= 2 && attr <= AttributeCount() && attrs_[static_cast<size_t>(attr - 2)].secret) return kNoAccess;
    return access & kRead;
}

uint8_t CosemObject::MethodAccess(int method) const {
    if (method < 1 || method > MethodCount()) return 0;
    return methods_[static_cast<size_t>(method - 1)].access;
}

Value CosemObject::Read(int attr, CallContext&) { return Attr(attr); }

uint8_t CosemObject::Write(int attr, const Value& v, CallContext&) {
    Attr(attr) = v;
    return kSuccess;
}

uint8_t CosemObject::Run(int, const Value&, CallContext&, std::optional<Value>&) { return kReadWriteDenied; }

uint8_t CosemObject::Get(int attr, const Selection* selection, CallContext& ctx, Source& out) {
    if (attr < 1 || attr > AttributeCount()) return kObjectUndefined;
    if (selection) return kOtherReason;  // no selective access on this attribute
    if (attr == 1) {
        out = MemorySource(Encode(Value::Octets(Bytes(ln_.begin(), ln_.end()))));
        return kSuccess;
    }
    out = MemorySource(Encode(Read(attr, ctx)));
    return kSuccess;
}

uint8_t CosemObject::Set(int attr, const Value& v, CallContext& ctx) {
    if (attr < 2 || attr > AttributeCount()) return attr == 1 ? kReadWriteDenied : kObjectUndefined;
    if (!Matches(v, attrs_[static_cast<size_t>(attr - 2)].tmpl)) return kTypeUnmatched;
    return Write(attr, v, ctx);
}

uint8_t CosemObject::Invoke(int method, const Value& param, CallContext& ctx, std::optional<Value>& result) {
    if (method < 1 || method > MethodCount()) return kObjectUndefined;
    const Value& t = methods_[static_cast<size_t>(method - 1)].tmpl;
    if (!Matches(param, t)) return kTypeUnmatched;
    return Run(method, param, ctx, result);
}

// ---------------------------------------------------------------- helpers

namespace {

const Obis kClockLn{0, 0, 1, 0, 0, 255};
const Obis kStatusLn{0, 0, 96, 10, 1, 255};
const Obis kActiveImportLn{1, 0, 1, 8, 0, 255};
const Obis kActiveExportLn{1, 0, 2, 8, 0, 255};
const Obis kReactiveImportLn{1, 0, 3, 8, 0, 255};
const Obis kReactiveExportLn{1, 0, 4, 8, 0, 255};
const Obis kTariffScriptsLn{0, 0, 10, 0, 100, 255};
const Obis kDisconnectScriptsLn{0, 0, 10, 0, 106, 255};
const Obis kCurrentTariffLn{0, 0, 96, 14, 0, 255};
const Obis kDisconnectControlLn{0, 0, 96, 3, 10, 255};
const Obis kSecuritySetupLn{0, 0, 43, 0, 0, 255};

Value LnValue(const Obis& ln) { return Value::Octets(Bytes(ln.begin(), ln.end())); }

Value ScalerUnit(int8_t scaler, uint8_t unit) { return Value::Struct({Value::I8(scaler), Value::Enum(unit)}); }

Value DateTimeValue(int64_t local, int16_t deviation) {
    return Value::Octets(EncodeDateTime(local, deviation, 0));
}

// A date-time with every field "not specified".
Value UnspecifiedDateTime() {
    return Value::Octets(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0xFF});
}

Value TDateTime() { return TOctets(12); }

Value CaptureObjectValue(const CaptureObject& c) {
    return Value::Struct({Value::U16(c.classId), LnValue(c.ln), Value::I8(c.attribute), Value::U16(c.dataIndex)});
}

Value TCaptureObject() {
    return TStruct({TScalar(kLongUnsigned), TOctets(6), TScalar(kInteger), TScalar(kLongUnsigned)});
}

CaptureObject CaptureObjectFrom(const Value& v) {
    CaptureObject c;
    c.classId = static_cast<uint16_t>(v.items[0].num);
    std::copy(v.items[1].bytes.begin(), v.items[1].bytes.end(), c.ln.begin());
    c.attribute = static_cast<int8_t>(v.items[2].num);
    c.dataIndex = static_cast<uint16_t>(v.items[3].num);
    return c;
}

bool SameCapture(const CaptureObject& a, const CaptureObject& b) {
    return a.classId == b.classId && a.ln == b.ln && a.attribute == b.attribute && a.dataIndex == b.dataIndex;
}

// Integer value of any integer type (method parameters are lenient about the width).
bool IsDummy(const Value& v) { return v.tag == kNull || v.IsInteger(); }

// ---------------------------------------------------------------- data, register

class DataObject : public CosemObject {
public:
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
    Value Read(int, CallContext& ctx) override {
        return Value::U8(ctx.model.Row(ctx.model.LatestRowIndex()).status);
    }
};

// Which value of a profile row a register shows; -1: its own value.
enum RowColumn { kOwnValue = -1, kColActiveImport, kColActiveExport, kColReactiveImport, kColReactiveExport };

uint32_t RowValue(const ProfileRow& r, int column) {
    switch (column) {
    case kColActiveImport: return r.activeImport;
    case kColActiveExport: return r.activeExport;
    case kColReactiveImport: return r.reactiveImport;
    default: return r.reactiveExport;
    }
}

class RegisterObject : public CosemObject {
public:
    RegisterObject(const Obis& ln, Value value, int8_t scaler, uint8_t unit, bool resettable,
                   int column = kOwnValue)
        : CosemObject(3, 0, ln), column_(column) {
        AddAttr(kRead, std::move(value));
        AddAttr(kRead, ScalerUnit(scaler, unit));
        AddMethod(resettable ? 1 : 0, TAny());  // reset (data: integer 0)
    }

protected:
    Value Read(int attr, CallContext& ctx) override {
        if (attr == 2 && column_ != kOwnValue)
            return Value::U32(RowValue(ctx.model.Row(ctx.model.LatestRowIndex()), column_));
        return Attr(attr);
    }
    uint8_t Run(int, const Value& param, CallContext&, std::optional<Value>&) override {
        if (!IsDummy(param)) return kTypeUnmatched;
        Attr(2).num = 0;
        return kSuccess;
    }

private:
    int column_;
};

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
        Attr(5) = DateTimeValue(ctx.model.Now(), ctx.model.Deviation());
        return kSuccess;
    }
};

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

// ---------------------------------------------------------------- profile generic

class ProfileSource : public ByteSource {
public:
    enum Kind { kTime, kStatus, kEnergy, kConstant };
    struct Column {
        Kind kind = kConstant;
        int energy = 0;
        Bytes constant;
    };

    // `surplus` rows follow the array that declares `count`.
    ProfileSource(const MeterConfig& config, int16_t deviation, uint32_t firstIndex, uint32_t count,
                  std::vector<Column> columns, uint32_t surplus = 0)
        : config_(config), deviation_(deviation), first_(firstIndex), count_(count), surplus_(surplus),
          columns_(std::move(columns)) {
        header_.push_back(kArray);
        PutLength(header_, count_);
        rowSize_ = 1 + LengthSize(columns_.size());
        for (const Column& c : columns_) rowSize_ += ColumnSize(c);
    }

    size_t Size() const override { return header_.size() + (static_cast<size_t>(count_) + surplus_) * rowSize_; }

    void Read(size_t offset, size_t count, Bytes& out) const override {
        while (count > 0 && offset < header_.size()) {
            out.push_back(header_[offset++]);
            --count;
        }
        Bytes row;
        while (count > 0) {
            size_t rel = offset - header_.size();
            size_t r = rel / rowSize_;
            size_t within = rel % rowSize_;
            row.clear();
            EncodeRow(first_ + static_cast<uint32_t>(r), row);
            size_t n = std::min(count, rowSize_ - within);
            out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(within),
                       row.begin() + static_cast<std::ptrdiff_t>(within + n));
            offset += n;
            count -= n;
        }
    }

private:
    static size_t ColumnSize(const Column& c) {
        switch (c.kind) {
        case kTime: return 14;
        case kStatus: return 2;
        case kEnergy: return 5;
        default: return c.constant.size();
        }
    }

    void EncodeRow(uint32_t index, Bytes& out) const {
        ProfileRow r = LoadProfileRow(config_, index);
        out.push_back(kStructure);
        PutLength(out, columns_.size());
        for (const Column& c : columns_) {
            switch (c.kind) {
            case kTime: {
                out.push_back(kOctetString);
                out.push_back(12);
                Bytes t = EncodeDateTime(r.time, deviation_, 0);
                out.insert(out.end(), t.begin(), t.end());
                break;
            }
            case kStatus:
                out.push_back(kUnsigned);
                out.push_back(r.status);
                break;
            case kEnergy: {
                uint32_t v = RowValue(r, c.energy);
                out.push_back(kDoubleLongUnsigned);
                for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
                break;
            }
            default:
                out.insert(out.end(), c.constant.begin(), c.constant.end());
            }
        }
    }

    MeterConfig config_;
    int16_t deviation_;
    uint32_t first_;
    uint32_t count_;
    uint32_t surplus_;
    std::vector<Column> columns_;
    Bytes header_;
    size_t rowSize_ = 0;
};

class ProfileGeneric : public CosemObject {
public:
    ProfileGeneric(const Obis& ln, const MeterConfig& config) : CosemObject(7, 1, ln) {
        columns_ = {{8, kClockLn, 2, 0},          {1, kStatusLn, 2, 0},         {3, kActiveImportLn, 2, 0},
                    {3, kActiveExportLn, 2, 0},   {3, kReactiveImportLn, 2, 0}, {3, kReactiveExportLn, 2, 0}};
        entries_ = config.profileRows;
        capacity_ = config.profileRows;
        AddAttr(kRead, Value());                                    // 2 buffer
        AddAttr(kReadWrite, Value(), TArray(TCaptureObject(), 32));  // 3 capture_objects
        AddAttr(kRead, Value::U32(config.profilePeriod));           // 4 capture_period
        AddAttr(kRead, Value::Enum(1));                             // 5 sort_method: fifo
        AddAttr(kRead, CaptureObjectValue(CaptureObject{}));        // 6 sort_object: none
        AddAttr(kRead, Value());                                    // 7 entries_in_use
        AddAttr(kRead, Value());                                    // 8 profile_entries
        AddMethod(1, TAny());                                       // reset
        AddMethod(1, TAny());                                       // capture
    }

    std::vector<int> Selectors(int attr) const override {
        if (attr == 2) return {1, 2};
        return {};
    }

    uint32_t LatestIndex() const { return first_ + (entries_ > 0 ? entries_ - 1 : 0); }

    uint8_t Get(int attr, const Selection* selection, CallContext& ctx, Source& out) override {
        if (attr != 2) return CosemObject::Get(attr, selection, ctx, out);
        uint32_t from = 0, count = entries_;
        std::vector<size_t> cols;
        for (size_t i = 0; i < columns_.size(); ++i) cols.push_back(i);
        if (selection) {
            uint8_t r = selection->selector == 1   ? ByRange(selection->parameter, ctx, from, count, cols)
                        : selection->selector == 2 ? ByEntry(selection->parameter, from, count, cols)
                                                   : static_cast<uint8_t>(kOtherReason);
            if (r != kSuccess) return r;
        }
        std::vector<ProfileSource::Column> enc;
        for (size_t i : cols) enc.push_back(ColumnEncoding(columns_[i], ctx));
        out = std::make_shared<ProfileSource>(ctx.model.Config(), ctx.model.Deviation(), first_ + from, count,
                                              std::move(enc), selection && ctx.surplusRow ? 1 : 0);
        return kSuccess;
    }

protected:
    Value Read(int attr, CallContext&) override {
        switch (attr) {
        case 3: {
            std::vector<Value> items;
            for (const CaptureObject& c : columns_) items.push_back(CaptureObjectValue(c));
            return Value::Array(std::move(items));
        }
        case 7: return Value::U32(entries_);
        case 8: return Value::U32(capacity_);
        default: return Attr(attr);
        }
    }

    uint8_t Write(int attr, const Value& v, CallContext& ctx) override {
        if (attr != 3) return kReadWriteDenied;
        std::vector<CaptureObject> cols;
        for (const Value& item : v.items) {
            CaptureObject c = CaptureObjectFrom(item);
            CosemObject* o = ctx.model.Find(c.ln);
            if (!o || o->ClassId() != c.classId || c.attribute < 1 || c.attribute > o->AttributeCount())
                return kOtherReason;
            cols.push_back(c);
        }
        columns_ = std::move(cols);
        // A new set of columns empties the buffer; captures start after the old rows.
        first_ += entries_;
        entries_ = 0;
        return kSuccess;
    }

    uint8_t Run(int method, const Value& param, CallContext&, std::optional<Value>&) override {
        if (!IsDummy(param)) return kTypeUnmatched;
        if (method == 1) {
            first_ += entries_;
            entries_ = 0;
        } else if (entries_ < capacity_) {
            ++entries_;
        } else {
            ++first_;  // full: the oldest row goes
        }
        return kSuccess;
    }

private:
    ProfileSource::Column ColumnEncoding(const CaptureObject& c, CallContext& ctx) const {
        ProfileSource::Column col;
        if (c.dataIndex == 0 && c.attribute == 2) {
            if (c.classId == 8 && c.ln == kClockLn) {
                col.kind = ProfileSource::kTime;
                return col;
            }
            if (c.classId == 1 && c.ln == kStatusLn) {
                col.kind = ProfileSource::kStatus;
                return col;
            }
            const Obis* energy[] = {&kActiveImportLn, &kActiveExportLn, &kReactiveImportLn, &kReactiveExportLn};
            for (int i = 0; i < 4; ++i) {
                if (c.classId == 3 && c.ln == *energy[i]) {
                    col.kind = ProfileSource::kEnergy;
                    col.energy = i;
                    return col;
                }
            }
        }
        // Any other column holds the attribute's present value in every row.
        col.kind = ProfileSource::kConstant;
        col.constant = {kNull};
        CosemObject* o = ctx.model.Find(c.ln);
        Source s;
        if (o && o != this && o->Get(c.attribute, nullptr, ctx, s) == kSuccess && s->Size() < 4096)
            col.constant = ReadAll(*s);
        return col;
    }

    uint8_t SelectColumns(const Value& selected, std::vector<size_t>& cols) const {
        if (selected.tag != kArray) return kTypeUnmatched;
        if (selected.items.empty()) return kSuccess;
        cols.clear();
        for (const Value& item : selected.items) {
            if (!Matches(item, TCaptureObject())) return kTypeUnmatched;
            CaptureObject c = CaptureObjectFrom(item);
            size_t i = 0;
            while (i < columns_.size() && !SameCapture(columns_[i], c)) ++i;
            if (i == columns_.size()) return kOtherReason;
            cols.push_back(i);
        }
        return kSuccess;
    }

    // Time of a range bound in meter local seconds; unspecified parts widen the range.
    static std::optional<int64_t> Bound(const Value& v, bool upper, CallContext& ctx) {
        if ((v.tag != kOctetString && v.tag != kDateTime) || v.bytes.size() != 12) return std::nullopt;
        DateTimeFields f = SplitDateTime(v.bytes);
        if (f.year == 0xFFFF) return upper ? INT64_MAX / 2 : INT64_MIN / 2;
        if (f.month == 0xFF || f.day == 0xFF) return std::nullopt;
        if (f.hour == 0xFF) { f.hour = upper ? 23 : 0; f.minute = 0xFF; }
        if (f.minute == 0xFF) { f.minute = upper ? 59 : 0; f.second = 0xFF; }
        if (f.second == 0xFF) f.second = upper ? 59 : 0;
        std::optional<int64_t> t = LocalSeconds(f);
        if (!t) return std::nullopt;
        if (f.deviation != kDeviationUnspecified) *t += (static_cast<int64_t>(f.deviation) - ctx.model.Deviation()) * 60;
        return t;
    }

    uint8_t ByRange(const Value& p, CallContext& ctx, uint32_t& from, uint32_t& count,
                    std::vector<size_t>& cols) const {
        if (!Matches(p, TStruct({TCaptureObject(), TAny(), TAny(), TArray(TAny())}))) return kTypeUnmatched;
        CaptureObject restricting = CaptureObjectFrom(p.items[0]);
        if (restricting.classId != 8 || restricting.ln != kClockLn || restricting.attribute != 2)
            return kOtherReason;  // only the capture time restricts a range here
        std::optional<int64_t> lo = Bound(p.items[1], false, ctx);
        std::optional<int64_t> hi = Bound(p.items[2], true, ctx);
        if (!lo || !hi) return kTypeUnmatched;
        uint8_t r = SelectColumns(p.items[3], cols);
        if (r != kSuccess) return r;
        const MeterConfig& c = ctx.model.Config();
        int64_t period = std::max<int64_t>(1, c.profilePeriod);
        // Buffer row k (generator index first_ + k) was captured at start + (first_ + k) * period.
        int64_t base = c.profileStart + static_cast<int64_t>(first_) * period;
        int64_t firstRow = *lo <= base ? 0 : (*lo - base + period - 1) / period;
        int64_t lastRow = *hi < base ? -1 : (*hi - base) / period;
        lastRow = std::min<int64_t>(lastRow, static_cast<int64_t>(entries_) - 1);
        if (firstRow > lastRow) {
            from = 0;
            count = 0;
        } else {
            from = static_cast<uint32_t>(firstRow);
            count = static_cast<uint32_t>(lastRow - firstRow + 1);
        }
        return kSuccess;
    }

    uint8_t ByEntry(const Value& p, uint32_t& from, uint32_t& count, std::vector<size_t>& cols) const {
        if (!Matches(p, TStruct({TScalar(kDoubleLongUnsigned), TScalar(kDoubleLongUnsigned),
                                 TScalar(kLongUnsigned), TScalar(kLongUnsigned)})))
            return kTypeUnmatched;
        uint64_t fromEntry = std::max<int64_t>(1, p.items[0].num);
        uint64_t toEntry = p.items[1].num == 0 ? entries_ : std::min<uint64_t>(static_cast<uint64_t>(p.items[1].num), entries_);
        if (fromEntry > toEntry) {
            from = 0;
            count = 0;
        } else {
            from = static_cast<uint32_t>(fromEntry - 1);
            count = static_cast<uint32_t>(toEntry - fromEntry + 1);
        }
        size_t fromCol = std::max<int64_t>(1, p.items[2].num);
        size_t toCol = p.items[3].num == 0 ? columns_.size() : std::min<size_t>(static_cast<size_t>(p.items[3].num), columns_.size());
        cols.clear();
        for (size_t i = fromCol; i <= toCol; ++i) cols.push_back(i - 1);
        if (cols.empty()) return kOtherReason;
        return kSuccess;
    }

    std::vector<CaptureObject> columns_;
    uint32_t first_ = 0;
    uint32_t entries_ = 0;
    uint32_t capacity_ = 0;
};

// ---------------------------------------------------------------- script table

class ScriptTable : public CosemObject {
public:
    ScriptTable(const Obis& ln, Value scripts) : CosemObject(9, 0, ln) {
        AddAttr(kRead, std::move(scripts));
        AddMethod(1, TScalar(kLongUnsigned));  // execute
    }

    static Value Action(uint8_t service, uint16_t classId, const Obis& ln, int8_t index, Value parameter) {
        return Value::Struct({Value::Enum(service), Value::U16(classId), LnValue(ln), Value::I8(index),
                              std::move(parameter)});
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

// ---------------------------------------------------------------- association LN

class AssociationLN : public CosemObject {
public:
    explicit AssociationLN(const Obis& ln) : CosemObject(15, 1, ln) {
        AddAttr(kRead, Value());   // 2 object_list
        AddAttr(kRead, Value());   // 3 associated_partners_id
        AddAttr(kRead, Value::Octets(Bytes{0x60, 0x85, 0x74, 0x05, 0x08, 0x01, 0x01}));  // 4 application_context_name
        AddAttr(kRead, Value());   // 5 xDLMS_context_info
        AddAttr(kRead, Value());   // 6 authentication_mechanism_name
        AddAttr(kWrite, Value::Octets(Bytes()), TOctets(0, 64));  // 7 secret (LLS password)
        AddAttr(kRead, Value::Enum(2));   // 8 association_status: associated
        AddAttr(kRead, LnValue(kSecuritySetupLn));  // 9 security_setup_reference
        // reply_to_HLS_authentication, change_HLS_secret, add_object, remove_object: no HLS here
        for (int m = 1; m <= 4; ++m) AddMethod(0);
    }

protected:
    Value Read(int attr, CallContext& ctx) override {
        const AssociationInfo& a = ctx.association;
        switch (attr) {
        case 2: return ObjectList(ctx);
        case 3: return Value::Struct({Value::I8(static_cast<int8_t>(a.clientAddress)),
                                      Value::U16(ctx.model.Config().logicalAddress)});
        case 5: {
            Bytes conformance{static_cast<uint8_t>(a.conformance >> 16), static_cast<uint8_t>(a.conformance >> 8),
                              static_cast<uint8_t>(a.conformance)};
            return Value::Struct({Value::BitString(conformance, 24), Value::U16(ctx.model.Config().maxReceivePdu),
                                  Value::U16(a.clientMaxPdu), Value::U8(6), Value::I8(0), Value::Octets(Bytes())});
        }
        case 6: return Value::Octets(Bytes{0x60, 0x85, 0x74, 0x05, 0x08, 0x02, static_cast<uint8_t>(a.mechanism)});
        default: return Attr(attr);
        }
    }

    uint8_t Write(int attr, const Value& v, CallContext& ctx) override {
        if (attr != 7) return kReadWriteDenied;
        ClientAccount* account = ctx.model.Account(ctx.association.clientAddress);
        if (!account || account->mechanism != 1) return kReadWriteDenied;
        account->password.assign(v.bytes.begin(), v.bytes.end());
        return kSuccess;
    }

private:
    static Value ObjectList(CallContext& ctx) {
        bool management = ctx.association.management;
        std::vector<Value> list;
        for (const auto& o : ctx.model.Objects()) {
            std::vector<Value> attrs, methods;
            for (int a = 1; a <= o->AttributeCount(); ++a) {
                uint8_t access = o->AttributeAccessFor(a, management);
                std::vector<int> sel = o->Selectors(a);
                Value selectors;
                if (!sel.empty()) {
                    std::vector<Value> s;
                    for (int x : sel) s.push_back(Value::I8(static_cast<int8_t>(x)));
                    selectors = Value::Array(std::move(s));
                }
                attrs.push_back(Value::Struct({Value::I8(static_cast<int8_t>(a)), Value::Enum(access), selectors}));
            }
            for (int m = 1; m <= o->MethodCount(); ++m) {
                uint8_t access = management ? o->MethodAccess(m) : 0;
                methods.push_back(Value::Struct({Value::I8(static_cast<int8_t>(m)), Value::Enum(access)}));
            }
            list.push_back(Value::Struct({Value::U16(o->ClassId()), Value::U8(o->Version()), LnValue(o->Ln()),
                                          Value::Struct({Value::Array(std::move(attrs)), Value::Array(std::move(methods))})}));
        }
        return Value::Array(std::move(list));
    }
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

// ---------------------------------------------------------------- disconnect control

class DisconnectControl : public CosemObject {
public:
    explicit DisconnectControl(const Obis& ln) : CosemObject(70, 0, ln) {
        AddAttr(kRead, Value::Bool(true));   // 2 output_state
        AddAttr(kRead, Value::Enum(1));      // 3 control_state: connected
        AddAttr(kReadWrite, Value::Enum(2), TScalar(kEnum));  // 4 control_mode
        AddMethod(1, TAny());  // remote_disconnect
        AddMethod(1, TAny());  // remote_reconnect
    }

protected:
    uint8_t Write(int attr, const Value& v, CallContext&) override {
        if (v.num > 6) return kOtherReason;
        Attr(attr) = v;
        return kSuccess;
    }

    uint8_t Run(int method, const Value& param, CallContext&, std::optional<Value>&) override {
        if (!IsDummy(param)) return kTypeUnmatched;
        int64_t mode = Attr(4).num;
        if (mode == 0) return kTemporaryFailure;  // the disconnector is not in use
        if (method == 1) {
            Attr(2) = Value::Bool(false);
            Attr(3) = Value::Enum(0);
        } else if (Attr(3).num == 0) {
            // Modes 2 and 4 reconnect at once; the others wait for the customer.
            bool direct = mode == 2 || mode == 4;
            Attr(2) = Value::Bool(direct);
            Attr(3) = Value::Enum(direct ? 1 : 2);
        }
        return kSuccess;
    }
};

// ---------------------------------------------------------------- security setup

// Only export_certificate is served: it returns a long octet string, the one
// method result here that needs blocks.
class SecuritySetup : public CosemObject {
public:
    SecuritySetup(const Obis& ln, const std::string& serial) : CosemObject(64, 1, ln) {
        Bytes title{'U', 'L', 'V'};
        for (size_t i = 0; i < 5; ++i) title.push_back(static_cast<uint8_t>(i < serial.size() ? serial[i] : '0'));
        AddAttr(kRead, Value::Enum(0));               // 2 security_policy (enum, a bit map from version 1)
        AddAttr(kRead, Value::Enum(0));               // 3 security_suite
        AddAttr(kRead, Value::Octets(Bytes()));       // 4 client_system_title
        AddAttr(kRead, Value::Octets(title));         // 5 server_system_title
        AddAttr(kRead, Value::Array({}));             // 6 certificates
        for (int m = 1; m <= 6; ++m) AddMethod(0);
        AddMethod(1, TAny());                         // 7 export_certificate
        AddMethod(0);                                 // 8 remove_certificate
    }

protected:
    uint8_t Run(int method, const Value&, CallContext& ctx, std::optional<Value>& result) override {
        if (method != 7) return kReadWriteDenied;
        Bytes cert(ctx.model.Config().certificateBytes);
        for (size_t i = 0; i < cert.size(); ++i) cert[i] = static_cast<uint8_t>(i * 7 + 3);
        result = Value::Octets(std::move(cert));
        return kSuccess;
    }
};

// ---------------------------------------------------------------- IEC local port setup

// The optical port's IEC 62056-21 parameters with its passwords P1, P2 and
// W5: secret attributes that the management association reads and writes.
class LocalPortSetup : public CosemObject {
public:
    LocalPortSetup(const Obis& ln, const MeterConfig& config) : CosemObject(19, 1, ln) {
        AddAttr(kReadWrite, Value::Enum(1), TScalar(kEnum));  // 2 default_mode: HDLC
        AddAttr(kReadWrite, Value::Enum(0), TScalar(kEnum));  // 3 default_baud: 300
        AddAttr(kReadWrite, Value::Enum(static_cast<uint8_t>(config.modeEBaud - '0')), TScalar(kEnum));  // 4 prop_baud
        AddAttr(kReadWrite, Value::Enum(0), TScalar(kEnum));  // 5 response_time: 20 ms
        AddAttr(kReadWrite, Value::Octets(config.serialNumber), TOctets(0, 32));  // 6 device_addr
        AddSecretAttr(kReadWrite, Value::Octets("P1-40711"), TOctets(0, 64));     // 7 pass_p1
        AddSecretAttr(kReadWrite, Value::Octets("P2-61522"), TOctets(0, 64));     // 8 pass_p2
        AddSecretAttr(kReadWrite, Value::Octets("W5-83933"), TOctets(0, 64));     // 9 pass_w5
    }

protected:
    uint8_t Write(int attr, const Value& v, CallContext&) override {
        static constexpr int64_t kLargest[] = {2, 9, 9, 1};  // mode, baud rates 300..115200, 20 or 200 ms
        if (attr <= 5 && v.num > kLargest[attr - 2]) return kOtherReason;
        Attr(attr) = v;
        return kSuccess;
    }
};

}  // namespace

// ---------------------------------------------------------------- model

Model::Model(const MeterConfig& config) : config_(config), accounts_(config.clients) {
    timeZone_ = static_cast<int16_t>(config.timeZoneMinutes);
    using namespace std::chrono;
    clockSteady_ = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    clockBase_ = config.clockStart ? *config.clockStart
                                   : duration_cast<seconds>(system_clock::now().time_since_epoch()).count() +
                                         static_cast<int64_t>(config.timeZoneMinutes) * 60;
    int16_t dev = Deviation();

    auto add = [&](CosemObject* o) { objects_.emplace_back(o); };
    add(new AssociationLN({0, 0, 40, 0, 0, 255}));
    add(new ClockObject(kClockLn));
    Bytes ldn{'U', 'L', 'V'};
    for (size_t i = 0; i < 13; ++i) ldn.push_back(static_cast<uint8_t>(i < config.serialNumber.size() ? config.serialNumber[i] : '0'));
    add(new DataObject({0, 0, 42, 0, 0, 255}, kRead, Value::Octets(ldn)));        // logical device name
    add(new DataObject({0, 0, 96, 1, 0, 255}, kRead, Value::Octets(config.serialNumber)));
    add(new DataObject({1, 0, 0, 2, 0, 255}, kRead, Value::Visible("ULVET-SIM 1.0")));  // firmware
    add(new DataObject(kCurrentTariffLn, kRead, Value::U8(1), TScalar(kUnsigned)));
    add(new StatusData(kStatusLn));
    add(new RegisterObject(kActiveImportLn, Value::U32(0), 0, 30, false, kColActiveImport));
    add(new RegisterObject(kActiveExportLn, Value::U32(0), 0, 30, false, kColActiveExport));
    add(new RegisterObject(kReactiveImportLn, Value::U32(0), 0, 32, false, kColReactiveImport));
    add(new RegisterObject(kReactiveExportLn, Value::U32(0), 0, 32, false, kColReactiveExport));
    add(new RegisterObject({1, 0, 32, 7, 0, 255}, Value::U16(2301), -1, 35, false));  // voltage L1, V
    add(new RegisterObject({1, 0, 31, 7, 0, 255}, Value::U16(512), -2, 33, false));   // current L1, A
    add(new RegisterObject({1, 0, 1, 7, 0, 255}, Value::I32(1180), 0, 27, false));    // active power, W
    add(new RegisterObject({1, 0, 14, 7, 0, 255}, Value::U16(5000), -2, 44, false));  // frequency, Hz
    add(new RegisterObject({0, 0, 96, 8, 0, 255}, Value::U32(3600), 0, 7, true));     // operating time, s (resettable)
    add(new ExtendedRegister({1, 0, 1, 6, 0, 255}, Value::U32(4321), 0, 27, config.profileStart, dev));
    auto* profile = new ProfileGeneric({1, 0, 99, 1, 0, 255}, config);
    add(profile);
    latestRow_ = [profile] { return profile->LatestIndex(); };
    add(new ActivityCalendar({0, 0, 13, 0, 0, 255}));
    add(new SpecialDaysTable({0, 0, 11, 0, 0, 255}));
    {
        auto tariff = [](uint16_t id) {
            return Value::Struct({Value::U16(id), Value::Array({ScriptTable::Action(1, 1, kCurrentTariffLn, 2,
                                                                                    Value::U8(static_cast<uint8_t>(id)))})});
        };
        add(new ScriptTable(kTariffScriptsLn, Value::Array({tariff(1), tariff(2), tariff(3), tariff(4)})));
        auto call = [](uint16_t id, int8_t method) {
            return Value::Struct({Value::U16(id), Value::Array({ScriptTable::Action(2, 70, kDisconnectControlLn, method,
                                                                                    Value::I8(0))})});
        };
        add(new ScriptTable(kDisconnectScriptsLn, Value::Array({call(1, 1), call(2, 2)})));
    }
    add(new DisconnectControl(kDisconnectControlLn));
    add(new SecuritySetup(kSecuritySetupLn, config.serialNumber));
    add(new LocalPortSetup({0, 0, 20, 0, 0, 255}, config));

    // Objects for testing the services: manufacturer-specific codes.
    add(new DataObject({0, 0, 128, 0, 0, 255}, kReadWrite, Value::U16(1000), TScalar(kLongUnsigned)));
    {
        Bytes b(16);
        for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i);
        add(new DataObject({0, 0, 128, 0, 1, 255}, kReadWrite, Value::Octets(b), TOctets(0, 4096)));
    }
    {
        std::vector<Value> items{
            Value::Bool(true),
            Value::I8(-5),
            Value::I16(-300),
            Value::I32(-70000),
            Value::U8(200),
            Value::U16(60000),
            Value::U32(4000000000u),
            Value::Int(kLong64, -5000000000LL),
            Value::Int(kLong64Unsigned, 10000000000LL),
            Value::Enum(3),
            Value::Raw(kFloat32, Bytes{0x40, 0x49, 0x0F, 0xDB}),                      // 3.1415927
            Value::Raw(kFloat64, Bytes{0x40, 0x05, 0xBF, 0x0A, 0x8B, 0x14, 0x57, 0x69}),  // 2.718281828459045
            Value::BitString(Bytes{0xA5, 0x0F}, 16),
            Value::Visible("text"),
            Value::Octets(Bytes{0xDE, 0xAD, 0xBE, 0xEF}),
            Value::Raw(kDate, Bytes{0x07, 0xE8, 0x02, 0x1D, 0x04}),   // 2024-02-29 Thursday
            Value::Raw(kTime, Bytes{0x0C, 0x22, 0x38, 0x00}),         // 12:34:56.00
            Value::Raw(kDateTime, EncodeDateTime(config.profileStart, dev, 0)),
            Value::Null(),
        };
        Value tmpl;
        tmpl.tag = kStructure;
        for (const Value& v : items) {
            Value t = v.tag == kOctetString || v.tag == kVisibleString ? TOctets(0, 64) : TScalar(v.tag);
            t.tag = v.tag;
            tmpl.items.push_back(t);
        }
        add(new DataObject({0, 0, 128, 0, 2, 255}, kReadWrite, Value::Struct(std::move(items)), tmpl));
    }
    add(new DataObject({0, 0, 128, 0, 3, 255}, kNoAccess, Value::U32(12345)));   // access denied
    {
        std::vector<Value> many;
        for (uint16_t i = 0; i < 400; ++i) many.push_back(Value::U16(static_cast<uint16_t>(i * 3)));
        add(new DataObject({0, 0, 128, 0, 4, 255}, kRead, Value::Array(std::move(many))));  // needs blocks
    }
    add(new DataObject({0, 0, 128, 0, 5, 255}, kWrite, Value::U32(0), TScalar(kDoubleLongUnsigned)));  // write only
}

Model::~Model() = default;

CosemObject* Model::Find(const Obis& ln) {
    for (auto& o : objects_)
        if (o->Ln() == ln) return o.get();
    return nullptr;
}

int64_t Model::Now() const {
    if (config_.clockFrozen) return clockBase_;
    using namespace std::chrono;
    int64_t ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return clockBase_ + (ms - clockSteady_) / 1000;
}

void Model::SetNow(int64_t local) {
    using namespace std::chrono;
    clockBase_ = local;
    clockSteady_ = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

ClientAccount* Model::Account(uint8_t address) {
    for (ClientAccount& a : accounts_)
        if (a.address == address) return &a;
    return nullptr;
}

uint32_t Model::LatestRowIndex() const { return latestRow_ ? latestRow_() : 0; }

}  // namespace meter_sim
