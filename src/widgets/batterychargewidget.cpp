/*
 * Shows a charge as one of six pictures: the view model's signal leads to OnChargeChanged(), which
 * turns the percentage into a list index and puts that picture on the label.
 */
#include "widgets/batterychargewidget.h"

#include "viewmodels/batterychargevm.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QStyleOption>

BatteryChargeWidget::BatteryChargeWidget(QWidget* parent)
    : QWidget(parent)
{
    // The position in the list is the step that pictureIndex() returns, so the loading order has
    // to stay 0 to 5.
    for (int i = 0; i < 6; ++i)
        m_pictures << QPixmap(QStringLiteral(":/pictures/battery-%1").arg(i));
    auto* layout = new QGridLayout(this);
    m_label = new QLabel(this);
    m_label->setFixedSize(68, 32);
    m_label->setScaledContents(true);
    layout->addWidget(m_label, 0, 0);
}

void BatteryChargeWidget::setViewModel(BatteryChargeVM* pVM)
{
    if (m_vm)
        disconnect(m_vm, &BatteryChargeVM::batteryChargeChanged, this, nullptr);
    // Binding draws nothing by itself; the picture changes with the next batteryChargeChanged().
    m_vm = pVM;
    if (m_vm) {
        connect(m_vm, &BatteryChargeVM::batteryChargeChanged, this,
            &BatteryChargeWidget::OnChargeChanged);
    }
}

int BatteryChargeWidget::pictureIndex(int percentCharge)
{
    if (percentCharge < 0)
        return -1;
    if (percentCharge == 0)
        return 0;
    if (percentCharge > 99)
        return 5;
    if (percentCharge < 20)
        return 1;
    // Only 20 to 99 get here: 39 / 20 gives 1 and 99 / 20 gives 4.
    return percentCharge / 20;
}

void BatteryChargeWidget::OnChargeChanged()
{
    if (!m_vm)
        return;
    const int index = pictureIndex(m_vm->percentCharge());
    if (index < 0)
        m_label->clear();
    else
        m_label->setPixmap(m_pictures.at(index));
}

void BatteryChargeWidget::paintEvent(QPaintEvent*)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
