/*
 * Lays three indicators out in a grid that keeps them at the top, hands a view model to the
 * indicator its overload stands for, and paints the panel's own background. The constructor
 * creates all three children, so the view models can be set in any order afterwards.
 */
#include "widgets/toolbarindicationwidget.h"

#include "widgets/batterychargewidget.h"
#include "widgets/ecgwarningswidget.h"
#include "widgets/heartrateindicatorwidget.h"

#include <QGridLayout>
#include <QPainter>
#include <QSpacerItem>
#include <QStyleOption>

ToolbarIndicationWidget::ToolbarIndicationWidget(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QGridLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    m_heartRate = new HeartRateIndicatorWidget(this);
    m_battery = new BatteryChargeWidget(this);
    m_warnings = new EcgWarningsWidget(this);
    m_heartRate->setFixedHeight(48);
    m_battery->setFixedHeight(48);
    for (QWidget* indicator : {static_cast<QWidget*>(m_heartRate), static_cast<QWidget*>(m_battery),
             static_cast<QWidget*>(m_warnings)})
        indicator->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    layout->addWidget(m_heartRate, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_battery, 0, 1, Qt::AlignRight | Qt::AlignTop);
    layout->addWidget(m_warnings, 1, 0, 1, 2, Qt::AlignLeft | Qt::AlignTop);
    // The expanding spacer row takes the surplus height, and its column span of -1 reaches the
    // right edge, so the fixed-size indicators stay at the top.
    layout->addItem(new QSpacerItem(8, 8, QSizePolicy::Expanding, QSizePolicy::Expanding), 2, 0, 1, -1);
}

void ToolbarIndicationWidget::setViewModel(HeartRateVM* pVM)
{
    m_heartRate->setViewModel(pVM);
}

void ToolbarIndicationWidget::setViewModel(BatteryChargeVM* pVM)
{
    m_battery->setViewModel(pVM);
}

void ToolbarIndicationWidget::setViewModel(EcgWarningsVM* pVM)
{
    m_warnings->setVM(pVM);
}

void ToolbarIndicationWidget::paintEvent(QPaintEvent*)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // A QWidget subclass shows a style sheet's background and border only if its paint event draws
    // PE_Widget.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
