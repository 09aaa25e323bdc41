#pragma once
// The loader's one window: the operator's four steps (simple layout), the expert layout with a button per
// command (F12), and the guided capture, erase, program, reset and disconnect sequence on the step timer.

#include "firmwareimage.h"
#include "serialloader.h"

#include "platform/serialcomm.h"
#include "platform/timer.h"

#include <QTimer>
#include <QWidget>

class QComboBox;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace bootloader {

class TForm1 : public QWidget, public LoaderHost
{
    Q_OBJECT
public:
    static constexpr int StepTimerMs = 1500;
    static constexpr int BaudRate = 115200;
    static constexpr int MaxLogLines = 101;

    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    void FormCreate();
    void FormKeyDown(int key);
    void ReconfigInterface();
    void GetAvailSerialports(QComboBox *box);

    void ButChooseCCClick();
    void CCommPortClick();
    void TCommPortClick();
    void ButConnectProgramClick();
    void connectClick();
    bool OpenConnection();
    // False when the dialog was cancelled: the window then closes, which ends the program.
    bool BPicSourceClick();
    void LocateClick();
    void BStopCaptureClick();
    void BEraseClick();
    void BEraseEEClick();
    void BErasePRGClick();
    void BPicProgramClick();
    void BResetTargetClick();
    void BClearStatusClick();
    void BRHProgramTimerTimer();
    void VaCommRxFlag();

    static void AddLogLine(QPlainTextEdit *memo, const QString &text);

    // LoaderHost
    void AddLogLine(const QString &text) override;
    void EchoResponse(const QString &text) override;
    void UpdateTargetButtons(quint16 status) override;
    void DisableTargetButtons() override;
    void ProgrammingComplete() override;
    void ShowWindowTitle() override;
    void GaugeStart(int maximum) override;
    void GaugeCountBlock() override;
    bool SequenceRunning() const override;
    void WritePort(const QByteArray &bytes) override;
    QString ReadPort() override;

    // An erase or a programming run has left the target without its whole program and the port is still open:
    // closing the window now would leave it so.
    bool RunUnderWay() const;
    // The window is closing once the record on the wire is answered.
    bool ClosePending() const { return m_closeAfterBlock; }

    TSerialLoader &Loader() { return m_loader; }
    platform::SerialComm &VaComm() { return m_comm; }
    platform::Timer &BRHProgramTimer() { return m_stepTimer; }
    int Step() const { return m_loader.Step; }
    void setStep(int step) { m_loader.Step = step; }
    bool ExpertMode() const { return m_expertMode != 0; }
    int BlockCount() const { return m_blockCount; }
    QString FirmwareFileName() const { return m_firmwareFileName; }
    bool FirmwareFileChosen() const { return m_firmwareFileChosen != 0; }
    // [SerialPorts] of this file map port names onto devices.
    static QString PortMapFile();

    const QString WindowTitle = QStringLiteral("Serial Bootloader  V1.31");

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Mid-run the close asks first; agreed, the run stops after the record on the wire and says what it left.
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    void releaseProgrammingHold();
    // Ends an agreed close's run: the port closes, and the operator is told what the target was left with.
    void stopRun();
    // Closes the port and lets go of its device.
    void closePort();
    QPushButton *button(const char *name, const QString &caption);

    TSerialLoader m_loader;
    platform::SerialComm m_comm;
    platform::Timer m_stepTimer;
    quint8 m_expertMode = 0;
    int m_blockCount = 0;
    QString m_firmwareFileName;
    quint8 m_firmwareFileChosen = 0;
    FirmwareImage m_firmware;
    bool m_programmingHold = false;
    bool m_closeAfterBlock = false;
    bool m_closeAgreed = false;
    QTimer m_closeWait; // looks for the end of the record on the wire

    QVBoxLayout *m_main = nullptr;
    QHBoxLayout *m_portRow = nullptr;
    QHBoxLayout *m_userPortRow = nullptr;
    QVBoxLayout *m_userLayout = nullptr;
    QVBoxLayout *m_panel1Layout = nullptr;
    QVBoxLayout *m_panel2Layout = nullptr;

public:
    QFrame *Panel1 = nullptr;
    QFrame *Panel2 = nullptr;
    QFrame *Panel3 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QFrame *Panel_user = nullptr;
    QLabel *LabPowerOff = nullptr;
    QLabel *LabNum2 = nullptr;
    QPushButton *ButChooseCC = nullptr;
    QLabel *LabNum4 = nullptr;
    QPushButton *ButConnectProgram = nullptr;
    QLabel *LabPowerOn = nullptr;
    QProgressBar *Gauge1 = nullptr;
    QComboBox *CCommPort = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QLabel *Label2 = nullptr;
    QPlainTextEdit *DataResponse = nullptr;
    QLabel *Label3 = nullptr;
    QPushButton *BPicSource = nullptr;
    QLineEdit *EPicSource = nullptr;
    QPushButton *BErase = nullptr;
    QPushButton *BEraseEE = nullptr;
    QPushButton *BErasePRG = nullptr;
    QPushButton *BPicProgram = nullptr;
    QLabel *TCommPort = nullptr;
    QPushButton *connect = nullptr;
    QPushButton *Locate = nullptr;
    QPushButton *BStopCapture = nullptr;
    QPushButton *BResetTarget = nullptr;
    QPushButton *BClearStatus = nullptr;
    QLabel *TBaudRate = nullptr;
    QComboBox *CBaudRate = nullptr;
};

} // namespace bootloader
