// Frame types, class and attribute lists, OBIS look-up and the parameter
// editor's reading (see Frame_editors.h).
#include "Frame_editors.h"

#include <algorithm>
#include <cstring>

#include "Cosem_classes.h"
#include "Device.h"
#include "Dialog_texts.h"
#include "Dlms_names.h"
#include "Dlmsobjectlist.h"
#include "Logical_name.h"
#include "Profile.h"
#include "Text_codec.h"

// The Code 0 entry ends the table, and every loop below stops at it, so six frame types can be
// chosen; Prefix goes in front of the translated text, and DefaultText is used when the key has no
// text.
const TFrameStruct FrameTypes[7] = {
    {kFrameManual, "", "ConnectionForm/FrameManualText", "Manual"},
    {kFrameDateTime, "", "ConnectionForm/FrameDateTimeText", "Date and time"},
    {kFrameLoadProfile, "", "ConnectionForm/FrameProfileText", "Profile"},
    {kFrameMorvaskTariffs, "Morvask.", "Morvask/TariffScheduleText", "Tariff schedule"},
    {kFrameTibenTariffs, "Tiben.", "Tiben/TariffScheduleText", "Tariff schedule"},
    {kFrameUlvetTariffs, "Ulvet.", "Ulvet/TariffScheduleText", "Tariff schedule"},
    {0, "", "", ""},
};

namespace {

std::string FrameTypeItem(const TFrameStruct& t) { return std::string(t.Prefix) + DlgText(t.Key, t.DefaultText); }

}  // namespace

// Items follow the table's order, so an item's position is the index FrameTypeIndex gives for its
// code.
std::vector<std::string> FrameTypeItems() {
    std::vector<std::string> items;
    for (const TFrameStruct* t = FrameTypes; t->Code != 0; ++t) items.push_back(FrameTypeItem(*t));
    return items;
}

// Counts the entries before the Code 0 entry: 6.
int FrameTypeCount() {
    int n = 0;
    while (FrameTypes[n].Code != 0) ++n;
    return n;
}

// An unknown code gives index 0, the manual entry.
int FrameTypeIndex(int32_t code) {
    for (int i = 0; FrameTypes[i].Code != 0; ++i)
        if (FrameTypes[i].Code == code) return i;
    return 0;
}

int32_t FrameTypeCode(int index) {
    // An index outside 0..5 gives kFrameManual.
    if (index < 0 || index >= FrameTypeCount()) return kFrameManual;
    return FrameTypes[index].Code;
}

std::string FrameTypeText(int32_t code) {
    for (const TFrameStruct* t = FrameTypes; t->Code != 0; ++t)
        if (t->Code == code) return FrameTypeItem(*t);
    return "???";
}

bool FrameTypeHasParams(int32_t code) {
    return code <= kFrameManual || code == kFrameDateTime || code == kFrameLoadProfile;
}

std::string ClassItemText(int row) {
    // Row 0 and rows past the table give an empty text, so the first item of ClassItems is empty.
    if (row <= 0 || row >= GetCosemClassCount()) return std::string();
    return std::to_string(CosemClasses[row].ClassId) + " - " + std::string(CosemClasses[row].Name);
}

std::vector<std::string> ClassItems() {
    std::vector<std::string> items;
    for (int row = 0; row < GetCosemClassCount(); ++row) items.push_back(ClassItemText(row));
    return items;
}

// Methods come first from highest to lowest, then attributes in ascending order; for 2 methods and
// 3 attributes with methods: m.2, m.1, a.1, a.2, a.3, with Min -2 and Max 3; without methods, Min
// is 1.
TAttributeChoice AttributeChoice(int classId, bool withMethods) {
    TAttributeChoice c;
    if (classId == 0) return c;
    const auto id = static_cast<int16_t>(classId);
    const int m = withMethods ? GetMethodCount(id) : 0;
    const int n = GetAttributeCount(id);
    for (int j = m; j >= 1; --j) c.Items.push_back("m." + GetMethodName(id, static_cast<int16_t>(j)));
    for (int i = 1; i <= n; ++i) c.Items.push_back("a." + GetAttributeName(id, static_cast<int16_t>(i)));
    c.Valid = true;
    c.Max = n;
    c.Min = m > 0 ? -m : 1;
    return c;
}

// Maps a signed number to its item, skipping 0; with min -2 and max 3, -2 becomes item 0, -1
// becomes 1, 1 becomes 2 and 3 becomes 4; 0 and numbers out of range give -1.
int ItemForNumber(int number, int min, int max) {
    const int low = min <= 0 ? min : 0;
    if (number == 0 || number < low || number > max) return -1;
    int item = number - low - 1;
    if (low != 0 && number < 0) ++item;
    return item;
}

