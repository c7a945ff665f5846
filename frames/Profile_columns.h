#pragma once
// The column choice of a load-profile table: one bit per capture object of
// the profile, in capture-object order (bit i set = column i shown). The
// page keeps the user's choice and the copy taken when a read starts in
// such sets; the Columns dialog shows and edits one as tick rows.

#include <cstddef>
#include <vector>

class TColumnBits {
public:
    TColumnBits() = default;
    explicit TColumnBits(size_t count, bool value = false) : bits_(count, value) {}

    size_t Size() const { return bits_.size(); }
    bool Empty() const { return bits_.empty(); }
    // False for an index beyond the set.
    bool Test(size_t index) const { return index < bits_.size() && bits_[index]; }
    // Does nothing for an index beyond the set: a set never grows by a write.
    void Set(size_t index, bool value);
    // Appends one bit.
    void Append(bool value) { bits_.push_back(value); }
    // No bits at all.
    void Clear() { bits_.clear(); }
    size_t CountSet() const;
    // Index of the first or last set bit; -1 when none is set.
    long First() const;
    long Last() const;

    bool operator==(const TColumnBits& other) const = default;

private:
    std::vector<bool> bits_;
};
