#pragma once

#include <QPointer>
#include <QWidget>

class ECGNotificationVM;
class QLabel;

// A framed overlay centred over its parent that shows the live
// notifications, one a line, and hides itself while there are none. It
// follows its parent's resizes.
class ECGNotifierWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ECGNotifierWidget(QWidget* parent = nullptr);

    // Drops the earlier view model; a new one refreshes the overlay at once.
    void setViewModel(ECGNotificationVM* pVM);

    QLabel* label() const { return m_label; }

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void onNotificationsChanged();
    void updateLabel();
    void updateSize();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPointer<ECGNotificationVM> m_vm;
    QLabel* m_label = nullptr;
};
