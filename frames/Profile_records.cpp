// The records of a load-profile table (see Profile_records.h).

#include "Profile_records.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "Dlms_factory.h"
#include "Dlmsobject.h"
#include "Dlmsobjectlist.h"
#include "Dlmsprofilegeneric.h"
#include "Exception.h"

namespace {

// The header of a record (a structure or an array): its tag and count;
// false for a record of another type (it holds no values).
bool RecordHeader(TByteView bytes, size_t& pos, uint32_t& count) {
    // The caller must have pos on a value's tag. pos moves only for a structure or an array: past
    // the tag here, then past the length by DecodeLength, leaving it on the first value. For any
    // other tag pos stays on the tag and count is left as it was.
    const uint8_t tag = bytes[pos];
    if (tag != dtStructure && tag != dtArray) return false;
    ++pos;
    count = DecodeLength(bytes, pos);
    return true;
}

// The key is n followed by the first n bytes, most significant first. Names 1,2,3,4,5,6 give 6<<48
// | 0x010203040506 for six bytes and 5<<40 | 0x0102030405 for five. A five-byte key stays below
// 6<<40 and a six-byte key is at least 6<<48, so the two kinds never collide.
uint64_t NameKey(const std::array<uint8_t, 6>& ln, size_t n) {
    uint64_t key = n;  // the length keeps five-byte keys apart from six-byte ones
    for (size_t i = 0; i < n; ++i) key = (key << 8) | ln[i];
    return key;
}

// The entries of the object list that the columns name, found as
// TDLMSObjectList::FindObjectElement finds them (six bytes first, then five,
// the first in list order of the column's class), with one pass over the
// list however many columns there are.
class TColumnObjects {
public:
    // With no list, or at most eight columns, no index is built and Find asks the list itself for
    // each column. Past eight columns, one pass over the list files its entries by name.
    TColumnObjects(const TDLMSObjectList* list, const std::vector<TRecordColumn>& columns) : list_(list) {
        if (!list_ || columns.size() <= 8) return;
        indexed_ = true;
        for (const TRecordColumn& c : columns) {
            // Only names some column asks for get a slot, so the pass below collects just those
            // entries. Columns sharing a name share one slot.
            byName_.try_emplace(NameKey(c.LogicalName, 6));
            byName_.try_emplace(NameKey(c.LogicalName, 5));
        }
        for (const auto& e : *list_) {
            if (!e) continue;
            std::array<uint8_t, 6> ln;
            // This reads six bytes of every entry's logical name.
            std::copy(e->GetLogicalName().Data(), e->GetLogicalName().Data() + 6, ln.begin());
            // Each entry is filed under its full name and under its five-byte prefix, so a column
            // matched only by the prefix still finds it.
            for (size_t n : {size_t{6}, size_t{5}}) {
                auto it = byName_.find(NameKey(ln, n));
                // Appending in list order keeps the first entry of each slot the first in the
                // list.
                if (it != byName_.end()) it->second.push_back(e.get());
            }
        }
    }

    // The six-byte match is tried before the five-byte one. Within each, the first entry of the
    // wanted class wins, and class 0 accepts any class.
    const TDLMSObjectElement* Find(const std::array<uint8_t, 6>& ln, uint16_t classId) const {
        if (!list_) return nullptr;
        // Unindexed: the list's own lookup, with the same int16_t class as the indexed path.
        if (!indexed_) return list_->FindObjectElement(ln.data(), static_cast<int16_t>(classId));
        const int16_t wanted = static_cast<int16_t>(classId);
        for (size_t n : {size_t{6}, size_t{5}}) {
            auto it = byName_.find(NameKey(ln, n));
            if (it == byName_.end()) continue;
            for (const TDLMSObjectElement* e : it->second)
                if (wanted == 0 || static_cast<int16_t>(e->GetClassId()) == wanted) return e;
        }
        // Neither key holds an entry of the class.
        return nullptr;
    }

private:
    const TDLMSObjectList* list_;
    bool indexed_ = false;
    // The pointers are into the list's elements, so the index lasts only as long as the list does.
    std::unordered_map<uint64_t, std::vector<const TDLMSObjectElement*>> byName_;
};

constexpr size_t kCacheSize = 16384;  // what a fit of the columns to their texts reads twice

}  // namespace

