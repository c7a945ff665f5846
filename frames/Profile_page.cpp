// The load-profile page's working without widgets (see Profile_page.h).

#include "Profile_page.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "Cosem_classes.h"
#include "Dlms_factory.h"
#include "Dlmsprofilegeneric.h"
#include "Frame_cfg.h"
#include "Host.h"
#include "Language.h"
#include "Logical_name.h"
#include "Page_dialogs.h"
#include "Profile_cells.h"
#include "Text_codec.h"

namespace {

constexpr int kBufferAttribute = 2;
constexpr int kCaptureObjectsAttribute = 3;
constexpr int kEntryMaximum = 999999;

bool IsProfileRow(const TParamElement& p, int attribute) {
    return p.ClassId == kClassProfileGeneric && p.Index == attribute;
}

// The capture objects an object holds (attribute 3 of a profile generic
// object), or null.
std::vector<TDLMSDataType>* CaptureObjectsOf(TDLMSObject* object) {
    if (!object) return nullptr;
    TDLMSDataType* value = AttributeAs<TDLMSDataType>(object->GetAttributeValue(kCaptureObjectsAttribute));
    return value ? &value->Items : nullptr;
}

// The first row of the frame that reads attribute `attribute` of a profile,
// or null.
const TParamElement* FirstProfileRow(const TFrameElement& frame, int attribute) {
    for (const auto& p : frame.Params)
        if (p && (p->Flags & kParamRead) && IsProfileRow(*p, attribute)) return p.get();
    return nullptr;
}

// Why a read (or CFG load) made no records although the frame reads a
// profile: it reads its buffer but not its capture_objects (or the other way
// round), or the two rows are of different profiles. Logged in red; nothing
// when the frame reads neither row or a row only failed (its cell says why).
void ExplainMissingRecords(const TFrameElement& frame, const TDLMSObject* buffer, const TDLMSObject* captureObjects,
                           const std::array<uint8_t, 6>& bufferName, const std::array<uint8_t, 6>& captureName) {
    const TParamElement* bufferRow = FirstProfileRow(frame, kBufferAttribute);
    const TParamElement* captureRow = FirstProfileRow(frame, kCaptureObjectsAttribute);
    std::string text;
    if (bufferRow && !captureRow)
        text = Translate("Frame/NoCaptureObjectsRowText") + ": " + LogicalNameToStr(bufferRow->LogicalName.data());
    else if (captureRow && !bufferRow)
        text = Translate("Frame/NoBufferRowText") + ": " + LogicalNameToStr(captureRow->LogicalName.data());
    else if (buffer && captureObjects && bufferName != captureName)
        text = Translate("Frame/ProfileRowsDifferText") + ": " + LogicalNameToStr(bufferName.data()) + ", " +
               LogicalNameToStr(captureName.data());
    if (!text.empty()) Host().ReportMessage(text, clError, kLogKindNormal);
}

uint16_t ColumnNumber(long index) {
    return index < 0 ? 0 : static_cast<uint16_t>(std::min<long>(index + 1, UINT16_MAX));
}

}  // namespace

// ---------------------------------------------------------------- selection

TProfileSelection TProfileSelection::Initial(const TProfileStamp& now) {
    TProfileSelection s;
    s.From = now;
    s.To = now;
    return s;
}

TProfileStamp LocalNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    TProfileStamp t;
    t.Year = static_cast<uint16_t>(local.tm_year + 1900);
    t.Month = static_cast<uint16_t>(local.tm_mon + 1);
    t.Day = static_cast<uint16_t>(local.tm_mday);
    t.Hour = static_cast<uint16_t>(local.tm_hour);
    t.Minute = static_cast<uint16_t>(local.tm_min);
    t.Second = static_cast<uint16_t>(std::min(local.tm_sec, 59));
    t.Millisecond = static_cast<uint16_t>(ms);
    return t;
}

// ---------------------------------------------------------------- page

