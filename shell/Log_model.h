#pragma once
// The main window's log: one row per line (colour, time stamp and text),
// filled from any thread through the host (TMainHost) and shown by the log
// grid. A line on its way is a TReportMessage; what the window does with it
// (status panel, log row) is ProcessReportMessage; the rows are TLogRows,
// bounded by the memory they take so that a long traced session cannot
// exhaust it (the oldest rows go, and the first row then says how many went);
// TLogModel shows them to the grid. QtCore only.

#include <QAbstractTableModel>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <deque>
#include <string>

// Memory the log's rows may take (their texts and a record each); beyond
// it the oldest rows go first.
constexpr size_t kLogMaxBytes = size_t{256} << 20;
// What one row takes besides its text: the record, its slot, the allocation.
constexpr size_t kLogRowOverhead = 64;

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
// The cell and the status text carry no control characters: a line feed or
// carriage return (in a file name, say) shows as \n or \r, a tab as \t, any
// other as \xHH, so that one message stays one line.
TLogLineEffect ProcessReportMessage(const TReportMessage& message);
std::string OneLineText(const std::string& text);

struct TLogRow {
    int32_t Colour = 0;
    std::string Text;
};

class TLogRows {
public:
    explicit TLogRows(size_t maxBytes = kLogMaxBytes);
    // Back to one empty row.
    void Clear();
    // Appends a row; when the rows would take more than the bound the oldest
    // go first (see DropOldest). Returns the number of rows dropped.
    size_t Append(TLogRow row);
    // How many of the oldest rows must go before a row of this text fits
    // (the mark they leave included).
    size_t ToDrop(const std::string& text) const;
    // Drops the count oldest rows after the first row (RemoveOldest), which
    // then marks the place in red with the number of rows dropped so far
    // (MarkDropped).
    void DropOldest(size_t count);
    void RemoveOldest(size_t count);
    void MarkDropped();
    size_t Count() const { return rows_.size(); }
    size_t MaxBytes() const { return maxBytes_; }
    // Memory the rows take as the bound counts it.
    size_t Bytes() const { return bytes_; }
    // Rows dropped since the last Clear.
    size_t Dropped() const { return dropped_; }
    const TLogRow& At(size_t row) const { return rows_.at(row); }
    // The text column of a row (no line end); empty outside the log.
    std::string CopyText(size_t row) const;
    // Every row's text column followed by CR LF.
    std::string CopyAllText() const;

private:
    static size_t RowBytes(const std::string& text) { return kLogRowOverhead + text.size(); }
    static std::string MarkText(size_t dropped);

    size_t maxBytes_;
    size_t bytes_ = 0;
    size_t dropped_ = 0;
    std::deque<TLogRow> rows_;
};

// The rows as a three-column table: 0 the colour swatch, 1 the marker of the
// selected row, 2 the text. ColourRole gives a row's colour in every column.
class TLogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int ColourRole = Qt::UserRole + 1;

    explicit TLogModel(size_t maxBytes = kLogMaxBytes, QObject* parent = nullptr);

    const TLogRows& Rows() const { return rows_; }
    void Clear();
    void Append(TLogRow row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    TLogRows rows_;
};
