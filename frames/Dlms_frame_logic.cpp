// The object page's rows, texts, edits and report (see the header).

#include "Dlms_frame_logic.h"

#include <algorithm>

#include "Cosem_classes.h"
#include "Device.h"
#include "Dlms_class_registry.h"
#include "Dlms_factory.h"
#include "Dlmsobject.h"
#include "Dlmsobjectlist.h"
#include "Exception.h"
#include "Language.h"
#include "Profile.h"

// Compared by content against a row's Status: CellText shows it in place of the value, CellLook
// does not paint it as an error, CellStatusHint turns it into the "reading is not available" text,
// and ReportTable never masks it.
const char* const kNoReadMark = "\xC2\xA4";
// ReportTable puts this in place of a secret attribute's value only when that value is non-empty,
// not a single space and not the no-read mark.
const char* const kSecretMask = "**";

namespace {

// The entry's object, or a temporary one made for showing it (owned by temp).
TDLMSObject* ObjectForShowing(const TDLMSObjectElement& element, std::unique_ptr<TDLMSObject>& temp) {
    // The entry's own object is used when it has one. Otherwise a fresh object of the entry's
    // class is made, and temp owns it, so the caller must keep temp alive while it uses the
    // returned pointer.
    if (TDLMSObject* o = element.GetObject()) return o;
    temp = CreateDLMSObject(static_cast<int16_t>(element.GetClassId()));
    temp->SetLogicalName(element.GetLogicalName());
    // The scaler and unit are copied only when the entry's unit is non-zero.
    if (element.GetUnit() != 0) temp->SetScalerUnit(element.GetScaler(), element.GetUnit());
    return temp.get();
}

// Empty when there is no device or no entry, so the description cell stays blank without either.
std::string ObjectName(const TProfileElement* profile, const TDLMSObjectElement* element) {
    if (!gDevice || !element) return std::string();
    return gDevice->GetObjectName(profile, element, 6);
}

}  // namespace

// ---------------------------------------------------------------- class pages

const std::vector<TClassPageDef>& ClassPages() {
    // Built once on first use. FindClassPage returns the first entry with a matching class id, so
    // each class id should appear once.
    static const std::vector<TClassPageDef> pages = {
        {kClassData, "TDataFrame", "DLMS/DataCaption", "Data", "TDataFrameReadThread"},
        {kClassRegister, "TRegisterFrame", "DLMS/RegisterCaption", "Register", "TRegisterFrameReadThread"},
        {kClassExtendedRegister, "TExtendedRegisterFrame", "DLMS/ExtendedRegisterCaption", "Extended register",
         "TExtendedRegisterFrameReadThread"},
        {kClassDemandRegister, "TDemandRegisterFrame", "DLMS/DemandRegisterCaption", "Demand register",
         "TDemandRegisterFrameReadThread"},
        {kClassProfileGeneric, "TProfileGenericFrame", "DLMS/ProfileGenericCaption", "Profile generic",
         "TProfileGenericFrameReadThread"},
        {kClassClock, "TClockFrame", "DLMS/ClockCaption", "Clock", "TClockFrameReadThread"},
        {kClassScriptTable, "TScriptTableFrame", "DLMS/ScriptTableCaption", "Script table",
         "TScriptTableFrameReadThread"},
        {kClassSpecialDaysTable, "TSpecialDaysTableFrame", "DLMS/SpecialDaysTableCaption", "Special days table",
         "TSpecialDaysTableFrameReadThread"},
        {kClassAssociationLN, "TAssociationLogicalNameFrame", "DLMS/AssociationLogicalNameCaption",
         "Association logical name", "TAssociationLogicalNameFrameReadThread"},
        {kClassSapAssignment, "TSapAssignmentFrame", "DLMS/SapAssignmentCaption", "SAP assignment",
         "TSapAssignmentFrameReadThread"},
        {kClassImageTransfer, "TImageTransferFrame", "DLMS/ImageTransferCaption", "Image transfer",
         "TImageTransferFrameReadThread"},
        {kClassLocalPortSetup, "TLocalPortSetupFrame", "DLMS/LocalPortSetupCaption", "Local port setup",
         "TLocalPortSetupFrameReadThread"},
        {kClassActivityCalendar, "TActivityCalendarFrame", "DLMS/ActivityCalendarCaption", "Activity calendar",
         "TActivityCalendarFrameReadThread"},
        {kClassSingleActionSchedule, "TActionSheduleFrame", "DLMS/ActionSheduleCaption", "Action shedule",
         "TActionSheduleFrameReadThread"},
        {kClassHdlcSetup, "THDLCSetupFrame", "DLMS/HDLCSetupCaption", "HDLC setup", "THDLCSetupFrameReadThread"},
        {kClassAutoConnect, "TAutoConnectFrame", "DLMS/AutoConnectCaption", "Auto connect",
         "TAutoConnectFrameReadThread"},
        {kClassGprsSetup, "TGPRSSetupFrame", "DLMS/GPRSSetupCaption", "GPRS setup", "TGPRSSetupFrameReadThread"},
        {kClassGsmDiagnostic, "TGSMDiagnosticFrame", "DLMS/GSMDiagnosticCaption", "GSM diagnostic",
         "TGSMDiagnosticFrameReadThread"},
        {kClassSecuritySetup, "TSecuritySetupFrame", "DLMS/SecuritySetupCaption", "Security setup",
         "TSecuritySetupFrameReadThread"},
    };
    return pages;
}

