/*
 * Keeps three rows of an icon and a text, each hidden until its finding is reported. A signal from
 * the view model calls the matching slot, which asks for the present value and shows or hides the
 * row's two labels together. Binding a view model changes no row by itself.
 */
#include "widgets/ecgwarningswidget.h"

#include "viewmodels/ecgwarningsvm.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>

namespace {

// Indexed by row, so the order must match the Row enum. The texts are only marked here, and tr()
// translates them at each use.
const char* const kWarningTexts[] = {
    QT_TRANSLATE_NOOP("EcgWarningsWidget", "Обнаружен кардиостимулятор"),
    QT_TRANSLATE_NOOP("EcgWarningsWidget", "Обрыв электродов"),
    QT_TRANSLATE_NOOP("EcgWarningsWidget", "Обнаружена аритмия"),
};

} // namespace

EcgWarningsWidget::EcgWarningsWidget(QWidget* parent)
    : QWidget(parent)
{
    m_layout = new QGridLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    for (int row = 0; row < 3; ++row) {
        // Appending in row order keeps the list index, the grid row and the Row value equal.
        m_icons << addIconLabel(row);
        m_texts << addTextLabel(tr(kWarningTexts[row]), row);
    }
}

void EcgWarningsWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        for (int row = 0; row < m_texts.size(); ++row)
            m_texts[row]->setText(tr(kWarningTexts[row]));
    }
    QWidget::changeEvent(event);
}

QLabel* EcgWarningsWidget::addIconLabel(int row)
{
    auto* label = new QLabel(this);
    label->setFixedSize(16, 16);
    label->setAlignment(Qt::AlignCenter);
    label->setScaledContents(true);
    label->setPixmap(QPixmap(QStringLiteral(":/icons/dialog-warning")));
    // An explicitly hidden child stays hidden when its parent is shown, and the grid gives it no
    // space.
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
    // m_vm is a QPointer, so it turns null by itself when the model is destroyed.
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
    // The null test comes first, so a call without a model hides the row instead of reading from
    // it.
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
    // Without this a style sheet background on a QWidget subclass would not be drawn.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
