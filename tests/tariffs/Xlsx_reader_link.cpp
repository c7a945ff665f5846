// The reader of written workbooks (the frames' tests use it too) is built
// into this executable as well.
#include "../frames/Xlsx_reader.cpp"
