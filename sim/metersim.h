#pragma once
// A simulated bench power meter on a pseudo-terminal pair. The Metrahit answers each "VAL:PWR?" line with six
// comma-separated readings; the Hameg takes its commands character by character up to CR and, once told "ma1",
// sends its three readings by itself every interval until "ma0". Both keep going when the program closes and
// reopens the port (nothing is sent while it is closed, as a real line would lose it) and inject faults on demand.
// It runs on its own thread; every accessor is thread-safe. The formats are our reading of the meters:
//   Metrahit reply: "1.2500E+00,0.0000E+00,0.0000E+00,0.0000E+00,2.5000E+02,5.0000E-01" CR LF
//   Hameg reading:  "U=230.000E+0 I=1.500E+0 A  P=345.000E+0 W" CR LF (3 characters after the first value's
//                   exponent, 6 after the second; exponents "+3", "+0" or "-3")

#include "ptyport.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <mutex>

namespace sim {

class MeterSim
{
public:
    enum class Kind
    {
        Metrahit,
        Hameg
    };

    struct Faults
    {
        bool silence = false; // no reply (Metrahit), no readings (Hameg)
        // Metrahit
        int delayMs = 0;         // every reply this late
        int splitPauseMs = 0;    // every reply in two writes with this pause between; 0: in one piece
        int fiveFields = 0;      // the next n replies have five fields
        int tooShort = 0;        // the next n replies have six fields in fewer than 14 characters
        int badExponent = 0;     // the next n replies carry an exponent that is no number in field 0
        bool everyOther = false; // only every other request is answered
        // Hameg
        int otherExponent = 0;   // the next n readings give their first value the exponent "+6"
        int unreadableValue = 0; // the next n readings give their first value a mantissa that is no number
        int withoutU = 0;        // the next n readings lack "U="
        int nothingReadable = 0; // the next n readings hold "U=" and no value that can be read ("----E+0")
        int onlyFirstValue = 0;  // the next n readings hold their first value, the other two as "----E+0"
        // Both: the next n replies (readings) are floodBytes of garbage, written as fast as the line takes them
        int flood = 0;
        int floodBytes = 0;
        // Metrahit: the next reply is garbage written without a pause for this long, however many requests come
        int floodForMs = 0;
    };

    // A command line as it arrived (without CR or LF), or "(open)" / "(closed)" when the program opened or closed
    // the port, with the milliseconds since start.
    struct Event
    {
        QString text;
        qint64 atMs = 0;
    };

    static constexpr const char *Opened = "(open)";
    static constexpr const char *Closed = "(closed)";
    // Logged when a flood of floodForMs has been written to its end.
    static constexpr const char *FloodEnd = "(flood end)";

    explicit MeterSim(Kind kind);
    ~MeterSim();
    MeterSim(const MeterSim &) = delete;
    MeterSim &operator=(const MeterSim &) = delete;

    bool start(QString *error = nullptr);
    void stop();
    bool isRunning() const { return m_pty.isRunning(); }
    QString portPath() const;
    Kind kind() const { return m_kind; }

    Faults faults() const;
    void setFaults(const Faults &faults);
    // Metrahit: the six reply fields; Hameg: its three values. Missing values are 0.
    QVector<double> readings() const;
    void setReadings(const QVector<double> &values);
    // Hameg: the time between two readings while its output runs.
    void setIntervalMs(int ms);

    QList<Event> events() const;
    // The event texts alone, in order.
    QStringList eventTexts() const;
    // Replies (Metrahit) or readings (Hameg) sent.
    int sent() const;
    // Hameg: its output runs ("ma1" came, "ma0" not yet).
    bool outputOn() const;
    bool portOpen() const;
    void clearLog();

    // The texts the meter sends for these values, without faults (CR LF included).
    static QByteArray metrahitReply(const QVector<double> &fields);
    static QByteArray hamegReading(const QVector<double> &values);

private:
    void run();
    void logEvent(const QString &text);
    void handleMetrahitLine(const QByteArray &line);
    void sendHamegReading();
    // Writes only while the program holds the port open.
    void writeWhileOpen(const QByteArray &bytes);

    const Kind m_kind;
    mutable std::mutex m_mutex;
    PtyThread m_pty;
    QElapsedTimer m_clock;

    Faults m_faults;
    QVector<double> m_readings;
    int m_intervalMs = 500;
    QList<Event> m_events;
    int m_sent = 0;
    int m_requests = 0;
    bool m_outputOn = false;
    bool m_open = false;
};

} // namespace sim
