#pragma once
// The way to the printer: the standard print dialog chooses a printer or a
// PDF file (on a machine without printers the PDF file is the only choice),
// and PrinterProblem says why a job cannot start there, so that a failed
// print tells the user why. RunPrintJob runs every print job, of the pages
// and of the chart alike: it refuses a job that cannot start and checks a
// PDF file after the job, since Qt's PDF writer says nothing when the file
// could not be written. A printer whose job failed to begin stays busy in Qt
// and refuses every later job: CopyPrinter makes a fresh one with its
// settings.

#include <functional>
#include <memory>
#include <string>

class QPainter;
class QPrintDialog;
class QPrintPreviewDialog;
class QPrinter;
class QWidget;

// Runs the print dialog modally and gives its result (QDialog::Accepted to
// print). Tests install one that fills the dialog's fields and accepts it.
using TPrintDialogRun = std::function<int(QPrintDialog&)>;
// Installs the runner; an empty one runs the dialog itself (exec).
void SetPrintDialogRun(TPrintDialogRun run);

// Shows the standard print dialog for printer. True when the user chose to
// print; the printer then holds what was chosen (printer or PDF file,
// orientation, copies). On OK Qt's dialog tries the chosen file by opening
// it, which waits for a reader when it is a pipe: a file that exists and is
// not a regular file is taken without that try, for the job to refuse it
// and say why.
bool ChoosePrinter(QWidget* owner, QPrinter& printer);

// Makes the Print button of preview choose the printer through
// ChoosePrinter (as every print does) and then print the preview's pages
// and close it.
void UsePrintDialogIn(QPrintPreviewDialog& preview);

// Why a job on printer cannot begin: no printer installed, a printer that is
// not there, no PDF file named, a file or folder that cannot be written, a
// file name that names something else than a regular file (a pipe would
// hold the window until someone reads it, a device would swallow the pages).
// Empty when nothing stands in the way.
std::string PrinterProblem(const QPrinter& printer);

// Runs a print job on printer: paint draws the pages with a painter begun on
// the printer (it may throw; the job is then aborted). Gives why the print
// failed, empty when it printed. A job that cannot begin (PrinterProblem) is
// not started. After a job to a PDF file the file must be there, not empty
// and written in whole (a write error or a full disk cuts it short without
// Qt saying so); a file that a failed job made is removed, one that was
// there before is left. The pages a print preview draws are painted with no
// checks: no file is written then.
std::string RunPrintJob(QPrinter& printer, const std::function<void(QPainter&)>& paint);

// A new printer with the settings of printer (destination, page layout,
// colour, duplex, copies).
std::unique_ptr<QPrinter> CopyPrinter(const QPrinter& printer);
