/*
 * Presents the stored recording settings as variants and fixed choices, and writes a chosen value
 * back. The four scales share one path, storedScale() for reading and setScale() for writing,
 * while the duration mode has its own check in toDurationMode(). The index getters read the stored
 * value and look it up in the matching list through findIndex(). A setter does not announce
 * anything itself: the manager's signal comes round through OnUserSettingsChanged(). Recorder
 * changes end in the same signal, because they decide whether the duration may be changed.
 */
#include "viewmodels/ecgregistrationsettingsvm.h"

#include "session/samplerecorder.h"
#include "settings/ecgrecordsettings.h"
#include "settings/ecgthermalprintersettings.h"
#include "settings/recorddurationmode.h"
#include "settings/usersettings.h"
#include "settings/usersettingsmanager.h"

#include <QDebug>

#include <cmath>

namespace {

// The upper bound for toDurationMode(). The check from 0 to this number relies on the enumerators
// being numbered without gaps and on this one staying the last.
constexpr int LastDurationMode = static_cast<int>(RecordDurationMode::DurationUnrestricted);

QVariant durationValue(RecordDurationMode mode)
{
    return QVariant::fromValue(mode);
}

// The mode a variant names: a RecordDurationMode, or a whole number 0 to 6
// in any form that converts (int, double, text). False for anything else.
bool toDurationMode(const QVariant& value, RecordDurationMode* mode)
{
    if (value.userType() == qMetaTypeId<RecordDurationMode>()) {
        // An enum variable can carry a number that has no enumerator, so a variant of the right
        // type is range-checked as well.
        const int number = static_cast<int>(value.value<RecordDurationMode>());
        if (number < 0 || number > LastDurationMode)
            return false;
        *mode = static_cast<RecordDurationMode>(number);
        return true;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    // The conversion goes through double so that fractions are noticed instead of being cut off:
    // "3" and 3.0 both give mode number 3, while 2.5 differs from its floor 2 and is refused. The
    // output is written only on success.
    if (!ok || !std::isfinite(number) || number != std::floor(number) || number < 0.0
        || number > LastDurationMode)
        return false;
    *mode = static_cast<RecordDurationMode>(static_cast<int>(number));
    return true;
}

} // namespace

ECGRegistrationSettingsVM::ECGRegistrationSettingsVM(
    UserSettingsManager* manager, QObject* parent, SampleRecorder* recorder)
    : QObject(parent)
    , m_manager(manager ? manager : UserSettingsManager::instance())
    , m_recorder(recorder ? recorder : SampleRecorder::instance())
{
    // The lists keep their source texts; the getters hand them out in the
    // current interface language.
    m_speedMap = {
        { QStringLiteral(QT_TR_NOOP("5 мм/с")), 5.0 },
        { QStringLiteral(QT_TR_NOOP("10 мм/с")), 10.0 },
        { QStringLiteral(QT_TR_NOOP("12.5 мм/с")), 12.5 },
        { QStringLiteral(QT_TR_NOOP("25 мм/с")), 25.0 },
        { QStringLiteral(QT_TR_NOOP("50 мм/с")), 50.0 },
    };
    m_sensitivityMap = {
        { QStringLiteral(QT_TR_NOOP("2.5 мм/мВ")), 2.5 },
        { QStringLiteral(QT_TR_NOOP("5 мм/мВ")), 5.0 },
        { QStringLiteral(QT_TR_NOOP("10 мм/мВ")), 10.0 },
        { QStringLiteral(QT_TR_NOOP("20 мм/мВ")), 20.0 },
        { QStringLiteral(QT_TR_NOOP("40 мм/мВ")), 40.0 },
    };
    m_respCoeffMap = {
        { QStringLiteral(QT_TR_NOOP("10 мм/Ом")), 10.0 },
        { QStringLiteral(QT_TR_NOOP("100 мм/Ом")), 100.0 },
    };
    // The position in this list is what recordDurationIndex() looks for, so "10 сек" is index 2.
    // Reordering the entries changes the indexes but not the stored modes.
    m_recordDurationModeMap = {
        { QStringLiteral(QT_TR_NOOP("3 сек")), durationValue(RecordDurationMode::Duration3Sec) },
        { QStringLiteral(QT_TR_NOOP("8 сек")), durationValue(RecordDurationMode::Duration8Sec) },
        { QStringLiteral(QT_TR_NOOP("10 сек")), durationValue(RecordDurationMode::Duration10Sec) },
        { QStringLiteral(QT_TR_NOOP("16 сек")), durationValue(RecordDurationMode::Duration16Sec) },
        { QStringLiteral(QT_TR_NOOP("24 сек")), durationValue(RecordDurationMode::Duration24Sec) },
        { QStringLiteral(QT_TR_NOOP("4 RR")), durationValue(RecordDurationMode::Duration4RR) },
        { QStringLiteral(QT_TR_NOOP("не огр.")), durationValue(RecordDurationMode::DurationUnrestricted) },
    };

    connect(m_manager, &UserSettingsManager::settingsChanged, this,
        &ECGRegistrationSettingsVM::OnUserSettingsChanged);
    // The recorder's signals are queued, so receivers re-read the settings and the recorder's
    // state after the recorder has finished its own change.
    connect(m_recorder, &SampleRecorder::isMonitoringChanged, this,
        &ECGRegistrationSettingsVM::onSampleRecorderStateChanged, Qt::QueuedConnection);
    connect(m_recorder, &SampleRecorder::isRecordingChanged, this,
        &ECGRegistrationSettingsVM::onSampleRecorderStateChanged, Qt::QueuedConnection);
}

ECGRegistrationSettingsVM::ChoiceList ECGRegistrationSettingsVM::translated(const ChoiceList& list)
{
    ChoiceList texts;
    // tr() takes the source text as UTF-8 characters. The temporary byte array lives until the
    // call has returned, so the pointer stays valid for the lookup. Translating on every read lets
    // a language change show at the next call, without rebuilding the lists.
    for (const auto& choice : list)
        texts.append({ tr(choice.first.toUtf8().constData()), choice.second });
    return texts;
}

ECGRegistrationSettingsVM::ChoiceList ECGRegistrationSettingsVM::speedMap() const
{
    return translated(m_speedMap);
}

ECGRegistrationSettingsVM::ChoiceList ECGRegistrationSettingsVM::sensitivityMap() const
{
    return translated(m_sensitivityMap);
}

ECGRegistrationSettingsVM::ChoiceList ECGRegistrationSettingsVM::respCoeffMap() const
{
    return translated(m_respCoeffMap);
}

ECGRegistrationSettingsVM::ChoiceList ECGRegistrationSettingsVM::recordDurationModeMap() const
{
    return translated(m_recordDurationModeMap);
}

double ECGRegistrationSettingsVM::storedScale(Scale scale) const
{
    // The pointer becomes null when the manager is destroyed. The 0.0 given then is in none of the
    // choice lists, so the index getters answer -1.
    if (!m_manager)
        return 0.0;
    const ECGThermalPrinterSettings scales = m_manager->userSettings().ecgThermalPrinterSettings();
    switch (scale) {
    case Scale::Speed:
        return scales.speed();
    case Scale::Sensitivity:
        return scales.sensitivity();
    case Scale::RespCoeff:
        return scales.respCoeff();
    case Scale::GraphDistance:
        return scales.plotDistance();
    }
    return 0.0;
}

QVariant ECGRegistrationSettingsVM::speed() const
{
    return storedScale(Scale::Speed);
}

QVariant ECGRegistrationSettingsVM::sensitivity() const
{
    return storedScale(Scale::Sensitivity);
}

QVariant ECGRegistrationSettingsVM::respCoeff() const
{
    return storedScale(Scale::RespCoeff);
}

QVariant ECGRegistrationSettingsVM::graphDistance() const
{
    return storedScale(Scale::GraphDistance);
}

QVariant ECGRegistrationSettingsVM::recordDurationMode() const
{
    // Without a manager the mode of default-constructed record settings is given, so the result is
    // a RecordDurationMode in either case.
    const RecordDurationMode mode = m_manager
        ? m_manager->userSettings().ecgRecordSettings().recordDurationMode()
        : ECGRecordSettings().recordDurationMode();
    return durationValue(mode);
}

void ECGRegistrationSettingsVM::setScale(Scale scale, const QVariant& value, const char* setter)
{
    // A zero, negative or endless scale would reach the graphs' divisions.
    bool ok = false;
    const double number = value.toDouble(&ok);
    // Text that converts is accepted, so "12.5" passes as 12.5, while "abc", "0" and "-5" stop
    // here. The check comes before the one for the manager, so a bad value is logged even without
    // one.
    if (!ok || !std::isfinite(number) || number <= 0.0) {
        qDebug().nospace() << "ECGRegistrationSettingsVM::" << setter << " refuses " << value;
        return;
    }
    if (!m_manager)
        return;
    // The change is made in local copies: the scales are put back into the settings and the
    // settings are handed over whole. Starting from the current settings keeps the other values,
    // and nothing is stored before setUserSettings().
    UserSettings settings = m_manager->userSettings();
    ECGThermalPrinterSettings scales = settings.ecgThermalPrinterSettings();
    // This also ends the round trip when a control, refreshed by registrationSettingsChanged(),
    // sends back the value it was just given.
    if (number == storedScale(scale))
        return;
    switch (scale) {
    case Scale::Speed:
        scales.setSpeed(number);
        break;
    case Scale::Sensitivity:
        scales.setSensitivity(number);
        break;
    case Scale::RespCoeff:
        scales.setRespCoeff(number);
        break;
    case Scale::GraphDistance:
        scales.setPlotDistance(number);
        break;
    }
    settings.setECGThermalPrinterSettings(scales);
    m_manager->setUserSettings(settings);
}

void ECGRegistrationSettingsVM::setSpeed(const QVariant& value)
{
    setScale(Scale::Speed, value, "setSpeed");
}

void ECGRegistrationSettingsVM::setSensitivity(const QVariant& value)
{
    setScale(Scale::Sensitivity, value, "setSensitivity");
}

void ECGRegistrationSettingsVM::setRespCoeff(const QVariant& value)
{
    setScale(Scale::RespCoeff, value, "setRespCoeff");
}

void ECGRegistrationSettingsVM::setGraphDistance(const QVariant& value)
{
    setScale(Scale::GraphDistance, value, "setGraphDistance");
}

void ECGRegistrationSettingsVM::setRecordDurationMode(const QVariant& value)
{
    // Only a starting value: toDurationMode() replaces it on success, and on failure the method
    // returns without using it.
    RecordDurationMode mode = RecordDurationMode::Duration3Sec;
    if (!toDurationMode(value, &mode)) {
        qDebug().nospace() << "ECGRegistrationSettingsVM::setRecordDurationMode refuses " << value;
        return;
    }
    if (!m_manager)
        return;
    UserSettings settings = m_manager->userSettings();
    ECGRecordSettings recordSettings = settings.ecgRecordSettings();
    // Compared after conversion to the enum, so the number 0 and the enumerator numbered 0 count
    // as the same choice and neither causes a second write.
    if (recordSettings.recordDurationMode() == mode)
        return;
    recordSettings.setRecordDuration(mode);
    settings.setECGRecordSettings(recordSettings);
    m_manager->setUserSettings(settings);
}

int ECGRegistrationSettingsVM::findIndex(const ChoiceList& list, const QVariant& value)
{
    for (int i = 0; i < list.size(); ++i) {
        // Only the value is compared, not the text. A stored speed of 25.0 is found at index 3 of
        // the speed list, and 30.0 gives -1.
        if (list.at(i).second == value)
            return i;
    }
    return -1;
}

int ECGRegistrationSettingsVM::speedIndex() const
{
    // The untranslated list is enough here, because translated() changes only the texts and keeps
    // the order and the values.
    return findIndex(m_speedMap, speed());
}

int ECGRegistrationSettingsVM::sensitivityIndex() const
{
    return findIndex(m_sensitivityMap, sensitivity());
}

int ECGRegistrationSettingsVM::respIndex() const
{
    return findIndex(m_respCoeffMap, respCoeff());
}

int ECGRegistrationSettingsVM::recordDurationIndex() const
{
    return findIndex(m_recordDurationModeMap, recordDurationMode());
}

bool ECGRegistrationSettingsVM::recordDurationControlEnabled() const
{
    // A recorder that no longer exists counts as not recording. Monitoring without recording
    // leaves the control enabled.
    return !(m_recorder && m_recorder->isRecording());
}

void ECGRegistrationSettingsVM::OnUserSettingsChanged()
{
    // One signal stands for all values, so receivers have to read every getter they show again.
    emit registrationSettingsChanged();
}

void ECGRegistrationSettingsVM::onSampleRecorderStateChanged()
{
    emit registrationSettingsChanged();
}
