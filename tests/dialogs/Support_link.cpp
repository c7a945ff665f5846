// The client and end-to-end test helpers (sessions with the test meter, the
// object list read from it) are built into this executable as well.
#include "../comm/Dlms_test_support.cpp"
#include "../e2e/E2e_support.cpp"
