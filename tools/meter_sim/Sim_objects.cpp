/*
 * Builds the simulated meter's object model and serves its attributes as encoded bytes. Objects
 * answer reads with a ByteSource that the caller reads in slices, so large replies such as profile
 * buffers are encoded row by row on demand and never held whole. Writes and method calls are first
 * checked against type templates built from Value, then passed to the overridable Write or Run of
 * each object. Model creates the fixed object list in order, creates numbered extra objects lazily
 * on lookup, and keeps a local clock tied to a steady timer.
 */
#include "Sim_objects.h"

#include <algorithm>
#include <chrono>

#include "Sim_families.h"
#include "Sim_time.h"

namespace meter_sim {

// ---------------------------------------------------------------- byte sources

namespace {

// Byte source over an owned buffer. Read appends to out rather than replacing it, so callers can
// gather several slices into one buffer.
class MemoryBytes : public ByteSource {
public:
    explicit MemoryBytes(Bytes b) : bytes_(std::move(b)) {}
    size_t Size() const override { return bytes_.size(); }
    void Read(size_t offset, size_t count, Bytes& out) const override {
        // Precondition: offset + count must not exceed Size().
        out.insert(out.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(offset + count));
    }

private:
    Bytes bytes_;
};

// Presents several sources as one stream. Size() reports the sum taken at construction.
class ConcatBytes : public ByteSource {
public:
    explicit ConcatBytes(std::vector<Source> parts) : parts_(std::move(parts)) {
        for (const Source& p : parts_) size_ += p->Size();
    }
    size_t Size() const override { return size_; }
    // Whole parts before the offset are skipped, then each part supplies what it can from the
    // offset, which is zero from then on. With parts of 5 and 10 bytes, offset 3 and count 5: part
    // one gives bytes 3..4, then part two gives bytes 0..2.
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

// Reserving the full size first means the buffer does not grow while the whole source is copied.
Bytes ReadAll(const ByteSource& source) {
    Bytes out;
    out.reserve(source.Size());
    source.Read(0, source.Size(), out);
    return out;
}

// ---------------------------------------------------------------- templates

Value TAny() { return Value::Int(kDontCare, 0); }
// Matches only values with this tag, whatever their content.
Value TScalar(uint8_t tag) { return Value::Int(tag, 0); }

// Reuses num as the exact length and bits as the maximum length. Zero in either means no limit, so
// TOctets(6) needs exactly 6 bytes and TOctets(0, 64) allows 0 to 64.
Value TOctets(size_t exact, size_t max) {
    Value t = Value::Octets(Bytes());
    t.num = static_cast<int64_t>(exact);
    t.bits = static_cast<uint32_t>(max);
    return t;
}

// The single item is the element template and num is the maximum count, where 0 means no limit.
Value TArray(Value element, size_t maxCount) {
    Value t = Value::Array({std::move(element)});
    t.num = static_cast<int64_t>(maxCount);
    return t;
}

Value TStruct(std::vector<Value> elements) { return Value::Struct(std::move(elements)); }

// Recursive check of a value against a template. kDontCare accepts anything, and otherwise the
// tags must be equal. Arrays check the count limit and then every element against the one element
// template. Structures need the same item count and a positional match. String tags check the
// length limits. Any other tag matches on the tag alone, so numbers are not range-checked. For
// example, TArray(TCaptureObject(), 32) rejects a 33-item array.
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

// Slots are numbered from 2 in the order they are added. Attribute 1, the logical name, has no
// slot.
void CosemObject::AddAttr(uint8_t access, Value initial, Value tmpl) {
    attrs_.push_back(Slot{access, std::move(initial), std::move(tmpl)});
}

// A secret slot is hidden completely from clients that are not management clients.
void CosemObject::AddSecretAttr(uint8_t access, Value initial, Value tmpl) {
    attrs_.push_back(Slot{access, std::move(initial), std::move(tmpl), true});
}

// Methods are numbered from 1 in the order they are added.
void CosemObject::AddMethod(uint8_t access, Value paramTemplate) {
    methods_.push_back(MethodSlot{access, std::move(paramTemplate)});
}

// Attribute 1 is always readable. Numbers outside 1..AttributeCount() get kNoAccess.
uint8_t CosemObject::AttributeAccess(int attr) const {
    if (attr == 1) return kRead;
    if (attr < 2 || attr > AttributeCount()) return kNoAccess;
    return attrs_[static_cast<size_t>(attr - 2)].access;
}

// Non-management clients keep only the read bits, so write access is masked away, and secret
// attributes give no access at all.
uint8_t CosemObject::AttributeAccessFor(int attr, bool management) const {
    uint8_t access = AttributeAccess(attr);
    if (management) return access;
    if (attr >= 2 && attr <= AttributeCount() && attrs_[static_cast<size_t>(attr - 2)].secret) return kNoAccess;
    return access & kRead;
}

// Method numbers out of range give 0.
uint8_t CosemObject::MethodAccess(int method) const {
    if (method < 1 || method > MethodCount()) return 0;
    return methods_[static_cast<size_t>(method - 1)].access;
}

// The default returns the stored value. Subclasses override this to compute attributes.
Value CosemObject::Read(int attr, CallContext&) { return Attr(attr); }

// Stores the value with no check of its own. Set has already matched it against the slot template.
uint8_t CosemObject::Write(int attr, const Value& v, CallContext&) {
    Attr(attr) = v;
    return kSuccess;
}

// By default every method is refused.
uint8_t CosemObject::Run(int, const Value&, CallContext&, std::optional<Value>&) { return kReadWriteDenied; }

// Attribute 1 is encoded straight from ln_ without calling Read. The base class supports no
// selective access, so any selection is refused.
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

// Attribute 1 cannot be written and gives kReadWriteDenied. Other out-of-range numbers give
// kObjectUndefined. The template check comes before Write, so Write only sees values that match
// the template.
uint8_t CosemObject::Set(int attr, const Value& v, CallContext& ctx) {
    if (attr < 2 || attr > AttributeCount()) return attr == 1 ? kReadWriteDenied : kObjectUndefined;
    if (!Matches(v, attrs_[static_cast<size_t>(attr - 2)].tmpl)) return kTypeUnmatched;
    return Write(attr, v, ctx);
}

// Same order as Set: range check, parameter template check, then Run.
uint8_t CosemObject::Invoke(int method, const Value& param, CallContext& ctx, std::optional<Value>& result) {
    if (method < 1 || method > MethodCount()) return kObjectUndefined;
    const Value& t = methods_[static_cast<size_t>(method - 1)].tmpl;
    if (!Matches(param, t)) return kTypeUnmatched;
    return Run(method, param, ctx, result);
}

// ---------------------------------------------------------------- helpers of the families

Value LnValue(const Obis& ln) { return Value::Octets(Bytes(ln.begin(), ln.end())); }

// A structure of the signed scaler followed by the unit as an enum.
Value ScalerUnit(int8_t scaler, uint8_t unit) { return Value::Struct({Value::I8(scaler), Value::Enum(unit)}); }

Value DateTimeValue(int64_t local, int16_t deviation) {
    return Value::Octets(EncodeDateTime(local, deviation, 0));
}

// 12 bytes long, so it passes the TDateTime template.
Value UnspecifiedDateTime() {
    return Value::Octets(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0xFF});
}

// An octet string of exactly 12 bytes.
Value TDateTime() { return TOctets(12); }

// The field order is class id, logical name, attribute, data index, which is the same layout
// TCaptureObject checks.
Value CaptureObjectValue(const CaptureObject& c) {
    return Value::Struct({Value::U16(c.classId), LnValue(c.ln), Value::I8(c.attribute), Value::U16(c.dataIndex)});
}

Value TCaptureObject() {
    return TStruct({TScalar(kLongUnsigned), TOctets(6), TScalar(kInteger), TScalar(kLongUnsigned)});
}

// Precondition: v has already matched TCaptureObject. The items are indexed without checks, and
// the name bytes are copied into c.ln.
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

// A dummy method parameter is null-data or any integer type.
bool IsDummy(const Value& v) { return v.tag == kNull || v.IsInteger(); }

// Any column value other than the first three gives the reactive export value.
uint32_t RowValue(const ProfileRow& r, int column) {
    switch (column) {
    case kColActiveImport: return r.activeImport;
    case kColActiveExport: return r.activeExport;
    case kColReactiveImport: return r.reactiveImport;
    default: return r.reactiveExport;
    }
}

namespace {

// ---------------------------------------------------------------- profile generic

class ProfileSource : public ByteSource {
public:
    // Time, status and energy columns are generated from the row index. Constant columns repeat
    // fixed bytes in every row.
    enum Kind { kTime, kStatus, kEnergy, kConstant };
    // energy is the column code passed to RowValue. constant holds already-encoded bytes.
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
        // The header declares only count_ rows. The surplus rows are counted by Size() but are not
        // in the declared length.
        header_.push_back(kArray);
        PutLength(header_, count_);
        // Every row has a fixed size, so Read can find a row by division. The default six columns
        // give 14 + 2 + 4 × 5 = 36 bytes, plus the structure tag and length.
        rowSize_ = 1 + LengthSize(columns_.size());
        for (const Column& c : columns_) rowSize_ += ColumnSize(c);
    }

