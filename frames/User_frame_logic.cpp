// The grid, cells, marks, edits, hints and base hooks of a frame of parameters.

#include "User_frame_logic.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "Device.h"
#include "Dlms_factory.h"
#include "Dlms_frame_logic.h"
#include "Dlms_names.h"
#include "Dlmsobject.h"
#include "Language.h"
#include "Logical_name.h"
#include "Text_codec.h"

// An empty key never reaches the language table. When no language is loaded, the default text is
// returned as well.
std::string TextOrDefault(const std::string& key, const std::string& def) {
    if (key.empty()) return def;
    return gLanguage ? gLanguage->GetText(key, def) : def;
}

// Matches exactly one fixed logical name together with attribute 2. Any other attribute of that
// name does not match.
bool IsFirmwareAliasRow(const TParamElement& p) {
    static const std::array<uint8_t, 6> alias{0, 0, 0, 2, 111, 255};
    return p.LogicalName == alias && p.Index == 2;
}

// ---------------------------------------------------------------- layout

std::string TUserFrameLogic::HeaderText() const {
    if (!frame_) return {};
    // The subtitle appears only on a frame without user parameters: Title "Meter" with Subtitle
    // "A" gives "Meter [A]:", otherwise "Meter:".
    if (frame_->NoUserParams && !frame_->Subtitle.empty()) return frame_->Title + " [" + frame_->Subtitle + "]:";
    return frame_->Title + ":";
}

