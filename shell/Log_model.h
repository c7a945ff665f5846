#pragma once
// The main window's log: one row per line (colour, time stamp and text),
// filled from any thread through the host (TMainHost) and shown by the log
// grid. A line on its way is a TReportMessage; what the window does with it
// (status panel, log row) is ProcessReportMessage; the rows are TLogRows,
// bounded so that a long read cycle cannot exhaust memory; TLogModel shows
// them to the grid. QtCore only.

#include <QAbstractTableModel>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <deque>
#include <string>

// Rows the log keeps; the oldest go first.
constexpr size_t kLogMaxRows = 20000;

// "%02d-%02d-%d %02d:%02d:%02d.%03d" of day, month, year, hour, minute,
// second and millisecond.
std::string FormatLogTime(const std::tm& local, int milliseconds);

struct TReportMessage {
    std::string Text;
    std::string Time;      // local time of the call
    uint32_t Colour = 0;   // 0x00BBGGRR or a system colour (0xFF0000nn)
    int Kind = 0;          // 100: status panel only

    // Stamps the line with the local time of now.
    static TReportMessage Make(const std::string& text, uint32_t colour, int kind,
                               std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
};

// What the window does with one line.
struct TLogLineEffect {
    bool Status = false;       // the status panel shows StatusText
    std::string StatusText;
    bool Row = false;          // a log row is appended
    int32_t Colour = 0;        // the row's colour (white became the window colour)
    std::string Cell;          // its text column: "<time>  <text>", empty for an empty text
};
TLogLineEffect ProcessReportMessage(const TReportMessage& message);

struct TLogRow {
    int32_t Colour = 0;
    std::string Text;
};

class TLogRows {
public:
    explicit TLogRows(size_t maxRows = kLogMaxRows);
    // Back to one empty row.
    void Clear();
    // Appends a row; when the log is full the oldest row goes first. Returns
    // the number of rows dropped (0 or 1).
    size_t Append(TLogRow row);
    // Removes the oldest row (the log may then be empty until the next Append).
    void DropOldest();
    size_t Count() const { return rows_.size(); }
    size_t MaxRows() const { return maxRows_; }
    const TLogRow& At(size_t row) const { return rows_.at(row); }
    // The text column of a row (no line end); empty outside the log.
    std::string CopyText(size_t row) const;
    // Every row's text column followed by CR LF.
    std::string CopyAllText() const;

private:
    size_t maxRows_;
    std::deque<TLogRow> rows_;
};

// The rows as a three-column table: 0 the colour swatch, 1 the marker of the
// selected row, 2 the text. ColourRole gives a row's colour in every column.
class TLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int ColourRole = Qt::UserRole + 1;

    explicit TLogModel(size_t maxRows = kLogMaxRows, QObject* parent = nullptr);

    const TLogRows& Rows() const { return rows_; }
    void Clear();
    void Append(TLogRow row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    TLogRows rows_;
};
