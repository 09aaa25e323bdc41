#pragma once
// The datalog CSV file: one row per held line (numbered from 1, date, time, every value column), then the
// trailer line that names the requests and the profile the values stem from. Windows-1252, CR LF.

#include <QByteArray>
#include <QString>
#include <QStringList>

class THeldDatalog;
namespace platform {
class Progress;
}

namespace DatalogCsv {

// How the trailer line starts; a reader takes the last line that contains it as the file's trailer.
inline const QString TrailerStart = QStringLiteral(";[HeaderStart]");

// TrailerStart + every read request record + the profile path + "[HeaderEnd]", without separators.
QString HeaderTrailer(const QStringList &readRequests, const QString &profilePath);

// The file's bytes: rows for the first rows held lines (never more than are held), then the trailer line.
QByteArray Build(const THeldDatalog &held, int rows, const QString &trailer);

// Writes bytes as the file, replacing it; a missing folder is created (one level, its parent must exist). False
// with error set when the file cannot be created or written; an existing file then stays as it was.
bool WriteFile(const QString &fileName, const QByteArray &bytes, QString *error);

// What Build gives, written as the file the way WriteFile writes: the rows go to the file in chunks as they are
// made, so a long datalog never needs its whole file in memory. Running out of memory counts as a failure. With a
// progress (counting rows) the save can be cancelled: nothing is written then, an existing file stays.
bool Save(const QString &fileName, const THeldDatalog &held, int rows, const QString &trailer, QString *error,
          platform::Progress *progress = nullptr);

// The name the user chose, with ".csv" appended when it contains none anywhere (in any case).
QString CsvFileName(const QString &chosen);

} // namespace DatalogCsv
