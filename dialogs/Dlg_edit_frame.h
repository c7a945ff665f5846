#pragma once
// The frame editor: the name and the type of one frame of a meter profile,
// opened from the frame tree of the meter settings dialog. The caller sets
// the caption and the starting values, runs it and reads the name and type.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TEditFrameDialog : public QDialog {
    Q_OBJECT
public:
    TEditFrameDialog(QWidget* owner, int scale);

    // The chosen type code (100 without a selection).
    int GetType() const;
    // Selects a type code; a code not in the list selects the manual frame.
    void SetType(int code);
    QString Name() const;
    void SetName(const QString& name);

    QLineEdit* DescrEdit;
    QComboBox* cbType;
    QPushButton* EnterBtn;
    QPushButton* CancelBtn;

private:
    void ApplyTexts();

    QLabel* DescrLabel;
    QLabel* TypeLabel;
    int Scale;
};
