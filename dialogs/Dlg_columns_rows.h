#pragma once
// The rows of the column selection dialog without its widgets: one tick row
// per capture object of a load profile (class id, logical name, attribute
// and data index, and the object's name from the meter's device
// description), ticked when its bit of the page's column choice is set, and
// the ticks written back into the choice after OK.

#include <cstddef>
#include <string>
#include <vector>

#include "Capture_objects.h"
#include "Dlms_data_type.h"
#include "Profile_columns.h"

class TProfileElement;

class TColumnRows {
public:
    struct Row {
        TCaptureObjectItem Item;  // Description: the object's name, or empty
        bool Checked = false;
    };

    // Fills the rows from the capture objects (read through the definition
    // getters, which raise for a broken definition) and the choice; leaves
    // the rows empty when the choice has no bits or not one per capture
    // object. meter: names the objects (null: no names).
    void SetColumns(const std::vector<TDLMSDataType>& captureObjects, const TColumnBits& choice,
                    const TProfileElement* meter);
    // Writes the tick of row i into bit i; bits beyond the set are not written.
    void GetColumns(TColumnBits& choice) const;

    // The select-all box: every row ticked or unticked.
    void CheckAll(bool checked);
    void SetChecked(size_t row, bool checked);

    size_t Count() const { return rows_.size(); }
    const Row& At(size_t row) const { return rows_.at(row); }
    // The text of a row's text column: "{class, logical name, attribute,
    // data index} name".
    std::string Text(size_t row) const;

private:
    std::vector<Row> rows_;
};