    size_t Size() const override { return header_.size() + (static_cast<size_t>(count_) + surplus_) * rowSize_; }

    // Copies any header bytes that are asked for, then works row by row. The row under the offset
    // is encoded again and the needed slice is copied. If the header were 3 bytes and rowSize_ 40,
    // offset 85 gives rel 82, row 2 and within 2, so up to 38 bytes come from that row.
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
            // A row is built from the config and the absolute generator index, first_ + r. Rows
            // are never stored.
            EncodeRow(first_ + static_cast<uint32_t>(r), row);
            size_t n = std::min(count, rowSize_ - within);
            out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(within),
                       row.begin() + static_cast<std::ptrdiff_t>(within + n));
            offset += n;
            count -= n;
        }
    }

private:
    // The sizes must agree with what EncodeRow writes: time is tag, length and 12 bytes; status is
    // tag and 1 byte; energy is tag and 4 bytes.
    static size_t ColumnSize(const Column& c) {
        switch (c.kind) {
        case kTime: return 14;
        case kStatus: return 2;
        case kEnergy: return 5;
        default: return c.constant.size();
        }
    }

    // Writes the columns in the order of columns_, as one structure per row.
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
                // Writes the 32-bit value most significant byte first.
                for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
                break;
            }
            default:
                out.insert(out.end(), c.constant.begin(), c.constant.end());
            }
        }
    }

    // A copy of the config, so the source does not depend on the object that created it.
    MeterConfig config_;
    int16_t deviation_;
    uint32_t first_;
    uint32_t count_;
    uint32_t surplus_;
    std::vector<Column> columns_;
    Bytes header_;
    size_t rowSize_ = 0;
};

