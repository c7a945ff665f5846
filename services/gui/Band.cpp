/*
 * Prints a chain of bands as one printer job, page by page. PrintBandReport points three
 * file-level pointers at the reporter, the painter and the printer, but only inside the paint
 * callback it hands to RunPrintJob. It then sets PageRect inside the margins and calls the first
 * band's Print. Each band prints itself and then calls PrintNext, so the chain is walked by nested
 * calls. Every band claims its strip through ReserveBandRect, which cuts it from the reporter's
 * FreeRect and starts a new page first when it does not fit; outside a job these calls throw
 * because the pointers are cleared.
 */
#include "Band.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>

#include "Exception.h"
#include "Printing.h"

namespace {

// The report being printed and its canvas.
TReporter* gReport = nullptr;
QPainter* gCanvas = nullptr;
QPrinter* gPrinter = nullptr;

QFont BandFont(int points) {
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSize(points);
    return f;
}

// Measures the canvas's current font, so a band selects its font before asking for its height.
int TextHeight() { return gCanvas->fontMetrics().height(); }

// Empty rectangles draw nothing. The clip keeps text from running into the next cell, and
// save/restore keeps that clip from reaching later drawing.
void DrawText(const std::string& text, const QRect& r, unsigned format) {
    if (r.isEmpty()) return;
    gCanvas->save();
    gCanvas->setClipRect(r);
    gCanvas->drawText(r, DrawTextFlags(format), QString::fromStdString(text));
    gCanvas->restore();
}

}  // namespace

// Out-of-range rows or columns give an empty string, so a row shorter than ColCount prints blank
// cells.
std::string TStringGrid::Cell(int column, int row) const {
    if (row < 0 || row >= RowCount()) return std::string();
    const auto& cells = Cells[static_cast<size_t>(row)];
    return column >= 0 && column < static_cast<int>(cells.size()) ? cells[static_cast<size_t>(column)] : std::string();
}

// Centre wins over right: kDtCenter | kDtRight gives AlignHCenter. Bits not tested here add
// nothing.
int DrawTextFlags(unsigned format) {
    int flags = 0;
    flags |= (format & kDtCenter) ? Qt::AlignHCenter : (format & kDtRight) ? Qt::AlignRight : Qt::AlignLeft;
    // Vertical placement only applies to a single line.
    if (format & kDtSingleLine) {
        flags |= Qt::TextSingleLine;
        flags |= (format & kDtVCenter) ? Qt::AlignVCenter : (format & kDtBottom) ? Qt::AlignBottom : Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
    }
    if (format & kDtWordBreak) flags |= Qt::TextWordWrap;
    return flags;
}

// A negative h, or one taller than r, gives a 0x0 rectangle and leaves r alone. Example: r with
// top 100 and height 500 and h 40 gives the strip 100..139, and r then starts at 140 with height
// 460. An h of 0 gives a zero-height strip of full width.
QRect TakeTopRect(QRect& r, int h) {
    if (h < 0 || r.height() < h) return QRect(0, 0, 0, 0);
    const QRect strip(r.left(), r.top(), r.width(), h);
    r.setTop(r.top() + h);
    return strip;
}

// w is clamped to 0..r.width(), so once the columns pass the right edge the later pieces have
// width 0.
QRect TakeLeftRect(QRect& r, int w) {
    w = std::max(0, std::min(w, r.width()));
    const QRect piece(r.left(), r.top(), w, r.height());
    r.setLeft(r.left() + w);
    return piece;
}

void StartNewPage() {
    if (!gReport || !gPrinter) throw Exception("No report");
    if (!gPrinter->newPage()) throw Exception("the printer refused a new page");
    // The whole printable area is free again on the new page.
    gReport->FreeRect = gReport->PageRect;
}

QRect ReserveBandRect(int h) {
    if (!gReport) throw Exception("No report");
    // A strip taller than what is left starts a new page; h 0 never does. A strip taller than
    // PageRect still starts the page but then gets the empty rectangle.
    if (gReport->FreeRect.height() < h) StartNewPage();
    return TakeTopRect(gReport->FreeRect, h);
}

// ---------------------------------------------------------------- bands

TBand::TBand(TBand* next) : Next(next), Font(BandFont(8)) {}

// Each link is moved out before it dies, so its own destructor finds Next null and frees nothing
// more.
TBand::~TBand() {
    // A long chain is freed link by link, not by recursion.
    std::unique_ptr<TBand> rest = std::move(Next);
    while (rest) rest = std::move(rest->Next);
}

void TBand::Print() {
    // Derived Print methods call this first, so TextHeight measures the band's own font.
    if (gCanvas) gCanvas->setFont(Font);
}

void TBand::PrintNext() {
    if (Next) Next->Print();
}

TIndentBand::TIndentBand(int height, TBand* next) : TBand(next), Height(height) {}

void TIndentBand::Print() {
    TBand::Print();
    // Only takes space: the strip stays blank but may push the next band onto a new page.
    ReserveBandRect(Height);
    PrintNext();
}

TStringBand::TStringBand(const std::string& text, TBand* next) : TBand(next), Text(text) {}

void TStringBand::Print() {
    TBand::Print();
    // One text line high in the band's font.
    const QRect r = ReserveBandRect(TextHeight());
    DrawText(Text, r, DrawFormat);
    PrintNext();
}

