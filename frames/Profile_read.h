#pragma once
// A read of a load-profile frame through the meter's DLMS client on the
// calling thread: the page's hooks in the order the frame read worker calls
// them (ResetData; per row GetAccessSelection, one GET, the value decoded
// into the row's object, ShowValue; ProcessData). The page's worker does the
// same on its own thread; tests and the benchmark use this one.

#include "Profile_page.h"

class TDLMS;

// Rows that are read (flag 0x01, a class id and an attribute) are fetched
// one GET each; method rows send nothing. A row whose request or decoding
// fails keeps its old value and gets the failure as its error text; the
// read goes on. A stop (an exception with an empty message) ends the read
// without ProcessData and is raised again.
void ReadProfileFrame(TDLMS& client, TProfilePage& page, const TProfileSelection& controls);