// A profile object, class 7, version 1. Its buffer is a window [first_, first_ + entries_) over
// generated rows, not stored data.
class ProfileGeneric : public CosemObject {
public:
    ProfileGeneric(const Obis& ln, const MeterConfig& config) : CosemObject(7, 1, ln) {
        // The default columns are the clock, the status and the four energy registers, all
        // attribute 2.
        columns_ = {{8, kClockLn, 2, 0},          {1, kStatusLn, 2, 0},         {3, kActiveImportLn, 2, 0},
                    {3, kActiveExportLn, 2, 0},   {3, kReactiveImportLn, 2, 0}, {3, kReactiveExportLn, 2, 0}};
        // Capped by extraObjects as well, so each extra column names an object that Model::Find
        // can create.
        const uint32_t extra = std::min(config.profileExtraColumns, config.extraObjects);
        for (uint32_t n = 0; n < extra; ++n) columns_.push_back({1, ExtraObjectLn(n), 2, 0});
        // The buffer starts full: entries in use equals capacity.
        entries_ = config.profileRows;
        capacity_ = config.profileRows;
        // Placeholder only, because Get handles the buffer. Attributes 3, 7 and 8 are computed in
        // Read.
        AddAttr(kRead, Value());                                    // 2 buffer
        AddAttr(kReadWrite, Value(), TArray(TCaptureObject(), 32));  // 3 capture_objects
        AddAttr(kRead, Value::U32(config.profilePeriod));           // 4 capture_period
        AddAttr(kRead, Value::Enum(1));                             // 5 sort_method: fifo
        AddAttr(kRead, CaptureObjectValue(CaptureObject{}));        // 6 sort_object: none
        AddAttr(kRead, Value());                                    // 7 entries_in_use
        AddAttr(kRead, Value());                                    // 8 profile_entries
        // The template accepts any parameter, but Run then requires a dummy value.
        AddMethod(1, TAny());                                       // reset
        AddMethod(1, TAny());                                       // capture
    }

