/*
 * Holds two texts as one comparable value that can be put into a QVariant. The placeholders come
 * only from the default constructor.
 */
#pragma once

#include <QMetaType>
#include <QString>

// The organisation and the doctor of a record.
class DoctorRecord
{
public:
    // Both texts "неизв." (not known).
    DoctorRecord();
    // Empty texts are kept as given, not replaced by the placeholder.
    DoctorRecord(const QString& organizationName, const QString& userName)
        : m_organizationName(organizationName)
        , m_userName(userName)
    { }

    QString organizationName() const { return m_organizationName; }
    void setOrganizationName(const QString& name) { m_organizationName = name; }
    QString userName() const { return m_userName; }
    void setUserName(const QString& name) { m_userName = name; }

    bool operator==(const DoctorRecord& other) const
    {
        // The comparison is exact, case and blanks included, so a placeholder equals only the same
        // text.
        return m_organizationName == other.m_organizationName && m_userName == other.m_userName;
    }
    bool operator!=(const DoctorRecord& other) const { return !(*this == other); }

private:
    QString m_organizationName;
    QString m_userName;
};

Q_DECLARE_METATYPE(DoctorRecord)