THeaderBand::THeaderBand(const std::string& text, TBand* next) : TStringBand(text, next) {
    // Only the font differs; printing is done by TStringBand::Print.
    Font.setPointSize(12);
    Font.setBold(true);
    Font.setUnderline(true);
}

TStringGridBand::TStringGridBand(const TStringGrid* grid, TBand* next) : TBand(next), Grid(grid) {
    Font.setPointSize(7);
    DrawFormat = grid && (grid->Tag & 2) ? kDtCenter : kDtLeft;
}

void TStringGridBand::Print() {
    if (!Grid) {
        PrintNext();
        return;
    }
    // Row height from the font the canvas holds when the band starts.
    const int rowHeight = static_cast<int>(TextHeight() * 1.4);
    // A zero-height reserve reads the free width without using any height or starting a page.
    const int freeWidth = ReserveBandRect(0).width();
    // Screen column widths become printer pixels. A grid 600 wide on a free width of 4800 gives
    // scale 8, so a column of 100 is 800 pixels. A grid Width of 0 gives scale 0 and zero-width
    // cells.
    const float scale = Grid->Width > 0 ? static_cast<float>(freeWidth) / static_cast<float>(Grid->Width) : 0.0f;
    for (int row = 0; row < Grid->RowCount(); ++row) {
        int height = rowHeight;
        unsigned format = DrawFormat;
        int indent = 20;
        if (Grid->Tag & 2) {
            format |= kDtCenter;
            indent = 0;
        }
        // Reset on every row because row 0 switches the canvas to the bold italic title font.
        gCanvas->setFont(Font);
        if (row == 0) {
            // Title row: double height when Tag bit 0 is set, centred and wrapped, with no indent.
            height = (Grid->Tag & 1) ? 2 * rowHeight : rowHeight;
            indent = 0;
            format = kDtCenter | kDtWordBreak | kDtWordEllipsis;
            QFont title = gCanvas->font();
            title.setBold(true);
            title.setItalic(true);
            gCanvas->setFont(title);
        }
        // Each row reserves its own strip, so a table breaks between rows onto a new page; the
        // title row is not repeated there.
        QRect rowRect = ReserveBandRect(height);
        for (int column = 0; column < Grid->ColCount(); ++column) {
            const int width = static_cast<int>(static_cast<float>(Grid->ColWidths[static_cast<size_t>(column)]) * scale);
            QRect cell = TakeLeftRect(rowRect, width);
            if (cell.width() > 0 && cell.height() > 0) {
                gCanvas->setPen(Qt::black);
                gCanvas->setBrush(Qt::white);
                // Shrunk by one pixel so the outline stays inside the cell.
                gCanvas->drawRect(cell.adjusted(0, 0, -1, -1));
            }
            // The text starts indent pixels right of the frame's corner and 10 below it; DrawText
            // skips a cell that this makes empty.
            cell.setLeft(cell.left() + indent);
            cell.setTop(cell.top() + 10);
            DrawText(Grid->Cell(column, row), cell, format);
        }
    }
    PrintNext();
}

// ---------------------------------------------------------------- driver

void PrintBandReport(TReporter& reporter) {
    // One report at a time (a band cannot start another).
    if (gReport) throw Exception("Ошибка печати");
    // The wait cursor is restored on every path, since all exceptions are caught below.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    bool failed = false;
    reporter.Error.clear();
    // Holds a default high-resolution printer when the reporter names none; it lives until the
    // function returns.
    std::unique_ptr<QPrinter> own;
    QPrinter* printer = reporter.Printer;
    try {
        if (!printer) {
            own = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer = own.get();
        }
        printer->setPageOrientation(reporter.Orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
        // Full page puts the origin at the paper corner, so the margins come only from PageRect.
        printer->setFullPage(true);
        reporter.Error = RunPrintJob(*printer, [&reporter, printer](QPainter& painter) {
            gReport = &reporter;
            gCanvas = &painter;
            gPrinter = printer;
            reporter.PageRect = QRect(0, 0, printer->width(), printer->height());
            // Pixels per millimetre, with a millimetre size of 0 taken as 1. Example: 4960 pixels
            // over 210 mm gives 23, so the left margin is 15 * 23 = 345 pixels.
            const int perMmX = printer->width() / std::max(1, printer->widthMM());
            const int perMmY = printer->height() / std::max(1, printer->heightMM());
            // Margins: 15 mm left, 10 mm top, 3 mm right and bottom.
            reporter.PageRect.adjust(15 * perMmX, 10 * perMmY, -3 * perMmX, -3 * perMmY);
            reporter.FreeRect = reporter.PageRect;
            if (reporter.FirstBand) reporter.FirstBand->Print();
        });
        // RunPrintJob returns the reason a job failed, empty when it printed.
        failed = !reporter.Error.empty();
    } catch (const std::exception& e) {
        failed = true;
        reporter.Error = e.what();
    } catch (...) {
        failed = true;
        reporter.Error = "the print job failed";
    }
    // Cleared on every path, so the next report may start and bands outside a job throw.
    gReport = nullptr;
    gCanvas = nullptr;
    gPrinter = nullptr;
    QGuiApplication::restoreOverrideCursor();
    // Thrown only after the cleanup; the reason stays in reporter.Error.
    if (failed) throw Exception("Ошибка печати");
}
