#pragma once
// The parameter editor: one parameter of a frame (name, OBIS code with the
// object's description, interface class, attribute or method number, table
// column, display format of octet strings), opened from the frame tree of the
// meter settings dialog. The OBIS code finds the object in the meter's object
// list and takes its class; the class offers its methods and attributes. OK
// refuses a number beyond a parameter's signed 8-bit attribute index.

#include <QDialog>

#include "Frame_editors.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TNumberEdit;
class TProfileElement;

class TEditFrameParamDialog : public QDialog {
    Q_OBJECT
public:
    // profile: the meter being edited (its object list is read, never changed;
    // may be null).
    TEditFrameParamDialog(QWidget* owner, int scale, const TProfileElement* profile);

    // The values read on OK (valid after the dialog was accepted).
    const TParamValues& Values() const { return values_; }
    // The controls as the logic reads them.
    TParamEditorInput Input() const;

    // Selects a class row and updates the attribute list.
    void SelectClass(int row);

    void accept() override;

    QLineEdit* NameEdit;
    QComboBox* cbObisEdit;
    QLineEdit* DescrEdit;
    QComboBox* cbClass;
    TNumberEdit* AttributeEdit;
    QComboBox* cbAttribute;
    QComboBox* cbColumnEdit;
    QComboBox* cbOctetStringFormat;
    QPushButton* EnterBtn;
    QPushButton* CancelBtn;

    // The handlers, public for the caller and tests.
    void cbObisEditChange();
    void cbClassChange();
    void AttributeEditChange();
    void cbAttributeChange(int item);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ApplyTexts();

    int Scale;
    const TProfileElement* MeterProfile;
    TParamValues values_;
    QLabel* NameLabel;
    QLabel* ObisLabel;
    QLabel* DescrLabel;
    QLabel* ClassLabel;
    QLabel* AttributeLabel;
    QLabel* ColumnLabel;
    QLabel* OctetStringFormatLabel;
};
