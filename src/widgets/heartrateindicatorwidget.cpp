/*
 * Shows a heart picture beside a number that is refreshed on each heartRateChanged signal. The
 * slot reads the rate from the view model, since it takes no argument from the signal. Binding or
 * unbinding leaves the shown text as it is.
 */
#include "widgets/heartrateindicatorwidget.h"

#include "viewmodels/heartratevm.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>

HeartRateIndicatorWidget::HeartRateIndicatorWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("heartrate"));
    auto* layout = new QGridLayout(this);
    setContentsMargins(1, 1, 1, 1);

    m_icon = new QLabel(this);
    m_icon->setFixedSize(32, 32);
    m_icon->setPixmap(QPixmap(QStringLiteral(":/pictures/heart-icon")));
    // Scales the picture to the fixed 32 x 32 label, whatever its own size.
    m_icon->setScaledContents(true);
    m_icon->setMargin(0);
    m_icon->setContentsMargins(0, 0, 0, 0);

    m_value = new QLabel(QStringLiteral("---"), this);
    m_value->setObjectName(QStringLiteral("hrvalue"));

    layout->addWidget(m_icon, 0, 0, Qt::AlignVCenter);
    layout->addWidget(m_value, 0, 1, Qt::AlignVCenter);
}

void HeartRateIndicatorWidget::setViewModel(HeartRateVM* pViewModel)
{
    // Removes only the one connection made below.
    if (m_vm)
        disconnect(m_vm, &HeartRateVM::heartRateChanged, this, nullptr);
    m_vm = pViewModel;
    if (m_vm) {
        connect(m_vm, &HeartRateVM::heartRateChanged, this,
            &HeartRateIndicatorWidget::OnHeartRateChanges);
    }
}

void HeartRateIndicatorWidget::OnHeartRateChanges()
{
    // A rate of 72 shows as "72"; a call without a model brings back the dashes.
    m_value->setText(m_vm ? QStringLiteral("%1").arg(m_vm->heartRate()) : QStringLiteral("---"));
}

void HeartRateIndicatorWidget::paintEvent(QPaintEvent*)
{
    // Needed for style sheet backgrounds and borders on a QWidget subclass.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
