#pragma once
// The communication set-up: the serial ports of the Modbus link and of the bench power meter, each switched on or
// off, written into the system file, where the link and the meters read them the next time they read their
// settings. Ping looks for a controller with a typed node address on the chosen Modbus port.

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

class TSetupForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSetupForm(QWidget *parent = nullptr);

    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet = nullptr;
    QWidget *PanelComm = nullptr;
    QCheckBox *CheckBoxModbus = nullptr;
    QLabel *LabModbusComm = nullptr;
    QComboBox *DropModbusComm = nullptr;
    QCheckBox *CheckBoxHameg = nullptr;
    QLabel *LabHamegComm = nullptr;
    QComboBox *DropHamegComm = nullptr;
    QPushButton *ButCommOk = nullptr;
    QPushButton *ButCommCancel = nullptr;
    QPushButton *ButPing = nullptr;

    void FormCreate();
    // Port lists, port texts and switches from the system file. An Enabled that is missing or no switch is told
    // and gives false: the dialog is then not to be shown.
    bool LoadCommSettings();
    void ButCommOkClick();
    void ButCommCancelClick();
    void FormKeyDown(int Key);
    void ButPingClick();

    // The list entry a combo box has chosen: empty when none is, or when the text was typed over it.
    static QString SelectedEntry(const QComboBox &Combo);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString systemFile() const;
};

extern TSetupForm *SetupForm;
