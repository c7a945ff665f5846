// The read and write runs of a frame of parameters (see the header for the
// threading rules: every change of the page happens inside Synchronize).

#include "User_frame_worker.h"

#include <exception>
#include <optional>

#include "Dlms.h"
#include "Dlms_request.h"
#include "Dlms_factory.h"
#include "Dlmsobject.h"
#include "Exception.h"
#include "Host.h"
#include "Language.h"
#include "Logical_name.h"
#include "Read_write_object.h"
#include "Text_codec.h"
#include "User_frame_logic.h"

namespace {

void Log(const std::string& text, uint32_t colour) { Host().ReportMessage(text, colour, kLogKindNormal); }

// A row's read failed: the red line names the row (its title, or its object
// and attribute when it has none) and the reason.
void LogRowError(const TParamElement& p, const std::string& message) {
    const std::string row = !p.Title.empty() ? p.Title
                                             : TLogicalName(p.LogicalName.data()).ToText() + " (" +
                                                   std::to_string(p.Index) + ")";
    Log(WorkerErrorLine(row + ": " + message), clError);
}

// The parameter at position i of the frame, or null.
TParamElement* ParamAt(TFrameElement* frame, int i) {
    if (!frame || i < 0 || i >= frame->Params.Count()) return nullptr;
    return frame->Params[i].get();
}

// The meter could not be reached: the client's request raised instead of
// giving the row its result (a failed connect or reconnect). Every row after
// it would wait for the same time-outs, so it ends the run like an error
// outside the rows: the red error line, and every row concerned gets the
// message.
class TLinkFailure : public Exception {
public:
    explicit TLinkFailure(const Exception& e) : Exception(e) {}
};

// Runs a request of the client and gives what it returns; what it raises
// (other than a stop, or the item's own error) is a TLinkFailure.
template <class Request>
auto SendToMeter(Request request) {
    try {
        return request();
    } catch (const TItemError&) {
        throw;
    } catch (const Exception& e) {
        if (e.IsAbort()) throw;
        throw TLinkFailure(e);
    }
}

// What the worker needs of one row, copied on the window thread.
struct TRowJob {
    TParamElement* Param = nullptr;  // identity only: compared, never used off the window thread
    uint16_t ClassId = 0;
    std::array<uint8_t, 6> LogicalName{};
    int8_t Index = 0;
    uint16_t Flags = 0;
    TBytes Selection;
    std::optional<std::pair<int8_t, uint8_t>> ScalerUnit;  // known before the read
    TBytes Data;                                           // write: the encoded value or parameters
    std::shared_ptr<TValueTaker> Taker;                    // read: the page keeps the value its own way
};

class TRun : public TPageRun {
public:
    TRun(TUserFrameLogic& page, TProfileElement* profile, TFrameElement* frame, TFrameRunControl& control)
        : TPageRun(control), page_(page), profile_(profile), frame_(frame), control_(control) {}

    TDLMS* Client() { return TPageRun::Client(profile_); }

    void ClearActiveCell() {
        Sync([&] {
            page_.ActiveColumn = -1;
            page_.ActiveRow = -1;
            page_.CurrentParam = nullptr;
            Invalidate();
        });
    }

    void SetActiveCell(const TParamElement& p) {
        page_.ActiveColumn = p.GridColumn;
        page_.ActiveRow = p.GridRow;
        Invalidate();
    }

    // The end of a run that did not complete: logs, and gives the rows the
    // message when it is an error.
    void End(const TRunEnd& end, const std::function<bool(const TParamElement&)>& concerned, TFrameRunResult& result) {
        if (end.Stopped) {
            result.Ending = TFrameRunResult::Stopped;
            LogEnd(end);
            if (control_.Parameterizing && result.ParamErrorText.empty())
                result.ParamErrorText = Translate("Common/BreakText");
            return;
        }
        result.Ending = TFrameRunResult::Failed;
        Sync([&] {
            if (!frame_) return;
            for (auto& p : frame_->Params)
                if (p && concerned(*p)) p->ErrorText = end.Message;
        });
        if (control_.Parameterizing && result.ParamErrorText.empty()) result.ParamErrorText = end.Message;
        LogEnd(end);
    }

