#pragma once

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class BatteryChargeVM;
class QLabel;

// A battery picture in six charge steps; picture 0 until the bound view
// model first announces a charge. Only displays.
class BatteryChargeWidget : public QWidget
{
    Q_OBJECT

public:
    explicit BatteryChargeWidget(QWidget* parent = nullptr);

    // Drops the earlier view model; null unbinds.
    void setViewModel(BatteryChargeVM* pVM);

    // The step shown for a charge in percent: 0 for 0 or less, 1 to 4 for
    // each 20 % below 100 (1 also for 1-19), 5 above 99.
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
