#pragma once
// The "Capture objects selection" dialog of a profile generic object's
// capture_objects attribute: the meter's whole object list on the left, the
// capture objects on the right, tool buttons to add, delete, move, edit and
// undo, a popup menu to copy a line or edit it. The lists and commands are
// the editor logic's (Capture_objects.h); this view shows them and mirrors
// the user's selection into it. OK stores the right list in the object; a
// dialog opened read-only changes nothing (OK is Cancel then).

#include <QAbstractListModel>
#include <QDialog>
#include <functional>
#include <memory>

#include "Capture_objects.h"

class QAction;
class QLabel;
class QListView;
class QMenu;
class QPushButton;
class QToolButton;
class TDLMSObject;
class TProfileElement;

// One of the two lists as an item model: one text per line.
class TCaptureListModel : public QAbstractListModel {
    Q_OBJECT
public:
    TCaptureListModel(TCaptureObjectList& list, QObject* parent);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The lines changed as a whole (after a command).
    void Reset();
    void LineChanged(int line);

private:
    TCaptureObjectList& list_;
};

class TProfileGenericCaptureObjectsDialog : public QDialog {
    Q_OBJECT
public:
    // meterProfile: the meter of the page's tree node (the main window passes
    // its node's profile): its object list fills the left list and its device
    // names the objects; may be null (then the left list is empty and no line
    // can be edited). profileGeneric: the object whose attribute 3 is edited;
    // it changes only on OK. Raises what reading the object's capture objects
    // raises (a definition without its four elements).
    TProfileGenericCaptureObjectsDialog(QWidget* owner, int scale, const TProfileElement* meterProfile,
                                        TDLMSObject& profileGeneric, bool editable);
    ~TProfileGenericCaptureObjectsDialog() override;

    // The lists and commands behind the view.
    TCaptureObjectsEditor& Editor() { return *editor_; }

    // The commands of the tool buttons and the popup menu.
    void AddObjectBtnClick();
    void DelObjectBtnClick();
    void DelAllObjectsBtnClick();
    void Up2ObjectBtnClick();
    void UpObjectBtnClick();
    void DownObjectBtnClick();
    void Down2ObjectBtnClick();
    void UndoBtnClick();
    void EditCellMenuClick();
    void CopyCellMenuClick();
    // Prepares the popup menu for a list (what opening it over the list does).
    void PopupMenuPopup(QListView* list);

    // OK: stores the right list in the object (a refusal is shown and the
    // dialog stays open); read-only: as Cancel.
    void accept() override;

    // Runs the single capture-object editor modally; its result is QDialog's.
    // Replaced by tests to fill the editor and answer without a window.
    std::function<int(QDialog&)> RunEditor;

    QListView* vstLeft;
    QListView* vstRight;
    QLabel* LeftLabel;
    QLabel* RightLabel;
    QWidget* LeftToolPanel;
    QWidget* RightToolPanel;
    QToolButton* AddObjectBtn;
    QToolButton* UndoBtn;
    QToolButton* DelObjectBtn;
    QToolButton* DelAllObjectsBtn;
    QToolButton* Up2ObjectBtn;
    QToolButton* UpObjectBtn;
    QToolButton* DownObjectBtn;
    QToolButton* Down2ObjectBtn;
    QToolButton* EditObjectBtn;
    QMenu* PopupMenu;
    QAction* CopyCellMenu;
    QAction* EditCellMenu;
    QPushButton* EnterBtn;
    QPushButton* CancelBtn;
    QString CopyText;

private:
    void ApplyTexts();
    QListView* MakeList(TCaptureListModel* model, TCaptureObjectList& lines);
    // The user's selection and focus of a list into the logic.
    void TakeSelection(QListView* view, TCaptureObjectList& lines);
    // The logic's lines, selection and focus into a list.
    void ShowLines(QListView* view, TCaptureListModel* model, const TCaptureObjectList& lines);
    void UpdateCommands();
    // Runs a command of the right list and shows its result.
    void RunRight(void (TCaptureObjectsEditor::*command)());

    int Scale;
    const TProfileElement* MeterProfile;
    std::unique_ptr<TCaptureObjectsEditor> editor_;
    TCaptureListModel* leftModel_;
    TCaptureListModel* rightModel_;
    bool updating_ = false;
};