    // The buffer takes selector 1 (by range) and selector 2 (by entry).
    std::vector<int> Selectors(int attr) const override {
        if (attr == 2) return {1, 2};
        return {};
    }

    // The generator index of the newest row. An empty buffer gives first_.
    uint32_t LatestIndex() const { return first_ + (entries_ > 0 ? entries_ - 1 : 0); }

    // With no selection, all rows and all columns are returned. The selectors narrow from
    // (relative to first_), count and cols, and any other selector gives kOtherReason. Columns are
    // encoded for each request, so constant columns show the values at that moment.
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
        // The config and deviation come from ctx.model when the request runs. The one surplus row
        // is added only for selective reads when ctx.surplusRow is set.
        out = std::make_shared<ProfileSource>(ctx.model.Config(), ctx.model.Deviation(), first_ + from, count,
                                              std::move(enc), selection && ctx.surplusRow ? 1 : 0);
        return kSuccess;
    }

protected:
    // capture_objects is rebuilt from columns_ on every read.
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

    // Only capture_objects is writable. Each entry must name an object that exists, with the same
    // class id and an attribute within range. Any failure returns before columns_ changes.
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

    // Reset empties the buffer the same way as a column write. Capture adds a row until capacity
    // is reached, then moves the window forward. With capacity 10, entries 10 and first_ 5, a
    // capture gives rows 6..15.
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
    // Recognised columns are generated only for data index 0 and attribute 2. The clock, status
    // and the four energy registers map to their kinds, and an energy register maps to its
    // position 0..3.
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
        // A single null-data tag, so the row stays well formed when no value can be taken.
        col.constant = {kNull};
        CosemObject* o = ctx.model.Find(c.ln);
        Source s;
        // The profile's own attributes are never embedded. Values that fail to read, or that
        // encode to 4096 bytes or more, stay null.
        if (o && o != this && o->Get(c.attribute, nullptr, ctx, s) == kSuccess && s->Size() < 4096)
            col.constant = ReadAll(*s);
        return col;
    }

    // An empty array keeps every column, because cols is cleared only after that check. Each entry
    // must equal an existing column exactly. The order follows the request, and repeated entries
    // are kept.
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
        // Accepts a 12-byte octet string or date-time.
        if ((v.tag != kOctetString && v.tag != kDateTime) || v.bytes.size() != 12) return std::nullopt;
        DateTimeFields f = SplitDateTime(v.bytes);
        // An unspecified year makes the bound open. Half the int64 limits leaves room for the
        // offsets added later.
        if (f.year == 0xFFFF) return upper ? INT64_MAX / 2 : INT64_MIN / 2;
        // Only the time parts may be unspecified. A missing month or day rejects the bound.
        if (f.month == 0xFF || f.day == 0xFF) return std::nullopt;
        // An unspecified hour also makes the minute and second unspecified, so an upper bound with
        // no hour becomes 23:59:59.
        if (f.hour == 0xFF) { f.hour = upper ? 23 : 0; f.minute = 0xFF; }
        if (f.minute == 0xFF) { f.minute = upper ? 59 : 0; f.second = 0xFF; }
        if (f.second == 0xFF) f.second = upper ? 59 : 0;
        std::optional<int64_t> t = LocalSeconds(f);
        if (!t) return std::nullopt;
        // Shifts from the bound's deviation to the meter's. A bound with deviation 60 on a meter
        // with deviation 0 gets 3600 seconds added.
        if (f.deviation != kDeviationUnspecified) *t += (static_cast<int64_t>(f.deviation) - ctx.model.Deviation()) * 60;
        return t;
    }

    uint8_t ByRange(const Value& p, CallContext& ctx, uint32_t& from, uint32_t& count,
                    std::vector<size_t>& cols) const {
        // The parameter holds the restricting object, the from and to times, and the selected
        // columns.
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
        // Rounds up to the first row at or after lo. With start 0, period 900 and first_ 4, base
        // is 3600. lo 4000 gives (400 + 899) / 900 = 1, and hi 5400 gives lastRow 2, so from is 1
        // and count is 2.
        int64_t firstRow = *lo <= base ? 0 : (*lo - base + period - 1) / period;
        int64_t lastRow = *hi < base ? -1 : (*hi - base) / period;
        // Rows that lie beyond the entries in use are cut off.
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
        // The fields are from entry, to entry, from column and to column. All are 1-based, and 0
        // in a "to" field means the last one.
        if (!Matches(p, TStruct({TScalar(kDoubleLongUnsigned), TScalar(kDoubleLongUnsigned),
                                 TScalar(kLongUnsigned), TScalar(kLongUnsigned)})))
            return kTypeUnmatched;
        // A from entry below 1 is raised to 1. With 10 entries, from 3 and to 0 give from 2 and
        // count 8.
        uint64_t fromEntry = std::max<int64_t>(1, p.items[0].num);
        uint64_t toEntry = p.items[1].num == 0 ? entries_ : std::min<uint64_t>(static_cast<uint64_t>(p.items[1].num), entries_);
        if (fromEntry > toEntry) {
            from = 0;
            count = 0;
        } else {
            from = static_cast<uint32_t>(fromEntry - 1);
            count = static_cast<uint32_t>(toEntry - fromEntry + 1);
        }
        // If the first column lies after the last, no columns are left and the request fails with
        // kOtherReason.
        size_t fromCol = std::max<int64_t>(1, p.items[2].num);
        size_t toCol = p.items[3].num == 0 ? columns_.size() : std::min<size_t>(static_cast<size_t>(p.items[3].num), columns_.size());
        cols.clear();
        for (size_t i = fromCol; i <= toCol; ++i) cols.push_back(i - 1);
        if (cols.empty()) return kOtherReason;
        return kSuccess;
    }

    // The capture list in column order.
    std::vector<CaptureObject> columns_;
    // The generator index of buffer row 0.
    uint32_t first_ = 0;
    uint32_t entries_ = 0;
    // The maximum number of rows, fixed from the config.
    uint32_t capacity_ = 0;
};

}  // namespace