// A linear search over ClassPages(). Null means the class is shown by the plain object page.
const TClassPageDef* FindClassPage(uint16_t classId) {
    for (const TClassPageDef& p : ClassPages())
        if (p.ClassId == classId) return &p;
    return nullptr;
}

std::string ClassPageHeader(uint16_t classId) {
    const TClassPageDef* p = FindClassPage(classId);
    if (!p) return std::string();
    // The caption is TextOrDefault of the page's key and default text, with ":" appended. A class
    // with no page gets an empty header.
    return TextOrDefault(p->HeaderKey, p->HeaderText) + ":";
}

// ---------------------------------------------------------------- rows

bool TDLMSFrameLogic::SetNode(const TObjectNodeRef& node, bool treeRebuilding) {
    // Only the entry is compared. When the same entry is selected again through another attribute
    // or method node, node_ keeps its earlier Kind and Number and the rows stay as they are.
    if (!treeRebuilding && hasNode_ && node_.Element == node.Element) return false;
    node_ = node;
    hasNode_ = true;
    // Rows and positions are cleared before the kind and entry checks, so an unsupported node or a
    // null entry leaves an empty page and still returns true.
    rows_.clear();
    descriptionRow_ = attributesRow_ = methodsRow_ = -1;
    if (node.Kind != kObjectNodeKind && node.Kind != kAttributeNodeKind && node.Kind != kMethodNodeKind) return true;
    if (!node.Element) return true;
    const TDLMSObjectElement& e = *node.Element;
    std::unique_ptr<TDLMSObject> temp;
    TDLMSObject* o = ObjectForShowing(e, temp);
    // A temporary object already got its name, scaler and unit in ObjectForShowing. Only the
    // entry's own object needs them here.
    if (!temp) {
        o->SetLogicalName(e.GetLogicalName());
        if (e.GetUnit() != 0) o->SetScalerUnit(e.GetScaler(), e.GetUnit());
    }

    // Always 0, because rows_ was just cleared. The three information rows and a blank row follow,
    // so the attribute header lands at row 4.
    descriptionRow_ = static_cast<int>(rows_.size());
    AddRow(kDlmsRowInfo, kDlmsInfoDescription, Translate("Frame/DescriptionText"), ObjectName(node.Profile, &e), "");
    AddRow(kDlmsRowInfo, kDlmsInfoClass, "class_id", std::to_string(e.GetClassId()) + " - " + o->GetClassName(), "");
    AddRow(kDlmsRowInfo, kDlmsInfoVersion, "version", std::to_string(e.GetVersion()), "");
    AddRow(kDlmsRowBlank, 0, "", "", "");

    // Worked layout with 3 attributes and 2 methods: row 4 is "Attributes:", attributes 1..3 are
    // rows 5..7, row 8 is blank, row 9 is "Methods:", methods 1..2 are rows 10..11 and row 12 is
    // blank. This is the header-plus-number arithmetic that AttributeRow and MethodRow use.
    const int n = o->GetAttributeCount();
    if (n > 0) {
        attributesRow_ = static_cast<int>(rows_.size());
        AddRow(kDlmsRowAttribute, 0, Translate("Common/AttributesText") + ":", "", "");
        for (int i = 1; i <= n; ++i) {
            // For example, a readable but not writable attribute 2 is named "2 <name> [r-]".
            const std::string name = std::to_string(i) + " " + o->GetAttributeName(i) + " [" +
                                     (e.CanReadAttribute(i) ? "r" : "-") + (e.CanWriteAttribute(i) ? "w" : "-") + "]";
            // Attribute 1 shows the entry's logical name rather than the object's attribute text.
            const std::string value = i == 1 ? e.GetLogicalName().ToText() : o->GetAttributeText(i);
            AddRow(kDlmsRowAttribute, i, name, DescribedValue(node.Profile, e, *o, i, value), o->GetAttributeError(i));
        }
        AddRow(kDlmsRowBlank, 0, "", "", "");
    }
    const int m = o->GetMethodCount();
    if (m > 0) {
        methodsRow_ = static_cast<int>(rows_.size());
        AddRow(kDlmsRowMethod, 0, Translate("Common/MethodsText") + ":", "", "");
        for (int i = 1; i <= m; ++i) {
            // A method the access rights do not let run shows no parameter text, and EditCell
            // opens no editor for it.
            const bool may = e.CanExecuteMethod(i);
            const std::string name = std::to_string(i) + " " + o->GetMethodName(i) + " [" + (may ? "x" : "-") + "]";
            AddRow(kDlmsRowMethod, i, name, may ? o->GetMethodParameterText(i) : std::string(), o->GetMethodError(i));
        }
        AddRow(kDlmsRowBlank, 0, "", "", "");
    }
    return true;
}

