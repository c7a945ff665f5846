// The object page's read, write and execute runs (see the header for the
// threading rules: the entry's object is touched only inside Synchronize).

#include "Dlms_frame_worker.h"

#include <memory>
#include <vector>

#include "Dlms.h"
#include "Dlms_factory.h"
#include "Dlms_request.h"
#include "Dlmsobject.h"
#include "Dlmsobjectlist.h"
#include "Host.h"
#include "Language.h"
#include "Profile.h"

namespace {

// Puts a progress line into the host's message panel with the warning-panel colour and the normal
// log kind. The reader and writer skip it on cycle repeats; method execution always shows it.
void Progress(const std::string& text) { Host().ReportMessage(text, clWarningPanel, kLogKindNormal); }

// The element is still an entry of the meter's object list (a list read in
// the meantime replaces every entry).
bool Alive(const TObjectNodeRef& node) {
    // Compares raw pointers only. The element counts as alive only while some entry of its
    // profile's ObjectList still holds that very object, so a rebuilt entry with the same logical
    // name fails the test.
    if (!node.Profile || !node.Element) return false;
    for (const auto& e : node.Profile->ObjectList)
        if (e.get() == node.Element) return true;
    return false;
}

// What a run copies of the entry on the window thread.
struct TTarget {
    // ClassId and Name are copied here so that the worker thread can build requests without
    // touching the entry outside Synchronize.
    uint16_t ClassId = 0;
    TLogicalName Name;
    // The attribute numbers to request, in request order.
    std::vector<int> Indices;
    bool Single = false;  // one attribute chosen: the access rights are not consulted
    std::string Line;     // the progress line
};

// The attributes of a read or write: the node's one, or 2..count.
TTarget Choose(const TObjectNodeRef& node, const TDLMSObject& o, const char* captionKey) {
    // Builds the target on the window thread from the entry and its object, and appends the chosen
    // attribute's name to the progress line when only one is chosen.
    TTarget t;
    t.ClassId = node.Element->GetClassId();
    t.Name = node.Element->GetLogicalName();
    const int count = o.GetAttributeCount();
    t.Line = Translate(captionKey) + " " + t.Name.ToText();
    // Number 0, or a Number beyond the count, falls through to the full list. With count 5, Number
    // 3 gives {3} with Single set, while Number 0 or 7 gives {2, 3, 4, 5}. Attribute 1 is only
    // requested when it is chosen alone.
    if (node.Number != 0 && node.Number <= count) {
        t.Single = true;
        t.Indices.push_back(node.Number);
        t.Line += " (" + o.GetAttributeName(node.Number) + ")";
    } else {
        for (int i = 2; i <= count; ++i) t.Indices.push_back(i);
    }
    return t;
}

// The common frame of the three runs: the work marked on the page, the end
// logged, the row marks cleared.
template <class Body>
TFrameRunResult RunGuarded(TDLMSFrameLogic& page, const TObjectNodeRef& node, TFrameRunControl& control, Body body) {
    // Without Synchronize the entry cannot be touched at all, so the default-constructed result is
    // returned before anything starts.
    TFrameRunResult result;
    if (!control.Synchronize) return result;
    TPageRun run(control);
    bool begun = false;
    // end is set only when the guarded work ended early; its Stopped flag picks Stopped over
    // Failed.
    const auto end = run.Guarded([&] {
        run.Sync([&] {
            // If the entry is already gone, begun stays false: the body is skipped, and EndWork is
            // never called for an element that had no BeginWork.
            if (!Alive(node)) return;
            page.BeginWork(node.Element);
            begun = true;
        });
        if (begun) body(run);
    });
    if (end) {
        result.Ending = end->Stopped ? TFrameRunResult::Stopped : TFrameRunResult::Failed;
        TPageRun::LogEnd(*end);
    }
    // Runs after every ending, early or not, so the row highlight clears and the page repaints
    // even after a stop or failure.
    control.Synchronize([&] {
        page.CurrentAttribute = -1;
        page.CurrentMethod = -1;
        page.CurrentElement = nullptr;
        if (begun) page.EndWork(node.Element);
        run.Invalidate();
    });
    return result;
}

// Must run inside Sync because it touches the page. An entry that vanished mid-run ends the run
// through Abort instead of marking a row of a dead element. Attribute or method is -1 when it does
// not apply.
void MarkRow(TDLMSFrameLogic& page, TPageRun& run, const TObjectNodeRef& node, int attribute, int method) {
    if (!Alive(node)) throw Exception::Abort();
    page.CurrentAttribute = attribute;
    page.CurrentMethod = method;
    page.CurrentElement = node.Element;
    run.Invalidate();
}

}  // namespace