std::unique_ptr<TParamElement> CopyUserParam(const TParamElement& p) {
    auto q = std::make_unique<TParamElement>();
    q->Kind = kParamKindUser;
    q->Access = p.Access;
    q->Title = p.Title;
    q->Flags = p.Flags;
    q->ClassId = p.ClassId;
    q->LogicalName = p.LogicalName;
    q->Index = p.Index;
    q->DataType = p.DataType;
    q->Column = p.Column;
    q->ValueText = p.ValueText;
    q->ErrorText = p.ErrorText;
    q->GridRow = p.GridRow;
    q->GridColumn = p.GridColumn;
    // Value pointed into a buffer that goes with this read: not kept.
    q->CellColumn = p.CellColumn;
    q->CellRecord = p.CellRecord;
    return q;
}

TProfilePage::TProfilePage() { Selection = TProfileSelection::Initial(LocalNow()); }

TProfilePage::~TProfilePage() { *self_ = nullptr; }

void TProfilePage::LayOut() {
    BuildRows(nullptr, 0, 0);
    Notify(TFrameChange::Rows);
}

void TProfilePage::SetNode(TProfileElement* meter, TFrameElement* frame) {
    if (frame != Frame() && keptObject_) {
        // The frame shown so far gets its buffer back.
        DecodeKeptBuffer();
        ForgetKeptBuffer();
    }
    SetNodeData(meter, frame);
    if (!meter || !frame) return;
    for (const auto& p : frame->Params) {
        if (p && (p->Flags & kParamRead) &&
            (IsProfileRow(*p, kBufferAttribute) || IsProfileRow(*p, kCaptureObjectsAttribute)))
            p->Flags |= kParamLocked;
    }
    LayOut();
}

void TProfilePage::EnableColumns(bool enabled) {
    ColumnsButtonEnabled = enabled;
    Notify(TFrameChange::Controls);
}

void TProfilePage::TakeSelectedValueRange() {
    FromSelectedValue = ColumnNumber(ReadColumns.First());
    ToSelectedValue = ColumnNumber(ReadColumns.Last());
}

void TProfilePage::ResetData() {
    // What is being typed in the controls counts.
    Notify(TFrameChange::TakeInput);
    const TProfileSelection& controls = Selection;
    TFrameElement* frame = Frame();
    ForgetKeptBuffer();
    CaptureObjectsObject = nullptr;
    BufferObject = nullptr;
    taker_.reset();
    captured_.reset();
    captureTaker_.reset();
    captureColumns_.reset();
    requested_ = false;
    requestColumns_.Clear();
    ReadMode = controls.Mode;
    PeriodFrom = controls.From;
    PeriodTo = controls.To;
    EntryFrom = static_cast<uint32_t>(std::clamp(controls.EntryFrom, 0, kEntryMaximum));
    EntryTo = static_cast<uint32_t>(std::clamp(controls.EntryTo, 0, kEntryMaximum));
    ReadColumns = ColumnSelection;
    TakeSelectedValueRange();
    if (!frame) return;
    if (TakeUserParams) {
        TakeUserParams = false;
        UserParams.Clear();
        for (const auto& p : frame->Params)
            if (p) UserParams.push_back(CopyUserParam(*p));
    } else {
        frame->Params.Clear();
        for (const auto& p : UserParams) frame->Params.push_back(CopyUserParam(*p));
        LayOut();
    }
}

int TProfilePage::GetAccessSelection(TParamElement* param, TBytes& out) {
    out.clear();
    if (!param || !IsProfileRow(*param, kBufferAttribute)) return 0;
    if (ReadMode == kReadPeriod)
        out = RangeDescriptor(PeriodFrom, PeriodTo, Columns, ReadColumns);
    else if (ReadMode == kReadEntries)
        out = EntryDescriptor(EntryFrom, EntryTo, FromSelectedValue, ToSelectedValue);
    // Until a buffer row's value is kept, the latest buffer request is the
    // one whose reply the records are made from.
    if (!BufferObject) {
        requested_ = true;
        requestMode_ = ReadMode;
        requestColumns_ = ReadColumns;
    }
    return 1;
}

// Takes a buffer's reply on the read worker's thread. What it takes is read
// on the window thread only after the worker's next synchronised step.
class TProfilePage::TBufferTaker : public TValueTaker {
public:
    explicit TBufferTaker(const TParamElement* row) : Row(row) {}
    void Take(TByteView reply, size_t& pos, TDLMSObject& object, int index) override {
        auto buffer = std::make_shared<TRecordBuffer>();
        buffer->Take(reply, pos, object, index);
        Buffer = std::move(buffer);
    }
    const TParamElement* const Row;  // identity only
    std::shared_ptr<const TRecordBuffer> Buffer;
};