void TDLMSFrameLogic::AddRow(int32_t kind, int32_t number, std::string name, std::string value, std::string status) {
    rows_.push_back(TDLMSFrameRow{kind, std::move(name), std::move(value), std::move(status), number});
}

// Bounds-checked, so -1 and any past-the-end index give null. Every cell and hint method relies on
// this.
const TDLMSFrameRow* TDLMSFrameLogic::RowAt(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    return &rows_[static_cast<size_t>(row)];
}

int TDLMSFrameLogic::AttributeRow(int number) const {
    // The computed position is checked for kind and number. A number beyond the object's count
    // lands on a blank or method row and gives -1: with 3 attributes, number 4 gives row 8, which
    // is blank, so -1.
    const int row = attributesRow_ < 0 ? -1 : attributesRow_ + number;
    const TDLMSFrameRow* r = RowAt(row);
    return r && r->Kind == kDlmsRowAttribute && r->Number == number ? row : -1;
}

int TDLMSFrameLogic::MethodRow(int number) const {
    const int row = methodsRow_ < 0 ? -1 : methodsRow_ + number;
    const TDLMSFrameRow* r = RowAt(row);
    return r && r->Kind == kDlmsRowMethod && r->Number == number ? row : -1;
}

std::vector<std::string> TDLMSFrameLogic::Columns() {
    // Looked up on each call, so the titles follow the active language.
    return {Translate("Common/ParameterText"), Translate("Common/ValueText")};
}

// Unlike SetNode, no temporary object is made. Null when there is no entry or the entry has no
// object of its own.
TDLMSObject* TDLMSFrameLogic::Object() const { return node_.Element ? node_.Element->GetObject() : nullptr; }

bool TDLMSFrameLogic::ShowsElement(const TDLMSObjectElement* element) const {
    // Lets results and edit commits aimed at an entry the page no longer shows be dropped.
    return hasNode_ && element && node_.Element == element;
}

std::string TDLMSFrameLogic::DescribedValue(const TProfileElement* profile, const TDLMSObjectElement& element,
                                            const TDLMSObject& object, int index, const std::string& text) {
    std::string described = text;
    // The text comes back unchanged when there is no device, no meter, or an index below 1.
    // Otherwise DescribeValue may rewrite it in place.
    if (!gDevice || !profile || index < 1) return described;
    TDeviceValueRef ref;
    ref.LogicalName = element.GetLogicalName().Bytes;
    ref.ClassId = element.GetClassId();
    ref.AttributeIndex = static_cast<int8_t>(index);
    ref.ValueType = object.GetAttributeType(index);
    gDevice->DescribeValue(profile->DeviceID, &ref, described);
    return described;
}

// ---------------------------------------------------------------- cells

