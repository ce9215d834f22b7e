#include "reports/devicedata.h"

#include "files/cardiofile.h"
#include "files/cardiofilehelpers.h"
#include "files/nelvofileformat.h"
#include "model/devicerecord.h"
#include "model/recordedsamplearray.h"
#include "reports/leadsystems.h"
#include "reports/metadatafile.h"

#include <vector>

namespace {

using Code = NelvoFileFormat::RecordCode;
using LS = LeadSystems::LeadSystem;

// Record 22 holds the lead system in the LeadSystems numbering, 0 to 5.
constexpr unsigned int LeadSystemCount = 6;

unsigned int printLeadSystem(ECGLeadSystems system)
{
    switch (system) {
    case ECGLeadSystems::Cabrera: return static_cast<unsigned int>(LS::Kabrera);
    case ECGLeadSystems::Nab: return static_cast<unsigned int>(LS::Nab);
    case ECGLeadSystems::Frank: return static_cast<unsigned int>(LS::Frank);
    case ECGLeadSystems::Slopak: return static_cast<unsigned int>(LS::Slopak);
    case ECGLeadSystems::Custom: return static_cast<unsigned int>(LS::User);
    default: return static_cast<unsigned int>(LS::Standart);
    }
}

} // namespace

DeviceData::DeviceData(QObject* parent)
    : QObject(parent)
    , m_deviceModel(tr("Неизвестно"))
{ }

DeviceData::DeviceData(const DeviceRecord& record, const RecordedSampleArray& samples, QObject* parent)
    : QObject(parent)
    , m_deviceSerial(record.serial())
    , m_deviceModel(record.name())
    , m_pacemakerDetected(samples.pacemakerDetected())
    , m_wireBreakDetected(samples.hasLeadBreaks())
    , m_leadSystem(printLeadSystem(samples.leadSystem().leadSystemType()))
{
    setFilterState(record.filterState());
}

void DeviceData::setFilterState(const DeviceFilterState& state)
{
    m_filterState = state;
    const bool mains = state.mainsFilterMode() == MainsFilterMode::M50Hz
        || state.mainsFilterMode() == MainsFilterMode::M60Hz;
    const int tremor = static_cast<int>(state.antiTremorFilterMode());
    const bool tremorOn = tremor >= static_cast<int>(AntiTremorFilterMode::AT25Hz)
        && tremor <= static_cast<int>(AntiTremorFilterMode::AT45Hz);
    // With the anti-tremor filter off the index keeps its value.
    if (tremorOn)
        m_antitremorFilter = static_cast<unsigned int>(tremor - static_cast<int>(AntiTremorFilterMode::AT25Hz));
    m_antidriftFilter = state.antiDriftFilterMode() == AntiDriftFilterMode::AD050;
    m_filters = (tremorOn ? AntiTremorFilterBit : 0) + (mains ? MainsFilterBit : 0);
}

DeviceData::DeviceData(const DeviceData& other)
    : QObject(nullptr)
{
    *this = other;
}

DeviceData& DeviceData::operator=(const DeviceData& other)
{
    if (this == &other)
        return *this;
    m_deviceSerial = other.m_deviceSerial;
    m_deviceModel = other.m_deviceModel;
    m_paperSpeed = other.m_paperSpeed;
    m_pacemakerDetected = other.m_pacemakerDetected;
    m_wireBreakDetected = other.m_wireBreakDetected;
    m_leadSystem = other.m_leadSystem;
    m_gain = other.m_gain;
    m_filters = other.m_filters;
    m_antitremorFilter = other.m_antitremorFilter;
    m_antidriftFilter = other.m_antidriftFilter;
    m_respCoeff = other.m_respCoeff;
    m_filterState = other.m_filterState;
    return *this;
}

DeviceData::~DeviceData() = default;

bool DeviceData::filter50HzStatus() const
{
    return (m_filters & MainsFilterBit) != 0;
}

int DeviceData::filterATFreq() const
{
    if ((m_filters & AntiTremorFilterBit) == 0 || m_antitremorFilter > 4)
        return 0;
    return 25 + 5 * static_cast<int>(m_antitremorFilter);
}

void DeviceData::fillValues()
{
    m_deviceSerial = tr("serialnumber");
    m_deviceModel = tr("devicemodel");
    m_antidriftFilter = false;
    m_respCoeff = 10.0;
    m_pacemakerDetected = false;
    m_wireBreakDetected = false;
    m_gain = 0.5;
    m_paperSpeed = 0.5;
}

void DeviceData::saveToFile(cardioFile* file) const
{
    if (!file)
        return;
    // The filter records 12 to 20 as the record format writes them, so the
    // record reads back the same filters.
    NelvoFileFormat::instance()->AddRecord(*file, DeviceRecord(m_deviceSerial, m_deviceModel, QString(),
                                                               m_filterState));
    if (m_deviceSerial.isEmpty())
        file->deleteRecord(Code::DeviceSerial);
    if (m_deviceModel.isEmpty())
        file->deleteRecord(Code::DeviceName);

    // Only the first byte of record 22 is ours: the rest lists a custom
    // record's channels and its respiration.
    if (m_leadSystem < LeadSystemCount) {
        std::vector<uint8_t> record = file->getRecordByCode(Code::LeadSystemRecord);
        if (record.empty())
            record.push_back(0);
        record.front() = static_cast<uint8_t>(m_leadSystem);
        file->addNewRecord(cardioRecord{Code::LeadSystemRecord, std::move(record)});
    }
}

void DeviceData::loadFromFile(cardioFile* file)
{
    if (!file)
        return;
    m_deviceSerial = file->getRecordQString(Code::DeviceSerial);
    m_deviceModel = file->getRecordQString(Code::DeviceName);
    m_paperSpeed = CardioFileHelpers::getPaperSpeed(file);

    int leadSystem = 0;
    if (file->isRecordExists(Code::LeadSystemRecord))
        file->get1ByteRecord(Code::LeadSystemRecord, leadSystem);
    m_leadSystem = leadSystem >= 0 && leadSystem < static_cast<int>(LeadSystemCount)
        ? static_cast<unsigned int>(leadSystem)
        : 0;
    m_gain = 10.0;

    // The filter records are read as the record format reads them (the
    // first anti-tremor record set wins, any non-zero byte is set), so a
    // record shows the same filters here as in the editor, and saving this
    // part back does not change them. The cut-off read also sets the index,
    // or the printed cut-off would be the reading object's old one.
    setFilterState(NelvoFileFormat::instance()->ReadDevice(*file).filterState());
    m_pacemakerDetected = file->isRecordExists(Code::HWPacemakerSamples);
    m_wireBreakDetected = file->isRecordExists(Code::HWLeadBreakSamples);
}

bool DeviceData::saveToFile(const QString& path) const
{
    return MetaDataFile::merge(path, [this](cardioFile& file) { saveToFile(&file); }, "DeviceData::saveToFile");
}

int DeviceData::loadFromFile(const QString& path)
{
    resetForLoad();
    cardioFile file;
    const int result = MetaDataFile::load(path, file);
    if (result == 0)
        loadFromFile(&file);
    return result;
}

void DeviceData::resetForLoad()
{
    const double respCoeff = m_respCoeff;
    *this = DeviceData();
    m_deviceModel.clear();
    m_respCoeff = respCoeff;
}