// Returns the previous layout untouched when profile or frame is missing. Otherwise, when a
// description table is given, the frame's elements are rebuilt from it. Then every shown element
// is placed into rows and columns, a record block appends its rows, and CellMap is rebuilt. Adding
// any row from the table clears NoUserParams.
const TFrameLayout& TUserFrameLogic::BuildRows(const TConstParamDescr* table, int count, uint8_t mask) {
    if (!profile_ || !frame_) return layout_;
    TFrameElement& frame = *frame_;
    if (table && count > 0) {
        frame.Params.Clear();
        for (int k = 0; k < count; ++k) {
            const TConstParamDescr& row = table[k];
            // A row is kept only when its Visibility shares at least one bit with mask.
            if ((row.Visibility & mask) == 0) continue;
            auto p = std::make_unique<TParamElement>();
            p->Kind = row.Kind;
            p->Flags = row.Flags;
            p->Title = TextOrDefault(row.Key, row.Caption);
            p->LogicalName = row.LogicalName;
            p->ClassId = row.ClassId;
            // Stored as a signed byte: a negative value is a method number, 0 has no attribute,
            // and a positive value is an attribute.
            p->Index = static_cast<int8_t>(row.Attribute);
            p->Column = row.Column;
            frame.Params.Add(std::move(p));
            frame.NoUserParams = false;
        }
    }
    // The active cell and the cached record-cell elements refer to grid coordinates, which the new
    // layout may change, so they are dropped here.
    ActiveColumn = -1;
    ActiveRow = -1;
    recordParams_.clear();

    TFrameLayout layout;
    layout.Header = HeaderText();
    struct TRowsDescr {
        std::string Caption;
        std::vector<bool> UsedColumns = std::vector<bool>(kMaxFrameColumns + 1, false);
    };
    std::vector<TRowsDescr> rows;
    // The rows of each caption, so that a large frame (a load profile's
    // records) is laid out in linear time.
    std::unordered_map<std::string, std::vector<int32_t>> rowsByCaption;
    // Returns the new row's 1-based grid number, while rowsByCaption keeps 0-based indices: the
    // first row added is stored as 0 and returned as 1. A positive column is marked used on that
    // row at once.
    auto addRow = [&](const std::string& caption, int column) {
        layout.Rows.push_back(TUserRowData{kUserRowKind, caption, static_cast<int32_t>(rows.size()) + 1});
        rowsByCaption[caption].push_back(static_cast<int32_t>(rows.size()));
        rows.push_back(TRowsDescr{caption});
        if (column > 0) rows.back().UsedColumns[column] = true;
        return static_cast<int32_t>(rows.size());
    };

    // The columns by title (column 0 is never matched).
    std::unordered_map<std::string, int> columnOf;
    // The first title ever seen first inserts the "Parameter" column at index 0, so it lands at 1.
    // A repeated title gets its earlier index. Once kMaxFrameColumns titles exist, -1 is returned
    // and the element is not placed.
    auto column = [&](const std::string& title) -> int {
        auto found = columnOf.find(title);
        if (found != columnOf.end()) return found->second;
        if (static_cast<int>(layout.Columns.size()) >= kMaxFrameColumns) return -1;
        if (layout.Columns.empty()) layout.Columns.push_back(TextOrDefault("Common/ParameterText", "Parameter"));
        layout.Columns.push_back(title);
        const int c = static_cast<int>(layout.Columns.size()) - 1;
        columnOf.emplace(title, c);
        return c;
    };

    for (auto& owned : frame.Params) {
        TParamElement* p = owned.get();
        if (!p) continue;
        p->GridRow = -1;
        p->GridColumn = -1;
        // Access is recomputed on every layout. When the object list has no entry, Access stays 0
        // and the writable flag keeps its previous value.
        p->Access = 0;
        if (const TDLMSObjectElement* e = profile_->ObjectList.FindObjectElement(p->LogicalName.data(),
                                                                                 static_cast<int16_t>(p->ClassId))) {
            bool writable = false;
            if (p->Index > 0) {
                p->Access = e->GetAttributeAccess(p->Index);
                // For attributes, access bit 0x02 means writable; for methods, bit 0x01 does. An
                // element with index 0 keeps its flags.
                writable = (p->Access & 0x02) != 0;
            } else if (p->Index < 0) {
                p->Access = e->GetMethodAccess(-p->Index);
                writable = (p->Access & 0x01) != 0;
            }
            if (p->Index != 0) p->Flags = writable ? (p->Flags | kParamWritable) : (p->Flags & ~kParamWritable);
        }
        if (!(p->Flags & kParamShow)) continue;
        // An element without a class is a caption row of its own. When its index is 0 it also
        // claims a column below, but it never enters the row search that follows.
        if (p->ClassId == 0) p->GridRow = addRow(p->Title, 0);
        if (p->Index == 0 || p->ClassId != 0) {
            const int c = column(ParamColumn(*p));
            if (c < 0) continue;  // beyond the last column: not shown
            p->GridColumn = c;
        }
        // An element joins the first earlier row with the same caption whose column is still free,
        // else it starts a row. For example, two "Voltage" elements in columns 1 and 2 share one
        // row, and a third in column 1 opens a second "Voltage" row.
        if (p->ClassId != 0 && p->Index != 0 && p->GridColumn > 0) {
            int32_t found = -1;
            auto same = rowsByCaption.find(p->Title);
            if (same != rowsByCaption.end())
                for (int32_t r : same->second)
                    if (!rows[static_cast<size_t>(r)].UsedColumns[p->GridColumn]) {
                        rows[static_cast<size_t>(r)].UsedColumns[p->GridColumn] = true;
                        found = r + 1;
                        break;
                    }
            p->GridRow = found > 0 ? found : addRow(p->Title, p->GridColumn);
        }
    }

    // A record block's rows follow the frame's.
    if (records_) {
        // The callbacks capture this call's locals by reference, so they are only valid while
        // LayOut runs. Column is the same lambda as above, so the block can add columns of its
        // own.
        TRecordGrid grid;
        grid.FrameRows = static_cast<int32_t>(rows.size());
        grid.Column = column;
        grid.Caption = [&](int32_t r) { return rows[static_cast<size_t>(r - 1)].Caption; };
        grid.RowsTitled = [&](const std::string& caption) {
            std::vector<int32_t> found;
            if (auto it = rowsByCaption.find(caption); it != rowsByCaption.end())
                for (int32_t r : it->second) found.push_back(r + 1);
            return found;
        };
        grid.Used = [&](int32_t r, int32_t c) {
            return r >= 1 && static_cast<size_t>(r) <= rows.size() && c >= 0 && c <= kMaxFrameColumns &&
                   rows[static_cast<size_t>(r - 1)].UsedColumns[static_cast<size_t>(c)];
        };
        layout.RecordRows = records_->LayOut(grid);
    }

    // Grid row 0 is the header, so there is one row more than there are frame rows. There is
    // always at least one column, even when no title was registered.
    const int32_t rowCount = static_cast<int32_t>(rows.size()) + 1;
    const int32_t columnCount = std::max<int32_t>(1, static_cast<int32_t>(layout.Columns.size()));
    frame.RowCount = rowCount;
    frame.ColumnCount = columnCount;
    // CellMap is column-major, with -1 for an empty cell, and covers the frame's rows only; record
    // rows are answered by the block. For example, with rowCount 4, the element at row 2, column 3
    // is stored at index 3*4+2 = 14.
    frame.CellMap.assign(static_cast<size_t>(rowCount) * static_cast<size_t>(columnCount), -1);
    for (int32_t i = 0; i < frame.Params.Count(); ++i) {
        const TParamElement* p = frame.Params[i].get();
        if (p && (p->Flags & kParamShow) && p->GridRow >= 1 && p->GridColumn >= 1 && p->GridRow < rowCount &&
            p->GridColumn < columnCount)
            frame.CellMap[static_cast<size_t>(p->GridColumn) * rowCount + p->GridRow] = i;
    }
    layout.Rows.shrink_to_fit();
    layout_ = std::move(layout);
    return layout_;
}