// ---------------------------------------------------------------- read

TDLMSFrameReader::TDLMSFrameReader(TDLMSFrameLogic& page, const TObjectNodeRef& active, TFrameRunControl control)
    : page_(page), active_(active), control_(std::move(control)) {}

// Prepares the object and target on the window thread. Then, for each attribute, it marks the row,
// clones the object, reads and decodes on the worker thread, and writes the result back under
// Sync.
TFrameRunResult TDLMSFrameReader::Run() {
    return RunGuarded(page_, active_, control_, [&](TPageRun& run) {
        TDLMSObjectElement* element = active_.Element;
        TTarget target;
        run.Sync([&] {
            // The entry keeps the object made for it from now on.
            if (!element->GetObject()) element->SetObject(CreateDLMSObject(static_cast<int16_t>(element->GetClassId())));
            TDLMSObject* o = element->GetObject();
            if (!o) throw Exception("?OBJ?");
            o->SetLogicalName(element->GetLogicalName());
            // Scaler and unit are copied to the object only when the entry has a nonzero unit;
            // otherwise the object keeps what it had.
            if (element->GetUnit() != 0) o->SetScalerUnit(element->GetScaler(), element->GetUnit());
            target = Choose(active_, *o, "MainForm/ReadMenuCaption");
        });
        // During cycle repeats the progress line is not logged again on every pass.
        if (!control_.CycleRepeat) Progress(target.Line);
        TDLMS* client = run.Client(active_.Profile);

        for (int index : target.Indices) {
            run.ThrowIfStopped();
            // The clone is taken on the window thread and decoded on the worker thread, so the
            // entry's object is never written outside Synchronize.
            std::unique_ptr<TDLMSObject> work;
            run.Sync([&] {
                MarkRow(page_, run, active_, index, -1);
                // With Single the access rights are bypassed. Otherwise an attribute the entry may
                // not read gets no clone, and therefore no request.
                if (target.Single || element->CanReadAttribute(index)) work = element->GetObject()->Clone();
            });
            // An unrequested attribute shows kNoReadMark as both value and status. Success clears
            // the status to empty; failure empties the value and keeps the error text.
            std::string value = kNoReadMark;
            std::string status = kNoReadMark;
            bool failed = false;
            if (work) {
                try {
                    const TBytes bytes = ReadOne(*client, RequestItem(target.ClassId, target.Name, index));
                    // at is the decode offset into bytes, starting at the reply's first byte.
                    size_t at = 0;
                    work->DecodeAttribute(bytes, at, index);
                    value = work->GetAttributeText(index);
                    status.clear();
                } catch (const Exception& e) {
                    // A stop is not an attribute error: it becomes Abort and ends the whole run
                    // instead of being written into the row.
                    if (run.IsStop(e)) throw Exception::Abort();
                    value.clear();
                    status = e.Message();
                    failed = true;
                }
            }
            run.Sync([&] {
                // The list may have been reread, or the object removed, while the request ran; the
                // result is then dropped.
                if (!Alive(active_) || !element->GetObject()) return;
                TDLMSObject& o = *element->GetObject();
                // A failed read marks the attribute unread instead of keeping the old value. A
                // success copies just this attribute from the clone. A skipped attribute leaves
                // the object as it was.
                if (failed)
                    o.MarkAttributeUnread(index);
                else if (work)
                    o.AssignAttribute(*work, index);
                // Status is set on every path, including the empty status of a successful read.
                o.SetAttributeError(status, index);
                page_.ShowAttribute(element, index, value, status);
            });
        }
    });
}

// ---------------------------------------------------------------- write

TDLMSFrameWriter::TDLMSFrameWriter(TDLMSFrameLogic& page, const TObjectNodeRef& active, TFrameRunControl control)
    : page_(page), active_(active), control_(std::move(control)) {}

TFrameRunResult TDLMSFrameWriter::Run() {
    // A method node is executed; every other node kind is written.
    return active_.Kind == kMethodNodeKind ? ExecuteMethod() : WriteAttributes();
}

