// The load-profile test helpers of tests/frames are built into this
// executable as well.
#include "../frames/Profile_test_util.cpp"
