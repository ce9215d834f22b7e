#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariant>

class SampleRecorder;
class UserSettingsManager;

// The recording parameters of the toolbar over the user settings: paper
// speed, sensitivity, respiration coefficient and record duration as fixed
// choice lists, and the gap between lead graphs. Nothing is kept here: every
// read goes to the settings manager, and a choice is written back into the
// user settings, whose announcement comes back as registrationSettingsChanged().
// Starting and stopping monitoring or recording is announced too, one event
// loop turn later. GUI thread only.
class ECGRegistrationSettingsVM : public QObject
{
    Q_OBJECT
public:
    // (shown text, value) in the order the toolbar lists them.
    using ChoiceList = QList<QPair<QString, QVariant>>;

    // A null manager or recorder stands for the program's one.
    ECGRegistrationSettingsVM(
        UserSettingsManager* manager, QObject* parent, SampleRecorder* recorder = nullptr);

    // Doubles, as stored.
    QVariant speed() const;
    QVariant sensitivity() const;
    QVariant respCoeff() const;
    QVariant graphDistance() const;
    // A RecordDurationMode.
    QVariant recordDurationMode() const;

    // The double setters take only finite values above 0; the duration takes
    // only a variant that converts to a whole number 0 to 6. Anything else is
    // refused with a debug line. A value equal to the stored one writes
    // nothing; a new one is stored and the settings' announcement follows.
    void setSpeed(const QVariant& value);
    void setSensitivity(const QVariant& value);
    void setRespCoeff(const QVariant& value);
    void setGraphDistance(const QVariant& value);
    void setRecordDurationMode(const QVariant& value);

    // The choices with their texts in the current interface language.
    ChoiceList speedMap() const;
    ChoiceList sensitivityMap() const;
    ChoiceList respCoeffMap() const;
    ChoiceList recordDurationModeMap() const;

    // The position of the stored value in its list, -1 when it is not listed.
    int speedIndex() const;
    int sensitivityIndex() const;
    int respIndex() const;
    int recordDurationIndex() const;
    // The position of the first pair whose value equals `value` as variants
    // (25 equals 25.0), -1 when none does.
    static int findIndex(const ChoiceList& list, const QVariant& value);

    // False while the recorder records.
    bool recordDurationControlEnabled() const;

public slots:
    void OnUserSettingsChanged();
    void onSampleRecorderStateChanged();

signals:
    void registrationSettingsChanged();

private:
    enum class Scale { Speed, Sensitivity, RespCoeff, GraphDistance };
    double storedScale(Scale scale) const;
    void setScale(Scale scale, const QVariant& value, const char* setter);
    static ChoiceList translated(const ChoiceList& list);

    QPointer<UserSettingsManager> m_manager;
    QPointer<SampleRecorder> m_recorder;
    ChoiceList m_speedMap;
    ChoiceList m_sensitivityMap;
    ChoiceList m_respCoeffMap;
    ChoiceList m_recordDurationModeMap;
};
