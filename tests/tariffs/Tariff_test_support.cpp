/*
 * Builds the parameter rows of a family page from its parameter table, and gives tests a ready
 * page plus text forms of bytes and grid rows. BuildRows keeps the table rows whose visibility
 * bits meet the mask. When an object list lists a row's object, it takes that object's access byte
 * and sets or clears the writable flag. TPage builds the rows for client 1 without an object list,
 * puts a fresh object into each schedule row and binds the editor; Row, Value and EncodedHex then
 * reach those objects.
 */
#include "Tariff_test_support.h"

#include <cstdio>

#include "Dlms_class_registry.h"
#include "Dlms_factory.h"
#include "Dlms_record.h"
#include "Tariff_tables.h"

namespace tariff_test {

void BuildRows(TFamily family, uint8_t mask, const TDLMSObjectList* objects, TParamList& rows) {
    rows.Clear();
    for (const TConstParamDescr& d : FamilyParamTable(family)) {
        if ((d.Visibility & mask) == 0) continue;
        auto p = std::make_unique<TParamElement>();
        p->Kind = d.Kind;
        p->Flags = d.Flags;
        p->LogicalName = d.LogicalName;
        p->ClassId = d.ClassId;
        p->Index = static_cast<int8_t>(d.Attribute & 0xFF);
        p->Column = d.Column;
        p->Title = d.Caption;
        if (objects != nullptr && d.ClassId != 0) {
            if (const TDLMSObjectElement* e =
                    objects->FindObjectElement(d.LogicalName.data(), static_cast<int16_t>(d.ClassId))) {
                // A positive Attribute is an attribute number and a negative one a method number,
                // negated for the lookup; writing is allowed by bit 0x02 of an attribute's access
                // or bit 0x01 of a method's.
                p->Access = d.Attribute > 0 ? e->GetAttributeAccess(d.Attribute) : e->GetMethodAccess(-d.Attribute);
                const bool allowed = d.Attribute > 0 ? (p->Access & 0x02) != 0 : (p->Access & 0x01) != 0;
                if (allowed)
                    p->Flags |= kParamWritable;
                else
                    p->Flags &= static_cast<uint16_t>(~kParamWritable);
            }
        }
        rows.Add(std::move(p));
    }
}

TPage::TPage(TFamily family) : editor(family) {
    if (!IsDLMSClassRegistered(20)) RegisterInterfaceClasses();
    BuildRows(family, FamilyAccessMask(family, 1), nullptr, rows);
    for (auto& p : rows) {
        if (!TariffKind::IsSchedule(p->Kind)) continue;
        p->Object = CreateDLMSObject(static_cast<int16_t>(p->ClassId));
        p->Object->SetLogicalNameBytes(p->LogicalName.data());
    }
    Bind();
}

TParamElement& TPage::Row(uint8_t kind) {
    for (auto& p : rows)
        if (p->Kind == kind) return *p;
    throw std::runtime_error("no row of kind " + std::to_string(kind));
}

TDLMSDataType& TPage::Value(uint8_t kind) {
    TParamElement& row = Row(kind);
    // Special days read attribute index 2, and every other kind reads kind - 1, so kind 5 reads
    // index 4.
    const int index = kind == TariffKind::SpecialDays ? 2 : kind - 1;
    TDLMSDataType* value = AttributeAs<TDLMSDataType>(row.Object->GetAttributeValue(index));
    if (value == nullptr) throw std::runtime_error("no value");
    return *value;
}

std::string Hex(const TBytes& bytes) {
    std::string s;
    char buf[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Each byte becomes two upper-case hex digits, spaces between them: {2, 3, 9} gives "02 03
        // 09".
        std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
        if (i) s += ' ';
        s += buf;
    }
    return s;
}

std::string EncodedHex(TParamElement& row) {
    TBytes out;
    row.Object->EncodeAttribute(out, row.Index);
    return Hex(out);
}

std::string RowText(const TTariffGrid& grid, int row, int firstCol) {
    std::string s;
    for (int c = firstCol; c < grid.ColCount(); ++c) {
        if (c > firstCol) s += '|';
        s += grid.Cell(c, row);
    }
    return s;
}

}  // namespace tariff_test