// Decodes the capture objects into the row's object on the read worker's
// thread as the frame worker would, and works out their columns and the copy
// the page's Columns take, there too.
class TProfilePage::TCaptureTaker : public TValueTaker {
public:
    explicit TCaptureTaker(const TParamElement* row) : Row(row) {}
    void Take(TByteView reply, size_t& pos, TDLMSObject& object, int index) override {
        object.DecodeAttribute(reply, pos, index);
        if (std::vector<TDLMSDataType>* definitions = CaptureObjectsOf(&object)) {
            Columns = std::make_shared<const TCaptureColumns>(CaptureColumns(*definitions));
            Copy = *definitions;
        }
    }
    const TParamElement* const Row;  // identity only
    std::shared_ptr<const TCaptureColumns> Columns;
    std::vector<TDLMSDataType> Copy;
};

std::shared_ptr<TValueTaker> TProfilePage::TakeValueOf(TParamElement* param) {
    // Only the rows the records are made from: the first buffer and
    // capture_objects rows of the read; a second one shows its value as
    // every row does.
    if (!param) return nullptr;
    if (IsProfileRow(*param, kBufferAttribute) && !BufferObject) {
        taker_ = std::make_shared<TBufferTaker>(param);
        return taker_;
    }
    if (IsProfileRow(*param, kCaptureObjectsAttribute) && !CaptureObjectsObject) {
        captureTaker_ = std::make_shared<TCaptureTaker>(param);
        return captureTaker_;
    }
    return nullptr;
}

int TProfilePage::ShowValue(TParamElement* param, std::string& text) {
    if (!param) return 0;
    // The kept buffer's object took another value.
    if (keptObject_ && param->Object.get() == keptObject_) ForgetKeptBuffer();
    if (param->ClassId == kClassProfileGeneric && param->Object) {
        if (param->Index == kBufferAttribute && !BufferObject) {
            BufferObject = param->Object.get();
            BufferName = param->LogicalName;
            // Where its value is: taken by the worker, kept from before, or
            // in the object.
            if (taker_ && taker_->Row == param && taker_->Buffer)
                captured_ = taker_->Buffer;
            else if (again_ && param->Object.get() == againObject_)
                captured_ = again_;
            else
                captured_.reset();
            taker_.reset();
            std::string().swap(text);  // the text of a whole buffer: its memory goes too
            return 1;
        }
        if (param->Index == kCaptureObjectsAttribute && !CaptureObjectsObject) {
            CaptureObjectsObject = param->Object.get();
            CaptureObjectsName = param->LogicalName;
            std::vector<TDLMSDataType>* definitions = CaptureObjectsOf(CaptureObjectsObject);
            // What the worker worked out of them (the last reference to the
            // taker, and what Columns does not take, goes with the worker).
            std::shared_ptr<TCaptureTaker> taken = std::move(captureTaker_);
            if (taken && taken->Row != param) taken.reset();
            captureColumns_ = taken ? taken->Columns : nullptr;
            const size_t count = definitions ? definitions->size() : 0;
            if (count != ReadColumns.Size()) {
                EnableColumns(false);
                Columns.clear();
                ColumnSelection.Clear();
                ReadColumns.Clear();
                if (taken && taken->Copy.size() == count)
                    Columns = std::move(taken->Copy);
                else if (definitions)
                    Columns = *definitions;
                ColumnSelection = TColumnBits(count, true);
                ReadColumns = TColumnBits(count, true);
                // Every column is chosen now: a request made after this
                // one asks for every column, by entry range as well.
                TakeSelectedValueRange();
                EnableColumns(!ReadColumns.Empty());
            }
            text.clear();
            return 1;
        }
    }
    return TUserFrameLogic::ShowValue(param, text);
}

