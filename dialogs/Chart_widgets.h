#pragma once
// The chart window's widgets apart from the window: the legend list's rows
// (a tick per curve) and their look, and the plot view, whose mouse wheel
// zooms the horizontal axis and whose right button drags it. They reach the
// window only through what they are given: the legend its tick callback,
// the plot the window as its owner.

#include <QAbstractListModel>
#include <QChartView>
#include <QStyledItemDelegate>
#include <functional>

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
// drags it, every move goes to the owner (which shows the hint of the
// curves there while Ctrl is held).
class TChartPlot : public QChartView {
public:
    // What the plot asks of its window.
    class IOwner {
    public:
        virtual ~IOwner() = default;
        // The horizontal axis range shown.
        virtual double ViewFrom() const = 0;
        virtual double ViewTo() const = 0;
        // Zooms by factor (below 1: in) around axis value x.
        virtual void ZoomAt(double x, double factor) = 0;
        // Moves the shown range by dx axis units.
        virtual void PanBy(double dx) = 0;
        virtual void ChartMouseMove(QMouseEvent* event) = 0;
    };

    TChartPlot(QChart* chart, QWidget* parent, IOwner& owner);

    // The horizontal axis value at a point of the view.
    double ValueAt(const QPointF& pos) const;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    IOwner& owner_;
    bool panning_ = false;
    double panFrom_ = 0;
};