    TUserFrameLogic& page_;
    TProfileElement* profile_;
    TFrameElement* frame_;
    TFrameRunControl& control_;
};

}  // namespace

// ---------------------------------------------------------------- read

TUserFrameReader::TUserFrameReader(TUserFrameLogic& page, TProfileElement* profile, TFrameElement* frame,
                                   TFrameRunControl control)
    : page_(page), profile_(profile), frame_(frame), control_(std::move(control)) {}

TFrameRunResult TUserFrameReader::Run() {
    TFrameRunResult result;
    if (!profile_ || !frame_ || !control_.Synchronize) return result;
    TRun run(page_, profile_, frame_, control_);

    const std::optional<TRunEnd> end = run.Guarded([&] {
        if (!control_.CycleRepeat) Log(Translate("Frame/ReadingValuesText"), clWarningPanel);
        int count = 0;
        run.Sync([&] {
            page_.ResetData();
            count = frame_->Params.Count();
        });
        TDLMS* client = run.Client();

        for (int i = 0; i < count; ++i) {
            run.ThrowIfStopped();
            TRowJob job;
            bool request = false;
            std::string rowError;
            run.Sync([&] {
                TParamElement* p = ParamAt(frame_, i);
                if (!p) return;
                p->Flags &= ~kParamWriteMarked;
                if (!(p->Flags & kParamRead) || p->ClassId == 0 || p->Index == 0) return;
                run.SetActiveCell(*p);
                page_.CurrentParam = p;
                job.Param = p;
                try {
                    page_.GetAccessSelection(p, page_.AccessSelection);
                    if (p->Index < 0) {
                        // A method row sends nothing: it shows its parameter text.
                        if (!p->Object) p->Object = CreateDLMSObject(static_cast<int16_t>(p->ClassId));
                        if (!p->Object) throw Exception("?OBJ?");
                        TDLMSObject& o = *p->Object;
                        o.SetLogicalNameBytes(p->LogicalName.data());
                        page_.CurrentText = TUserFrameLogic::MayToggleWriteMark(*p)
                                                ? o.GetMethodParameterText(-p->Index)
                                                : std::string();
                        p->DataType = o.GetMethodParameterType(-p->Index);
                        p->ValueText = page_.CurrentText;
                        p->ErrorText.clear();
                        return;
                    }
                    // An attribute row is decoded into a new object; the
                    // row's own object gives only its scaler and unit.
                    job.ClassId = p->ClassId;
                    job.LogicalName = p->LogicalName;
                    job.Index = p->Index;
                    job.Flags = p->Flags;
                    job.Selection = page_.AccessSelection;
                    job.Taker = page_.TakeValueOf(p);
                    if (p->Object && p->Object->GetUnit() > 0) {
                        job.ScalerUnit = std::make_pair(static_cast<int8_t>(p->Object->GetScaler()),
                                                        static_cast<uint8_t>(p->Object->GetUnit()));
                    } else if (const TDLMSObjectElement* e = profile_->ObjectList.FindObjectElement(
                                   p->LogicalName.data(), static_cast<int16_t>(p->ClassId));
                               e && e->GetUnit() > 0) {
                        job.ScalerUnit = std::make_pair(e->GetScaler(), e->GetUnit());
                    }
                    request = true;
                } catch (const Exception& e) {
                    if (run.IsStop(e)) throw;
                    p->ErrorText = e.Message();
                    LogRowError(*p, p->ErrorText);
                }
            });
            if (!request) continue;

            // The request and the decoding, on this thread, into copies.
            std::unique_ptr<TDLMSObject> fresh;
            std::string text;
            int32_t dataType = 255;
            bool decoded = false;
            bool answered = false;
            try {
                fresh = CreateDLMSObject(static_cast<int16_t>(job.ClassId));
                if (!fresh) throw Exception("?OBJ?");
                fresh->SetLogicalNameBytes(job.LogicalName.data());
                if (job.ScalerUnit) fresh->SetScalerUnit(job.ScalerUnit->first, job.ScalerUnit->second);
                int scalerUnit = fresh->GetScalerUnitAttribute(job.Index);
                if (job.ScalerUnit) scalerUnit = 0;

                TParamElement shape;  // what FormatValue reads of the row
                shape.Index = job.Index;
                shape.Flags = job.Flags;
                shape.LogicalName = job.LogicalName;
                std::array<uint8_t, 6> asked = job.LogicalName;
                if (IsFirmwareAliasRow(shape)) asked[4] = 1;
                std::vector<TDLMSReadWriteObject> items;
                items.emplace_back(job.ClassId, asked.data(), static_cast<uint8_t>(job.Index), job.Selection);
                if (scalerUnit > 0)
                    items.emplace_back(job.ClassId, job.LogicalName.data(), static_cast<uint8_t>(scalerUnit));
                const std::vector<TItemResult> entries = SendToMeter([&] { return ReadItems(*client, items); });
                answered = true;
                const TBytes& value = entries[0].Value();
                size_t at = 0;
                if (job.Taker) {
                    // The page keeps the value itself: it has no text of its own.
                    if (!value.empty()) dataType = value[0];
                    job.Taker->Take(value, at, *fresh, job.Index);
                } else {
                    fresh->DecodeAttribute(value, at, job.Index);
                    dataType = fresh->GetAttributeType(job.Index);
                    text = TUserFrameLogic::FormatValue(fresh.get(), &shape);
                }
                if (scalerUnit > 0) {
                    at = 0;
                    fresh->DecodeAttribute(entries[1].Value(), at, scalerUnit);
                }
                if (!job.Taker) text = fresh->ScaleText(text, job.Index);
                decoded = true;
            } catch (const TLinkFailure&) {
                throw;
            } catch (const Exception& e) {
                if (run.IsStop(e)) throw;
                rowError = e.Message();
            }

            run.Sync([&] {
                TParamElement* p = ParamAt(frame_, i);
                if (!p || p != job.Param) return;  // the frame changed under the run
                if (!answered) {
                    p->ErrorText = rowError;
                    LogRowError(*p, rowError);
                    return;
                }
                page_.CurrentParam = p;
                // A reply that failed to decode shows the row's own text.
                page_.CurrentText = decoded ? text : p->ValueText;
                if (decoded) {
                    // The row holds its new value before the hook sees it
                    // (the load-profile page keeps that object aside).
                    p->DataType = dataType;
                    p->Object = std::move(fresh);
                }
                try {
                    page_.ShowValue(p, page_.CurrentText);
                } catch (const Exception& e) {
                    if (decoded) rowError = e.Message();
                    decoded = false;
                }
                if (decoded) {
                    p->ValueText = page_.CurrentText;
                    p->ErrorText.clear();
                } else {
                    p->ErrorText = rowError;
                    LogRowError(*p, rowError);
                }
            });
        }

        if (!control_.CycleRepeat) Log(Translate("Frame/DataProcessingText"), clWarningPanel);
        run.Sync([&] { page_.ProcessData(); });
    });

    if (end)
        run.End(*end, [](const TParamElement& p) {
            return (p.Flags & kParamRead) && p.ClassId != 0 && p.Index != 0;
        }, result);
    run.ClearActiveCell();
    return result;
}