void TProfilePage::ProcessData() {
    TFrameElement* frame = Frame();
    TProfileElement* meter = Profile();
    if (!frame) return;
    if (keptObject_ && HoldsKeptBuffer()) {
        // Records made again from the buffer kept as bytes.
        again_ = records_->SharedBuffer();
        againObject_ = keptObject_;
    }
    const bool dropped = records_ != nullptr;
    ForgetKeptBuffer();
    if (!BufferObject && !CaptureObjectsObject) {
        for (const auto& p : frame->Params)
            if (p && (IsProfileRow(*p, kBufferAttribute) || IsProfileRow(*p, kCaptureObjectsAttribute)))
                ShowValue(p.get(), p->ValueText);
    }
    again_.reset();
    againObject_ = nullptr;
    TDLMSObject* bufferObject = BufferObject;
    TDLMSObject* captureObject = CaptureObjectsObject;
    std::shared_ptr<const TRecordBuffer> captured = std::move(captured_);
    captured_.reset();
    std::shared_ptr<const TCaptureColumns> captureColumns = std::move(captureColumns_);
    captureColumns_.reset();
    BufferObject = nullptr;
    CaptureObjectsObject = nullptr;
    if (!bufferObject || !captureObject || BufferName != CaptureObjectsName) {
        ExplainMissingRecords(*frame, bufferObject, captureObject, BufferName, CaptureObjectsName);
        // Records let go above leave the table with the frame's rows.
        if (dropped) LayOut();
        return;
    }

    // The buffer: as the worker took it, or from the object's value (a CFG
    // file's), whose decoded records then go.
    TDLMSDataType* decoded = AttributeAs<TDLMSDataType>(bufferObject->GetAttributeValue(kBufferAttribute));
    if (!captured && decoded) {
        auto buffer = std::make_shared<TRecordBuffer>();
        buffer->TakeValue(*decoded);
        captured = std::move(buffer);
    }
    std::vector<TDLMSDataType>* definitions = CaptureObjectsOf(captureObject);
    // The reply holds what the buffer's request asked for.
    TRecordLayout layout;
    layout.Definitions = definitions;
    layout.ReadColumns = requested_ ? &requestColumns_ : &ReadColumns;
    layout.ReadMode = requested_ ? requestMode_ : ReadMode;
    const TColumnBits& asked = *layout.ReadColumns;
    const size_t chosen = asked.CountSet();
    // A partial column choice made for a capture-object list of another
    // length cannot be matched to the columns read now: no records then.
    const bool matched = !definitions || asked.Size() == definitions->size() || layout.ReadMode == kReadAllRecords ||
                         chosen == 0 || chosen == asked.Size();

    // The records first (a broken capture object a record reaches raises
    // here and leaves the frame as it was), then the frame's own rows.
    std::shared_ptr<TProfileRecords> records;
    if (captured && definitions && matched) {
        // The page's StoreValue appends the device description; the frame
        // keeps the records for its other readers (the chart) as well, which
        // may outlive the page.
        TCellStore store = [self = self_](TParamElement& cell, std::string& text) {
            if (*self) (*self)->StoreValue(&cell, text);
        };
        // The columns as the worker worked them out, or now (a CFG file's).
        if (!captureColumns || captureColumns->size() != definitions->size())
            captureColumns = std::make_shared<const TCaptureColumns>(CaptureColumns(*definitions));
        records = std::make_shared<TProfileRecords>(captured, captureColumns, ShownColumns(layout),
                                                    meter ? &meter->ObjectList : nullptr, std::move(store));
    }
    // The frame's rows, in order, without empty places; rows that are read
    // get a value object when they have none.
    std::erase(frame->Params, nullptr);
    for (auto& p : frame->Params)
        if (p && (p->Flags & kParamRead) && p->ClassId != 0 && p->Index != 0 && !(p->Flags & kParamLocked) && !p->Object)
            p->Object = CreateDLMSObject(static_cast<int16_t>(p->ClassId));
    if (records) {
        records_ = std::move(records);
        heldColumns_ = HeldColumns(layout);
        heldCount_ = definitions->size();
        keptObject_ = bufferObject;
        keptFrame_ = frame;
        // The decoded records go: the bytes hold them (unless they have none).
        if (decoded && records_->Buffer().Encoded()) std::vector<TDLMSDataType>().swap(decoded->Items);
        SetRecordBlock(records_.get());
        frame->RecordCells = records_;
    }
    LayOut();
}

