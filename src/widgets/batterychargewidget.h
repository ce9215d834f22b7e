#pragma once

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class BatteryChargeVM;
class QLabel;

// A battery picture in six charge steps; no picture while no charge is
// known (no device, or none that has told its charge yet). Only displays.
class BatteryChargeWidget : public QWidget
{
    Q_OBJECT

public:
    explicit BatteryChargeWidget(QWidget* parent = nullptr);

    // Drops the earlier view model; null unbinds.
    void setViewModel(BatteryChargeVM* pVM);

    // The step shown for a charge in percent: none (-1) for a negative
    // charge, which stands for no known charge; 0 for 0, 1 to 4 for each
    // 20 % below 100 (1 also for 1-19), 5 above 99.
    static int pictureIndex(int percentCharge);

    QLabel* pictureLabel() const { return m_label; }
    QPixmap picture(int index) const { return m_pictures.value(index); }

public slots:
    void OnChargeChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<BatteryChargeVM> m_vm;
    QList<QPixmap> m_pictures;
    QLabel* m_label = nullptr;
};