std::optional<TUserRowData> TUserFrameLogic::LayoutRow(int32_t gridRow) const {
    const int32_t frameRows = static_cast<int32_t>(layout_.Rows.size());
    // Grid rows 1 to frameRows come from the layout. Further rows, up to the layout's row count,
    // are record rows: with 3 frame rows, grid row 5 takes record caption 1.
    if (gridRow >= 1 && gridRow <= frameRows) return layout_.Rows[static_cast<size_t>(gridRow - 1)];
    if (!records_ || gridRow <= frameRows || gridRow > layout_.RowCount()) return std::nullopt;
    return TUserRowData{kUserRowKind, records_->Caption(gridRow - frameRows - 1), gridRow};
}

void TUserFrameLogic::SetRecordBlock(TRecordBlock* block) {
    // Setting the same block again keeps the cache. A different block invalidates the elements
    // made from the old one's cells.
    if (block == records_) return;
    records_ = block;
    recordParams_.clear();
    // The block's rows are gone until the next layout.
    if (!block) layout_.RecordRows = 0;
}

// ---------------------------------------------------------------- cells

TParamElement* TUserFrameLogic::CellParam(int32_t gridRow, int32_t column) const {
    // A frame cell wins. Otherwise the record block's element is made on first request and cached
    // under its grid coordinates, so repeated calls return the same pointer until the next layout
    // or block change.
    if (TParamElement* p = FrameCellParam(gridRow, column)) return p;
    if (!records_ || !frame_) return nullptr;
    const TRecordCell cell = records_->CellAt(gridRow, column);
    if (!cell) return nullptr;
    std::unique_ptr<TParamElement>& made = recordParams_[{gridRow, column}];
    if (!made) made = records_->CellParam(cell);
    return made.get();
}

TParamElement* TUserFrameLogic::FrameCellParam(int32_t gridRow, int32_t column) const {
    if (!frame_) return nullptr;
    const TFrameElement& f = *frame_;
    // Header row 0 and caption column 0 never map to an element, and neither does any coordinate
    // outside the grid last built.
    if (gridRow < 1 || gridRow >= f.RowCount || column < 1 || column >= f.ColumnCount) return nullptr;
    const size_t at = static_cast<size_t>(column) * f.RowCount + gridRow;
    if (at >= f.CellMap.size()) return nullptr;
    const int32_t index = f.CellMap[at];
    if (index < 0 || index >= f.Params.Count()) return nullptr;
    return f.Params[index].get();
}

