#pragma once

// The print-side view of the recording device: serial and model, the paper
// speed and gain of the traces, the lead system (LeadSystems numbering), the
// filters, the pacemaker and wire-break flags and the respiration scale.
//
// A copyable value (a QObject only for its translation context): a copy
// has no parent, an assignment keeps the target's parent. Besides the
// print-side filter fields it keeps the record's own DeviceFilterState, so
// that storing into a record file writes the filter records as the record
// format itself writes them.

#include "model/devicefilterstate.h"

#include <QObject>
#include <QString>

class DeviceRecord;
class RecordedSampleArray;
class cardioFile;

class DeviceData : public QObject
{
    Q_OBJECT
public:
    // Filter bits.
    static constexpr unsigned int MainsFilterBit = 1;
    static constexpr unsigned int AntiTremorFilterBit = 2;

    explicit DeviceData(QObject* parent = nullptr);
    DeviceData(const DeviceRecord& record, const RecordedSampleArray& samples, QObject* parent = nullptr);
    DeviceData(const DeviceData& other);
    DeviceData& operator=(const DeviceData& other);
    ~DeviceData() override;

    QString getDeviceSerial() const { return m_deviceSerial; }
    QString getDeviceModel() const { return m_deviceModel; }
    double getPaperSpeed() const { return m_paperSpeed; }
    void setPaperSpeed(double speed) { m_paperSpeed = speed; }
    bool isPeacemakerDetected() const { return m_pacemakerDetected; }
    bool isWireBreakDetected() const { return m_wireBreakDetected; }
    unsigned int getLeadSystem() const { return m_leadSystem; }
    double getGainMode() const { return m_gain; }
    void setGainMode(double gain) { m_gain = gain; }
    unsigned int getFilters() const { return m_filters; }
    unsigned int getAntitremorFilter() const { return m_antitremorFilter; }
    bool filterADStatus() const { return m_antidriftFilter; }
    double getRespCoeff() const { return m_respCoeff; }
    void setRespCoeff(double coefficient) { m_respCoeff = coefficient; }
    DeviceFilterState filterState() const { return m_filterState; }

    // A mains filter (50 or 60 Hz) was on.
    bool filter50HzStatus() const;
    // The anti-tremor cut-off in Hz, 0 when off.
    int filterATFreq() const;

    // Recognisable sample values for a layout preview.
    void fillValues();

    void saveToFile(cardioFile* file) const;
    void loadFromFile(cardioFile* file);
    // Merged into the record file at the path; false when nothing was
    // written (see MetaDataFile::merge).
    bool saveToFile(const QString& path) const;
    // Reset, then read when the file loads; the container's code.
    int loadFromFile(const QString& path);

private:
    void resetForLoad();
    // The record's filter state and the print-side filter fields made from it.
    void setFilterState(const DeviceFilterState& state);

    QString m_deviceSerial;
    QString m_deviceModel;
    double m_paperSpeed = 25.0;
    bool m_pacemakerDetected = false;
    bool m_wireBreakDetected = false;
    unsigned int m_leadSystem = 0;
    double m_gain = 10.0;
    unsigned int m_filters = 0;
    unsigned int m_antitremorFilter = 2;
    bool m_antidriftFilter = false;
    double m_respCoeff = 10.0;
    DeviceFilterState m_filterState;
};
