// Record cells of a load-profile table (see Profile_cells.h).

#include "Profile_cells.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#include "Dlms_factory.h"
#include "Dlmsobjectlist.h"
#include "Dlmsprofilegeneric.h"
#include "Exception.h"
#include "Logical_name.h"

// ---------------------------------------------------------------- cell blocks

namespace {

// One allocation holding the cells of one read. Cells are handed out in
// order; the block goes when its last cell does.
struct TCellBlock {
    char* begin = nullptr;
    size_t capacity = 0;  // cells
    size_t used = 0;
    size_t live = 0;
};

// The memory of a block. A block of a large table (megabytes: 80,000 cells
// take 15 MB) is mapped on its own, on a huge-page boundary, and asks for
// huge pages, so that its first use costs a few page faults instead of
// thousands; it ends on an ordinary page, so it holds no more than it needs.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kPage = 4096;

bool MappedBlock(size_t bytes) { return bytes >= 2 * kHugePage; }
size_t PageRound(size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

char* AllocateCells(size_t bytes) {
    if (!MappedBlock(bytes)) return static_cast<char*>(std::malloc(bytes));
    const size_t size = PageRound(bytes);
    const size_t length = size + kHugePage;
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    const size_t head = aligned - start;
    if (head > 0) munmap(p, head);
    if (length - head > size) munmap(reinterpret_cast<void*>(aligned + size), length - head - size);
    madvise(reinterpret_cast<void*>(aligned), size / kHugePage * kHugePage, MADV_HUGEPAGE);  // a hint only
    return reinterpret_cast<char*>(aligned);
}

void FreeCells(char* begin, size_t bytes) {
    if (MappedBlock(bytes))
        munmap(begin, PageRound(bytes));
    else
        std::free(begin);
}

class TCellBlocks {
public:
    void Reserve(size_t count) {
        std::lock_guard lock(mutex_);
        if (count == 0 || (current_ && current_->capacity - current_->used >= count)) return;
        NewBlock(std::max<size_t>(count, kSmallBlock));
    }

    void* Allocate() {
        std::lock_guard lock(mutex_);
        if (!current_ || current_->used == current_->capacity) NewBlock(kSmallBlock);
        void* cell = current_->begin + current_->used * sizeof(TProfileCell);
        ++current_->used;
        ++current_->live;
        return cell;
    }

    // False for memory that no block holds.
    bool Free(void* cell) {
        std::lock_guard lock(mutex_);
        char* p = static_cast<char*>(cell);
        // Blocks are kept sorted by address: the block of a cell is the last
        // one that begins at or before it.
        auto it = std::upper_bound(blocks_.begin(), blocks_.end(), p,
                                   [](char* q, const TCellBlock* b) { return q < b->begin; });
        if (it == blocks_.begin()) return false;
        TCellBlock* block = *(it - 1);
        if (p >= block->begin + block->capacity * sizeof(TProfileCell)) return false;
        if (--block->live != 0) return true;
        if (block == current_ && block->capacity == kSmallBlock)
            block->used = 0;  // a small block is kept for the next cells
        else
            Release(it - 1);
        return true;
    }

    size_t Bytes() const {
        std::lock_guard lock(mutex_);
        size_t n = 0;
        for (const TCellBlock* b : blocks_) n += b->capacity * sizeof(TProfileCell);
        return n;
    }

private:
    static constexpr size_t kSmallBlock = 64;

    // Makes a new block the current one. The former current block stays
    // while it holds cells; an empty one is freed.
    void NewBlock(size_t capacity) {
        auto block = std::make_unique<TCellBlock>();
        block->begin = AllocateCells(capacity * sizeof(TProfileCell));
        if (!block->begin) throw std::bad_alloc();
        block->capacity = capacity;
        auto at = std::upper_bound(blocks_.begin(), blocks_.end(), block.get(),
                                   [](const TCellBlock* a, const TCellBlock* b) { return a->begin < b->begin; });
        try {
            blocks_.insert(at, block.get());
        } catch (...) {
            FreeCells(block->begin, capacity * sizeof(TProfileCell));
            throw;
        }
        TCellBlock* former = current_;
        current_ = block.release();
        if (former && former->live == 0) Release(std::find(blocks_.begin(), blocks_.end(), former));
    }

    void Release(std::vector<TCellBlock*>::iterator it) {
        TCellBlock* block = *it;
        blocks_.erase(it);
        if (block == current_) current_ = nullptr;
        FreeCells(block->begin, block->capacity * sizeof(TProfileCell));
        delete block;
    }

    mutable std::mutex mutex_;
    std::vector<TCellBlock*> blocks_;
    TCellBlock* current_ = nullptr;
};

// Never destroyed: cells may outlive every other static object.
TCellBlocks& Blocks() {
    static TCellBlocks* blocks = new TCellBlocks;
    return *blocks;
}

}  // namespace

TProfileCell::TProfileCell() {
    Kind = kParamKindProfileCell;
    Flags = kParamProfileCell;
}

void TProfileCell::Reserve(size_t count) { Blocks().Reserve(count); }

void* TProfileCell::operator new(size_t size) {
    if (size != sizeof(TProfileCell)) return ::operator new(size);  // a final class: never
    return Blocks().Allocate();
}

void TProfileCell::operator delete(void* cell) noexcept {
    if (cell && !Blocks().Free(cell)) ::operator delete(cell);
}

size_t TProfileCell::BlockBytes() { return Blocks().Bytes(); }

// ---------------------------------------------------------------- columns

std::string ColumnTitle(const std::array<uint8_t, 6>& logicalName, uint16_t classId, int attributeIndex) {
    return LogicalNameToStr(logicalName.data()) + ", " + std::to_string(classId) + ", " + std::to_string(attributeIndex);
}

TColumnFormatter::TColumnFormatter(TDLMSDataType& definition, const TDLMSObjectList* objectList) {
    ClassId = static_cast<uint16_t>(TCaptureObjectDefinitionStruct::GetClassId(definition).AsUInt64());
    const TBytes& name = TCaptureObjectDefinitionStruct::GetLogicalName(definition).Bytes;
    std::copy(name.begin(), name.begin() + 6, LogicalName.begin());
    Index = static_cast<int8_t>(TCaptureObjectDefinitionStruct::GetAttributeIndex(definition).AsInt64());
    Title = ColumnTitle(LogicalName, ClassId, Index);
    object_ = CreateDLMSObject(static_cast<int16_t>(ClassId));
    if (objectList) {
        if (const TDLMSObjectElement* e = objectList->FindObjectElement(LogicalName.data(), static_cast<int16_t>(ClassId))) {
            listed_ = true;
            object_->SetScalerUnit(e->GetScaler(), e->GetUnit());
        }
    }
}

std::string FormatColumnValue(TDLMSObject& object, const TDLMSDataType& value, int8_t index, bool listed,
                              std::string* error) {
    std::string text;
    try {
        text = value.ToText();
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return text;
    }
    try {
        object.SetAttributeText(text, index, value.TypeTag);
        text = object.GetAttributeText(index);
        if (listed) text = object.ScaleText(text, index);
    } catch (...) {
        // The class could not take the value: the text stays as far as it got.
    }
    return text;
}

std::string TColumnFormatter::Format(const TDLMSDataType& value, std::string* error) {
    return FormatColumnValue(*object_, value, Index, listed_, error);
}

// ---------------------------------------------------------------- records

namespace {

// Walks the records as the reply lays them out; visit(k, i, value) for each
// shown column i of record k (from 0) that has a value.
template <class Visit>
void WalkRecords(TDLMSDataType& buffer, const TRecordLayout& layout, Visit visit) {
    const std::vector<TShownColumn> shown = ShownColumns(layout);
    for (size_t k = 0; k < buffer.Items.size(); ++k) {
        std::vector<TDLMSDataType>& values = buffer.Items[k].Items;
        for (const TShownColumn& c : shown) {
            if (c.Position >= values.size()) break;
            visit(k, c.Column, values[c.Position]);
        }
    }
}

}  // namespace

std::vector<TShownColumn> ShownColumns(const TRecordLayout& layout) {
    std::vector<TShownColumn> shown;
    const size_t chosen = layout.ReadColumns->CountSet();
    const bool replyHasAll = layout.ReadMode <= kReadAllRecords || chosen == 0;
    size_t v = 0;
    bool metShown = false;
    for (size_t i = 0; i < layout.Definitions->size(); ++i) {
        if (layout.Shown(i)) {
            shown.push_back({i, v++});
            metShown = true;
        } else if (replyHasAll || (layout.ReadMode == kReadEntries && metShown)) {
            ++v;
        }
    }
    return shown;
}

std::vector<size_t> HeldColumns(const TRecordLayout& layout) {
    // As ShownColumns walks the reply, up to the last shown column: a value
    // the walk skips is held too.
    std::vector<size_t> held;
    const size_t chosen = layout.ReadColumns->CountSet();
    const bool replyHasAll = layout.ReadMode <= kReadAllRecords || chosen == 0;
    const size_t count = layout.Definitions->size();
    size_t last = 0;
    for (size_t i = 0; i < count; ++i)
        if (layout.Shown(i)) last = i + 1;
    bool metShown = false;
    for (size_t i = 0; i < count; ++i) {
        const bool shown = layout.Shown(i);
        if (shown || replyHasAll || (layout.ReadMode == kReadEntries && metShown && i < last)) held.push_back(i);
        metShown = metShown || shown;
    }
    return held;
}

std::vector<std::string> ShownColumnTitles(std::vector<TDLMSDataType>& definitions,
                                           const std::vector<TShownColumn>& shown) {
    std::vector<std::string> titles;
    titles.reserve(shown.size());
    for (const TShownColumn& c : shown) {
        std::string title;
        try {
            TDLMSDataType& d = definitions.at(c.Column);
            const TBytes& name = TCaptureObjectDefinitionStruct::GetLogicalName(d).Bytes;
            std::array<uint8_t, 6> ln{};
            std::copy(name.begin(), name.begin() + 6, ln.begin());
            title = ColumnTitle(ln, static_cast<uint16_t>(TCaptureObjectDefinitionStruct::GetClassId(d).AsUInt64()),
                                static_cast<int8_t>(TCaptureObjectDefinitionStruct::GetAttributeIndex(d).AsInt64()));
        } catch (const std::exception&) {
            // A broken definition has no cells: its title is never asked for.
        }
        titles.push_back(std::move(title));
    }
    return titles;
}

size_t CountRecordCells(const TDLMSDataType& buffer, const TRecordLayout& layout) {
    size_t n = 0;
    WalkRecords(const_cast<TDLMSDataType&>(buffer), layout, [&](size_t, size_t, TDLMSDataType&) { ++n; });
    return n;
}

void MakeRecordCells(TDLMSDataType& buffer, const TRecordLayout& layout, const TDLMSObjectList* objectList,
                     const TCellStore& store, TParamList& out) {
    std::vector<std::unique_ptr<TColumnFormatter>> formatters(layout.Definitions->size());
    TProfileCell::Reserve(CountRecordCells(buffer, layout));
    size_t record = SIZE_MAX;
    std::string title;
    int32_t offset = 0;
    WalkRecords(buffer, layout, [&](size_t k, size_t i, TDLMSDataType& value) {
        if (k != record) {
            record = k;
            title = std::to_string(k + 1);
            offset = 0;
        }
        std::unique_ptr<TColumnFormatter>& column = formatters[i];
        if (!column) column = std::make_unique<TColumnFormatter>((*layout.Definitions)[i], objectList);
        std::unique_ptr<TProfileCell> cell(new TProfileCell);
        cell->Title = title;
        cell->LogicalName = column->LogicalName;
        cell->ClassId = column->ClassId;
        cell->Index = column->Index;
        cell->Value = &value;
        cell->DataType = value.TypeTag;
        cell->CellColumn = offset++;
        cell->CellRecord = static_cast<int32_t>(k);
        std::string text = column->Format(value, &cell->ErrorText);
        if (store) store(*cell, text);
        cell->ValueText = std::move(text);
        out.push_back(std::move(cell));
    });
}