std::string TUserFrameLogic::CellText(const TUserRowData& row, int32_t column) const {
    // The caption column shows the caption unless it is empty or starts with ')', in which case
    // the cell is blank.
    if (column == 0) return (row.Caption.empty() || row.Caption[0] == ')') ? std::string() : row.Caption;
    if (row.Kind != kUserRowKind) return std::string();
    if (const TParamElement* p = FrameCellParam(row.GridRow, column)) return p->ValueText;
    return records_ ? records_->CellText(records_->CellAt(row.GridRow, column)) : std::string();
}

std::string TUserFrameLogic::ReportCellText(const TUserRowData& row, int32_t column) const {
    std::string text = CellText(row, column);
    // Only a positive attribute of a secret kind is masked, and only when its text is not blank,
    // so an empty secret still shows as empty.
    const TParamElement* p = column > 0 ? CellParam(row, column) : nullptr;
    if (p && p->Index > 0 && IsSecretAttribute(static_cast<int16_t>(p->ClassId), p->Index) &&
        !textcodec::Trim(text).empty())
        return kSecretMask;
    return text;
}

TCellLook TUserFrameLogic::CellLook(const TUserRowData& row, int rowIndex, int32_t column, bool focused) const {
    TCellLook look;
    if (column == 0) {
        look.Background = TCellBackground::Header;
        // A caption is bold only when it ends in ':' and is actually shown, which excludes ')'
        // captions.
        look.Bold = !row.Caption.empty() && row.Caption.back() == ':' && !CellText(row, 0).empty();
    } else {
        const TParamElement* p = row.Kind == kUserRowKind ? FrameCellParam(row.GridRow, column) : nullptr;
        // A frame cell fails when its element has error text. Otherwise a record cell fails when
        // the block reports it as failed.
        const bool failed = p ? !p->ErrorText.empty()
                              : records_ && row.Kind == kUserRowKind &&
                                    records_->CellFailed(records_->CellAt(row.GridRow, column));
        // Precedence: an error colour beats focus, focus beats the stripe, and only odd rowIndex
        // values are striped.
        if (failed)
            look.Background = focused ? TCellBackground::ErrorFocused : TCellBackground::Error;
        else if (focused)
            look.Background = TCellBackground::Focused;
        else if (rowIndex % 2 == 1)
            look.Background = TCellBackground::Alternate;
    }
    // ActiveRow is -1 after each layout, so nothing shows as in progress until a worker sets the
    // active cell.
    look.InProgress = column == ActiveColumn && row.GridRow == ActiveRow && ActiveRow >= 0;
    return look;
}

// ---------------------------------------------------------------- write marks

bool TUserFrameLogic::MayToggleWriteMark(const TParamElement& p) {
    // True only when the writable flag is set and the locked flag is not.
    return (p.Flags & (kParamWritable | kParamLocked)) == kParamWritable;
}

TWriteMark TUserFrameLogic::WriteMark(const TUserRowData& row, int32_t column, bool workerRunning) const {
    if (workerRunning || row.Kind != kUserRowKind) return TWriteMark::None;
    // A record block's cells are locked.
    const TParamElement* p = FrameCellParam(row.GridRow, column);
    // Only frame cells are looked up, so no record cell ever gets a mark.
    if (!p || !MayToggleWriteMark(*p)) return TWriteMark::None;
    if (p->Flags & kParamWriteMarked) return TWriteMark::Marked;
    return p->Index < 0 ? TWriteMark::Method : TWriteMark::Attribute;
}

bool TUserFrameLogic::ToggleWriteMark(const TUserRowData& row, int32_t column, bool workerRunning) {
    if (WriteMark(row, column, workerRunning) == TWriteMark::None) return false;
    TParamElement* p = FrameCellParam(row.GridRow, column);
    // WriteMark has just found this same element, so p is not null here.
    p->Flags ^= kParamWriteMarked;
    return true;
}

// ---------------------------------------------------------------- values