// ---------------------------------------------------------------- the buffer

void TRecordBuffer::Take(TByteView data, size_t& pos, TDLMSObject& object, int index) {
    // Kept so that the fallback decoding below starts on the same tag.
    const size_t start = pos;
    if (pos < data.size() && data[pos] == dtArray) {
        // The value as decoding it reads it: the array's count, then each
        // record as an item of the array.
        try {
            size_t p = pos + 1;
            const uint32_t count = DecodeLength(data, p);
            // Every record takes at least one byte. A count larger than the bytes left can never
            // be whole, so it is refused before any record is skipped.
            if (count <= data.size() - p) {
                bool whole = true;
                // This stops at the first record that cannot be skipped, so whole is false and the
                // checked path is given up.
                for (uint32_t k = 0; k < count && whole; ++k) whole = SkipValue(data, p, 1);
                // Offsets are kept as uint32_t in recordAt_, so a value longer than 32 bits can
                // address is left to the decoding below.
                if (whole && p - start <= std::numeric_limits<uint32_t>::max()) {
                    // The copy runs from the array tag to the end of the last record, the layout
                    // Delimit expects at bytes_[0].
                    bytes_.assign(data.begin() + static_cast<std::ptrdiff_t>(start),
                                  data.begin() + static_cast<std::ptrdiff_t>(p));
                    // pos moves past the value only after Delimit accepts the copy. Otherwise pos
                    // is untouched and decoding starts from start again.
                    if (Delimit()) {
                        pos = p;
                        return;
                    }
                }
            }
        } catch (const Exception&) {
            // The decoding below says what is wrong.
        }
    }
    // Not a value to read directly, or one the checks refuse: the object's
    // decoding raises its error (or takes the value after all).
    TBytes().swap(bytes_);
    // Decoding from the original tag either raises its error to the caller or yields a value,
    // which is then kept as TakeValue keeps it.
    size_t p = start;
    object.DecodeAttribute(data, p, index);
    TDLMSDataType* value = AttributeAs<TDLMSDataType>(object.GetAttributeValue(index));
    if (value) {
        TakeValue(*value);
        // The object's copy of the records is dropped, so the records live only in this buffer.
        std::vector<TDLMSDataType>().swap(value->Items);
    }
    // pos ends where the object's decoding stopped.
    pos = p;
}

void TRecordBuffer::TakeValue(const TDLMSDataType& buffer) {
    // Cleared first so that a successful encoding leaves Encoded() true.
    decoded_.reset();
    try {
        TBytes bytes;
        // Builds the reply's layout: the array tag, the record count, then each record's own
        // encoding.
        bytes.push_back(dtArray);
        EncodeLength(bytes, static_cast<uint32_t>(buffer.Items.size()));
        for (const TDLMSDataType& record : buffer.Items) record.Encode(bytes);
        // Spare capacity is released so that HeldBytes reports what the bytes need.
        bytes.shrink_to_fit();
        bytes_ = std::move(bytes);
        // Delimit must read back the whole encoding. An encoding that throws or is refused keeps
        // the value decoded.
        if (bytes_.size() <= std::numeric_limits<uint32_t>::max() && Delimit()) return;
    } catch (const Exception&) {
        // No encoding: kept decoded below.
    }
    TBytes().swap(bytes_);
    decoded_ = std::make_shared<const TDLMSDataType>(buffer);
    const size_t count = buffer.Items.size();
    // There are count zero offsets, so Records() returns count. Value and Record read decoded_
    // instead of the offsets.
    recordAt_.assign(count, 0);
    values_.clear();
    // Starting at the largest uint32_t lets the loop lower it. With no records it stays 0, as
    // Delimit leaves it.
    minValues_ = count > 0 ? std::numeric_limits<uint32_t>::max() : 0;
    maxValues_ = 0;
    for (const TDLMSDataType& record : buffer.Items) {
        // A record that is neither a structure nor an array counts 0 values, matching what
        // RecordHeader yields in Delimit.
        const bool composite = record.TypeTag == dtStructure || record.TypeTag == dtArray;
        const uint32_t n = composite ? static_cast<uint32_t>(record.Items.size()) : 0;
        values_.push_back(n);
        minValues_ = std::min(minValues_, n);
        maxValues_ = std::max(maxValues_, n);
    }
}

