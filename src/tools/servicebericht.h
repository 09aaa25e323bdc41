#pragma once
// The maintenance tool's report window: customer, meter readings, filter order, two satisfaction marks and
// remarks. It loads the report of the last maintenance from the controller's flash and stores the new one there;
// the PDF report reads its controls.

#include "tools/stepresult.h"

#include <QString>
#include <QWidget>

class TToolHost;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QShowEvent;

namespace Servicebericht {
// The receiver of this window's result (4096 once a report is stored); the maintenance tool sets it.
extern TStepResultEvent OnStepResult;
} // namespace Servicebericht

class TServiceberichtForm : public QWidget
{
    Q_OBJECT
public:
    // Host: what the tool may ask of the program; none: no program behind it (see toolhost.h).
    explicit TServiceberichtForm(TToolHost *Host = nullptr, QWidget *parent = nullptr);
    TToolHost *const Host;

    QLineEdit *nameEdit = nullptr;
    QLineEdit *strasseEdit = nullptr;
    QLineEdit *plzOrtEdit = nullptr;
    QLineEdit *tlfEdit = nullptr;
    QLineEdit *resellerEdit = nullptr;
    QLabel *HTAltLbl = nullptr;
    QLabel *NTAltLbl = nullptr;
    QLineEdit *HTEdit = nullptr;
    QLineEdit *NTEdit = nullptr;
    QLabel *HTVerbrauchLbl = nullptr;
    QLabel *NTVerbrauchLbl = nullptr;
    QLineEdit *G4Edit = nullptr;
    QLineEdit *F7Edit = nullptr;
    QGroupBox *AnlageGroup = nullptr;  // "Kundenzufriedenheit Anlage:"
    QGroupBox *ServiceGroup = nullptr; // "Kundenzufriedenheit Service:"
    QButtonGroup *AnlageButtons = nullptr;
    QButtonGroup *ServiceButtons = nullptr;
    QPlainTextEdit *BemerkungEdit = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *Button1 = nullptr; // "Clear"
    QPushButton *Button2 = nullptr; // "Read": shown while the last read failed
    QPushButton *Button3 = nullptr; // "Clear Flash"

    // Empties the customer, new-reading, order and remark controls and marks "1" in both groups; the old readings
    // and the consumptions keep their texts.
    void ClearFields();
    // Reads the stored report into the controls; the new readings start empty (an empty one stores the old). A
    // failed read is told, Read is offered, and OK stores nothing until a read succeeds.
    void LoadReport();
    // A new visit: empties what belongs to one visit (filter orders, new readings, marks back to "1", remarks) and
    // keeps the customer and the old readings.
    void ClearVisitFields();
    void OKBtnClick();
    // The checklist takes the window back (STOP, "Abbrechen"): hidden, and until it is shown again its OK stores
    // nothing, so a stopped visit's cleared fields never reach the unit.
    void Withdraw();
    void HTEditChange();
    void NTEditChange();
    // The index 0..5 of the marked "Kundenzufriedenheit Service:" button, then that of "Kundenzufriedenheit Anlage:".
    QString SatisfactionDigits() const;
    void SetSatisfaction(const QString &Digits);
    void FormShow();
    void Button1Click();
    void Button2Click();
    void Button3Click();

    // The eleven report fields from the controls, in their stored order.
    QStringList ReportFields() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void storeReport();
    static void showConsumption(const QLineEdit &NewReading, const QLabel &OldReading, QLabel &Consumption);

    bool m_withdrawn = false;
    bool m_loadFailed = false; // the last load read nothing: OK stores nothing until a load succeeds
    bool m_visit = false;      // shown for a visit's report step (ClearVisitFields), not for a look at the report
};

extern TServiceberichtForm *ServiceberichtForm;