// ---------------------------------------------------------------- model

Model::Model(const MeterConfig& config) : config_(config), accounts_(config.clients) {
    // The steady timer reading and the local base second together anchor the clock that Now()
    // advances.
    timeZone_ = static_cast<int16_t>(config.timeZoneMinutes);
    using namespace std::chrono;
    clockSteady_ = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // clockStart, if set, is taken as local seconds. Otherwise system time plus the time zone
    // offset is used.
    clockBase_ = config.clockStart ? *config.clockStart
                                   : duration_cast<seconds>(system_clock::now().time_since_epoch()).count() +
                                         static_cast<int64_t>(config.timeZoneMinutes) * 60;
    int16_t dev = Deviation();

    // Objects keep the order in which they are added, and Find returns the first one with a
    // matching name.
    auto add = [&](std::unique_ptr<CosemObject> o) { objects_.push_back(std::move(o)); };
    add(MakeAssociationLN({0, 0, 40, 0, 0, 255}));
    add(MakeClock(kClockLn));
    Bytes ldn{'U', 'L', 'V'};
    // The name is three letters plus the first 13 characters of the serial, padded with '0'. A
    // 5-character serial gets eight '0's.
    for (size_t i = 0; i < 13; ++i) ldn.push_back(static_cast<uint8_t>(i < config.serialNumber.size() ? config.serialNumber[i] : '0'));
    add(MakeData({0, 0, 42, 0, 0, 255}, kRead, Value::Octets(ldn)));        // logical device name
    add(MakeData({0, 0, 96, 1, 0, 255}, kRead, Value::Octets(config.serialNumber)));
    // The meter type of the tariff-schedule families that have an object for it.
    if (config.family == MeterFamily::Tiben)
        add(MakeData({0, 0, 96, 1, 11, 255}, kRead, Value::Octets("TIBEN-3F-100")));
    if (config.family == MeterFamily::Ulvet)
        add(MakeData({0, 0, 96, 1, 3, 255}, kRead, Value::Octets("ULVET-3F-100")));
    add(MakeData({1, 0, 0, 2, 0, 255}, kRead, Value::Visible("ULVET-SIM 1.0")));  // firmware
    add(MakeData(kCurrentTariffLn, kRead, Value::U8(1), TScalar(kUnsigned)));
    add(MakeStatusData(kStatusLn));
    add(MakeRegister(kActiveImportLn, Value::U32(0), 0, 30, false, kColActiveImport));
    add(MakeRegister(kActiveExportLn, Value::U32(0), 0, 30, false, kColActiveExport));
    add(MakeRegister(kReactiveImportLn, Value::U32(0), 0, 32, false, kColReactiveImport));
    add(MakeRegister(kReactiveExportLn, Value::U32(0), 0, 32, false, kColReactiveExport));
    add(MakeRegister({1, 0, 32, 7, 0, 255}, Value::U16(2301), -1, 35, false));  // voltage L1, V
    add(MakeRegister({1, 0, 31, 7, 0, 255}, Value::U16(512), -2, 33, false));   // current L1, A
    add(MakeRegister({1, 0, 1, 7, 0, 255}, Value::I32(1180), 0, 27, false));    // active power, W
    add(MakeRegister({1, 0, 14, 7, 0, 255}, Value::U16(5000), -2, 44, false));  // frequency, Hz
    add(MakeRegister({0, 0, 96, 8, 0, 255}, Value::U32(3600), 0, 7, true));     // operating time, s (resettable)
    add(MakeExtendedRegister({1, 0, 1, 6, 0, 255}, Value::U32(4321), 0, 27, config.profileStart, dev));
    auto profile = std::make_unique<ProfileGeneric>(Obis{1, 0, 99, 1, 0, 255}, config);
    // Holds a raw pointer to the profile. It stays valid while objects_ owns the profile.
    latestRow_ = [p = profile.get()] { return p->LatestIndex(); };
    add(std::move(profile));
    add(MakeActivityCalendar({0, 0, 13, 0, 0, 255}, config));
    add(MakeSpecialDaysTable({0, 0, 11, 0, 0, 255}, config));
    {
        // Script n has one action that writes n to the current tariff object.
        auto tariff = [](uint16_t id) {
            return Value::Struct({Value::U16(id), Value::Array({ScriptAction(1, 1, kCurrentTariffLn, 2,
                                                                                    Value::U8(static_cast<uint8_t>(id)))})});
        };
        add(MakeScriptTable(kTariffScriptsLn, Value::Array({tariff(1), tariff(2), tariff(3), tariff(4)})));
        // Script n has one action aimed at the disconnect control object, passing method number n.
        auto call = [](uint16_t id, int8_t method) {
            return Value::Struct({Value::U16(id), Value::Array({ScriptAction(2, 70, kDisconnectControlLn, method,
                                                                                    Value::I8(0))})});
        };
        add(MakeScriptTable(kDisconnectScriptsLn, Value::Array({call(1, 1), call(2, 2)})));
    }
    add(MakeDisconnectControl(kDisconnectControlLn));
    add(MakeSecuritySetup(kSecuritySetupLn, config.serialNumber));
    add(MakeLocalPortSetup({0, 0, 20, 0, 0, 255}, config));

    // Objects for testing the services: manufacturer-specific codes.
    add(MakeData({0, 0, 128, 0, 0, 255}, kReadWrite, Value::U16(1000), TScalar(kLongUnsigned)));
    {
        // Bytes 0 to 15, writable as any octet string of up to 4096 bytes.
        Bytes b(16);
        for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i);
        add(MakeData({0, 0, 128, 0, 1, 255}, kReadWrite, Value::Octets(b), TOctets(0, 4096)));
    }
    {
        // One value of each listed data type, so encoding and decoding can be tested for each
        // type.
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
        // A structure template with one entry per item.
        Value tmpl;
        tmpl.tag = kStructure;
        for (const Value& v : items) {
            // String items accept 0 to 64 bytes. Every other item is checked by tag only.
            Value t = v.tag == kOctetString || v.tag == kVisibleString ? TOctets(0, 64) : TScalar(v.tag);
            // Needed for the visible string, because TOctets builds an octet-string tag.
            t.tag = v.tag;
            tmpl.items.push_back(t);
        }
        add(MakeData({0, 0, 128, 0, 2, 255}, kReadWrite, Value::Struct(std::move(items)), tmpl));
    }
    add(MakeData({0, 0, 128, 0, 3, 255}, kNoAccess, Value::U32(12345)));   // access denied
    {
        std::vector<Value> many;
        for (uint16_t i = 0; i < 400; ++i) many.push_back(Value::U16(static_cast<uint16_t>(i * 3)));
        add(MakeData({0, 0, 128, 0, 4, 255}, kRead, Value::Array(std::move(many))));  // needs blocks
    }
    add(MakeData({0, 0, 128, 0, 5, 255}, kWrite, Value::U32(0), TScalar(kDoubleLongUnsigned)));  // write only
}