// All counts are reset first. On a false return they may hold the records delimited so far.
bool TRecordBuffer::Delimit() {
    recordAt_.clear();
    values_.clear();
    minValues_ = maxValues_ = 0;
    try {
        const TByteView bytes(bytes_);
        size_t p = 0;
        // The bytes must start with an array tag, as Take and TakeValue arrange.
        if (bytes.empty() || bytes[p++] != dtArray) return false;
        const uint32_t count = DecodeLength(bytes, p);
        recordAt_.reserve(count);
        values_.reserve(count);
        minValues_ = count > 0 ? std::numeric_limits<uint32_t>::max() : 0;
        for (uint32_t k = 0; k < count; ++k) {
            // Each offset points at the record's own tag.
            recordAt_.push_back(static_cast<uint32_t>(p));
            // The header is read through a copy. p itself moves by skipping the whole record, so
            // records of any type are stepped over.
            size_t q = p;
            uint32_t n = 0;
            if (!RecordHeader(bytes, q, n)) n = 0;
            values_.push_back(n);
            minValues_ = std::min(minValues_, n);
            maxValues_ = std::max(maxValues_, n);
            if (!SkipValue(bytes, p, 1)) return false;
        }
        // Trailing bytes after the last record refuse the buffer. For example, an array of two
        // three-value structures that ends exactly here gives values_ {3,3}, minimum 3 and maximum
        // 3.
        return p == bytes.size();
    } catch (const Exception&) {
        return false;
    }
}

// Decoded: at() raises std::out_of_range for a record or value past the end. Encoded: the record's
// header is read, then the values before the wanted one are skipped, so the cost grows with the
// value's position.
TDLMSDataType TRecordBuffer::Value(size_t record, size_t value) const {
    if (decoded_) return decoded_->Items.at(record).Items.at(value);
    const TByteView bytes(bytes_);
    size_t p = recordAt_.at(record);
    uint32_t count = 0;
    if (!RecordHeader(bytes, p, count) || value >= count) throw Exception("Decode Error: DLMSDataType");
    for (size_t i = 0; i < value; ++i)
        if (!SkipValue(bytes, p, 2)) throw Exception("Decode Error: DLMSDataType");
    TDLMSDataType v;
    v.DecodePlain(bytes, p, 2);
    return v;
}

// The whole record is decoded from its offset, in one step.
TDLMSDataType TRecordBuffer::Record(size_t record) const {
    if (decoded_) return decoded_->Items.at(record);
    size_t p = recordAt_.at(record);
    TDLMSDataType r;
    r.DecodePlain(TByteView(bytes_), p, 1);
    return r;
}

// The sum counts capacities, not sizes. A buffer kept decoded counts only its two vectors and not
// decoded_.
size_t TRecordBuffer::HeldBytes() const {
    return bytes_.capacity() + recordAt_.capacity() * sizeof(uint32_t) + values_.capacity() * sizeof(uint32_t);
}

// ---------------------------------------------------------------- the table

