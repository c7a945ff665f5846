/*
 * Turns report messages into log rows and keeps those rows within a memory bound. Make stamps a
 * message with the local time. ProcessReportMessage decides whether the message changes the status
 * panel, adds a row, or both, and escapes control characters through OneLineText. TLogRows keeps
 * the rows with a running byte count and reserves the first row for the mark of dropped rows.
 * TLogModel wraps TLogRows as a three-column table and tells its views, in order, about the
 * removed rows, the changed mark and the inserted row.
 */
#include "Log_model.h"

#include <algorithm>
#include <cstdio>

#include "Host.h"
#include "Shell_texts.h"

std::string FormatLogTime(const std::tm& t, int milliseconds) {
    char buf[64];
    // tm_mon counts from 0 and tm_year from 1900, hence the +1 and +1900. The buffer of 64 bytes
    // holds the widest values these fields can take.
    std::snprintf(buf, sizeof buf, "%02d-%02d-%d %02d:%02d:%02d.%03d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                  t.tm_hour, t.tm_min, t.tm_sec, milliseconds);
    return buf;
}

TReportMessage TReportMessage::Make(const std::string& text, uint32_t colour, int kind,
                                    std::chrono::system_clock::time_point now) {
    TReportMessage m;
    m.Text = text;
    m.Colour = colour;
    m.Kind = kind;
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Before the epoch the remainder is negative, so it is moved into 0..999 below.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    // localtime_r fills this local tm rather than a shared buffer, which matters because messages
    // may come from any thread.
    localtime_r(&seconds, &local);
    m.Time = FormatLogTime(local, static_cast<int>(ms < 0 ? ms + 1000 : ms));
    return m;
}

std::string OneLineText(const std::string& text) {
    const auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; };
    // Text with no control character is returned as it is. Bytes of 0x80 and above count as
    // ordinary characters because of the unsigned cast.
    if (std::none_of(text.begin(), text.end(), control)) return text;
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (!control(c)) {
            out += c;
            continue;
        }
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default: {
            static const char hex[] = "0123456789ABCDEF";
            const auto b = static_cast<unsigned char>(c);
            out += "\\x";
            // Each nibble becomes an upper-case hex digit, so byte 0x1B becomes the four
            // characters \x1B.
            out += hex[b >> 4];
            out += hex[b & 0xF];
        }
        }
    }
    return out;
}

TLogLineEffect ProcessReportMessage(const TReportMessage& m) {
    TLogLineEffect e;
    uint32_t colour = m.Colour;
    // A warning-panel colour puts the text on the status panel. Unless the message is status-only,
    // it is also logged, with the window colour in place of the warning colour.
    if (colour == clWarningPanel) {
        e.Status = true;
        e.StatusText = " " + OneLineText(m.Text);
        colour = clWindow;
    }
    if (m.Kind == kLogKindStatusOnly) return e;
    e.Row = true;
    e.Colour = static_cast<int32_t>(colour);
    // Empty text still adds a row, but its cell is empty and carries no time stamp.
    if (!m.Text.empty()) e.Cell = m.Time + "  " + OneLineText(m.Text);
    return e;
}

// ---------------------------------------------------------------- TLogRows

TLogRows::TLogRows(size_t maxBytes) : maxBytes_(maxBytes) { Clear(); }

void TLogRows::Clear() {
    rows_.clear();
    bytes_ = 0;
    dropped_ = 0;
    // The first row is reserved: it is empty after Clear, later holds the drop mark, and is never
    // dropped. Its overhead of 64 bytes is counted from the start.
    rows_.push_back(TLogRow{static_cast<int32_t>(clWindow), {}});
    bytes_ += RowBytes(rows_.front().Text);
}

std::string TLogRows::MarkText(size_t dropped) { return LogDroppedText() + ": " + std::to_string(dropped); }

