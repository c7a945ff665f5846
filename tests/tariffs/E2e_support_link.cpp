// The end-to-end helpers (a session with the test meter whose object list is
// read, as the page tests of the frames use it) are built into this
// executable as well.
#include "../e2e/E2e_support.cpp"
