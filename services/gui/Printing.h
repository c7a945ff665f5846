#pragma once
// The way to the printer: the standard print dialog chooses a printer or a
// PDF file (on a machine without printers the PDF file is the only choice),
// and PrinterProblem says why a job cannot start there, so that a failed
// print tells the user why. A printer whose job failed to begin stays busy
// in Qt and refuses every later job: CopyPrinter makes a fresh one with its
// settings.

#include <functional>
#include <memory>
#include <string>

class QPrintDialog;
class QPrinter;
class QWidget;

// Runs the print dialog modally and gives its result (QDialog::Accepted to
// print). Tests install one that fills the dialog's fields and accepts it.
using TPrintDialogRun = std::function<int(QPrintDialog&)>;
// Installs the runner; an empty one runs the dialog itself (exec).
void SetPrintDialogRun(TPrintDialogRun run);

// Shows the standard print dialog for printer. True when the user chose to
// print; the printer then holds what was chosen (printer or PDF file,
// orientation, copies).
bool ChoosePrinter(QWidget* owner, QPrinter& printer);

// Why a job on printer cannot begin: no printer installed, a printer that is
// not there, no PDF file named, a file or folder that cannot be written.
// Empty when nothing stands in the way.
std::string PrinterProblem(const QPrinter& printer);

// A new printer with the settings of printer (destination, page layout,
// colour, duplex, copies).
std::unique_ptr<QPrinter> CopyPrinter(const QPrinter& printer);