// Example: with a bound of 1000, bytes_ at 900 and a 100-character text, the total would be 900 +
// 164 = 1064. Rows after the first are then taken away one at a time until what is left, with the
// first row's text exchanged for the new mark text, fits.
size_t TLogRows::ToDrop(const std::string& text) const {
    const size_t first = rows_.front().Text.size();
    size_t bytes = bytes_ + RowBytes(text);
    if (bytes <= maxBytes_) return 0;
    // The first row stays and marks the drop; the new row always goes in.
    size_t count = 0;
    // At most every row but the first can be counted. If even that is not enough, the new row
    // still goes in above the bound.
    while (count + 1 < rows_.size()) {
        bytes -= RowBytes(rows_[++count].Text);
        if (bytes - first + MarkText(dropped_ + count).size() <= maxBytes_) break;
    }
    return count;
}

void TLogRows::RemoveOldest(size_t count) {
    // Clamping keeps the first row, however large count is.
    count = std::min(count, rows_.size() - 1);
    for (size_t i = 1; i <= count; ++i) bytes_ -= RowBytes(rows_[i].Text);
    rows_.erase(rows_.begin() + 1, rows_.begin() + 1 + static_cast<std::ptrdiff_t>(count));
    dropped_ += count;
}

void TLogRows::MarkDropped() {
    if (dropped_ == 0) return;
    // Only text sizes are exchanged, because the row's overhead was counted when it was created.
    bytes_ -= rows_.front().Text.size();
    rows_.front() = TLogRow{static_cast<int32_t>(clError), MarkText(dropped_)};
    bytes_ += rows_.front().Text.size();
}

void TLogRows::DropOldest(size_t count) {
    if (count == 0) return;
    RemoveOldest(count);
    MarkDropped();
}

// Returns the number of rows dropped for this row, which is 0 when it fits.
size_t TLogRows::Append(TLogRow row) {
    const size_t dropped = ToDrop(row.Text);
    DropOldest(dropped);
    bytes_ += RowBytes(row.Text);
    rows_.push_back(std::move(row));
    return dropped;
}

std::string TLogRows::CopyText(size_t row) const { return row < rows_.size() ? rows_[row].Text : std::string(); }

std::string TLogRows::CopyAllText() const {
    std::string all;
    for (const auto& r : rows_) {
        all += r.Text;
        all += "\r\n";
    }
    return all;
}

// ---------------------------------------------------------------- TLogModel

TLogModel::TLogModel(size_t maxBytes, QObject* parent) : QAbstractTableModel(parent), rows_(maxBytes) {}

void TLogModel::Clear() {
    beginResetModel();
    rows_.Clear();
    endResetModel();
}

void TLogModel::Append(TLogRow row) {
    // The steps of TLogRows::Append are repeated here so that each one can be announced: the rows
    // removed from 1 to drop, then the changed mark in row 0, then the insertion. Room has already
    // been made, so the ToDrop inside rows_.Append finds 0.
    if (const size_t drop = rows_.ToDrop(row.Text)) {
        beginRemoveRows(QModelIndex(), 1, static_cast<int>(drop));
        rows_.RemoveOldest(drop);
        endRemoveRows();
        rows_.MarkDropped();
        emit dataChanged(index(0, 0), index(0, 2));
    }
    // The new row's index is the count before the insert.
    const int next = static_cast<int>(rows_.Count());
    beginInsertRows(QModelIndex(), next, next);
    rows_.Append(std::move(row));
    endInsertRows();
}

int TLogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.Count());
}

int TLogModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant TLogModel::data(const QModelIndex& index, int role) const {
    // Rows past the end give no data.
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.Count())) return QVariant();
    const TLogRow& r = rows_.At(static_cast<size_t>(index.row()));
    switch (role) {
    case ColourRole:
        return r.Colour;
    case Qt::DisplayRole:
        // Column 0 shows the colour as a number; the delegate paints the swatch from ColourRole
        // instead.
        if (index.column() == 0) return QString::number(r.Colour);
        if (index.column() == 2) return QString::fromStdString(r.Text);
        return QVariant();
    default:
        return QVariant();
    }
}
