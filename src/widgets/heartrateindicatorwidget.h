#pragma once

#include <QPointer>
#include <QWidget>

class HeartRateVM;
class QLabel;

// A heart picture and the heart rate in beats per minute; "---" until the
// bound view model first announces a rate. Only displays.
class HeartRateIndicatorWidget : public QWidget
{
    Q_OBJECT

public:
    explicit HeartRateIndicatorWidget(QWidget* parent = nullptr);

    // Drops the earlier view model; null unbinds. Shows nothing new until
    // the next announcement.
    void setViewModel(HeartRateVM* pViewModel);

    QLabel* iconLabel() const { return m_icon; }
    QLabel* valueLabel() const { return m_value; }

public slots:
    void OnHeartRateChanges();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<HeartRateVM> m_vm;
    QLabel* m_icon = nullptr;
    QLabel* m_value = nullptr;
};
