// The computer-time row of the date-and-time page.

#include "Datetime_frame_logic.h"

#include <cstdio>

#include "Cosem_classes.h"
#include "Dlmsobject.h"
#include "Language.h"

// The kind tells the added computer-time row apart from the meter clock's own time row, which has
// the same class and attribute index.
bool IsComputerTimeRow(const TParamElement& p) {
    return p.ClassId == kClassClock && p.Index == 2 && p.Kind == kParamKindComputerTime;
}

namespace {

// tm_mon counts from 0 and tm_year from 1900, so tm_mon 2 and tm_year 124 print as 03 and 2024.
std::string TimeText(const std::tm& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%02d.%02d.%d %02d:%02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

// "UTC+01:00", "UTC-03:30".
std::string ZoneText(int offsetMinutes) {
    // Sign and magnitude are split so that -210 prints as "-03:30"; dividing the negative value
    // itself would give -3 and -30.
    const int magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[32];
    std::snprintf(text, sizeof text, "UTC%c%02d:%02d", offsetMinutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return text;
}

constexpr int kMaxDeviation = 720;  // minutes: twelve hours

}  // namespace

std::string ComputerTimeText(std::time_t time) {
    std::tm t{};
    localtime_r(&time, &t);
    return TimeText(t);
}

std::optional<int> MeterClockOffset(const TFrameElement& frame) {
    for (const auto& p : frame.Params) {
        // Only the first clock-time row that is not the computer-time row is looked at; the
        // function returns from inside the loop on it, whatever it finds.
        if (!p || p->ClassId != kClassClock || p->Index != 2 || IsComputerTimeRow(*p)) continue;
        if (!p->Object) return std::nullopt;
        const TDLMSDataType* value = AttributeAs<TDLMSDataType>(p->Object->GetAttributeValue(2));
        if (!value || value->Bytes.size() != 12) return std::nullopt;
        // Bytes 9 and 10 are taken high byte first as a signed 16-bit value, so 0xFF 0xC4 gives
        // -60.
        const int16_t deviation = static_cast<int16_t>((value->Bytes[9] << 8) | value->Bytes[10]);
        // The unspecified deviation 0x8000 becomes -32768 as int16_t and so falls outside the
        // range.
        if (deviation < -kMaxDeviation || deviation > kMaxDeviation) return std::nullopt;  // 0x8000 among them
        // Negated, so a meter deviation of -60 gives an offset of +60, the sign tm_gmtoff uses.
        return -deviation;
    }
    return std::nullopt;
}

TComputerTime ComputerTimeFor(const TFrameElement& frame, std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    const std::optional<int> meter = MeterClockOffset(frame);
    // tm_gmtoff is in seconds east of UTC, so 3600 gives 60.
    const int computer = static_cast<int>(local.tm_gmtoff / 60);
    if (!meter || *meter == computer) {
        const std::string text = TimeText(local);
        return {text, text};
    }
    // Shifting by the meter's offset and formatting with gmtime_r gives the wall time in the
    // meter's zone: 13:07 UTC with offset +60 becomes 14:07.
    const std::time_t shifted = time + static_cast<std::time_t>(*meter) * 60;
    std::tm zoned{};
    gmtime_r(&shifted, &zoned);
    const std::string text = TimeText(zoned);
    return {text + " (" + ZoneText(*meter) + ")", text};
}

namespace {

// Every field except the value object is copied, so the rebuilt list holds no objects from the old
// one.
std::unique_ptr<TParamElement> CopyWithoutObject(const TParamElement& p) {
    auto c = std::make_unique<TParamElement>();
    c->Kind = p.Kind;
    c->Access = p.Access;
    c->Title = p.Title;
    c->Flags = p.Flags;
    c->ClassId = p.ClassId;
    c->LogicalName = p.LogicalName;
    c->Index = p.Index;
    c->DataType = p.DataType;
    c->Column = p.Column;
    c->ValueText = p.ValueText;
    c->ErrorText = p.ErrorText;
    c->GridRow = p.GridRow;
    c->GridColumn = p.GridColumn;
    c->Value = p.Value;
    c->CellColumn = p.CellColumn;
    c->CellRecord = p.CellRecord;
    return c;
}

}  // namespace

void AddComputerTimeRow(TFrameElement& frame) {
    TParamList rebuilt;
    bool added = false;
    for (const auto& p : frame.Params) {
        // Null entries and earlier computer-time rows are dropped here, which is what keeps a
        // frame at one computer-time row.
        if (!p || IsComputerTimeRow(*p)) continue;
        rebuilt.Add(CopyWithoutObject(*p));
        // The added flag limits the new row to one, placed after the first clock-time row only.
        if (!added && p->ClassId == kClassClock && p->Index == 2) {
            auto computer = CopyWithoutObject(*p);
            computer->Kind = kParamKindComputerTime;
            computer->Title = Translate("Frame/ComputerTimeText");
            rebuilt.Add(std::move(computer));
            added = true;
        }
    }
    // After the swap the old parameters sit in rebuilt and are destroyed with it at return.
    frame.Params.swap(rebuilt);
}

std::string DateTimeCellText(const TUserFrameLogic& page, const TUserRowData& row, int32_t column, std::time_t now) {
    if (column == 0) return row.Caption;
    const TParamElement* p = page.CellParam(row, column);
    if (!p) return {};
    if (!IsComputerTimeRow(*p)) return p->ValueText;
    // Without a frame there is no meter offset to apply, so plain local time is shown.
    return page.Frame() ? ComputerTimeFor(*page.Frame(), now).Shown : ComputerTimeText(now);
}

void PutComputerTime(TFrameElement& frame, std::time_t now) {
    // Written has no zone suffix, so the clock parses only the date and time.
    const std::string text = ComputerTimeFor(frame, now).Written;
    for (auto& p : frame.Params)
        if (p && IsComputerTimeRow(*p) && p->Object) p->Object->SetAttributeText(text, 2, dtError);
}

bool TDateTimeFrameLogic::Bind(TProfileElement* profile, TFrameElement* frame) {
    bool startTimer = false;
    // FirstBind is cleared even when profile or frame is null, so a later binding never builds the
    // row.
    if (FirstBind) {
        FirstBind = false;
        SetNodeData(profile, frame);
        if (profile && frame) {
            AddComputerTimeRow(*frame);
            Bound = true;
            startTimer = true;
        }
    }
    if (Bound) BuildRows(nullptr, 0, 0);
    return startTimer;
}

std::string TDateTimeFrameLogic::CellText(const TUserRowData& row, int32_t column) const {
    return DateTimeCellText(*this, row, column, Now());
}

void TDateTimeFrameLogic::BeforeWrite() {
    // Taking the time here, just before the write, sets the clock to the moment of writing rather
    // than to the last repaint.
    if (Frame()) PutComputerTime(*Frame(), Now());
}
