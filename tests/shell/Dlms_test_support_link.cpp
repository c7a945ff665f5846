// The client-test helpers of tests/comm (sessions with the test meter) are
// built into this executable as well.
#include "../comm/Dlms_test_support.cpp"