// ---------------------------------------------------------------- write

TUserFrameWriter::TUserFrameWriter(TUserFrameLogic& page, TProfileElement* profile, TFrameElement* frame,
                                   TFrameRunControl control, TWriteRowGate gate)
    : page_(page), profile_(profile), frame_(frame), control_(std::move(control)), gate_(std::move(gate)) {}

TFrameRunResult TUserFrameWriter::Run() {
    TFrameRunResult result;
    if (!profile_ || !frame_ || !control_.Synchronize) return result;
    TRun run(page_, profile_, frame_, control_);
    auto firstError = [&](const std::string& text) {
        if (control_.Parameterizing && result.ParamErrorText.empty()) result.ParamErrorText = text;
    };

    const std::optional<TRunEnd> end = run.Guarded([&] {
        if (!control_.CycleRepeat) Log(Translate("Frame/WritingValuesText"), clWarningPanel);
        int count = 0;
        run.Sync([&] {
            page_.BeforeWrite();
            count = frame_->Params.Count();
        });
        TDLMS* client = run.Client();

        for (int i = 0; i < count; ++i) {
            run.ThrowIfStopped();
            TRowJob job;
            bool request = false;
            run.Sync([&] {
                TParamElement* p = ParamAt(frame_, i);
                if (!p || !(p->Flags & kParamRead) || (p->Flags & kParamLocked) || !(p->Flags & kParamWriteMarked))
                    return;
                if (!control_.Parameterizing) p->Flags &= ~kParamWriteMarked;
                if (!p->Object || p->ClassId == 0 || p->Index == 0) {
                    // Never read: nothing to write. A batch place fails on it.
                    firstError(Translate(p->Index < 0 ? "Frame/MethodWithoutReadNotAllowedText"
                                                      : "Frame/WriteWithoutReadNotAllowedText"));
                    return;
                }
                if (!(p->Access & (p->Index > 0 ? 0x02 : 0x01))) {
                    firstError(Translate("Interface/AccessErrorText") + ": " +
                               Translate("Interface/ReadWriteDeniedText"));
                    return;
                }
                if (std::string reason; gate_.MaySend && !gate_.MaySend(*p, reason)) {
                    p->ErrorText = reason;
                    Log(p->Title.empty() ? reason : p->Title + ": " + reason, clError);
                    firstError(reason);
                    return;
                }
                run.SetActiveCell(*p);
                page_.AccessSelection.clear();
                job.Param = p;
                job.ClassId = p->ClassId;
                job.LogicalName = p->LogicalName;
                job.Index = p->Index;
                try {
                    if (p->Index > 0)
                        p->Object->EncodeAttribute(job.Data, p->Index);
                    else
                        p->Object->EncodeMethodParameters(job.Data, -p->Index);
                    request = true;
                } catch (const Exception& e) {
                    if (run.IsStop(e)) throw;
                    p->ErrorText = e.Message();
                    firstError(e.Message());
                    if (gate_.Sent) gate_.Sent(*p, false);
                }
            });
            if (!request) continue;

            std::string rowError;
            try {
                const uint8_t index = static_cast<uint8_t>(job.Index > 0 ? job.Index : -job.Index);
                TDLMSReadWriteObject item(job.ClassId, job.LogicalName.data(), index);
                item.Data = std::move(job.Data);
                SendToMeter([&] {
                    if (job.Index > 0)
                        WriteOne(*client, std::move(item));
                    else
                        RunOne(*client, std::move(item));  // a method may return data: it ran
                });
            } catch (const TLinkFailure&) {
                throw;
            } catch (const Exception& e) {
                if (run.IsStop(e)) throw;
                rowError = e.Message();
            }
            run.Sync([&] {
                TParamElement* p = ParamAt(frame_, i);
                if (!p || p != job.Param) return;
                p->ErrorText = rowError;
                if (gate_.Sent) gate_.Sent(*p, rowError.empty());
            });
            if (!rowError.empty()) firstError(rowError);
        }
        run.Sync([&] { page_.AfterWrite(); });
    });

    if (end)
        run.End(*end, [](const TParamElement& p) {
            return (p.Flags & kParamRead) && !(p.Flags & kParamLocked) && (p.Flags & kParamWriteMarked) &&
                   p.ClassId != 0 && p.Index != 0;
        }, result);
    run.ClearActiveCell();
    return result;
}
