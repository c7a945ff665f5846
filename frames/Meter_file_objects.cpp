// The object-list part of a meter file (see the header).

#include "Meter_file_objects.h"

#include "Cosem_classes.h"
#include "Dlmsobjectlist.h"
#include "Exception.h"
#include "Host.h"
#include "Language.h"
#include "Logical_name.h"
#include "Profile.h"
#include "Version.h"
#include "Xml_file.h"

namespace {

// Logs in red the translated bad-object text followed by the file's path. ReadObjectList calls it
// once for each entry it skips, so a file with three bad objects gives three messages.
void Bad(const TMyXmlFile& file) {
    Host().ReportMessage(Translate("MainForm/XMLBadObjectText") + ": " + file.GetFileName(), clError, kLogKindNormal);
}

}  // namespace

// Deletes the whole "meter/dlms/" part first, so no entry from an earlier save survives. It then
// builds one "object" per non-null entry. Null entries are skipped without leaving an empty
// element.
void WriteObjectList(TMyXmlFile& file, const TDLMSObjectList& list) {
    file.DeleteChecked(TXmlNode(), "meter/dlms/");
    TXmlNode dlms = file.ForceNode(TXmlNode(), "meter/dlms/");
    TXmlNode object;
    for (const auto& e : list) {
        if (!e) continue;
        // The first object is made under dlms and each later one as the next sibling of the one
        // before, so the document keeps the list's order.
        object = object ? file.ForceNextSibling(object, "object/") : file.ForceNode(dlms, "object/");
        file.SetValue(object, "logical_name", LogicalNameToStr(e->GetLogicalName().Data()));
        file.SetValue(object, "class_id", std::to_string(e->GetClassId()));
        file.SetValue(object, "version", std::to_string(e->GetVersion()));
        // Scaler and unit are written only for classes HasScalerUnit accepts. ReadObjectList reads
        // them back under the same test.
        if (HasScalerUnit(e->GetClassId())) {
            file.SetValue(object, "scaler", std::to_string(e->GetScaler()));
            file.SetValue(object, "unit", std::to_string(e->GetUnit()));
        }
        TXmlNode item;
        // No id is stored: an attribute's or method's position is its id, renumbered from 1 when
        // read back.
        for (const auto& a : e->GetAccessRight().Attributes) {
            item = item ? file.ForceNextSibling(item, "attribute/") : file.ForceNode(object, "attribute/");
            file.SetValue(item, "access", std::to_string(a.AccessMode));
        }
        // Reset so that the first method is made as a child of object rather than as a sibling of
        // the last attribute.
        item = TXmlNode();
        for (const auto& m : e->GetAccessRight().Methods) {
            item = item ? file.ForceNextSibling(item, "method/") : file.ForceNode(object, "method/");
            file.SetValue(item, "access", std::to_string(m.AccessMode));
        }
    }
}

// Appends to list and never clears it. A document without "meter/dlms/" leaves the list unchanged.
void ReadObjectList(const TMyXmlFile& file, TDLMSObjectList& list) {
    TXmlNode dlms = file.FindNode(TXmlNode(), "meter/dlms/");
    if (!dlms) return;
    for (TXmlNode object = file.FindNode(dlms, "object/"); object; object = file.FindNextSibling(object, "object/")) {
        auto e = std::make_unique<TDLMSObjectElement>();
        uint8_t ln[6];
        // The -1 defaults make a missing class_id or version fail the range checks below.
        const int32_t classId = file.ReadInt(object, "class_id", -1);
        const int32_t version = file.ReadInt(object, "version", -1);
        bool ok = StrToLogicalName(file.ReadString(object, "logical_name", ""), ln) && classId >= 0 &&
                  classId <= 0xFFFF && version >= 0 && version <= 0xFF;
        if (ok) {
            e->SetLogicalNameBytes(ln);
            e->SetClassId(static_cast<uint16_t>(classId));
            e->SetVersion(static_cast<uint8_t>(version));
            // Ids run from 1 by position. A bad access value, or a 128th entry (id 128 fails id <=
            // 127), clears ok, which also ends the loop.
            int id = 1;
            for (TXmlNode a = file.FindNode(object, "attribute/"); a && ok; a = file.FindNextSibling(a, "attribute/")) {
                // A missing access value reads as 0, which is accepted.
                const int32_t access = file.ReadInt(a, "access", 0);
                ok = access >= 0 && access <= 255 && id <= 127;
                if (ok) e->AddAttributeAccess(static_cast<int8_t>(id++), static_cast<uint8_t>(access));
            }
            id = 1;
            for (TXmlNode m = file.FindNode(object, "method/"); m && ok; m = file.FindNextSibling(m, "method/")) {
                const int32_t access = file.ReadInt(m, "access", 0);
                ok = access >= 0 && access <= 255 && id <= 127;
                if (ok) e->AddMethodAccess(static_cast<int8_t>(id++), static_cast<uint8_t>(access));
            }
            // Scaler must fit int8 (-128..127) and unit a byte. Missing values read as 0.
            if (ok && HasScalerUnit(e->GetClassId())) {
                const int32_t scaler = file.ReadInt(object, "scaler", 0);
                const int32_t unit = file.ReadInt(object, "unit", 0);
                ok = scaler >= -128 && scaler <= 127 && unit >= 0 && unit <= 255;
                if (ok) e->SetScalerUnit(static_cast<int8_t>(scaler), static_cast<uint8_t>(unit));
            }
        }
        // The entry is added whole or dropped whole. Anything already set on e is discarded with
        // it.
        if (ok)
            list.Add(std::move(e));
        else
            Bad(file);
    }
}

// Any std::exception from opening, writing or saving is logged and turned into false.
bool SaveObjectListFile(const TProfileElement& profile, const std::string& path) {
    try {
        TMyXmlFile file(path, ULVET_PROGRAM_ID, true, "meter", kXmlFileModePrivate, MeterFileMaxSize());
        WriteObjectList(file, profile.ObjectList);
        file.Save();
        return true;
    } catch (const std::exception& e) {
        Host().ReportMessage(e.what(), clError, kLogKindNormal);
        return false;
    }
}
