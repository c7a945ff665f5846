#pragma once
// The "Capture object" editor: one line of the capture-objects dialog's
// right list (OBIS code with the object's description, interface class,
// attribute with its name, data index). Typing an OBIS code of the meter's
// object list takes that object's class; the class offers its attributes.
// OK writes the line in place; a number beyond its field is refused.

#include <QDialog>

#include "Capture_objects.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TNumberEdit;
class TProfileElement;

class TCaptureObjectDialog : public QDialog {
    Q_OBJECT
public:
    // meterProfile: the meter (its object list and device; may be null);
    // captureObject: the line edited, written on OK only.
    TCaptureObjectDialog(QWidget* owner, int scale, const TProfileElement* meterProfile,
                         TCaptureObjectItem* captureObject);

    // The controls as the logic reads them.
    TCaptureEditorInput Input() const;

    void accept() override;

    // The handlers, public for tests. byUser: the user made the change (the
    // OBIS code then takes the object's class, a class its attribute).
    void cbObisEditChange(bool byUser);
    void cbClassChange(bool byUser);
    void AttributeEditChange();
    void cbAttributeChange(int item);

    QComboBox* cbObisEdit;
    QLineEdit* DescrEdit;
    QComboBox* cbClass;
    TNumberEdit* AttributeEdit;
    QComboBox* cbAttribute;
    TNumberEdit* IndexEdit;
    QPushButton* EnterBtn;
    QPushButton* CancelBtn;

private:
    void ApplyTexts();

    int Scale;
    const TProfileElement* MeterProfile;
    TCaptureObjectItem* CaptureObject;
    QLabel* ObisLabel;
    QLabel* DescrLabel;
    QLabel* ClassLabel;
    QLabel* AttributeLabel;
    QLabel* IndexLabel;
};