Model::~Model() = default;

// Fixed objects are searched first. Extra objects 0..extraObjects-1 are created on first lookup
// and kept in extras_. Each holds its own number as a U32.
CosemObject* Model::Find(const Obis& ln) {
    for (auto& o : objects_)
        if (o->Ln() == ln) return o.get();
    const std::optional<uint32_t> n = ExtraObjectNumber(ln);
    if (!n || *n >= config_.extraObjects) return nullptr;
    std::unique_ptr<CosemObject>& extra = extras_[*n];
    if (!extra) extra = MakeData(ln, kRead, Value::U32(*n));
    return extra.get();
}

// The number goes into the last three bytes, so only its low 24 bits are kept. n = 70000 gives 0,
// 0, 129, 1, 17, 112.
Obis ExtraObjectLn(uint32_t n) {
    return {0, 0, 129, static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
}

// The reverse of ExtraObjectLn for names starting 0, 0, 129.
std::optional<uint32_t> ExtraObjectNumber(const Obis& ln) {
    if (ln[0] != 0 || ln[1] != 0 || ln[2] != 129) return std::nullopt;
    return (uint32_t{ln[3]} << 16) | (uint32_t{ln[4]} << 8) | ln[5];
}

// A frozen clock stays at its base. Otherwise whole seconds of steady time since the anchor are
// added, with the fraction dropped.
int64_t Model::Now() const {
    if (config_.clockFrozen) return clockBase_;
    using namespace std::chrono;
    int64_t ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return clockBase_ + (ms - clockSteady_) / 1000;
}

// Moves the anchor, so Now() counts from local from this moment on.
void Model::SetNow(int64_t local) {
    using namespace std::chrono;
    clockBase_ = local;
    clockSteady_ = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The first account with this address, or null if there is none.
ClientAccount* Model::Account(uint8_t address) {
    for (ClientAccount& a : accounts_)
        if (a.address == address) return &a;
    return nullptr;
}

// 0 when no profile has set latestRow_.
uint32_t Model::LatestRowIndex() const { return latestRow_ ? latestRow_() : 0; }

}  // namespace meter_sim

