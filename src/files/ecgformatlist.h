#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class ECGFileFormatBase;

// The ordered list of record formats behind both format registries. A format
// is identified by its filter text (supportedSchemeName()); a second format
// with a text already in the list is not added. The list does not own the
// formats.
class ECGFormatList
{
public:
    // Appends the format unless it is null or its filter text is taken;
    // owner names the registry in the debug line of a refusal.
    void add(ECGFileFormatBase* format, const char* owner);
    // Filter texts of the formats that read (read) or write (write), in
    // order, each at most once.
    QStringList schemes(bool read, bool write) const;
    // The first format that supports the file name, or null.
    ECGFileFormatBase* formatFor(const QString& fileName) const;

private:
    QList<ECGFileFormatBase*> m_formats;
};
