#pragma once
// Reading and writing a frame of parameters: the work of the frame page's
// read and write workers, as plain code that runs on the worker's thread
// against the meter's DLMS client.
//
// The worker thread owns nothing of the page. It works on copies (a row's
// request, a fresh interface-class object to decode into, the texts it
// makes) and hands everything over inside the Synchronize callback, which
// runs a step on the window thread and returns when it has run (the page
// worker passes a blocking queued call). Only there are parameters, their
// flags, texts, errors and objects, the page's active cell, the hooks and
// the meter's object list touched; between steps the stop request is
// tested.
//
// One GET (or SET, ACTION) per row; an error of one row stays in that row
// (its ErrorText) and the run goes on. An error outside the rows ends the
// run and is logged in red; a stop logs the break text in black.

#include <functional>
#include <string>

#include "Page_run.h"
#include "Profile.h"

class TUserFrameLogic;


// Reads every row with flag 0x01, a class id and an index. Profile and
// frame are those of the node the operation works on.
class TUserFrameReader {
public:
    TUserFrameReader(TUserFrameLogic& page, TProfileElement* profile, TFrameElement* frame, TFrameRunControl control);
    // Runs on the worker thread; never throws.
    TFrameRunResult Run();

private:
    TUserFrameLogic& page_;
    TProfileElement* profile_;
    TFrameElement* frame_;
    TFrameRunControl control_;
};

// A page's say in one write, row by row (called on the window thread, inside
// the synchronised steps): whether a row that is due is sent at all, and how
// each row that was sent (or failed to encode) went. Both may be empty.
struct TWriteRowGate {
    // False: the row is not sent; reason becomes its error text and is
    // logged in red.
    std::function<bool(const TParamElement& row, std::string& reason)> MaySend;
    std::function<void(const TParamElement& row, bool ok)> Sent;
};

// Writes the rows marked for writing (SET of the attribute, or ACTION of the
// method with its parameter).
class TUserFrameWriter {
public:
    TUserFrameWriter(TUserFrameLogic& page, TProfileElement* profile, TFrameElement* frame, TFrameRunControl control,
                     TWriteRowGate gate = {});
    TFrameRunResult Run();

private:
    TUserFrameLogic& page_;
    TProfileElement* profile_;
    TFrameElement* frame_;
    TFrameRunControl control_;
    TWriteRowGate gate_;
};
