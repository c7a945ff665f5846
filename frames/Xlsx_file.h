#pragma once
// Writes a sheet (Excel_sheet.h) as an .xlsx workbook with one worksheet:
// its cells with their formats, the column and row formats and sizes, the
// merged ranges and the frozen panes. The workbook is written to a temporary
// file first; its bytes then replace fileName in one step (owner-only: a
// report may hold a meter's secret). Returns why it failed, empty when the
// file was written.

#include <string>

#include "Excel_sheet.h"

std::string WriteXlsxFile(const TXlsSheet& sheet, const std::string& fileName);
