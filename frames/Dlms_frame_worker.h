#pragma once
// Reading, writing and running methods of one COSEM object: the work of the
// object page's read and write workers (and of the nineteen class pages,
// whose read workers are the object page's), as plain code that runs on the
// worker's thread against the meter's DLMS client.
//
// One request per attribute or method. Each attribute is decoded on the
// worker thread into a copy of the object (TDLMSObject::Clone); the window
// thread copies the attribute back into the object-list entry's object and
// puts value and status into the page's rows, inside Synchronize. An error
// of one attribute stays in its row and in the object's error texts, and the
// run goes on; an error outside the attributes ends the run in red, a stop
// with the break text in black. While a run works on an object the page
// commits no edit of it (TDLMSFrameLogic::BeginWork).
//
// A write sends the values the object holds, as read or as edited on the
// page; an attribute that holds no such value (never read, its read failed,
// not edited) is refused with "Writing without Reading is not allowed" in its
// row, as it would write an empty value over the meter's.

#include "Dlms_frame_logic.h"
#include "Page_run.h"

// Reads the active node's object (attributes 2..n it may read) or one
// attribute (also attribute 1, also without read access).
class TDLMSFrameReader {
public:
    TDLMSFrameReader(TDLMSFrameLogic& page, const TObjectNodeRef& active, TFrameRunControl control);
    // Runs on the worker thread; never throws.
    TFrameRunResult Run();

private:
    TDLMSFrameLogic& page_;
    TObjectNodeRef active_;
    TFrameRunControl control_;
};

// Writes the active node's object (the attributes 2..n it may write) or one
// attribute; for a method node runs the method with its parameter.
class TDLMSFrameWriter {
public:
    TDLMSFrameWriter(TDLMSFrameLogic& page, const TObjectNodeRef& active, TFrameRunControl control);
    TFrameRunResult Run();

private:
    TFrameRunResult WriteAttributes();
    TFrameRunResult ExecuteMethod();

    TDLMSFrameLogic& page_;
    TObjectNodeRef active_;
    TFrameRunControl control_;
};