const std::string& TProfilePage::ParamColumn(const TParamElement& param) const {
    if (param.Kind == kParamKindProfileCell && param.Column.empty() && param.CellColumn >= 0 && records_ &&
        static_cast<size_t>(param.CellColumn) < records_->Columns().size())
        return records_->Columns()[static_cast<size_t>(param.CellColumn)].Title();
    return param.Column;
}

// ---------------------------------------------------------------- the kept buffer

bool TProfilePage::HoldsKeptBuffer() const {
    TFrameElement* frame = Frame();
    if (!keptObject_ || !records_ || !frame || frame != keptFrame_) return false;
    for (const auto& p : frame->Params)
        if (p && p->Object.get() == keptObject_) return IsProfileRow(*p, kBufferAttribute);
    return false;
}

size_t TProfilePage::KeptBufferBytes() const { return records_ ? records_->Buffer().HeldBytes() : 0; }

bool TProfilePage::DecodeKeptBuffer() {
    if (!HoldsKeptBuffer() || !records_->Buffer().Encoded()) return false;
    try {
        size_t pos = 0;
        keptObject_->DecodeAttribute(records_->Buffer().Bytes(), pos, kBufferAttribute);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TProfilePage::DropDecodedBuffer() {
    if (!HoldsKeptBuffer() || !records_->Buffer().Encoded()) return;
    if (TDLMSDataType* buffer = AttributeAs<TDLMSDataType>(keptObject_->GetAttributeValue(kBufferAttribute)))
        std::vector<TDLMSDataType>().swap(buffer->Items);
}

void TProfilePage::ForgetKeptBuffer() {
    if (!records_ && !keptObject_ && lentRecords_.empty()) return;
    if (keptFrame_ && keptFrame_ == Frame() && keptFrame_->RecordCells == records_) keptFrame_->RecordCells.reset();
    SetRecordBlock(nullptr);
    records_.reset();
    keptObject_ = nullptr;
    keptFrame_ = nullptr;
    heldColumns_.clear();
    heldCount_ = 0;
    lentRecords_.clear();
}

void TProfilePage::ForgetNode() {
    // The frame is going: nothing of it is touched.
    SetRecordBlock(nullptr);
    records_.reset();
    keptObject_ = nullptr;
    keptFrame_ = nullptr;
    heldColumns_.clear();
    heldCount_ = 0;
    lentRecords_.clear();
    taker_.reset();
    captured_.reset();
    captureTaker_.reset();
    captureColumns_.reset();
    CaptureObjectsObject = nullptr;
    BufferObject = nullptr;
    SetNodeData(nullptr, nullptr);
}

const TDLMSDataType* TProfilePage::CellValue(TParamElement& cell) {
    if (cell.Kind != kParamKindProfileCell) return nullptr;
    if (cell.Value) return cell.Value;
    if (!HoldsKeptBuffer() || cell.CellRecord < 0 || cell.CellColumn < 0 ||
        static_cast<size_t>(cell.CellColumn) >= records_->Columns().size() ||
        static_cast<size_t>(cell.CellRecord) >= records_->Buffer().Records())
        return nullptr;
    std::unique_ptr<TDLMSDataType>& record = lentRecords_[cell.CellRecord];
    if (!record) {
        try {
            record = std::make_unique<TDLMSDataType>(records_->Buffer().Record(static_cast<size_t>(cell.CellRecord)));
        } catch (const std::exception&) {
            lentRecords_.erase(cell.CellRecord);
            return nullptr;
        }
    }
    const size_t at = records_->Columns()[static_cast<size_t>(cell.CellColumn)].Position;
    if (at >= record->Items.size()) return nullptr;
    cell.Value = &record->Items[at];
    return cell.Value;
}

TProfilePage::TDecodedBuffer::TDecodedBuffer(TProfilePage& page) : page_(page), decoded_(page.DecodeKeptBuffer()) {}

TProfilePage::TDecodedBuffer::~TDecodedBuffer() {
    if (decoded_) page_.DropDecodedBuffer();
}

TProfilePage::TRecordCells::TRecordCells(TProfilePage& page) : page_(page) {
    if (!page.records_ || !page.HoldsKeptBuffer()) return;
    frame_ = page.Frame();
    own_ = frame_->Params.Count();
    const TProfileRecords& records = *page.records_;
    TProfileCell::Reserve(records.TotalCells());
    try {
        for (size_t k = 0; k < records.Buffer().Records(); ++k)
            for (size_t c = 0; c < records.CellCount(k); ++c) frame_->Params.push_back(records.MakeCell(k, c));
    } catch (...) {
        frame_->Params.resize(static_cast<size_t>(own_));
        throw;
    }
}

TProfilePage::TRecordCells::~TRecordCells() {
    if (frame_ && frame_ == page_.Frame() && frame_->Params.Count() >= own_)
        frame_->Params.resize(static_cast<size_t>(own_));
}

TProfilePage::TCfgBuffer::TCfgBuffer(TProfilePage& page) : decoded_(page) {
    if (!page.HoldsKeptBuffer() || page.heldCount_ == 0) return;
    const std::vector<size_t>& held = page.heldColumns_;
    bool everyColumn = held.size() == page.heldCount_;
    for (size_t j = 0; everyColumn && j < held.size(); ++j) everyColumn = held[j] == j;
    if (everyColumn) return;  // the records hold every column as they are
    TDLMSDataType* buffer = AttributeAs<TDLMSDataType>(page.keptObject_->GetAttributeValue(kBufferAttribute));
    if (!buffer) return;
    std::vector<TDLMSDataType> widened;
    widened.reserve(buffer->Items.size());
    for (const TDLMSDataType& record : buffer->Items) {
        TDLMSDataType full = TDLMSDataType::Structure(
            std::vector<TDLMSDataType>(page.heldCount_, TDLMSDataType::Make(dtNullData)));
        for (size_t j = 0; j < record.Items.size() && j < held.size(); ++j) full.Items[held[j]] = record.Items[j];
        widened.push_back(std::move(full));
    }
    records_.swap(buffer->Items);
    buffer->Items.swap(widened);
    buffer_ = buffer;
}

TProfilePage::TCfgBuffer::~TCfgBuffer() {
    if (buffer_) buffer_->Items.swap(records_);
}

namespace {

// The frame a CFG file is loaded into before the page takes it: its hooks
// do nothing, so that the page's own ShowValue runs once the page has the
// rows.
class TCfgStandIn : public TUserFrameLogic {
public:
    int ShowValue(TParamElement*, std::string&) override { return 0; }
};

// Raises the getters' error for a capture-object definition that the
// records, the column titles and the access bytes cannot be made from.
void CheckCaptureObjects(const TFrameElement& frame) {
    for (const auto& p : frame.Params) {
        if (!p || !IsProfileRow(*p, kCaptureObjectsAttribute)) continue;
        std::vector<TDLMSDataType>* definitions = CaptureObjectsOf(p->Object.get());
        if (!definitions) continue;
        for (TDLMSDataType& d : *definitions) {
            TCaptureObjectDefinitionStruct::GetClassId(d).AsUInt64();
            TCaptureObjectDefinitionStruct::GetLogicalName(d);
            TCaptureObjectDefinitionStruct::GetAttributeIndex(d).AsInt64();
            TCaptureObjectDefinitionStruct::GetDataIndex(d).AsUInt64();
        }
    }
}

// The text of a language key with %1, %2 and %3 replaced by the numbers.
std::string WithNumbers(const std::string& key, size_t first, size_t second, size_t third) {
    std::string text = Translate(key);
    const std::pair<const char*, size_t> marks[] = {{"%1", first}, {"%2", second}, {"%3", third}};
    for (const auto& [mark, number] : marks)
        if (const size_t at = text.find(mark); at != std::string::npos) text.replace(at, 2, std::to_string(number));
    return text;
}

// The record number a record cell's title gives (from 1); 0 for none.
size_t CellRecordNumber(const std::string& title) {
    textcodec::ParsedInteger k;
    if (!textcodec::ParseDecimal(title, k) || k.negative || !textcodec::FitsUnsigned(k, UINT32_MAX)) return 0;
    return static_cast<size_t>(k.magnitude);
}

// The first row of a loaded frame that would give its attribute of a
// profile to the records (it holds a value), or null.
TParamElement* LoadedProfileRow(TFrameElement& frame, int attribute) {
    for (const auto& p : frame.Params)
        if (p && p->Object && p->Kind != kParamKindProfileCell && IsProfileRow(*p, attribute)) return p.get();
    return nullptr;
}

// A loaded buffer whose records hold fewer values than there are capture
// objects (a read that asked for chosen columns only, saved as it came)
// gets each record widened to one value per capture object, every value
// under its own column and null-data where the record holds none: the form
// the page saves and loads. Which columns a record holds is taken from the
// record cells the file keeps after the frame's rows (each names its
// record and its capture object, in the order of the capture objects): the
// values are those columns (a period's reply) or the run of columns from
// the first of them (an entry range's reply, whose unshown columns have no
// cells). Where some record holds every capture object, the reply held
// every column and a shorter record is one that ran out: its values stay
// under the first columns. Returns the mismatch when a short record's
// columns are not said or do not fit it (the load is then refused), else
// "".
std::string PlaceLoadedRecords(TFrameElement& frame, const std::string& fileName) {
    TParamElement* bufferRow = LoadedProfileRow(frame, kBufferAttribute);
    TParamElement* captureRow = LoadedProfileRow(frame, kCaptureObjectsAttribute);
    if (!bufferRow || !captureRow || bufferRow->LogicalName != captureRow->LogicalName) return "";
    std::vector<TDLMSDataType>* definitions = CaptureObjectsOf(captureRow->Object.get());
    TDLMSDataType* buffer = AttributeAs<TDLMSDataType>(bufferRow->Object->GetAttributeValue(kBufferAttribute));
    if (!definitions || definitions->empty() || !buffer) return "";
    const size_t count = definitions->size();
    auto valuesOf = [](const TDLMSDataType& record) -> size_t {
        return record.TypeTag == dtStructure || record.TypeTag == dtArray ? record.Items.size() : 0;
    };
    bool shortRecord = false;
    for (const TDLMSDataType& record : buffer->Items) {
        const size_t n = valuesOf(record);
        if (n >= count) return "";  // the reply held every column
        shortRecord = shortRecord || n > 0;
    }
    if (!shortRecord) return "";

    // The columns the cells of each record name, in order; a cell naming no
    // capture object after the record's previous one spoils its record. (A
    // frame of fixed rows took only its own rows from the file: the cells
    // are read from the file itself.)
    const TCaptureColumns columns = CaptureColumns(*definitions);
    struct TSaid {
        std::vector<size_t> Columns;
        bool Spoilt = false;
    };
    std::map<size_t, TSaid> said;
    const size_t records = buffer->Items.size();
    std::string failure;
    const bool read = ReadCfgParamHeads(
        fileName,
        [&](const TCfgParamHead& cell) {
            if (cell.Kind != kParamKindProfileCell) return;
            const size_t k = CellRecordNumber(cell.Title);
            if (k == 0 || k > records) return;
            TSaid& s = said[k - 1];
            size_t i = s.Columns.empty() ? 0 : s.Columns.back() + 1;
            while (i < count && !(columns[i].Error.empty() && columns[i].ClassId == cell.ClassId &&
                                  columns[i].LogicalName == cell.LogicalName && columns[i].Index == cell.Index))
                ++i;
            if (i < count)
                s.Columns.push_back(i);
            else
                s.Spoilt = true;
        },
        failure);
    if (!read) return failure;

    std::vector<std::vector<size_t>> places(buffer->Items.size());
    for (size_t k = 0; k < buffer->Items.size(); ++k) {
        const size_t n = valuesOf(buffer->Items[k]);
        if (n == 0) continue;
        const auto found = said.find(k);
        if (found == said.end()) return WithNumbers("Frame/RecordColumnsUnsaidText", k + 1, n, count);
        const TSaid& s = found->second;
        if (s.Spoilt || s.Columns.empty()) return WithNumbers("Frame/RecordColumnsDifferText", k + 1, n, count);
        const size_t first = s.Columns.front();
        if (n == s.Columns.size()) {
            places[k] = s.Columns;
        } else if (n > s.Columns.size() && s.Columns.back() < first + n && first + n <= count) {
            for (size_t j = 0; j < n; ++j) places[k].push_back(first + j);
        } else {
            return WithNumbers("Frame/RecordColumnsDifferText", k + 1, n, count);
        }
    }
    for (size_t k = 0; k < buffer->Items.size(); ++k) {
        if (places[k].empty()) continue;
        TDLMSDataType& record = buffer->Items[k];
        std::vector<TDLMSDataType> widened(count, TDLMSDataType::Make(dtNullData));
        for (size_t j = 0; j < places[k].size(); ++j) widened[places[k][j]] = std::move(record.Items[j]);
        record.Items = std::move(widened);
    }
    return "";
}

}  // namespace

bool TProfilePage::LoadCfg(const std::string& fileName, const TCfgProgress& progress) {
    const std::string errorText = Translate("Frame/LoadConfigErrorText");
    TFrameElement* frame = Frame();
    if (!Profile() || !frame) {
        Host().ReportMessage(errorText + ": ERR00", clError, kLogKindNormal);
        return false;
    }
    // The stand-in holds the rows a read would start from (the frame's own,
    // without the records of the last read); the file is loaded and checked
    // there, and only then does the page take it.
    TFrameElement trial;
    SetCfgStandIn(trial, *frame);
    for (const auto& p : TakeUserParams ? frame->Params : UserParams)
        if (p && p->Kind != kParamKindProfileCell) trial.Params.push_back(CopyUserParam(*p));
    TCfgStandIn standIn;
    standIn.SetNodeData(Profile(), &trial);
    if (!LoadFrameCfg(standIn, fileName, progress)) return false;  // logged; nothing changed
    try {
        CheckCaptureObjects(trial);
        // Records saved with the chosen columns only go under their own
        // columns, or the file is refused when it does not say which.
        if (const std::string mismatch = PlaceLoadedRecords(trial, fileName); !mismatch.empty()) {
            Host().ReportMessage(errorText + ": " + mismatch, clError, kLogKindNormal);
            return false;
        }
    } catch (const std::exception& e) {
        Host().ReportMessage(errorText + ": " + e.what(), clError, kLogKindNormal);
        return false;
    }

    try {
        ResetData();
        frame->Subtitle = trial.Subtitle;
        frame->Params.swap(trial.Params);
        // A file saved after a read holds the record cells of that read as
        // well: they are made anew from the loaded buffer.
        std::erase_if(frame->Params, [](const std::unique_ptr<TParamElement>& p) {
            return p && p->Kind == kParamKindProfileCell;
        });
        for (const auto& p : frame->Params)
            if (p && p->Object && p->Index > 0) ShowValue(p.get(), p->ValueText);
        ColumnSelection.Clear();
        ReadColumns.Clear();
        Selection = TProfileSelection::Initial(Now());
        // A load-profile frame's parameters are always the user's own (no
        // built-in table fills them): the loaded set becomes the page's set.
        TakeUserParams = false;
        UserParams.Clear();
        for (const auto& p : frame->Params)
            if (p) UserParams.push_back(CopyUserParam(*p));
        ProcessData();
    } catch (const std::exception& e) {
        // Little is left to fail here (memory): the rows stay as loaded.
        Host().ReportMessage(errorText + ": " + e.what(), clError, kLogKindNormal);
        LayOut();
        return false;
    }
    return true;
}

bool TProfilePage::ApplyColumnChoice(const TColumnBits& chosen) {
    if (chosen.Size() != ColumnSelection.Size()) return false;
    ColumnSelection = chosen;
    return true;
}

int TProfilePage::ChooseColumns(IPageDialogs& dialogs) {
    if (!CanChooseColumns()) return kMrNone;
    // A read may replace the page's columns while the dialog is open: the
    // ticks come back in a copy of the choice they were made for, which
    // ApplyColumnChoice drops when the list changed meanwhile.
    TColumnChoice request{Columns, ColumnSelection, Profile()};
    const int result = dialogs.ChooseColumns(request);
    if (result == kMrOk) ApplyColumnChoice(request.Chosen);
    return result;
}
