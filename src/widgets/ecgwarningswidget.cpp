#include "widgets/ecgwarningswidget.h"

#include "viewmodels/ecgwarningsvm.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>

EcgWarningsWidget::EcgWarningsWidget(QWidget* parent)
    : QWidget(parent)
{
    m_layout = new QGridLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Fixed texts: shown in Russian in every interface language.
    const QString texts[] = {QStringLiteral("Обнаружен кардиостимулятор"),
        QStringLiteral("Обрыв электродов"), QStringLiteral("Обнаружена аритмия")};
    for (int row = 0; row < 3; ++row) {
        m_icons << addIconLabel(row);
        m_texts << addTextLabel(texts[row], row);
    }
}

QLabel* EcgWarningsWidget::addIconLabel(int row)
{
    auto* label = new QLabel(this);
    label->setFixedSize(16, 16);
    label->setAlignment(Qt::AlignCenter);
    label->setScaledContents(true);
    label->setPixmap(QPixmap(QStringLiteral(":/icons/dialog-warning")));
    label->hide();
    m_layout->addWidget(label, row, 0, Qt::AlignCenter);
    return label;
}

QLabel* EcgWarningsWidget::addTextLabel(const QString& text, int row)
{
    auto* label = new QLabel(text, this);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->hide();
    m_layout->addWidget(label, row, 1);
    return label;
}

void EcgWarningsWidget::setVM(EcgWarningsVM* pVM)
{
    if (m_vm)
        disconnect(m_vm, nullptr, this, nullptr);
    m_vm = pVM;
    if (!m_vm)
        return;
    connect(m_vm, &EcgWarningsVM::pacemakerStatusChanged, this,
        &EcgWarningsWidget::OnPacemakerChanges);
    connect(m_vm, &EcgWarningsVM::leadBreakStatusChanged, this,
        &EcgWarningsWidget::OnLeadBreakChanges);
    connect(m_vm, &EcgWarningsVM::arrhythmiaStatusChanged, this,
        &EcgWarningsWidget::OnArrhythmiaChanges);
}

void EcgWarningsWidget::showRow(int row, bool visible)
{
    m_icons.at(row)->setVisible(visible);
    m_texts.at(row)->setVisible(visible);
}

void EcgWarningsWidget::OnPacemakerChanges()
{
    showRow(PacemakerRow, m_vm && m_vm->pacemakerDetected());
}

void EcgWarningsWidget::OnLeadBreakChanges()
{
    showRow(LeadBreakRow, m_vm && m_vm->leadBreakDetected());
}

void EcgWarningsWidget::OnArrhythmiaChanges()
{
    showRow(ArrhythmiaRow, m_vm && m_vm->arrhythmiaDetected());
}

void EcgWarningsWidget::paintEvent(QPaintEvent*)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
