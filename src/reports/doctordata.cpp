/*
 * Carries a doctor name and a clinic name between a DoctorRecord, the printing code and two text
 * records of a cardioFile container. The path overloads hand a container from MetaDataFile to the
 * pointer overloads, which move the two texts.
 */
#include "reports/doctordata.h"

#include "files/cardiofile.h"
#include "files/nelvofileformat.h"
#include "model/doctorrecord.h"
#include "reports/metadatafile.h"

namespace {

using Code = NelvoFileFormat::RecordCode;

// An empty text deletes its record instead of storing an empty one, so saving a cleared name also
// removes the name an earlier save left under that code.
void writeText(cardioFile& file, quint16 code, const QString& text)
{
    if (text.isEmpty())
        file.deleteRecord(code);
    else
        file.addNewRecord(code, text);
}

} // namespace

DoctorData::DoctorData(QObject* parent)
    : QObject(parent)
{ }

DoctorData::DoctorData(const DoctorRecord& record, QObject* parent)
    : QObject(parent)
    , m_doctorName(record.userName())
    , m_clinic(record.organizationName())
{ }

// QObject cannot be copied, so the base is built anew and the two texts are taken over one by one;
// a new field has to be added here and in operator=.
DoctorData::DoctorData(const DoctorData& other)
    : QObject(nullptr)
    , m_doctorName(other.m_doctorName)
    , m_clinic(other.m_clinic)
{ }

DoctorData& DoctorData::operator=(const DoctorData& other)
{
    m_doctorName = other.m_doctorName;
    m_clinic = other.m_clinic;
    return *this;
}

DoctorData::~DoctorData() = default;

void DoctorData::fillValues()
{
    m_doctorName = tr("unknown");
    m_clinic = tr("unknown");
}

void DoctorData::saveToFile(cardioFile* file) const
{
    if (!file)
        return;
    writeText(*file, Code::DoctorUserName, m_doctorName);
    writeText(*file, Code::OrganizationName, m_clinic);
}

void DoctorData::loadFromFile(cardioFile* file)
{
    if (!file)
        return;
    m_doctorName = file->getRecordQString(Code::DoctorUserName);
    m_clinic = file->getRecordQString(Code::OrganizationName);
}

bool DoctorData::saveToFile(const QString& path) const
{
    return MetaDataFile::merge(path, [this](cardioFile& file) { saveToFile(&file); }, "DoctorData::saveToFile");
}

int DoctorData::loadFromFile(const QString& path)
{
    m_doctorName.clear();
    cardioFile file;
    const int result = MetaDataFile::load(path, file);
    if (result == 0)
        loadFromFile(&file);
    return result;
}