TCaptureColumns CaptureColumns(std::vector<TDLMSDataType>& definitions) {
    // There is one column per definition, in the same order, so a definition's index is its
    // column's index.
    TCaptureColumns columns(definitions.size());
    for (size_t i = 0; i < definitions.size(); ++i) {
        TDLMSDataType& d = definitions[i];
        TCaptureColumn& c = columns[i];
        try {
            // The class id is truncated to 16 bits.
            c.ClassId = static_cast<uint16_t>(TCaptureObjectDefinitionStruct::GetClassId(d).AsUInt64());
            const TBytes& name = TCaptureObjectDefinitionStruct::GetLogicalName(d).Bytes;
            // This copies the first six bytes of the logical name.
            std::copy(name.begin(), name.begin() + 6, c.LogicalName.begin());
            // The index is kept as a signed byte. A negative one is treated as a method below and
            // in LayOut.
            c.Index = static_cast<int8_t>(TCaptureObjectDefinitionStruct::GetAttributeIndex(d).AsInt64());
            c.Title = ColumnTitle(c.LogicalName, c.ClassId, c.Index);
        } catch (const Exception& e) {
            // The column is reset so that a broken definition keeps only its error: class 0, a
            // zero name, index 0 and no title.
            c = TCaptureColumn();
            c.Error = e.Message();
        }
    }
    return columns;
}

TProfileRecords::TProfileRecords(std::shared_ptr<const TRecordBuffer> buffer,
                                 std::shared_ptr<const TCaptureColumns> capture, const std::vector<TShownColumn>& shown,
                                 const TDLMSObjectList* objectList, TStore store)
    : buffer_(std::move(buffer)), capture_(std::move(capture)), store_(std::move(store)), cache_(kCacheSize) {
    // The columns a record reaches (a broken one raises, as making its first
    // cell does).
    const uint32_t most = buffer_->MaxValues();
    // Columns are taken in the order shown. The first one at or past the most values any record
    // has ends the list, and the columns after it are dropped too.
    columns_.reserve(shown.size());
    for (const TShownColumn& s : shown) {
        if (s.Position >= most) break;
        // at() raises for a shown column outside the capture list.
        const TCaptureColumn& capture = capture_->at(s.Column);
        // Only a broken column that some record reaches raises.
        if (!capture.Error.empty()) throw Exception(capture.Error);
        TRecordColumn c;
        c.Position = s.Position;
        // This points into *capture_, which the records hold for their whole life.
        c.Capture = &capture;
        c.ClassId = capture.ClassId;
        c.LogicalName = capture.LogicalName;
        c.Index = capture.Index;
        columns_.push_back(c);
    }
    // The object list as the records are made: scaler, unit, access rights.
    const TColumnObjects objects(objectList, columns_);
    for (TRecordColumn& c : columns_) {
        const TDLMSObjectElement* e = objects.Find(c.LogicalName, c.ClassId);
        if (!e) continue;
        c.Listed = true;
        c.Scaler = e->GetScaler();
        c.Unit = e->GetUnit();
        // Index 0 leaves Access 0 and Writable false. MakeCell then keeps the flags it has.
        if (c.Index > 0) {
            c.Access = e->GetAttributeAccess(c.Index);
            c.Writable = (c.Access & 0x02) != 0;
        } else if (c.Index < 0) {
            c.Access = e->GetMethodAccess(-c.Index);
            c.Writable = (c.Access & 0x01) != 0;
        }
    }
    // The cells of a record of v values: the columns whose value lies below
    // v (from one past the last column's value on: all of them).
    const size_t last = columns_.empty() ? 0 : columns_.back().Position + 1;
    cellsFor_.assign(last + 1, 0);
    size_t n = 0;
    for (size_t v = 0; v <= last; ++v) {
        while (n < columns_.size() && columns_[n].Position < v) ++n;
        cellsFor_[v] = static_cast<uint32_t>(n);
    }
}

TProfileRecords::~TProfileRecords() = default;

size_t TProfileRecords::CellCount(size_t record) const {
    const uint32_t v = buffer_->Values(record);
    // A value count past the table reaches every column.
    return v < cellsFor_.size() ? cellsFor_[v] : columns_.size();
}

