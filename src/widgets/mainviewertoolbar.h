#pragma once

#include <QPointer>
#include <QWidget>

class ApplicationCommandVM;
class CompoundDevice;
class DefaultDeviceManager;
class DeviceFilterSettingsVM;
class ECGRegistrationSettingsVM;
class MainGraphVM;
class QAction;
class QComboBox;
class QGridLayout;
class QLabel;
class QSlider;
class QToolButton;

// The recording toolbar: the application commands as tool buttons, the
// recording parameters (gain, paper speed, respiration coefficient, record
// duration, gap between lead graphs), the ruler and magnifier buttons and the
// four device filter buttons, on a three-row grid.
//
// Every control shows a value of its view model and hands the user's change
// back to it; the toolbar keeps nothing of its own. The command actions stay
// the command registry's: the buttons only show them. GUI thread only.
class MainViewerToolbar : public QWidget
{
    Q_OBJECT

public:
    // A null device manager stands for the program's one.
    explicit MainViewerToolbar(ApplicationCommandVM* commands, QWidget* parent = nullptr,
        DefaultDeviceManager* devices = nullptr);

    // Each bind drops the earlier view model and the controls' earlier
    // connections; null unbinds.
    void setRegistrationSettingsVM(ECGRegistrationSettingsVM* pVM);
    void setDeviceFilterSettingsVM(DeviceFilterSettingsVM* pVM);
    void setMainGraphVM(MainGraphVM* pVM);

    // The controls, for the main window's layout and for tests.
    QComboBox* sensitivityCombo() const { return m_sensitivity; }
    QComboBox* speedCombo() const { return m_speed; }
    QComboBox* respCoeffCombo() const { return m_respCoeff; }
    QComboBox* recordDurationCombo() const { return m_recordDuration; }
    QSlider* graphDistanceSlider() const { return m_graphDistance; }
    QToolButton* rulerButton() const { return m_rulerButton; }
    QToolButton* magnifierButton() const { return m_magnifierButton; }
    // 50 Hz, 60 Hz, anti-tremor, anti-drift.
    QList<QToolButton*> filterButtons() const;

    static QString greenSheet();
    static QString graySheet();

public slots:
    void OnRegistrationSettingsChanged();
    void OnFilterSettingsChanged();
    void OnGraphToolSettingsChanged();

    void TrySetSpeed(int itemIdx);
    void TrySetSensitivity(int itemIdx);
    void TrySetRespCoeff(int itemIdx);
    void TrySetRecordMode(int itemIdx);
    void TrySetGraphDistance(int distance);

    void onDeviceConnected(CompoundDevice* pDevice);
    void onDeviceDisconnected(CompoundDevice* pDevice);

protected:
    QToolButton* addToolButton(int row, int column, QAction* action);
    QLabel* addGroupLabel(const QString& text, int row, int column, int rowSpan, int columnSpan,
        int minimumWidth);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    ApplicationCommandVM* m_commands = nullptr;
    QPointer<ECGRegistrationSettingsVM> m_registrationVM;
    QPointer<DeviceFilterSettingsVM> m_filterVM;
    QPointer<MainGraphVM> m_graphVM;

    QComboBox* m_sensitivity = nullptr;
    QComboBox* m_speed = nullptr;
    QComboBox* m_respCoeff = nullptr;
    QComboBox* m_recordDuration = nullptr;
    QSlider* m_graphDistance = nullptr;
    QGridLayout* m_layout = nullptr;
    QToolButton* m_rulerButton = nullptr;
    QToolButton* m_magnifierButton = nullptr;
    QToolButton* m_mains50Button = nullptr;
    QToolButton* m_mains60Button = nullptr;
    QToolButton* m_atButton = nullptr;
    QToolButton* m_adButton = nullptr;
    QList<QLabel*> m_groupLabels;
};