// Mirrors the reader, but validates and encodes each attribute under Sync, and only sends the
// bytes from the worker thread.
TFrameRunResult TDLMSFrameWriter::WriteAttributes() {
    return RunGuarded(page_, active_, control_, [&](TPageRun& run) {
        TDLMSObjectElement* element = active_.Element;
        TTarget target;
        run.Sync([&] {
            const TDLMSObject* o = element->GetObject();
            // A write needs an object the reader created; without one the whole run fails with the
            // refusal text.
            if (!o) throw Exception(Translate("Frame/WriteWithoutReadNotAllowedText") + " ");
            target = Choose(active_, *o, "MainForm/WriteMenuCaption");
        });
        if (!control_.CycleRepeat) Progress(target.Line);
        TDLMS* client = run.Client(active_.Profile);

        for (int index : target.Indices) {
            run.ThrowIfStopped();
            TBytes data;
            bool send = false;
            std::string status;
            run.Sync([&] {
                MarkRow(page_, run, active_, index, -1);
                const TDLMSObject* o = element->GetObject();
                // Attributes the entry may not write are skipped with an empty status, unless
                // chosen alone.
                if (!o || !(target.Single || element->CanWriteAttribute(index))) return;
                // A value never read, whose read failed, and not edited: an
                // empty value would replace the meter's.
                if (index != 1 && !o->IsAttributeValid(index)) {
                    // Attribute 1 is not tested. Any other attribute without a valid value is
                    // refused here, and no request is sent.
                    status = Translate("Frame/WriteWithoutReadNotAllowedText");
                    return;
                }
                try {
                    // Encoding happens on the window thread because it reads the entry's object.
                    // An encoding error lands in the row and nothing is sent.
                    o->EncodeAttribute(data, index);
                    send = true;
                } catch (const Exception& e) {
                    status = e.Message();
                }
            });
            // Only the encoded bytes cross to the worker thread; the request is built from the
            // copied class id and name.
            if (send) {
                try {
                    TDLMSReadWriteObject item = RequestItem(target.ClassId, target.Name, index);
                    item.Data = std::move(data);
                    WriteOne(*client, std::move(item));
                } catch (const Exception& e) {
                    if (run.IsStop(e)) throw Exception::Abort();
                    status = e.Message();
                }
            }
            run.Sync([&] {
                if (!Alive(active_) || !element->GetObject()) return;
                // On success status is empty, so the object's error text and the row both receive
                // an empty status.
                element->GetObject()->SetAttributeError(status, index);
                page_.ShowAttributeStatus(element, index, status);
            });
        }
    });
}

// The node's Number is the method index. An index outside 1..GetMethodCount leaves line empty, so
// the run ends with no request and no row status.
TFrameRunResult TDLMSFrameWriter::ExecuteMethod() {
    return RunGuarded(page_, active_, control_, [&](TPageRun& run) {
        TDLMSObjectElement* element = active_.Element;
        const int index = active_.Number;
        std::string line;
        run.Sync([&] {
            const TDLMSObject* o = element->GetObject();
            if (!o) throw Exception(Translate("Frame/MethodWithoutReadNotAllowedText") + " ");
            if (index < 1 || index > o->GetMethodCount()) return;
            line = Translate("MainForm/ExecuteMenuCaption") + " " + element->GetLogicalName().ToText() + " (" +
                   o->GetMethodName(index) + ")";
        });
        if (line.empty()) return;
        Progress(line);
        TDLMS* client = run.Client(active_.Profile);

        TBytes data;
        bool send = false;
        std::string status;
        // Class id and name are copied again under Sync, since the entry is not read outside it.
        uint16_t classId = 0;
        TLogicalName name;
        run.Sync([&] {
            MarkRow(page_, run, active_, -1, index);
            classId = element->GetClassId();
            name = element->GetLogicalName();
            try {
                // The parameters are encoded from the object's current data. An encode error is
                // reported in the row and nothing is sent.
                element->GetObject()->EncodeMethodParameters(data, index);
                send = true;
            } catch (const Exception& e) {
                status = e.Message();
            }
        });
        if (send) {
            try {
                TDLMSReadWriteObject item = RequestItem(classId, name, index);
                item.Data = std::move(data);
                RunOne(*client, std::move(item));  // what a method returns is not shown
            } catch (const Exception& e) {
                if (run.IsStop(e)) throw Exception::Abort();
                status = e.Message();
            }
        }
        run.Sync([&] {
            if (!Alive(active_) || !element->GetObject()) return;
            // The method's status goes to its own error text and row, not to an attribute's.
            element->GetObject()->SetMethodError(status, index);
            page_.ShowMethodStatus(element, index, status);
        });
    });
}