std::string TDLMSFrameLogic::CellText(int row, int column) const {
    const TDLMSFrameRow* r = RowAt(row);
    if (!r) return "?VLO?";
    if (column == 0) return r->Name;
    if (column != 1) return "???";
    // The description is fetched again on every call, so a name stored by CommitText shows at once
    // even though the row's Value is never updated.
    if (row == descriptionRow_) return ObjectName(node_.Profile, node_.Element);
    return r->Status == kNoReadMark ? r->Status : r->Value;
}

TDLMSCellLook TDLMSFrameLogic::CellLook(int row, int column, bool focused) const {
    TDLMSCellLook look;
    const TDLMSFrameRow* r = RowAt(row);
    if (!r) return look;
    if (column == 0) {
        look.Look.Background = TCellBackground::Header;
        // Bold only for the "Attributes:" and "Methods:" headers, whose names end in ':'.
        look.Look.Bold = !r->Name.empty() && r->Name.back() == ':';
        // A name cell is drawn as in progress only while the worker's element is the one shown and
        // the row is the numbered attribute or method that worker is on.
        if (hasNode_ && CurrentElement && CurrentElement == node_.Element && r->Number > 0)
            look.Look.InProgress = (r->Kind == kDlmsRowAttribute && r->Number == CurrentAttribute) ||
                                   (r->Kind == kDlmsRowMethod && r->Number == CurrentMethod);
        return look;
    }
    // An error is any non-empty status other than the no-read mark. Its colour wins over focus and
    // the alternate-row stripe.
    const bool error = !r->Status.empty() && r->Status != kNoReadMark;
    if (error)
        look.Look.Background = focused ? TCellBackground::ErrorFocused : TCellBackground::Error;
    else if (focused)
        look.Look.Background = TCellBackground::Focused;
    else if (row % 2 == 1)
        look.Look.Background = TCellBackground::Alternate;
    // The bar is only in the value column. Writable and executable are checked before the
    // description row, and info, header and blank rows get none.
    if (column == 1 && node_.Element) {
        if (r->Kind == kDlmsRowAttribute && r->Number > 0 && node_.Element->CanWriteAttribute(r->Number))
            look.Bar = TDLMSBar::Writable;
        else if (r->Kind == kDlmsRowMethod && r->Number > 0 && node_.Element->CanExecuteMethod(r->Number))
            look.Bar = TDLMSBar::Executable;
        else if (row == descriptionRow_)
            look.Bar = TDLMSBar::Description;
    }
    return look;
}

std::string TDLMSFrameLogic::CellInfoHint(int row, int column) const {
    const TDLMSFrameRow* r = RowAt(row);
    TDLMSObject* o = Object();
    if (!r || column != 1 || r->Number <= 0 || !o) return std::string();
    int32_t type = 255;
    if (r->Kind == kDlmsRowAttribute)
        type = o->GetAttributeType(r->Number);
    else if (r->Kind == kDlmsRowMethod)
        type = o->GetMethodParameterType(r->Number);
    else
        return std::string();
    if (type == 255) return " TYPE: ??? ";
    return " TYPE: " + std::to_string(type) + " (" + GetDataTypeName(static_cast<int16_t>(type)) + ") ";
}

std::string TDLMSFrameLogic::CellStatusHint(int row, int column) const {
    const TDLMSFrameRow* r = RowAt(row);
    // Only the value cell of a numbered attribute or method row has a status hint.
    if (!r || column != 1 || r->Number <= 0 || (r->Kind != kDlmsRowAttribute && r->Kind != kDlmsRowMethod))
        return std::string();
    if (r->Status.empty()) return Translate("Common/NoErrorsText") + " ";
    if (r->Status == kNoReadMark) return Translate("MainForm/ReadingIsNotAvailableText") + " ";
    return r->Status + " ";
}

std::string TDLMSFrameLogic::HeaderInfoHint(int column) {
    const std::vector<std::string> columns = Columns();
    // An out-of-range column gives an empty hint rather than an exception.
    if (column < 0 || column >= static_cast<int>(columns.size())) return std::string();
    return columns[static_cast<size_t>(column)];
}

