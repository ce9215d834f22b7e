#pragma once

#include <QWidget>

class BatteryChargeVM;
class BatteryChargeWidget;
class EcgWarningsVM;
class EcgWarningsWidget;
class HeartRateIndicatorWidget;
class HeartRateVM;

// The indicator panel beside the recording toolbar: heart rate and battery
// on the first row, the warning lines below them.
class ToolbarIndicationWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ToolbarIndicationWidget(QWidget* parent = nullptr);

    // Each hands the view model to its indicator.
    void setViewModel(HeartRateVM* pVM);
    void setViewModel(BatteryChargeVM* pVM);
    void setViewModel(EcgWarningsVM* pVM);

    HeartRateIndicatorWidget* heartRateIndicator() const { return m_heartRate; }
    BatteryChargeWidget* batteryIndicator() const { return m_battery; }
    EcgWarningsWidget* warningsIndicator() const { return m_warnings; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HeartRateIndicatorWidget* m_heartRate = nullptr;
    BatteryChargeWidget* m_battery = nullptr;
    EcgWarningsWidget* m_warnings = nullptr;
};
