// The object-list page's rows and the read of the object list with the
// registers' scalers and units (see the header).

#include "Objectlist_frame_logic.h"

#include <memory>
#include <unordered_set>
#include <vector>

#include "Cosem_classes.h"
#include "Device.h"
#include "Dlms.h"
#include "Dlms_factory.h"
#include "Dlms_names.h"
#include "Dlms_request.h"
#include "Dlmsobject.h"
#include "Dlmsobjectlist.h"
#include "Exception.h"
#include "Host.h"
#include "Language.h"
#include "Profile.h"

namespace {

const TLogicalName kDeviceId(0, 0, 96, 1, 0, 255);
const TLogicalName kCurrentAssociation(0, 0, 40, 0, 0, 255);
void Progress(const std::string& key) { Host().ReportMessage(Translate(key), clWarningPanel, kLogKindNormal); }

// One register asked for its scaler and unit.
struct TScalerJob {
    TDLMSObjectElement* Element = nullptr;  // identity; dereferenced off the window thread only for a new list
    uint16_t ClassId = 0;
    TLogicalName Name;
    int Attribute = 0;
    bool Decoded = false;
    int8_t Scaler = 0;
    uint8_t Unit = 0;
};

std::vector<TScalerJob> ScalerJobs(const TDLMSObjectList& list) {
    std::vector<TScalerJob> jobs;
    for (const auto& e : list) {
        if (!e) continue;
        const int attribute = ScalerUnitAttribute(e->GetClassId());
        if (attribute == 0 || !e->CanReadAttribute(attribute)) continue;
        jobs.push_back(TScalerJob{e.get(), e->GetClassId(), e->GetLogicalName(), attribute});
    }
    return jobs;
}

// Decodes the entries of one GET of scaler_unit attributes, one per job: an
// entry that failed, or fails to decode, costs only itself (an entry that
// could not even be delimited takes the ones after it along).
void DecodeScalers(const std::vector<TItemResult>& entries, std::vector<TScalerJob>& jobs) {
    for (size_t k = 0; k < jobs.size() && k < entries.size(); ++k) {
        TScalerJob& job = jobs[k];
        try {
            std::unique_ptr<TDLMSObject> o = CreateDLMSObject(static_cast<int16_t>(job.ClassId));
            size_t at = 0;
            o->DecodeAttribute(entries[k].Value(), at, job.Attribute);
            job.Decoded = true;
            job.Scaler = static_cast<int8_t>(o->GetScaler());
            job.Unit = static_cast<uint8_t>(o->GetUnit());
        } catch (const Exception&) {
            // This register keeps its earlier scaler and unit.
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- rows

void TObjectListFrameLogic::Fill(TProfileElement* profile) {
    if (!profile) return;
    profile_ = profile;
    std::vector<TDLMSObjectElement*> rows;
    rows.reserve(profile->ObjectList.Count());
    for (const auto& e : profile->ObjectList)
        if (e) rows.push_back(e.get());
    rows_.swap(rows);
}

std::string TObjectListFrameLogic::HeaderText() { return Translate("Common/ObjectsText") + ":"; }

std::vector<std::string> TObjectListFrameLogic::Columns() {
    return {"logical_name", "class_id", Translate("Frame/DescriptionText")};
}

std::string TObjectListFrameLogic::HeaderInfoHint(int column) {
    const std::vector<std::string> columns = Columns();
    if (column < 0 || column >= static_cast<int>(columns.size())) return std::string();
    return columns[static_cast<size_t>(column)];
}

std::string TObjectListFrameLogic::CellText(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return std::string();
    const TDLMSObjectElement& e = *rows_[static_cast<size_t>(row)];
    switch (column) {
        case 0:
            return e.GetLogicalName().ToText();
        case 1:
            return std::to_string(e.GetClassId()) + " - " + GetClassName(static_cast<int16_t>(e.GetClassId()));
        case 2:
            return gDevice ? gDevice->GetObjectName(profile_, &e, 6) : std::string();
        default:
            return std::string();
    }
}

TCommitResult TObjectListFrameLogic::CommitText(int row, int column, const std::string& text) {
    if (row < 0 || row >= static_cast<int>(rows_.size()) || column != 2 || !profile_ || !gDevice)
        return TCommitResult::Dropped;
    gDevice->SetObjectName(profile_, rows_[static_cast<size_t>(row)], text);
    return TCommitResult::Stored;
}

const TDLMSObjectElement* TObjectListFrameLogic::ObjectToSelect(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(rows_.size()) || column != 0) return nullptr;
    return rows_[static_cast<size_t>(row)];
}

bool TObjectListFrameLogic::SameObject(const TDLMSObjectElement& a, const TDLMSObjectElement& b) {
    return a.GetClassId() == b.GetClassId() && a.GetLogicalName().ToText() == b.GetLogicalName().ToText();
}

int TObjectListFrameLogic::ReadResult(int16_t activeKind, bool readObjectList, bool readScalerUnit) {
    if (activeKind != kObjectListNodeKind) return -1;
    return readObjectList || readScalerUnit ? 0 : 1;
}

TPageTable TObjectListFrameLogic::ReportTable(const std::string& caption) const {
    TPageTable table;
    table.Caption = caption;
    table.Columns = Columns();
    for (size_t i = 0; i < rows_.size(); ++i) {
        const int row = static_cast<int>(i);
        table.Rows.push_back({CellText(row, 0), CellText(row, 1), CellText(row, 2)});
    }
    return table;
}

// ---------------------------------------------------------------- read

namespace {

// An object list too long for its meter file, with its number of entries.
std::string TooLargeText(size_t entries) {
    constexpr std::string_view key = "Frame/ObjectListTooLargeText", def = "Object list too large to be stored";
    return (gLanguage ? gLanguage->GetText(key, def) : std::string(def)) + ": " + std::to_string(entries);
}

}  // namespace

TObjectListReader::TObjectListReader(TObjectListFrameLogic& page, TProfileElement* profile, bool readObjectList,
                                     bool readScalerUnit, TFrameRunControl control, TObjectListRunHooks hooks)
    : page_(page),
      profile_(profile),
      readObjectList_(readObjectList),
      readScalerUnit_(readScalerUnit),
      control_(std::move(control)),
      hooks_(std::move(hooks)) {}

TFrameRunResult TObjectListReader::Run() {
    TFrameRunResult result;
    if (!profile_ || !control_.Synchronize) return result;
    TPageRun run(control_);
    std::unique_ptr<TDLMSObjectList> fresh;  // the new list, this thread's until it is swapped in
    bool scalersChanged = false;

    const auto end = run.Guarded([&] {
        TDLMS* client = run.Client(profile_);

        // The device identifier: a meter without it still has its list read.
        {
            TBytes value;
            try {
                value = ReadOne(*client, RequestItem(kClassData, kDeviceId, 2));
            } catch (const TItemError&) {
                // The meter has none, or refuses it: no text.
            }
            std::string text;
            if (!value.empty()) {
                try {
                    std::unique_ptr<TDLMSObject> data = CreateDLMSObject(kClassData);
                    size_t pos = 0;
                    data->DecodeAttribute(value, pos, 2);
                    text = data->GetAttributeText(2);
                } catch (const Exception& e) {
                    if (run.IsStop(e)) throw Exception::Abort();
                    text.clear();
                }
            }
            run.Sync([&] { page_.DeviceIdText = text; });
        }
        run.Sync([&] {
            if (hooks_.CollapseMeterNode) hooks_.CollapseMeterNode();
        });

        if (readObjectList_) {
            Progress("Frame/ReadingObjectsListText");
            const TBytes value = ReadOne(*client, RequestItem(kClassAssociationLN, kCurrentAssociation, 2));
            auto list = std::make_unique<TDLMSObjectList>();
            size_t pos = 0;
            DecodeObjectList(value, pos, *list);
            // A list that its meter file could not hold is not taken: the
            // meter would be refused at the next start.
            if (!ObjectListFitsMeterFile(*list)) throw Exception(TooLargeText(list->Count()));
            fresh = std::move(list);
        }

        if (readScalerUnit_) {
            run.ThrowIfStopped();
            Progress("Frame/ReadingUnitsOfMeasureText");
            std::vector<TScalerJob> jobs;
            if (fresh)
                jobs = ScalerJobs(*fresh);
            else
                run.Sync([&] { jobs = ScalerJobs(profile_->ObjectList); });
            if (!jobs.empty()) {
                std::vector<TDLMSReadWriteObject> items;
                for (const TScalerJob& job : jobs) items.push_back(RequestItem(job.ClassId, job.Name, job.Attribute));
                DecodeScalers(ReadItems(*client, items), jobs);
                run.ThrowIfStopped();
                if (fresh) {
                    for (const TScalerJob& job : jobs)
                        if (job.Decoded) job.Element->SetScalerUnit(job.Scaler, job.Unit);
                } else {
                    run.Sync([&] {
                        // Only entries the list still holds.
                        std::unordered_set<const TDLMSObjectElement*> listed;
                        for (const auto& e : profile_->ObjectList) listed.insert(e.get());
                        for (const TScalerJob& job : jobs) {
                            if (!job.Decoded || job.Unit == 0) continue;
                            if (!listed.count(job.Element)) continue;
                            job.Element->SetScalerUnit(job.Scaler, job.Unit);
                            if (TDLMSObject* o = job.Element->GetObject()) o->SetScalerUnit(job.Scaler, job.Unit);
                            scalersChanged = true;
                        }
                    });
                }
            }
        }
    });

    if (end) {
        result.Ending = end->Stopped ? TFrameRunResult::Stopped : TFrameRunResult::Failed;
        TPageRun::LogEnd(*end);
        fresh.reset();  // a failed or stopped read keeps the old list
    }
    std::vector<std::unique_ptr<TDLMSObjectElement>> old;
    bool stored = false;
    control_.Synchronize([&] {
        try {
            if (fresh) {
                fresh->Swap(old);
                profile_->ObjectList.Swap(old);
            }
            if ((fresh || scalersChanged) && hooks_.StoreObjectList) {
                hooks_.StoreObjectList(fresh != nullptr);
                stored = true;
            }
        } catch (const std::exception& e) {
            Host().ReportMessage(WorkerErrorLine(e.what()), clError, kLogKindNormal);
        }
        if (hooks_.ExpandMeterNode) hooks_.ExpandMeterNode();
    });
    // The old entries go only after the tree and the page were rebuilt: the
    // window no longer reaches them.
    old.clear();
    // The list into the meter file, on this thread: the window goes on.
    if (stored && hooks_.WriteMeterFile) hooks_.WriteMeterFile();
    return result;
}