size_t TProfileRecords::TotalCells() const {
    size_t n = 0;
    // This visits every record once per call, with no cached sum.
    for (size_t k = 0; k < buffer_->Records(); ++k) n += CellCount(k);
    return n;
}

TDLMSObject* TProfileRecords::Formatter(const TRecordColumn& column) const {
    // The key includes the listed flag and the index. So a listed column's scaler and unit, set
    // before each use, never reach an unlisted column's object.
    std::unique_ptr<TDLMSObject>& object = formatters_[{column.ClassId, column.Listed, column.Index}];
    if (!object) object = CreateDLMSObject(static_cast<int16_t>(column.ClassId));
    return object.get();
}

std::string TProfileRecords::Text(size_t record, size_t cell, bool* failed) const {
    const TRecordColumn& c = columns_.at(cell);
    std::string error;
    std::string text;
    try {
        const TDLMSDataType value = buffer_->Value(record, c.Position);
        TDLMSObject* object = Formatter(c);
        // The column's scaler and unit before the value, as an object made
        // for the column holds them.
        if (c.Listed) object->SetScalerUnit(c.Scaler, c.Unit);
        text = FormatColumnValue(*object, value, c.Index, c.Listed, &error);
        // The store sees the cell's name, class, index and value type along with its text.
        if (store_) {
            TParamElement shape;
            shape.LogicalName = c.LogicalName;
            shape.ClassId = c.ClassId;
            shape.Index = c.Index;
            shape.DataType = value.TypeTag;
            store_(shape, text);
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    // failed reports either a format error or an exception. The text returned is whatever was made
    // before it.
    if (failed) *failed = !error.empty();
    return text;
}

const TProfileRecords::TCachedText& TProfileRecords::Cached(size_t record, size_t cell) const {
    // With four columns, record 3, cell 2 gives key 3*5+2 = 17 and slot 17. The cache is
    // direct-mapped: keys that differ by a multiple of kCacheSize share a slot, and each evicts
    // the other.
    const int64_t key = static_cast<int64_t>(record) * static_cast<int64_t>(columns_.size() + 1) +
                        static_cast<int64_t>(cell);
    TCachedText& slot = cache_[static_cast<size_t>(key) % kCacheSize];
    // A key of -1 marks an empty slot. LayOut empties every slot.
    if (slot.Key != key) {
        slot.Text = Text(record, cell, &slot.Failed);
        slot.Key = key;
    }
    return slot;
}

std::unique_ptr<TParamElement> TProfileRecords::MakeCell(size_t record, size_t cell) const {
    const TRecordColumn& c = columns_.at(cell);
    std::unique_ptr<TParamElement> p(new TProfileCell);
    // The title is the record's number, counted from 1.
    p->Title = std::to_string(record + 1);
    p->LogicalName = c.LogicalName;
    p->ClassId = c.ClassId;
    p->Index = c.Index;
    p->CellColumn = static_cast<int32_t>(cell);
    p->CellRecord = static_cast<int32_t>(record);
    p->Access = c.Access;
    // The writable flag changes only for listed columns that name an attribute or a method. Other
    // cells keep their default flags.
    if (c.Listed && c.Index != 0) p->Flags = c.Writable ? (p->Flags | kParamWritable) : (p->Flags & ~kParamWritable);
    std::string error;
    try {
        const TDLMSDataType value = buffer_->Value(record, c.Position);
        p->DataType = value.TypeTag;
        TDLMSObject* object = Formatter(c);
        if (c.Listed) object->SetScalerUnit(c.Scaler, c.Unit);
        std::string text = FormatColumnValue(*object, value, c.Index, c.Listed, &error);
        // The store gets the full parameter before ValueText is set.
        if (store_) store_(*p, text);
        p->ValueText = std::move(text);
    } catch (const std::exception& e) {
        error = e.what();
    }
    p->ErrorText = error;
    // Where the layout put it.
    const auto [row, column] = Where(record, cell);
    p->GridRow = row;
    p->GridColumn = column;
    return p;
}

void TProfileRecords::ForEachCell(const std::function<void(const TParamElement&)>& visit) const {
    for (size_t k = 0; k < buffer_->Records(); ++k)
        for (size_t c = 0; c < CellCount(k); ++c) visit(*MakeCell(k, c));
}

// ---------------------------------------------------------------- layout

namespace {

// The column fills the low 16 bits, so distinct keys need columns from 0 to 65535.
int64_t PlaceKey(int32_t part, int32_t column) { return (static_cast<int64_t>(part) << 16) | column; }

// The own rows of one record (or of every record without frame rows of its
// title) as the frame grid fills them: the rows holding a column are always
// the first ones, so the first free row of a column is found at once.
class TOwnRows {
public:
    // A new row (a cell of class 0).
    int32_t Add() { return rows_++; }
    // The first row whose column is free, made when there is none; the
    // column is then used there.
    int32_t Take(int32_t column) {
        // Take(3) on fresh rows returns row 0 and makes row 1. Take(3) again returns 1 and makes
        // row 2. Take(4) then returns 0. Add does not mark columns, so a later Take may land in a
        // row made by Add.
        int32_t& filled = filled_[column];
        if (filled == rows_) ++rows_;
        // The column now holds one more first row.
        return filled++;
    }
    int32_t Rows() const { return rows_; }

private:
    int32_t rows_ = 0;
    std::unordered_map<int32_t, int32_t> filled_;  // by column: how many first rows hold it
};

}  // namespace

int32_t TProfileRecords::LayOut(const TRecordGrid& grid) {
    // Every piece of the earlier layout is cleared, so LayOut can run again on a new grid.
    frameRows_ = grid.FrameRows;
    titled_.clear();
    inFrameRows_.clear();
    at_.clear();
    rowStart_.clear();
    const size_t n = columns_.size();
    gridColumn_.assign(n, -1);
    place_.assign(n, TPlace{});
    rowsAfter_.assign(n + 1, 0);
    // The columns, in the order the cells first reach them.
    for (size_t c = 0; c < n; ++c) {
        const TRecordColumn& col = columns_[c];
        // A class-0 column with a nonzero index gets no grid column and keeps -1.
        if (col.Index == 0 || col.ClassId != 0) gridColumn_[c] = grid.Column(col.Title());
    }
    // Where each cell goes in a record without frame rows of its title.
    TOwnRows own;
    for (size_t c = 0; c < n; ++c) {
        const TRecordColumn& col = columns_[c];
        const int32_t g = gridColumn_[c];
        TPlace& at = place_[c];
        // A class-0 cell opens a new own row. Other cells need an index and a grid column above 0,
        // or they go nowhere.
        if (col.ClassId == 0) {
            at.Part = own.Add();
            at.Column = g;
        } else if (col.Index != 0 && g > 0) {
            at.Part = own.Take(g);
            at.Column = g;
        }
        // Cells are appended in cell order. CellAt relies on this to stop at a record's cell
        // count.
        if (at.Part >= 0 && at.Column > 0) at_[PlaceKey(at.Part, at.Column)].push_back(static_cast<int32_t>(c));
        // rowsAfter_[c+1] is the own rows a record of c+1 cells needs. For cells in grid columns
        // 2, 2 and 4, Take gives rows 0, 1 and 0, so rowsAfter_ is {0,1,2,2}.
        rowsAfter_[c + 1] = own.Rows();
    }
    // Records whose number titles frame rows: those rows first.
    const size_t records = buffer_->Records();
    for (int32_t r = 1; r <= grid.FrameRows; ++r) {
        const std::string caption = grid.Caption(r);
        // A caption counts only as a decimal number without a leading zero. Ten digits at most
        // keeps stoull from overflowing.
        if (caption.empty() || caption.size() > 10 || caption[0] == '0' ||
            caption.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const uint64_t number = std::stoull(caption);
        // Out-of-range numbers are skipped. When several frame rows carry the same number, only
        // the first frame row's pass runs.
        if (number == 0 || number > records || titled_.count(number - 1)) continue;
        const size_t k = number - 1;
        const std::vector<int32_t> frameRows = grid.RowsTitled(caption);
        TTitled t;
        const size_t cells = CellCount(k);
        t.Places.assign(cells, TPlace{});
        t.FrameRow.assign(cells, -1);
        // Each frame-row cell is taken at most once by this record.
        std::map<std::pair<int32_t, int32_t>, bool> filled;  // frame rows' columns this record filled
        TOwnRows mine;
        for (size_t c = 0; c < cells; ++c) {
            const TRecordColumn& col = columns_[c];
            const int32_t g = gridColumn_[c];
            TPlace& at = t.Places[c];
            if (col.ClassId == 0) {
                at.Part = mine.Add();
                at.Column = g;
            } else if (col.Index != 0 && g > 0) {
                at.Column = g;
                // The first titled row whose column the grid leaves free and this record has not
                // filled takes the cell. Without one, the cell goes to an own row.
                for (int32_t fr : frameRows)
                    if (!grid.Used(fr, g) && !filled.count({fr, g})) {
                        filled[{fr, g}] = true;
                        t.FrameRow[c] = fr;
                        break;
                    }
                if (t.FrameRow[c] < 0) at.Part = mine.Take(g);
            }
            // Grid rows count from 1, so a frame row found is above 0.
            if (t.FrameRow[c] > 0) inFrameRows_[{t.FrameRow[c], g}] = TRecordCell{static_cast<int64_t>(k), static_cast<int32_t>(c)};
        }
        t.Rows = mine.Rows();
        titled_[k] = std::move(t);
    }
    // Own rows: one per record unless some record needs another number.
    const auto rowsOf = [this](size_t k) -> int32_t {
        auto t = titled_.find(k);
        return t != titled_.end() ? t->second.Rows : rowsAfter_[CellCount(k)];
    };
    const auto cellsOf = [this](uint32_t values) -> size_t {
        return values < cellsFor_.size() ? cellsFor_[values] : columns_.size();
    };
    // rowsAfter_ and cellsFor_ never decrease. So when the records with the fewest and the most
    // values each need one row, every record does. No records counts as regular.
    regular_ = titled_.empty() && (records == 0 || (rowsAfter_[cellsOf(buffer_->MinValues())] == 1 &&
                                                    rowsAfter_[cellsOf(buffer_->MaxValues())] == 1));
    int64_t total = 0;
    if (regular_) {
        total = static_cast<int64_t>(records);
    } else {
        // Prefix sums of rows, clamped to 32 bits, end with the total. Rows of 1, 2 and 1 give
        // {0,1,3,4}.
        rowStart_.reserve(records + 1);
        for (size_t k = 0; k < records; ++k) {
            rowStart_.push_back(static_cast<uint32_t>(std::min<int64_t>(total, std::numeric_limits<uint32_t>::max())));
            total += rowsOf(k);
        }
        rowStart_.push_back(static_cast<uint32_t>(std::min<int64_t>(total, std::numeric_limits<uint32_t>::max())));
    }
    // The grid's rows are counted in 32 bits: what lies beyond is not shown.
    ownRows_ = static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max() - frameRows_ - 1));
    // Every slot is emptied, so each cell's text is made again after a layout.
    for (TCachedText& slot : cache_) slot.Key = -1;
    return ownRows_;
}

std::pair<int32_t, int32_t> TProfileRecords::Where(size_t record, size_t cell) const {
    if (auto t = titled_.find(record); t != titled_.end()) {
        // A cell past a titled record's cell count has no place.
        if (cell >= t->second.Places.size()) return {-1, -1};
        const TPlace& at = t->second.Places[cell];
        // A frame-row cell shows in the frame row, not in the record's own rows.
        if (t->second.FrameRow[cell] > 0) return {t->second.FrameRow[cell], at.Column};
        return {at.Part >= 0 ? FirstRow(record) + at.Part : -1, at.Column};
    }
    if (cell >= place_.size()) return {-1, -1};
    const TPlace& at = place_[cell];
    return {at.Part >= 0 ? FirstRow(record) + at.Part : -1, at.Column};
}

int32_t TProfileRecords::FirstRow(size_t record) const {
    const int64_t own = regular_ ? static_cast<int64_t>(record) : static_cast<int64_t>(rowStart_.at(record));
    // With three frame rows, record 0 of a regular table starts at grid row 4.
    return static_cast<int32_t>(frameRows_ + 1 + own);
}

bool TProfileRecords::RecordOfRow(int32_t row, size_t& record, int32_t& part) const {
    const int64_t own = static_cast<int64_t>(row) - frameRows_ - 1;
    // Rows of the frame, or past the clamped own rows, belong to no record.
    if (own < 0 || own >= ownRows_) return false;
    if (regular_) {
        record = static_cast<size_t>(own);
        part = 0;
        return true;
    }
    // upper_bound finds the first start above own. With {0,1,3,4}, own 2 gives record 1, part 1. A
    // record with no rows shares its start with the next record, so it is never returned.
    auto it = std::upper_bound(rowStart_.begin(), rowStart_.end(), static_cast<uint32_t>(own));
    if (it == rowStart_.begin()) return false;
    record = static_cast<size_t>(it - rowStart_.begin() - 1);
    part = static_cast<int32_t>(own - rowStart_[record]);
    return record < buffer_->Records();
}

std::string TProfileRecords::Caption(int32_t row) const {
    size_t record = 0;
    int32_t part = 0;
    // Here row counts own rows from 0, so it is shifted past the frame rows. Every own row of a
    // record gets the same number.
    if (!RecordOfRow(frameRows_ + 1 + row, record, part)) return {};
    return std::to_string(record + 1);
}

TRecordCell TProfileRecords::CellAt(int32_t gridRow, int32_t column) const {
    // The cells of titled records shown in frame rows are looked up directly.
    if (gridRow <= frameRows_) {
        auto it = inFrameRows_.find({gridRow, column});
        return it != inFrameRows_.end() ? it->second : TRecordCell{};
    }
    size_t record = 0;
    int32_t part = 0;
    if (!RecordOfRow(gridRow, record, part)) return {};
    const size_t cells = CellCount(record);
    int32_t cell = -1;
    if (auto t = titled_.find(record); t != titled_.end()) {
        // The last of its cells placed there is shown.
        for (size_t c = 0; c < t->second.Places.size(); ++c) {
            const TPlace& at = t->second.Places[c];
            // Frame-row cells are left out. Of the cells in this part and column, the one latest
            // in order is shown.
            if (t->second.FrameRow[c] < 0 && at.Part == part && at.Column == column) cell = static_cast<int32_t>(c);
        }
    } else if (auto it = at_.find(PlaceKey(part, column)); it != at_.end()) {
        for (int32_t c : it->second) {
            // The list runs in cell order, so cells the record lacks end the search.
            if (static_cast<size_t>(c) >= cells) break;
            cell = c;
        }
    }
    if (cell < 0) return {};
    return TRecordCell{static_cast<int64_t>(record), cell};
}

std::string TProfileRecords::CellText(const TRecordCell& cell) const {
    if (!cell) return {};
    // Texts come through the cache, so painting the same cell again does not reformat it.
    return Cached(static_cast<size_t>(cell.Record), static_cast<size_t>(cell.Cell)).Text;
}

bool TProfileRecords::CellFailed(const TRecordCell& cell) const {
    return cell && Cached(static_cast<size_t>(cell.Record), static_cast<size_t>(cell.Cell)).Failed;
}

std::unique_ptr<TParamElement> TProfileRecords::CellParam(const TRecordCell& cell) const {
    if (!cell) return nullptr;
    // Parameters are made anew on each call and are not cached.
    return MakeCell(static_cast<size_t>(cell.Record), static_cast<size_t>(cell.Cell));
}
