#pragma once
// The structure value editor: one ARRAY, STRUCTURE or BITSTRING value as a
// list of named rows (number and name, value), scalar elements typed in
// place (F2, Enter or a double click), composite elements in a nested
// editor of their own, bits as check boxes, and array elements inserted,
// added and deleted from the popup menu or the Insert and Delete keys. The
// rows and edits are the editor logic's (Struct_editor.h); the dialog edits
// a copy and the caller takes GetValue after OK. A dialog opened read-only
// changes nothing (OK is Cancel then).

#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

#include "Struct_editor.h"

class QAction;
class QMenu;
class QPushButton;
class QTableView;
class TDLMSObject;
class TProfileElement;

// The rows as an item model: column 0 the name (with the bit's check box),
// column 1 the value.
class TStructListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TStructListModel(TStructEditor& editor, QObject* parent);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void Reset();
    void RowChanged(int row);

signals:
    // A typed text the element could not take.
    void editRefused();

private:
    TStructEditor& editor_;
};

class TStructDialog : public QDialog {
    Q_OBJECT
public:
    // profile and object choose the catalogue's element names (either may be
    // null); path: the element numbers from the outermost value down to this
    // one (empty for the outermost editor).
    TStructDialog(QWidget* owner, int scale, const TProfileElement* meterProfile, const TDLMSObject* object,
                  int attributeIndex, const TDLMSDataType& value, const std::vector<int>& path, bool editable);
    ~TStructDialog() override;

    // The edited value, valid while the dialog lives.
    const TDLMSDataType& GetValue();
    TStructEditor& Editor() { return *editor_; }

    // Edits one element: a composite one in a nested editor, a scalar one
    // or a bit in place (when editable).
    virtual void EditNode(int row, int column);
    // " TYPE: <tag> (<name>) " over an element's value, else empty.
    virtual std::string GetValueHint(int row, int column) const;
    virtual std::string GetStatusHint(int row, int column) const;
    virtual std::string GetHeaderHint(int row, int column) const;

    // Insert, Add or Delete on the focused element (arrays only).
    void AddBeforeMenuClick(TArrayCommand command);
    // Prepares the popup menu (what opening it does).
    void PopupMenuPopup();
    void CopyCellMenuClick();
    // Focuses a cell (row -1: none).
    void FocusCell(int row, int column);

    // OK; read-only: as Cancel.
    void accept() override;

    // Runs a nested editor modally; its result is QDialog's. Replaced by
    // tests to work the nested editor without a window.
    std::function<int(QDialog&)> RunEditor;

    QTableView* ValueList;
    QMenu* PopupMenu;
    QAction* CopyCellMenu;
    QAction* AddBeforeMenu;
    QAction* AddAfterMenu;
    QAction* DeleteMenu;
    QPushButton* EnterBtn;
    QPushButton* CancelBtn;
    QString CopyText;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TStructDialog(QWidget* owner, int scale, std::unique_ptr<TStructEditor> editor);
    void Build();
    void ApplyTexts();
    bool ListKey(QKeyEvent* event);
    void ListMouseMove(QMouseEvent* event);
    int FocusedRow() const;
    int FocusedColumn() const;

    int Scale;
    std::unique_ptr<TStructEditor> editor_;
    TStructListModel* model_ = nullptr;
};