int TDLMSFrameLogic::FocusRow(const TObjectNodeRef& node, int focusedRow) const {
    // For an attribute or method node, the row with that kind and number is searched. -1 comes
    // back when that row is already focused or does not exist, for example a group node with
    // Number 0 matches its header row.
    if (node.Kind == kAttributeNodeKind || node.Kind == kMethodNodeKind) {
        const int32_t kind = node.Kind == kAttributeNodeKind ? kDlmsRowAttribute : kDlmsRowMethod;
        for (size_t i = 0; i < rows_.size(); ++i) {
            if (rows_[i].Kind == kind && rows_[i].Number == node.Number)
                return static_cast<int>(i) == focusedRow ? -1 : static_cast<int>(i);
        }
        return -1;
    }
    // For an object node, focus returns to row 0 only when it sat on an attribute or method row,
    // or on an index past the rows. An info or blank row keeps the focus.
    if (focusedRow < 0 || rows_.empty()) return -1;
    const TDLMSFrameRow* r = RowAt(focusedRow);
    if (!r || r->Kind == kDlmsRowAttribute || r->Kind == kDlmsRowMethod) return 0;
    return -1;
}

// ---------------------------------------------------------------- editing

bool TDLMSFrameLogic::MayEdit(int row, int column) const {
    // Any row passes in column 1, including blank and info rows. EditCell then decides what, if
    // anything, opens.
    return column == 1 && RowAt(row) && !Busy(node_.Element);
}

TDLMSEditRequest TDLMSFrameLogic::EditCell(int row, int column) const {
    TDLMSEditRequest request;
    request.Row = row;
    const TDLMSFrameRow* r = RowAt(row);
    // The returned request always carries Row but stays NoEdit unless a case below sets Action.
    if (!r || !MayEdit(row, column) || !node_.Element || !node_.Profile) return request;
    const TDLMSObjectElement& e = *node_.Element;
    request.Element = &e;
    if (r->Kind == kDlmsRowInfo && r->Number == kDlmsInfoDescription) {
        request.Action = TDLMSEditRequest::InPlace;
        return request;
    }
    TDLMSObject* o = e.GetObject();
    // Class and version rows, group headers and blank rows end here with NoEdit.
    if (!o || r->Number <= 0) return request;
    const uint16_t classId = e.GetClassId();
    if (r->Kind == kDlmsRowAttribute) {
        if (classId == kClassAssociationLN && r->Number == 2) return request;  // the object list is never edited here
        request.Action = TDLMSEditRequest::ValueEditor;
        request.Index = r->Number;
        // A non-writable attribute still opens the value editor, and ValueEdited then commits
        // nothing for it.
        request.Writable = e.CanWriteAttribute(r->Number);
        request.Type = o->GetAttributeType(r->Number);
        request.Description = ObjectName(node_.Profile, &e);
        // The editor gets a clone held by the request, so the entry's object is untouched until
        // ValueEdited copies the result back.
        request.Object = std::shared_ptr<TDLMSObject>(o->Clone());
        // The scaler_unit attribute is edited as a structure built from the object's scaler and
        // unit. For example, scaler -3 is stored in the INT8 as byte 253, and the cast back in
        // ValueEdited restores -3.
        if (ScalerUnitAttribute(classId) == r->Number) {
            TSTRUCTURE su;
            su.Format = fmtScalerUnit;
            TINT8 scaler;
            scaler.Scalar = static_cast<uint8_t>(static_cast<int8_t>(o->GetScaler()));
            TENUM unit;
            unit.Scalar = static_cast<uint8_t>(o->GetUnit());
            su.Items = {scaler, unit};
            request.ScalerUnit = std::make_shared<TDLMSDataType>(su);
            // Value points into ScalerUnit, which the request owns, so it stays valid for as long
            // as the request does.
            request.Value = request.ScalerUnit.get();
        } else {
            // Value points into the clone held by request.Object, not into the entry's object.
            request.Value = AttributeAs<TDLMSDataType>(request.Object->GetAttributeValue(r->Number));
        }
        return request;
    }
    // The parameter editor opens only for a runnable method with a non-empty parameter text.
    if (r->Kind == kDlmsRowMethod && e.CanExecuteMethod(r->Number) && !o->GetMethodParameterText(r->Number).empty()) {
        request.Action = TDLMSEditRequest::ParameterEditor;
        request.Index = r->Number;
        request.Writable = true;
        request.Object = std::shared_ptr<TDLMSObject>(o->Clone());
    }
    return request;
}