std::string TUserFrameLogic::FormatValue(TDLMSObject* object, const TParamElement* param) {
    if (!object || !param) return {};
    const int index = param->Index;
    std::string text = object->GetAttributeText(index);
    // The logical name (index 1) and any value that is not an octet string keep the object's own
    // text. Bits 8 and up of the flags choose the format: for bytes {10,255}, format 1 gives
    // "<10,255>" and format 2 gives "[0AFF]".
    if (index == 1 || object->GetAttributeType(index) != dtOctetString) return text;
    const TDLMSDataType* value = AttributeAs<TDLMSDataType>(object->GetAttributeValue(index));
    if (!value) return text;
    const TBytes& b = value->Bytes;
    switch ((param->Flags & kParamFormatMask) >> 8) {
    case 1: {
        std::string out = "<";
        for (size_t k = 0; k < b.size(); ++k) out += (k ? "," : "") + std::to_string(b[k]);
        return out + ">";
    }
    case 2: {
        std::string out = "[";
        char hex[3];
        for (uint8_t byte : b) {
            std::snprintf(hex, sizeof hex, "%02X", byte);
            out += hex;
        }
        return out + "]";
    }
    case 3:
        // Format 3 reads the bytes as a date or time only at lengths 4, 5 or 12; any other length
        // falls back to the plain text.
        if (b.size() == 4) return DateTimeText(dtTime, b);
        if (b.size() == 5) return DateTimeText(dtDate, b);
        if (b.size() == 12) return DateTimeText(dtDateTime, b);
        return text;
    default: return text;
    }
}

