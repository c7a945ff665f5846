#pragma once
// The print bands: a report is a chain of bands printed top to bottom on
// the printer, each band taking a strip of the page below the one before and
// starting a new page when its strip does not fit. There are three kinds of
// content: an empty strip (TIndentBand), one line of text (TStringBand, and
// THeaderBand in a larger bold underlined font) and a table (TStringGridBand)
// copied from a page's grid into a TStringGrid. One report prints at a time,
// on the window thread. Coordinates are printer pixels.

#include <QFont>
#include <QRect>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QPrinter;

// The table a grid band prints: the cells by row and column, the width of
// each column and of the grid control they were copied from, in screen
// pixels. Tag bit 0 prints the title row (row 0) at double height, bit 1
// centres every cell without indent.
struct TStringGrid {
    int Width = 0;
    std::vector<int> ColWidths;
    std::vector<std::vector<std::string>> Cells;  // [row][column]
    int Tag = 0;

    int RowCount() const { return static_cast<int>(Cells.size()); }
    int ColCount() const { return static_cast<int>(ColWidths.size()); }
    std::string Cell(int column, int row) const;
};

// Text drawing formats of the bands (the values of the Windows flags the
// report layouts were made with).
constexpr unsigned kDtLeft = 0x0;
constexpr unsigned kDtCenter = 0x1;
constexpr unsigned kDtRight = 0x2;
constexpr unsigned kDtVCenter = 0x4;
constexpr unsigned kDtBottom = 0x8;
constexpr unsigned kDtWordBreak = 0x10;
constexpr unsigned kDtSingleLine = 0x20;
constexpr unsigned kDtWordEllipsis = 0x40000;
// The Qt alignment and text flags for a format.
int DrawTextFlags(unsigned format);

// Cuts a strip of height h off the top of r (the empty rectangle when r is
// lower than h; r stays).
QRect TakeTopRect(QRect& r, int h);
// Cuts a piece of at most width w off the left of r.
QRect TakeLeftRect(QRect& r, int w);

class TBand {
public:
    // The band owns next (may be null); deleting the first band deletes the chain.
    explicit TBand(TBand* next);
    virtual ~TBand();
    TBand(const TBand&) = delete;
    TBand& operator=(const TBand&) = delete;

    // Prints the band, then the rest of the chain. The base only selects the
    // band's font.
    virtual void Print();

    std::unique_ptr<TBand> Next;
    QFont Font;               // "Courier New" (a monospaced font), 8 points
    unsigned DrawFormat = 0;

protected:
    void PrintNext();
};

class TIndentBand : public TBand {
public:
    TIndentBand(int height, TBand* next);
    void Print() override;
    int Height;
};

class TStringBand : public TBand {
public:
    TStringBand(const std::string& text, TBand* next);
    void Print() override;
    std::string Text;
};

class THeaderBand : public TStringBand {
public:
    THeaderBand(const std::string& text, TBand* next);
};

class TStringGridBand : public TBand {
public:
    // The grid is not owned and must outlive the printing.
    TStringGridBand(const TStringGrid* grid, TBand* next);
    void Print() override;
    const TStringGrid* Grid;
};

struct TReporter {
    int Orientation = 0;  // 0 portrait, 1 landscape
    QRect FreeRect;       // the part of the current page not used yet
    QRect PageRect;       // the printable part of a page inside the margins
    std::unique_ptr<TBand> FirstBand;
    // The printer; null takes the default printer. Tests print to a PDF file.
    QPrinter* Printer = nullptr;
    // Why the last job failed (empty after a job that printed).
    std::string Error;
};

// Prints the chain as one job. Any failure (no printer, a refused job, a
// failing band) aborts the job and raises Exception("Ошибка печати"); the
// reason is left in the reporter's Error.
void PrintBandReport(TReporter& reporter);
// A strip of height h at the top of the free part of the page, on a new page
// when it does not fit. Only while a report prints.
QRect ReserveBandRect(int h);
void StartNewPage();