bool TDLMSFrameLogic::ValueEdited(const TDLMSEditRequest& request, int result, TCommitResult* outcome) {
    // Checks run in this order: wrong action or non-writable gives false. Result 0 asks for the
    // in-place editor. A cancel, a lost clone or an entry no longer shown is dropped. A busy entry
    // reports Busy and nothing changes.
    if (outcome) *outcome = TCommitResult::Dropped;
    if (request.Action != TDLMSEditRequest::ValueEditor || !request.Writable) return false;
    if (result == 0) return true;
    if (result < 0 || !request.Object) return false;
    if (!ShowsElement(request.Element) || !request.Element->GetObject()) return false;
    if (Busy(request.Element)) {
        if (outcome) *outcome = TCommitResult::Busy;
        return false;
    }
    TDLMSObject& o = *request.Element->GetObject();
    if (request.ScalerUnit) {
        const auto& items = request.ScalerUnit->Items;
        // A structure with fewer than two items is dropped. Items (-3, 30) become
        // SetScalerUnit(-3, 30).
        if (items.size() < 2) return false;
        o.SetScalerUnit(static_cast<int8_t>(items[0].AsInt64()), static_cast<uint8_t>(items[1].AsUInt64()));
    } else {
        // The edited attribute is copied from the clone into the entry's object and then marked as
        // set.
        o.AssignAttribute(*request.Object, request.Index);
        o.MarkAttributeSet(request.Index);
    }
    // The row text is refreshed with the device description appended. If the attribute has no row,
    // only the object changes.
    const int row = AttributeRow(request.Index);
    if (row >= 0)
        rows_[static_cast<size_t>(row)].Value =
            DescribedValue(node_.Profile, *request.Element, o, request.Index, o.GetAttributeText(request.Index));
    if (outcome) *outcome = TCommitResult::Stored;
    return false;
}

bool TDLMSFrameLogic::MethodParameterEdited(const TDLMSEditRequest& request, int result, TCommitResult* outcome) {
    // The same ladder as ValueEdited, but without the Writable check, since EditCell only offers
    // this editor for runnable methods.
    if (outcome) *outcome = TCommitResult::Dropped;
    if (request.Action != TDLMSEditRequest::ParameterEditor) return false;
    if (result == 0) return true;
    if (result < 0 || !request.Object || !ShowsElement(request.Element) || !request.Element->GetObject())
        return false;
    if (Busy(request.Element)) {
        if (outcome) *outcome = TCommitResult::Busy;
        return false;
    }
    TDLMSObject& o = *request.Element->GetObject();
    o.AssignMethodParameter(*request.Object, request.Index);
    const int row = MethodRow(request.Index);
    // The parameter row shows the plain parameter text, without a device description.
    if (row >= 0) rows_[static_cast<size_t>(row)].Value = o.GetMethodParameterText(request.Index);
    if (outcome) *outcome = TCommitResult::Stored;
    return false;
}

TCommitResult TDLMSFrameLogic::CommitText(int row, int column, const std::string& text) {
    const TDLMSFrameRow* r = RowAt(row);
    if (!r || column != 1 || !node_.Element) return TCommitResult::Dropped;
    // A busy entry refuses every commit, including a description change, before anything is
    // touched.
    if (Busy(node_.Element)) return TCommitResult::Busy;
    TDLMSFrameRow& target = rows_[static_cast<size_t>(row)];
    if (r->Kind == kDlmsRowInfo && r->Number == kDlmsInfoDescription) {
        if (!gDevice) return TCommitResult::Dropped;
        // The name is stored with the device rather than in the row, and CellText reads it back
        // from there.
        gDevice->SetObjectName(node_.Profile, node_.Element, text);
        return TCommitResult::Stored;
    }
    TDLMSObject* o = Object();
    if (!o || r->Number <= 0) return TCommitResult::Dropped;
    try {
        if (r->Kind == kDlmsRowAttribute) {
            // The text is parsed into the attribute. A parse Exception returns Invalid and leaves
            // the row's Value as it was.
            o->SetAttributeText(text, r->Number, 250);
            // The row shows the object's own rendering of the stored value rather than the typed
            // text, and without the device description that ValueEdited adds.
            target.Value = o->GetAttributeText(r->Number);
            return TCommitResult::Stored;
        }
        if (r->Kind == kDlmsRowMethod) {
            o->SetMethodParameterText(text, r->Number);
            target.Value = o->GetMethodParameterText(r->Number);
            return TCommitResult::Stored;
        }
    } catch (const Exception&) {
        return TCommitResult::Invalid;
    }
    return TCommitResult::Dropped;
}

// ---------------------------------------------------------------- operations