bool TUserFrameLogic::CommitEdit(const TUserRowData& row, int32_t column, const std::string& text,
                                 bool workerRunning) {
    TParamElement* p = CellParam(row, column);
    // Caption rows (class 0), index 0, elements without an object and edits while a worker runs
    // are all refused.
    if (workerRunning || !frame_ || !p || !p->Object || p->ClassId == 0 || p->Index == 0) return false;
    TDLMSObject& object = *p->Object;
    std::string result;
    try {
        if (p->Index < 0) {
            object.SetMethodParameterText(text, -p->Index);
            result = object.GetMethodParameterText(-p->Index);
        } else {
            object.SetAttributeText(text, p->Index, dtError);
            result = FormatValue(&object, p);
            // A scaled attribute whose object has no unit yet takes scaler and unit from the
            // object list before scaling. The text was formatted before, so only ScaleText sees
            // the new unit.
            if (object.GetScalerUnitAttribute(p->Index) > 0 && object.GetUnit() < 1 && profile_) {
                const TDLMSObjectElement* e =
                    profile_->ObjectList.FindObjectElement(p->LogicalName.data(), static_cast<int16_t>(p->ClassId));
                if (e && e->GetUnit() > 0) object.SetScalerUnit(e->GetScaler(), e->GetUnit());
            }
            result = object.ScaleText(result, p->Index);
        }
        // AfterEdit may rewrite the result before it becomes the cell's text and is shown.
        AfterEdit(p, result);
        p->ValueText = result;
        ShowValue(p, p->ValueText);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- hints

namespace {

std::string NameLine(TProfileElement* profile, const std::array<uint8_t, 6>& ln, uint16_t classId) {
    if (!gDevice || !profile) return {};
    TDLMSObjectElement entry;
    entry.SetLogicalNameBytes(ln.data());
    entry.SetClassId(classId);
    const std::string name = gDevice->GetObjectName(profile, &entry, 6);
    // A found name becomes ": name \r"; every hint line ends in " \r".
    return name.empty() ? std::string() : ": " + name + " \r";
}

std::string ObisAndClass(const std::array<uint8_t, 6>& ln, uint16_t classId) {
    return "OBIS: " + LogicalNameToStr(ln.data()) + " \rCLASS: " + std::to_string(classId) + " (" +
           GetClassName(static_cast<int16_t>(classId)) + ") \r";
}

}  // namespace

std::string TUserFrameLogic::CellInfoHint(const TUserRowData& row, int32_t column) const {
    if (column <= 0) return {};
    const TParamElement* p = CellParam(row, column);
    if (!p || p->ClassId == 0) return {};
    std::unique_ptr<TDLMSObject> temporary;
    TDLMSObject* object = p->Object.get();
    // A row without an object borrows a fresh object of its class, used only for names and type
    // tags.
    if (!object) {
        temporary = CreateDLMSObject(static_cast<int16_t>(p->ClassId));
        object = temporary.get();
    }
    int32_t tag = p->Index < 0 ? object->GetMethodParameterType(-p->Index) : object->GetAttributeType(p->Index);
    if (tag == 255) tag = p->DataType;
    const std::string type = tag == 255 ? " \rTYPE: ??? "
                                        : " \rTYPE: " + std::to_string(tag) + " (" +
                                              GetDataTypeName(static_cast<int16_t>(tag)) + ") ";
    std::string hint = NameLine(profile_, p->LogicalName, p->ClassId) + ObisAndClass(p->LogicalName, p->ClassId);
    // For a method, access bit 0 shows as "x". For an attribute, bit 0 shows as "r" and bit 1 as
    // "w", with "-" for a missing right.
    if (p->Index < 0) {
        hint += "MET: " + std::to_string(-p->Index) + " " + object->GetMethodName(-p->Index) + " [" +
                ((p->Access & 1) ? "x" : "-") + "]";
    } else {
        hint += "ATTR: " + std::to_string(p->Index) + " " + object->GetAttributeName(p->Index) + " [" +
                ((p->Access & 1) ? "r" : "-") + ((p->Access & 2) ? "w" : "-") + "]";
    }
    return hint + type;
}

std::string TUserFrameLogic::CellStatusHint(const TUserRowData& row, int32_t column) const {
    const TParamElement* p = CellParam(row, column);
    if (!p || p->ClassId == 0) return {};
    // Either the element's error or the localized no-errors text, always followed by a space.
    return (p->ErrorText.empty() ? TextOrDefault("Common/NoErrorsText", "No errors") : p->ErrorText) + " ";
}

std::string TUserFrameLogic::HeaderInfoHint(int32_t column) const {
    // A title of the form "name, class, attribute" gets the object's hint. Any other title, or a
    // page without a profile, gets the title back as it is.
    if (column < 0 || !frame_ || static_cast<size_t>(column) >= layout_.Columns.size()) return {};
    const std::string& title = layout_.Columns[column];
    if (!profile_) return title;
    const size_t first = title.find(", ");
    if (first == std::string::npos) return title;
    uint8_t ln[6];
    if (!StrToLogicalName(title.substr(0, first), ln)) return title;
    const std::string rest = title.substr(first + 2);
    const size_t second = rest.find(", ");
    auto number = [](const std::string& s) {
        // Only 1 to 9 digits are accepted, so stoi cannot overflow; anything else counts as 0,
        // which makes the title be returned. For example, "…, 3, 2" yields class 3 and attribute
        // 2.
        if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) return 0;
        return std::stoi(s);
    };
    const int classId = number(rest.substr(0, second));
    const int attribute = second == std::string::npos ? 0 : number(rest.substr(second + 2));
    if (classId == 0 || attribute == 0 || classId > 0xFFFF) return title;
    std::array<uint8_t, 6> bytes;
    std::copy(ln, ln + 6, bytes.begin());
    return NameLine(profile_, bytes, static_cast<uint16_t>(classId)) +
           ObisAndClass(bytes, static_cast<uint16_t>(classId)) + "ATTR: " + std::to_string(attribute) + " ";
}

// ---------------------------------------------------------------- hooks

int TUserFrameLogic::GetAccessSelection(TParamElement*, TBytes& selection) {
    // The base hook requests no access selection.
    selection.clear();
    return 0;
}

std::shared_ptr<TValueTaker> TUserFrameLogic::TakeValueOf(TParamElement*) { return nullptr; }

// A null element shows nothing and returns 0. Otherwise showing is storing through StoreValue.
int TUserFrameLogic::ShowValue(TParamElement* param, std::string& text) { return param ? StoreValue(param, text) : 0; }

int TUserFrameLogic::StoreValue(TParamElement* param, std::string& text) {
    // Without an element, profile or device, nothing is described and 0 is returned. Otherwise the
    // device may rewrite text while describing the value.
    if (!param || !profile_ || !gDevice) return 0;
    return gDevice->DescribeValue(profile_, param, text);
}

// The base hook leaves the edited text as it is.
int TUserFrameLogic::AfterEdit(TParamElement*, std::string&) { return 0; }
