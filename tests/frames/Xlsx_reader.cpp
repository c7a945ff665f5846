// Reading an .xlsx back in tests: unzip -p and pugixml.

#include "Xlsx_reader.h"

#include <pugixml.hpp>

#include <cstdio>
#include <vector>

namespace xlsx_test {

// Runs unzip -p through a shell and collects its output. Errors are discarded, so a missing file
// or part, like a failed popen, gives an empty string.
std::string Part(const std::string& file, const std::string& part) {
    const std::string command = "unzip -p '" + file + "' '" + part + "' 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return {};
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

// Loads the shared strings first so that cells of type "s" can be resolved. Only the plain t child
// of each si is read, so an si without one adds "".
std::map<std::string, Cell> SheetCells(const std::string& file) {
    std::vector<std::string> shared;
    pugi::xml_document strings;
    const std::string sst = Part(file, "xl/sharedStrings.xml");
    if (!sst.empty() && strings.load_string(sst.c_str()))
        for (pugi::xml_node si : strings.child("sst").children("si")) shared.push_back(si.child("t").text().get());
    std::map<std::string, Cell> cells;
    pugi::xml_document sheet;
    const std::string xml = Part(file, "xl/worksheets/sheet1.xml");
    // A missing or unparsable sheet gives an empty map.
    if (!sheet.load_string(xml.c_str())) return cells;
    for (pugi::xml_node row : sheet.child("worksheet").child("sheetData").children("row")) {
        for (pugi::xml_node c : row.children("c")) {
            Cell cell;
            cell.type = c.attribute("t").value();
            cell.style = c.attribute("s").as_int();
            cell.text = c.child("v").text().get();
            if (cell.type == "s") {
                // For a shared string, v holds an index into the list. An index past its end shows
                // as "<bad index>".
                const size_t i = static_cast<size_t>(c.child("v").text().as_int());
                cell.text = i < shared.size() ? shared[i] : "<bad index>";
            }
            // Keyed by the r attribute, so a repeated address keeps the last cell.
            cells[c.attribute("r").value()] = cell;
        }
    }
    return cells;
}

// Follows the cellXfs entry to its font, number format and border by their ids. It returns a
// default Style when styles.xml or the entry is missing.
Style StyleOf(const std::string& file, int index) {
    Style s;
    pugi::xml_document doc;
    const std::string xml = Part(file, "xl/styles.xml");
    if (!doc.load_string(xml.c_str())) return s;
    pugi::xml_node styles = doc.child("styleSheet");
    // Returns the i-th child of that name, counting from 0, or an empty node. For example, i = 2
    // gives the third child. Reads on an empty node give false, 0 or "".
    auto nth = [](pugi::xml_node parent, const char* name, int i) {
        for (pugi::xml_node n : parent.children(name))
            if (i-- == 0) return n;
        return pugi::xml_node();
    };
    pugi::xml_node xf = nth(styles.child("cellXfs"), "xf", index);
    if (!xf) return s;
    pugi::xml_node font = nth(styles.child("fonts"), "font", xf.attribute("fontId").as_int());
    s.bold = bool(font.child("b"));
    s.underline = bool(font.child("u"));
    s.size = font.child("sz").attribute("val").as_double();
    const int numFmt = xf.attribute("numFmtId").as_int();
    // Built-in ids 0 and 49 get the names "General" and "@", and other ids their number. A numFmts
    // entry with the same id replaces either.
    s.numberFormat = numFmt == 0 ? "General" : numFmt == 49 ? "@" : std::to_string(numFmt);
    for (pugi::xml_node f : styles.child("numFmts").children("numFmt"))
        if (f.attribute("numFmtId").as_int() == numFmt) s.numberFormat = f.attribute("formatCode").value();
    s.horizontal = xf.child("alignment").attribute("horizontal").value();
    pugi::xml_node border = nth(styles.child("borders"), "border", xf.attribute("borderId").as_int());
    s.left = border.child("left").attribute("style").value();
    s.top = border.child("top").attribute("style").value();
    s.right = border.child("right").attribute("style").value();
    s.bottom = border.child("bottom").attribute("style").value();
    return s;
}

}  // namespace xlsx_test