int TDLMSFrameLogic::ReadResult(const TObjectNodeRef* active) {
    if (!active) return -100;
    // Reading serves object and attribute nodes. A method node gives -1, and a null node gives
    // -100.
    return active->Kind == kObjectNodeKind || active->Kind == kAttributeNodeKind ? 0 : -1;
}

int TDLMSFrameLogic::WriteResult(const TObjectNodeRef* active) {
    if (!active) return -100;
    if (active->Kind == kObjectNodeKind || active->Kind == kAttributeNodeKind) return 0;
    // Writing also serves a numbered method node, which runs that method. The method group node,
    // with Number 0, gives -1.
    return active->Kind == kMethodNodeKind && active->Number > 0 ? 0 : -1;
}

std::string TDLMSFrameLogic::ConfirmationQuestion(const TObjectNodeRef& active) {
    // Only method 1 of a disconnect control object asks for confirmation.
    if (active.Kind == kMethodNodeKind && active.Number == 1 && active.Element &&
        active.Element->GetClassId() == kClassDisconnectControl)
        return Translate("Frame/RemoteDisconnectQuestionText");
    return std::string();
}

// ---------------------------------------------------------------- workers

void TDLMSFrameLogic::BeginWork(const TDLMSObjectElement* element) { working_.push_back(element); }

void TDLMSFrameLogic::EndWork(const TDLMSObjectElement* element) {
    // Only one entry is removed, so an element with two running workers stays busy until both have
    // called EndWork.
    auto it = std::find(working_.begin(), working_.end(), element);
    if (it != working_.end()) working_.erase(it);
}

bool TDLMSFrameLogic::Busy(const TDLMSObjectElement* element) const {
    // A null element is never busy.
    return element && std::find(working_.begin(), working_.end(), element) != working_.end();
}

void TDLMSFrameLogic::ShowAttribute(const TDLMSObjectElement* element, int index, const std::string& value,
                                    const std::string& status) {
    // Results for an entry the page no longer shows, or for an attribute with no row, are dropped.
    if (!ShowsElement(element)) return;
    const int row = AttributeRow(index);
    if (row < 0) return;
    TDLMSFrameRow& r = rows_[static_cast<size_t>(row)];
    const TDLMSObject* o = element->GetObject();
    // The device description is appended only when the entry still has its object. Otherwise the
    // raw value is shown.
    r.Value = o ? DescribedValue(node_.Profile, *element, *o, index, value) : value;
    r.Status = status;
}

void TDLMSFrameLogic::ShowAttributeStatus(const TDLMSObjectElement* element, int index, const std::string& status) {
    if (!ShowsElement(element)) return;
    const int row = AttributeRow(index);
    // Only the status changes; the value the row shows is kept.
    if (row >= 0) rows_[static_cast<size_t>(row)].Status = status;
}

void TDLMSFrameLogic::ShowMethodStatus(const TDLMSObjectElement* element, int index, const std::string& status) {
    if (!ShowsElement(element)) return;
    // Method results carry only a status; the parameter text is not changed.
    const int row = MethodRow(index);
    if (row >= 0) rows_[static_cast<size_t>(row)].Status = status;
}

// ---------------------------------------------------------------- report

bool TDLMSFrameLogic::IsSecretRow(const TDLMSFrameRow& row) const {
    // Only numbered attribute rows can be secret, and IsSecretAttribute decides by the entry's
    // class id and the attribute number.
    return row.Kind == kDlmsRowAttribute && row.Number > 0 && node_.Element &&
           IsSecretAttribute(static_cast<int16_t>(node_.Element->GetClassId()), row.Number);
}

TPageTable TDLMSFrameLogic::ReportTable(const std::string& caption) const {
    TPageTable table;
    table.Caption = caption;
    table.Columns = Columns();
    for (size_t i = 0; i < rows_.size(); ++i) {
        const int row = static_cast<int>(i);
        // CellText is used rather than the stored Value, so the report has the freshly looked-up
        // description and the no-read mark in place of unreadable values.
        std::string value = CellText(row, 1);
        // An empty, single-space or unreadable secret value is left as it is, so the report still
        // shows that it is unset or not read.
        if (IsSecretRow(rows_[i]) && !value.empty() && value != " " && value != kNoReadMark) value = kSecretMask;
        table.Rows.push_back({CellText(row, 0), value});
    }
    return table;
}
