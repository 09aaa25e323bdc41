#pragma once
// INI files with the semantics the program relies on: names compared without case, keys and duplicates kept in
// file order, and writes that change only the one line they touch.

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

namespace platform {

class IniFile
{
public:
    explicit IniFile(const QString &fileName);

    QString fileName() const { return m_fileName; }

    // The value of the first matching key of the section, trimmed; def when missing.
    QString readString(const QString &section, const QString &key, const QString &def = QString()) const;
    // A value that is not a whole number (decimal, or hexadecimal with "0x" or "$") gives def.
    int readInteger(const QString &section, const QString &key, int def = 0) const;
    // "0" false, any other whole number true; anything else (and a missing key) gives def.
    bool readBool(const QString &section, const QString &key, bool def = false) const;

    QStringList readSections() const;                      // section names in file order, each once
    QStringList readSection(const QString &section) const; // key names in file order, duplicates kept
    // "key=value" lines in file order, duplicates kept, addressed by position; values as written (";" is data).
    QStringList readSectionValues(const QString &section) const;
    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;

    // Replaces the value of the first matching key, or appends the key to the section, or appends the section.
    // Every other byte of the file stays as it was. False when the file cannot be written, or when the names or the
    // value would break the file's lines (a line break anywhere, "=" in the key, "]" in the section): nothing written.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value); // "1" / "0"
    // Why the last write returned false: the file and what failed, for the user.
    QString lastError() const { return m_lastError; }

private:
    struct Entry
    {
        QString key;
        QString value;
    };
    struct Section
    {
        QString name;
        QVector<Entry> entries;
        QHash<QString, int> firstEntry; // case-folded key -> index of its first entry
    };
    void load() const;
    void parse(const QByteArray &bytes) const;
    const Entry *findEntry(const QString &section, const QString &key) const;
    const Section *findSection(const QString &section) const;

    QString m_fileName;
    QString m_lastError;
    // Parsed content, re-read whenever the file on disk changes.
    // A section named twice in the file is one section here, its entries in file order.
    mutable QVector<Section> m_sections;
    mutable QHash<QString, int> m_sectionIndex; // case-folded name -> index in m_sections
    mutable QDateTime m_loadedStamp;
    mutable qint64 m_loadedSize = -1;
    mutable bool m_loaded = false;
};

} // namespace platform
