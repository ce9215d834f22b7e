/*
 * Shows a banner and an arrow in a row and keeps the open state behind them. A left-button release
 * flips the state, swaps the arrow and announces the result; showing or hiding the section is left
 * to whoever listens to openChanged().
 */
#include "widgets/ecgcomplexheaderwidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSpacerItem>
#include <QStyleOption>

namespace {

QPixmap arrowPicture(const QString& path)
{
    // Scaled to the fixed size of the arrow label, so both arrows fill it whatever the size of the
    // source picture.
    return QPixmap(path).scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace

ECGComplexHeaderWidget::ECGComplexHeaderWidget(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_banner(new QLabel(this))
    , m_arrow(new QLabel(this))
    , m_arrowUp(arrowPicture(QStringLiteral(":/buttons/arrow-up")))
    , m_arrowDown(arrowPicture(QStringLiteral(":/buttons/arrow-down")))
{
    m_banner->setObjectName(QStringLiteral("banner"));
    m_arrow->setObjectName(QStringLiteral("arrow"));
    setBannerPixmap(QStringLiteral(":/pictures/banner-pq"));
    m_arrow->setFixedSize(16, 16);
    // The down arrow stands for closed, which matches the initial value of m_open.
    m_arrow->setPixmap(m_arrowDown);
    m_layout->addWidget(m_banner);
    // The expanding spacer keeps the banner at one end and the arrow at the other as the header
    // widens.
    m_layout->addItem(new QSpacerItem(8, 32, QSizePolicy::Expanding, QSizePolicy::Expanding));
    m_layout->addWidget(m_arrow);
}

void ECGComplexHeaderWidget::setBannerPixmap(const QString& pixmap)
{
    m_banner->setPixmap(QPixmap(pixmap));
}

bool ECGComplexHeaderWidget::eventFilter(QObject* watched, QEvent* event)
{
    return QWidget::eventFilter(watched, event);
}

void ECGComplexHeaderWidget::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
}

void ECGComplexHeaderWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // The state and the arrow change before the signal, so a slot that calls isOpen() already
        // gets the new state.
        m_open = !m_open;
        m_arrow->setPixmap(m_open ? m_arrowUp : m_arrowDown);
        emit openChanged(m_open);
    }
    QWidget::mouseReleaseEvent(event);
}

void ECGComplexHeaderWidget::paintEvent(QPaintEvent* event)
{
    // The style sheet's rule for this class draws the background.
    Q_UNUSED(event)
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
