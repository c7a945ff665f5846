#pragma once
// The logic of the object-list page, without a window: its rows (one per
// entry of the meter's object list), their texts, the description edit, the
// double click that leads to an object, and the read of the object list and
// of the registers' scalers and units from the meter (TObjectListReader, run
// on the page's worker thread).
//
// The object-list page (TObjectListFrame, a TBaseFrame) owns one
// TObjectListFrameLogic: its SetNode and the main window's store call Fill,
// its value-list handlers ask CellText, and its Read starts a worker that
// runs TObjectListReader with the main window's steps (collapse and expand
// the meter node, store the object list) as hooks.
//
// A read never leaves the meter with half a list: the object list is decoded
// into a new list on the worker thread, and only when the whole read
// completed does the window thread swap it in and store it (tree, page,
// meter file); a failed or stopped read keeps the old list. Scalers and
// units come in one GET; an entry that fails to decode skips exactly its own
// A-XDR element, so the entries after it keep their registers.

#include <functional>
#include <string>
#include <vector>

#include "Dlms_frame_logic.h"
#include "Page_run.h"

class TDLMSObjectElement;
class TProfileElement;

// The meter-tree node kind of an object list.
constexpr int16_t kObjectListNodeKind = 3;

class TObjectListFrameLogic {
public:
    // Rebuilds the rows from the profile's object list (FillObjectList); a
    // null profile leaves them as they are.
    void Fill(TProfileElement* profile);
    TProfileElement* Profile() const { return profile_; }
    // The entries shown, in list order. They belong to the object list: Fill
    // again whenever it changes.
    const std::vector<TDLMSObjectElement*>& Rows() const { return rows_; }

    static std::string HeaderText();                 // "Objects:"
    static std::vector<std::string> Columns();       // logical_name, class_id, description
    static std::string HeaderInfoHint(int column);
    // Column 0 the logical name, 1 "class_id - class name", 2 the object's
    // name from the device file.
    std::string CellText(int row, int column) const;
    // Only the description takes an edit.
    static bool MayEdit(int column) { return column == 2; }
    // Stores a description in the device file; other columns drop the text.
    TCommitResult CommitText(int row, int column, const std::string& text);
    // A double click on the logical name: the entry whose object node the
    // tree is to select (SameObject); null for other columns.
    const TDLMSObjectElement* ObjectToSelect(int row, int column) const;
    // Same logical name and class_id.
    static bool SameObject(const TDLMSObjectElement& a, const TDLMSObjectElement& b);
    // The page's Read: -1 without an object-list node (kind 3), 1 when
    // neither request is set, 0 to start the read.
    static int ReadResult(int16_t activeKind, bool readObjectList, bool readScalerUnit);

    TPageTable ReportTable(const std::string& caption) const;

    // The meter's device identifier (0-0:96.1.0*255) as the last read found it.
    std::string DeviceIdText;

private:
    TProfileElement* profile_ = nullptr;
    std::vector<TDLMSObjectElement*> rows_;
};

// The main window's steps of a read, run on the window thread, and the
// writing of the meter file that follows them on the worker's thread.
struct TObjectListRunHooks {
    std::function<void()> CollapseMeterNode;
    std::function<void()> ExpandMeterNode;
    // The meter's object list was replaced (true) or its scalers and units
    // changed (false): rebuild the object nodes and refill the page. The old
    // entries are freed after this step (and ExpandMeterNode).
    std::function<void(bool replaced)> StoreObjectList;
    // After StoreObjectList, on the worker's thread: the object list into the
    // meter file (a meter file not written yet: the whole file).
    std::function<void()> WriteMeterFile;
};

class TObjectListReader {
public:
    TObjectListReader(TObjectListFrameLogic& page, TProfileElement* profile, bool readObjectList,
                      bool readScalerUnit, TFrameRunControl control, TObjectListRunHooks hooks);
    // Runs on the worker thread; never throws. A list that its meter file
    // could not hold (ObjectListFitsMeterFile) ends the read with an error
    // ("Frame/ObjectListTooLargeText") and the old list stays.
    TFrameRunResult Run();

private:
    TObjectListFrameLogic& page_;
    TProfileElement* profile_;
    bool readObjectList_;
    bool readScalerUnit_;
    TFrameRunControl control_;
    TObjectListRunHooks hooks_;
};
