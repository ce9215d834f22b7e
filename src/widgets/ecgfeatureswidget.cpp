/*
 * Shows thirteen small letter labels in one row and changes their look as the bound view model
 * reports findings and lead states. Each slot reads the present value back from the view model,
 * and every change ends in setIndicatorStatus, which sets the style property. A finding slot
 * touches one label, while the two lead slots each store a bit mask and then recompute all ten
 * lead labels from both masks. Binding a view model reads nothing, so the labels keep their look
 * until the next signal.
 */
#include "widgets/ecgfeatureswidget.h"

#include "viewmodels/ecgfeaturesvm.h"

#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QVariant>

namespace {

// Lead bit i belongs to column 3 + i, so the text list in the constructor must keep its order and
// its 13 entries.
constexpr int kFirstLead = 3;
constexpr int kLeadCount = 10;

} // namespace

ECGFeaturesWidget::ECGFeaturesWidget(QWidget* parent)
    : QWidget(parent)
{
    m_layout = new QGridLayout(this);
    m_layout->setSpacing(2);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Fixed texts, the same in every interface language.
    const QStringList texts = {QStringLiteral("К"), QStringLiteral("О"), QStringLiteral("А"),
        QStringLiteral("R"), QStringLiteral("L"), QStringLiteral("F"), QStringLiteral("N"),
        QStringLiteral("V1"), QStringLiteral("V2"), QStringLiteral("V3"), QStringLiteral("V4"),
        QStringLiteral("V5"), QStringLiteral("V6")};
    for (int column = 0; column < texts.size(); ++column) {
        QLabel* label = addIndicatorLabel(texts.at(column), column);
        // Setting the property alone is enough here, because the style sheet is applied when the
        // label is first polished.
        label->setProperty("status",
            column < kFirstLead ? QStringLiteral("disabled") : QStringLiteral("unknown"));
        m_labels << label;
    }
}

QLabel* ECGFeaturesWidget::addIndicatorLabel(const QString& text, int column)
{
    auto* label = new QLabel(text, this);
    label->setFixedSize(30, 30);
    label->setAlignment(Qt::AlignCenter);
    m_layout->addWidget(label, 0, column);
    return label;
}

void ECGFeaturesWidget::setIndicatorStatus(QLabel* label, const QString& status)
{
    label->setProperty("status", status);
    // Qt does not evaluate property selectors again when a property changes; unpolish and polish
    // force it, or the old look would stay.
    label->style()->unpolish(label);
    label->style()->polish(label);
    label->update();
}

void ECGFeaturesWidget::setVM(EcgFeaturesVM* pVM)
{
    if (m_vm)
        disconnect(m_vm, nullptr, this, nullptr);
    m_vm = pVM;
    if (!m_vm)
        return;
    connect(m_vm, &EcgFeaturesVM::pacemakerStatusChanged, this, &ECGFeaturesWidget::OnPacemakerChanged);
    connect(m_vm, &EcgFeaturesVM::arrhythmiaStatusChanged, this,
        &ECGFeaturesWidget::OnArrhythmiaChanged);
    connect(m_vm, &EcgFeaturesVM::leadBreakStatusChanged, this, &ECGFeaturesWidget::OnLeadBreakChanged);
    connect(m_vm, &EcgFeaturesVM::availableLeadsChanged, this,
        &ECGFeaturesWidget::OnAvailableLeadsChanged);
    connect(m_vm, &EcgFeaturesVM::enabledLeadsChanged, this, &ECGFeaturesWidget::OnEnabledLeadsChanged);
}

void ECGFeaturesWidget::setFinding(int column, bool detected)
{
    setIndicatorStatus(m_labels.at(column), detected ? QStringLiteral("warning") : QStringLiteral("disabled"));
}

void ECGFeaturesWidget::OnPacemakerChanged()
{
    if (m_vm)
        setFinding(0, m_vm->pacemakerDetected());
}

void ECGFeaturesWidget::OnLeadBreakChanged()
{
    if (m_vm)
        setFinding(1, m_vm->leadBreakDetected());
}

void ECGFeaturesWidget::OnArrhythmiaChanged()
{
    if (m_vm)
        setFinding(2, m_vm->arrhythmiaDetected());
}

void ECGFeaturesWidget::OnAvailableLeadsChanged()
{
    if (!m_vm)
        return;
    // The mask is kept because updateLeadLabels needs both masks and each signal brings only one.
    m_availableLeads = m_vm->leadAvailableFlags();
    updateLeadLabels();
}

void ECGFeaturesWidget::OnEnabledLeadsChanged()
{
    if (!m_vm)
        return;
    m_enabledLeads = m_vm->leadEnabledFlags();
    updateLeadLabels();
}

void ECGFeaturesWidget::updateLeadLabels()
{
    for (int i = 0; i < kLeadCount; ++i) {
        // With available 0b011 and enabled 0b001, R is "ok", L is "error" and the rest are
        // "disabled"; an unavailable lead ignores its enabled bit.
        const int bit = 1 << i;
        QString status;
        if (!(m_availableLeads & bit))
            status = QStringLiteral("disabled");
        else if (m_enabledLeads & bit)
            status = QStringLiteral("ok");
        else
            status = QStringLiteral("error");
        setIndicatorStatus(m_labels.at(kFirstLead + i), status);
    }
}