// The inverse of ItemForNumber; with min -2, items 0, 1, 2 give -2, -1, 1.
int NumberForItem(int item, int min) {
    int number = item;
    if (min < 0) number += min;
    if (number >= 0) ++number;
    return number;
}

int StepNumber(int number, int delta, int min, int max) {
    // The sum is done in long long so that stepping past INT_MAX cannot overflow; when min is
    // above max the number is returned unchanged, because clamp needs min <= max.
    const long long v = static_cast<long long>(number) + delta;
    if (min > max) return number;
    return static_cast<int>(std::clamp<long long>(v, min, max));
}

const TDLMSObjectElement* FindObjectEntry(const TDLMSObjectList* list, const uint8_t logicalName[6]) {
    if (!list) return nullptr;
    return list->FindObjectElement(logicalName, 0);
}

std::string DescribeObis(const TProfileElement* profile, const std::string& obisText,
                         const TDLMSObjectElement** entry) {
    uint8_t ln[6];
    StrToLogicalName(obisText, ln);
    const TDLMSObjectElement* found = FindObjectEntry(profile ? &profile->ObjectList : nullptr, ln);
    if (entry) *entry = found;
    // entry is set before this check, so a caller gets the found entry even when no text is made.
    if (!found || !gDevice) return std::string();
    return gDevice->GetObjectName(profile, found, 6);
}

uint16_t ObjectClassId(int classRow, const uint8_t logicalName[6], const TDLMSObjectList* list) {
    // A class row with a nonzero id wins; otherwise the id comes from the object list entry, and 0
    // when there is none.
    if (const int id = GetCosemClassId(classRow)) return static_cast<uint16_t>(id);
    const TDLMSObjectElement* e = FindObjectEntry(list, logicalName);
    return e ? e->GetClassId() : 0;
}

std::vector<std::string> ObisItems(const TDLMSObjectList* list) {
    std::vector<std::string> items;
    if (!list) return items;
    for (const auto& e : *list) items.push_back(e->GetLogicalName().ToText());
    return items;
}

std::string TrimRight(const std::string& text) {
    size_t end = text.size();
    while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
    return text.substr(0, end);
}

std::string TrimBoth(const std::string& text) { return std::string(textcodec::Trim(text)); }

TIntRead ReadInteger(const std::string& text, int64_t min, int64_t max, int64_t& value) {
    const std::string t = TrimBoth(text);
    // Only an optional leading minus and then digits count as a number, so "", "-", "+5" and "1 2"
    // all give NotNumber.
    const size_t digits = !t.empty() && t[0] == '-' ? 1 : 0;
    if (t.size() == digits || t.find_first_not_of("0123456789", digits) != std::string::npos)
        return TIntRead::NotNumber;
    textcodec::ParsedInteger n;
    if (!textcodec::ParseDecimal(t, n) || !textcodec::FitsSigned(n, min, max)) return TIntRead::OutOfRange;
    value = textcodec::AsSigned(n);
    return TIntRead::Ok;
}

std::string RangeMessage(const char* labelKey, int64_t min, int64_t max) {
    return DlgFormat(DlgText("ConnectionForm/NumberRangeText", "%1: enter a whole number from %2 to %3."),
                     {DlgText(labelKey), std::to_string(min), std::to_string(max)});
}

bool ReadParamEditor(const TParamEditorInput& in, const TDLMSObjectList* list, TParamValues& out,
                     std::string* message) {
    TParamValues v;
    // A number beyond the field is refused; a text that is no number stands for 2.
    int64_t number = 0;
    switch (ReadInteger(in.Attribute, INT8_MIN, INT8_MAX, number)) {
    case TIntRead::Ok:
        v.Number = static_cast<int32_t>(number);
        break;
    case TIntRead::OutOfRange:
        if (message)
            *message = RangeMessage("ConnectionForm/ParamAttributeLabelCaption", INT8_MIN, INT8_MAX);
        return false;
    case TIntRead::NotNumber:
        break;
    }
    StrToLogicalName(in.Obis, v.LogicalName.data());
    v.ClassId = ObjectClassId(in.ClassRow, v.LogicalName.data(), list);
    v.Title = TrimRight(in.Name);
    v.Column = TrimBoth(in.Column);
    // The low two bits of the format move into the high byte: 3 becomes 0x0300.
    v.Format = static_cast<uint16_t>((in.OctetStringFormat & 3) << 8);
    // out is written only on success, so a refused range leaves the caller's values as they were.
    out = v;
    return true;
}
