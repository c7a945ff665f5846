/*
 * Looks up the CosemClasses table both ways, row by class_id and class_id by row, with 0 standing
 * for no match.
 */
#include "Cosem_classes.h"

int GetCosemClassCount() { return kCosemClassCount; }

int GetCosemClassIndex(int classId) {
    for (int row = 0; row < kCosemClassCount; ++row)
        if (CosemClasses[row].ClassId == classId) return row;
    return 0;
}

int GetCosemClassId(int row) {
    if (row < 0 || row >= kCosemClassCount) return 0;
    return CosemClasses[row].ClassId;
}
