#include "Log_model.h"

#include <cstdio>

#include "Host.h"

std::string FormatLogTime(const std::tm& t, int milliseconds) {
    char buf[64];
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
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    m.Time = FormatLogTime(local, static_cast<int>(ms < 0 ? ms + 1000 : ms));
    return m;
}

TLogLineEffect ProcessReportMessage(const TReportMessage& m) {
    TLogLineEffect e;
    uint32_t colour = m.Colour;
    if (colour == clWarningPanel) {
        e.Status = true;
        e.StatusText = " " + m.Text;
        colour = clWindow;
    }
    if (m.Kind == kLogKindStatusOnly) return e;
    e.Row = true;
    e.Colour = static_cast<int32_t>(colour);
    if (!m.Text.empty()) e.Cell = m.Time + "  " + m.Text;
    return e;
}

// ---------------------------------------------------------------- TLogRows

TLogRows::TLogRows(size_t maxRows) : maxRows_(maxRows < 1 ? 1 : maxRows) { Clear(); }

void TLogRows::Clear() {
    rows_.clear();
    rows_.push_back(TLogRow{static_cast<int32_t>(clWindow), {}});
}

size_t TLogRows::Append(TLogRow row) {
    size_t dropped = 0;
    if (rows_.size() >= maxRows_) {
        rows_.pop_front();
        dropped = 1;
    }
    rows_.push_back(std::move(row));
    return dropped;
}

void TLogRows::DropOldest() {
    if (!rows_.empty()) rows_.pop_front();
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

TLogModel::TLogModel(size_t maxRows, QObject* parent) : QAbstractTableModel(parent), rows_(maxRows) {}

void TLogModel::Clear() {
    beginResetModel();
    rows_.Clear();
    endResetModel();
}

void TLogModel::Append(TLogRow row) {
    if (rows_.Count() >= rows_.MaxRows()) {
        beginRemoveRows(QModelIndex(), 0, 0);
        rows_.DropOldest();
        endRemoveRows();
    }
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
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.Count())) return QVariant();
    const TLogRow& r = rows_.At(static_cast<size_t>(index.row()));
    switch (role) {
    case ColourRole:
        return r.Colour;
    case Qt::DisplayRole:
        if (index.column() == 0) return QString::number(r.Colour);
        if (index.column() == 2) return QString::fromStdString(r.Text);
        return QVariant();
    default:
        return QVariant();
    }
}
