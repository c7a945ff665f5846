#pragma once
// The chart window's widgets apart from the window: the legend list's rows
// (a tick per curve) and their look, and the plot view, whose mouse wheel
// zooms the horizontal axis and whose right button drags it. They reach the
// window only through the calls they are given.

#include <QAbstractListModel>
#include <QChartView>
#include <QStyledItemDelegate>
#include <functional>
#include <utility>

#include "Dlg_chart_data.h"

class QListView;

// The legend rows: the row text and its tick. A tick turned by the user
// goes to checked(row, on); the window then changes the data and the row.
class TLegendListModel : public QAbstractListModel {
public:
    TLegendListModel(const TChartData& data, std::function<void(int row, bool checked)> checked, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void Reset();
    void RowChanged(int row);

private:
    const TChartData& data_;
    std::function<void(int row, bool checked)> checked_;
};

// The legend's look: the focused row in the focus colour with white text
// (lime for the reference curve), the reference curve's row in lime, odd
// rows in the tool-tip yellow, silver lines right and below.
class TLegendDelegate : public QStyledItemDelegate {
public:
    TLegendDelegate(QListView* view, const TChartData& data, int scale);
    void SetScale(int scale) { scale_ = scale; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QListView* view_;
    const TChartData& data_;
    int scale_;
};

// The chart view: the wheel zooms the horizontal axis, the right button
// drags it, every move is handed on (the window shows the hint of the
// curves there while Ctrl is held). It works through the calls it is given.
class TChartPlot : public QChartView {
public:
    struct TCalls {
        // The horizontal axis range shown, first and last.
        std::function<std::pair<double, double>()> ShownRange;
        // A wheel turn: zoom by factor (below 1: in) around axis value x.
        std::function<void(double x, double factor)> WheelZoom;
        // A drag with the right button: move the shown range by dx axis units.
        std::function<void(double dx)> DragPan;
        std::function<void(QMouseEvent* event)> PointerMove;
    };

    TChartPlot(QChart* chart, QWidget* parent, TCalls calls);

    // The horizontal axis value at a point of the view.
    double ValueAt(const QPointF& pos) const;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::pair<double, double> Shown() const;

    TCalls calls_;
    bool panning_ = false;
    double panFrom_ = 0;
};
