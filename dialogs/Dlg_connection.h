#pragma once
// The "Meter settings" dialog: one meter profile's connection and
// association settings on the "Protocol" page and its frames, as a tree, on
// the "Frames" page. The main window creates it with its scale, calls
// SetProfile, runs it, and after OK calls GetProfile on the same profile.
// The widgets only copy to and from the page logic (Connection_settings.h)
// and show the frame tree (Frame_tree.h); the frame and parameter editors
// are opened through RunEditor, which tests replace.

#include <QDialog>
#include <QTreeView>
#include <array>
#include <cstdint>
#include <functional>
#include <map>

#include "Connection_settings.h"
#include "Frame_tree.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class TEditFrameDialog;
class TEditFrameParamDialog;
class TFrameTreeModel;
class TNumberEdit;

// The frame tree's view: a node is dragged only while Ctrl is held, and a
// drop is handed to the dialog (nodeDropped) instead of to the model.
class TFrameTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TFrameTreeView(QWidget* parent);

signals:
    void nodeDropped(const QModelIndex& target, TDropMode mode);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool Accepts(const QDropEvent* event) const;
};

// Bits of GetProfile's result.
constexpr uint16_t kSettingsStored = 1;  // the settings were written
constexpr uint16_t kFramesStored = 2;    // the frames were replaced by new elements

class TConnectionDialog : public QDialog {
    Q_OBJECT
public:
    TConnectionDialog(QWidget* owner, int scale);
    ~TConnectionDialog() override;

    // Fills the pages from the profile (not owned; it must outlive the dialog).
    void SetProfile(TProfileElement* profile);
    // Writes the pages into the profile: 1, or 3 when the frame tree was
    // edited (the profile's frame elements were then replaced: the caller
    // drops every reference to the old ones). 0 when the Protocol page holds
    // a refused value; nothing is written then (OK never closes with one).
    uint16_t GetProfile(TProfileElement* profile);

    // OK: checks the Protocol page; a refused value is shown and the dialog
    // stays open.
    void accept() override;

    // Runs a frame or parameter editor modally; its result is QDialog's.
    // Replaced by tests to fill the editor and answer without a window.
    std::function<int(QDialog& editor)> RunEditor;

    // The page logic, for the view's tests.
    TConnectionForm ReadForm() const;
    TFrameTree& Frames() { return frameTree_; }
    TFrameTreeModel* FrameModel() const { return model_; }
    // Makes a node current (selected and focused; nullptr: none).
    void SelectNode(TFrameNodeData* node);

    // The commands of the Frames page (tool buttons and popup menu).
    void AddFrameMenuItemClick();
    void InsertFrameMenuItemClick();
    void EditFrameMenuItemClick();
    void DelFrameMenuItemClick();
    void AddParamMenuItemClick();
    void EditParamMenuItemClick();
    void DelParamMenuItemClick();
    // Handles a drop on the tree (also what the view's drop calls).
    void DropNode(TFrameNodeData* dragged, TFrameNodeData* target, TDropMode mode);

    // What the Frames page offers now.
    TFrameCommands Commands() const { return frameTree_.Commands(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildProtocolPage(QWidget* page);
    void BuildFramesPage(QWidget* page);
    void ApplyTexts();
    void WriteForm(const TConnectionForm& form);
    void FillAuthenticationItems(const TConnectionForm& form);
    void UpdateControls();
    void ApplyEnabling();
    void UpdateCommands();
    void AddFrame(bool insert);
    void PrepareParamDialog(TEditFrameParamDialog& editor);
    void ShowFramePopup(const QPoint& pos);
    // Runs a structural change and keeps the open nodes open.
    template <class F>
    auto ChangeTree(F change);

    int Scale;
    TProfileElement* Profile = nullptr;
    TFrameTree frameTree_;
    TFrameTreeModel* model_ = nullptr;
    TConnectionEnabling enabling_;
    TConnectionForm shown_;  // what SetProfile put into the widgets
    bool Updating = false;   // the tree is being rebuilt: focus changes are not reports

public:
    // Widgets, by their names in the page layout.
    QLineEdit* ProfileNameEdit;
    QComboBox* cbDeviceID;
    QTabWidget* PageControl;
    QWidget* ParamsTabSheet;
    QWidget* FramesTabSheet;
    QPushButton* EnterBtn;
    QPushButton* CancelBtn;

    QLineEdit* ManufacturerIDEdit;
    QLineEdit* MeterSerNumEdit;
    QComboBox* cbMedia;
    QComboBox* cbAssociation;
    QRadioButton* rbDLMS;
    QRadioButton* rbDirectHDLC;
    QRadioButton* rbModeE;
    QRadioButton* rbWakeUpModeE;
    QComboBox* cbAuthentication;
    QCheckBox* cbPasswordRequest;
    QLineEdit* PasswordEdit;
    QCheckBox* cbWithCipher;
    QComboBox* cbScheme;
    QComboBox* cbComName;
    QComboBox* cbComBaudrate;
    QComboBox* cbComDatabits;
    QComboBox* cbComParity;
    QComboBox* cbComStopbits;
    QCheckBox* cbUseTibenPorts;
    QLineEdit* ModemInitEdit;
    QLineEdit* ModemDialEdit;
    QLineEdit* IPAddressEdit;
    // The numeric edits by field.
    std::array<TNumberEdit*, static_cast<size_t>(TNumberField::Count)> NumberEdits{};
    TNumberEdit* Number(TNumberField f) const { return NumberEdits[static_cast<size_t>(f)]; }

    QToolButton* ExpandBtn;
    QToolButton* CollapseBtn;
    QToolButton* AddFrameBtn;
    QToolButton* InsertFrameBtn;
    QToolButton* EditFrameBtn;
    QToolButton* DelFrameBtn;
    QToolButton* AddParamBtn;
    QToolButton* EditParamBtn;
    QToolButton* DelParamBtn;
    TFrameTreeView* FrameTree;
    QMenu* FramePopupMenu;
    QAction* AddParamMenuItem;
    QAction* EditParamMenuItem;
    QAction* DelParamMenuItem;
    QAction* AddFrameMenuItem;
    QAction* InsertFrameMenuItem;
    QAction* EditFrameMenuItem;
    QAction* DelFrameMenuItem;

private:
    QButtonGroup* StartGroup;
    // Labels by their key, for texts and enabling.
    std::map<std::string, QLabel*> labels_;
    QLabel* Label(const std::string& key) const;
};
