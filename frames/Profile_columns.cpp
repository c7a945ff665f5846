// The column bit set of the load-profile page (see Profile_columns.h).

#include "Profile_columns.h"

// A write beyond the set is dropped, so a choice made for a longer capture-object list never grows
// a shorter set.
void TColumnBits::Set(size_t index, bool value) {
    if (index < bits_.size()) bits_[index] = value;
}

size_t TColumnBits::CountSet() const {
    size_t n = 0;
    for (bool b : bits_) n += b ? 1 : 0;
    return n;
}

long TColumnBits::First() const {
    for (size_t i = 0; i < bits_.size(); ++i)
        if (bits_[i]) return static_cast<long>(i);
    return -1;
}

// i counts down from the size to 1 and tests i - 1, so the unsigned index never wraps below zero;
// bits 0,1,1,0 give 2.
long TColumnBits::Last() const {
    for (size_t i = bits_.size(); i > 0; --i)
        if (bits_[i - 1]) return static_cast<long>(i - 1);
    return -1;
}
