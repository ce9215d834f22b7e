#include "reports/ecgmetadata.h"

#include "files/cardiofile.h"
#include "files/nelvofileformat.h"
#include "model/ecgdocument.h"
#include "reports/metadatafile.h"

#include <QDebug>

ECGMetaData::ECGMetaData(QObject* parent)
    : QObject(parent)
{ }

ECGMetaData::ECGMetaData(const ECGDocument& document, QObject* parent)
    : QObject(parent)
    , acquired(document.study().acquired())
    , m_deviceData(document.deviceRecord(), document.constSampleArray())
    , m_doctorData(document.doctorRecord())
    , m_patientData(document.patientRecord(), document.study())
{ }

ECGMetaData::ECGMetaData(const ECGMetaData& other)
    : QObject(nullptr)
    , acquired(other.acquired)
    , modeText(other.modeText)
    , m_deviceData(other.m_deviceData)
    , m_doctorData(other.m_doctorData)
    , m_patientData(other.m_patientData)
{ }

ECGMetaData& ECGMetaData::operator=(const ECGMetaData& other)
{
    acquired = other.acquired;
    modeText = other.modeText;
    m_deviceData = other.m_deviceData;
    m_doctorData = other.m_doctorData;
    m_patientData = other.m_patientData;
    return *this;
}

ECGMetaData::~ECGMetaData() = default;

void ECGMetaData::fillValues()
{
    DeviceData device;
    device.fillValues();
    m_deviceData = device;
    DoctorData doctor;
    doctor.fillValues();
    m_doctorData = doctor;
}

bool ECGMetaData::saveToFile(const QString& path) const
{
    return MetaDataFile::merge(
        path,
        [this](cardioFile& file) {
            m_deviceData.saveToFile(&file);
            m_patientData.saveToFile(&file);
            m_doctorData.saveToFile(&file);
        },
        "ECGMetaData::saveToFile");
}

int ECGMetaData::loadFromFile(const QString& path)
{
    cardioFile file;
    const int result = MetaDataFile::load(path, file);
    if (result != 0)
        qDebug() << "error opening" << path << result;
    m_deviceData.loadFromFile(&file);
    m_patientData.loadFromFile(&file);
    m_doctorData.loadFromFile(&file);
    const QString stamp = file.getRecordDateTimeString(NelvoFileFormat::StudyAcquired);
    acquired = stamp.isEmpty() ? QDateTime(QDate(1980, 1, 1), QTime(0, 0))
                               : QDateTime::fromString(stamp, QStringLiteral("ddMMyyyyhhmmss"));
    return result;
}
