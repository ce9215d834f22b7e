/*
 * Builds the scrolling measurements column and shares out three view models among its parts. The
 * two global models are passed straight to their child widgets, while the local complex model goes
 * to the PQ, QRS and ST editors and also drives the lead chooser here. Signals from that model
 * refill the chooser, select its entry and enable the lead row; user actions go back as setLead,
 * removeCurrentLead and revertCurrentLead. Texts are set in updateTranslations, both at start and
 * on a language change.
 */
#include "widgets/ecgparametersdatawidget.h"

#include "viewmodels/ecglocalcomplexvm.h"
#include "widgets/ecgbasicparameterswidget.h"
#include "widgets/ecgcomplexheaderwidget.h"
#include "widgets/ecgglobalparameterswidget.h"
#include "widgets/pqparameterswidget.h"
#include "widgets/qrsparameterswidget.h"
#include "widgets/stparameterswidget.h"

#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QScrollArea>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The chooser lists the twelve standard leads only.
QString leadText(ECGChannelNames lead)
{
    // The empty string returned for other values is what makes onLeadListChanged leave a lead out.
    switch (lead) {
    case ECGChannelNames::I: return QStringLiteral("I");
    case ECGChannelNames::II: return QStringLiteral("II");
    case ECGChannelNames::III: return QStringLiteral("III");
    case ECGChannelNames::aVR: return QStringLiteral("aVR");
    case ECGChannelNames::aVL: return QStringLiteral("aVL");
    case ECGChannelNames::aVF: return QStringLiteral("aVF");
    case ECGChannelNames::V1: return QStringLiteral("V1");
    case ECGChannelNames::V2: return QStringLiteral("V2");
    case ECGChannelNames::V3: return QStringLiteral("V3");
    case ECGChannelNames::V4: return QStringLiteral("V4");
    case ECGChannelNames::V5: return QStringLiteral("V5");
    case ECGChannelNames::V6: return QStringLiteral("V6");
    default: return QString();
    }
}

ECGChannelNames leadOf(const QVariant& data)
{
    // itemData gives an invalid QVariant for an index outside the list, which becomes None here.
    return data.canConvert<ECGChannelNames>() ? data.value<ECGChannelNames>() : ECGChannelNames::None;
}

} // namespace

// Members are initialised in the order the header declares them. m_content and m_leadRow must stay
// declared ahead of the layouts and controls that take them as parent.
EcgParametersDataWidget::EcgParametersDataWidget(QWidget* parent)
    : QWidget(parent)
    , m_outerLayout(new QGridLayout(this))
    , m_scrollArea(new QScrollArea(this))
    , m_content(new QWidget)
    , m_contentLayout(new QVBoxLayout(m_content))
    , m_basicParameters(new EcgBasicParametersWidget(this))
    , m_globalParameters(new ECGGlobalParametersWidget(this))
    , m_leadRow(new QWidget(this))
    , m_leadRowLayout(new QHBoxLayout(m_leadRow))
    , m_localTitle(new QLabel(this))
    , m_leadCaption(new QLabel(m_leadRow))
    , m_leadCombo(new QComboBox(m_leadRow))
    , m_removeButton(new QToolButton(m_leadRow))
    , m_revertButton(new QToolButton(m_leadRow))
    , m_pqHeader(new ECGComplexHeaderWidget(this))
    , m_qrsHeader(new ECGComplexHeaderWidget(this))
    , m_stHeader(new ECGComplexHeaderWidget(this))
    , m_pqParameters(new PQParametersWidget(this))
    , m_qrsParameters(new QRSParametersWidget(this))
    , m_stParameters(new STParametersWidget(this))
{
    // Object names let style sheet rules and findChild reach these widgets, so renaming one can
    // break a lookup by string.
    m_scrollArea->setObjectName(QStringLiteral("scrollArea"));
    m_localTitle->setObjectName(QStringLiteral("localTitle"));
    m_leadCaption->setObjectName(QStringLiteral("leadCaption"));
    m_leadCombo->setObjectName(QStringLiteral("leadCombo"));
    m_removeButton->setObjectName(QStringLiteral("removeButton"));
    m_revertButton->setObjectName(QStringLiteral("revertButton"));
    m_pqHeader->setObjectName(QStringLiteral("pqHeader"));
    m_qrsHeader->setObjectName(QStringLiteral("qrsHeader"));
    m_stHeader->setObjectName(QStringLiteral("stHeader"));

    m_basicParameters->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_globalParameters->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_localTitle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_localTitle->setAlignment(Qt::AlignHCenter);
    m_leadRow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

    m_removeButton->setIconSize(QSize(24, 24));
    m_removeButton->setIcon(QIcon(QStringLiteral(":/buttons/remove-connection")));
    m_revertButton->setIconSize(QSize(24, 24));
    m_revertButton->setIcon(QIcon(QStringLiteral(":/buttons/undo-normal")));
    m_leadRowLayout->addWidget(m_leadCaption);
    m_leadRowLayout->addWidget(m_leadCombo);
    // The expanding spacer takes the free width and pushes the two buttons to the right edge; its
    // height keeps the row at least 32 px high.
    m_leadRowLayout->addItem(new QSpacerItem(8, 32, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_leadRowLayout->addWidget(m_removeButton);
    m_leadRowLayout->addWidget(m_revertButton);

    m_pqHeader->setBannerPixmap(QStringLiteral(":/pictures/banner-pq"));
    m_qrsHeader->setBannerPixmap(QStringLiteral(":/pictures/banner-qrs"));
    m_stHeader->setBannerPixmap(QStringLiteral(":/pictures/banner-st"));

    // The order here is the order on screen, with each header just above the editor it opens. The
    // list type is spelled out because the pointers have different classes. Adding an item also
    // makes it a child of m_content, whatever parent it was created with.
    for (QWidget* item : std::initializer_list<QWidget*> {m_basicParameters, m_globalParameters, m_localTitle,
             m_leadRow, m_pqHeader, m_pqParameters, m_qrsHeader, m_qrsParameters, m_stHeader, m_stParameters})
        m_contentLayout->addWidget(item, 0, Qt::AlignTop);
    // Keeps the content at its layout's size hint, so the column grows and shrinks as sections
    // open and close. It works together with setWidgetResizable(false), which stops the scroll
    // area from stretching the content.
    m_contentLayout->setSizeConstraint(QLayout::SetFixedSize);
    m_content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->setFixedWidth(392);
    m_scrollArea->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The scroll area takes ownership of m_content, which was created without a parent.
    m_scrollArea->setWidget(m_content);
    m_outerLayout->setHorizontalSpacing(0);
    m_outerLayout->addWidget(m_scrollArea, 0, 0);

    // activated is emitted for a user's choice only, so the clear, addItem and setCurrentIndex
    // calls below do not write a lead back to the model.
    connect(m_leadCombo, QOverload<int>::of(&QComboBox::activated), this,
        &EcgParametersDataWidget::onLeadActivated);
    connect(m_removeButton, &QToolButton::clicked, this, &EcgParametersDataWidget::onRemove);
    connect(m_revertButton, &QToolButton::clicked, this, &EcgParametersDataWidget::onRevert);
    // The flag carried by openChanged goes straight into setVisible, so no slot of this class
    // takes part in folding.
    connect(m_pqHeader, &ECGComplexHeaderWidget::openChanged, m_pqParameters, &QWidget::setVisible);
    connect(m_qrsHeader, &ECGComplexHeaderWidget::openChanged, m_qrsParameters, &QWidget::setVisible);
    connect(m_stHeader, &ECGComplexHeaderWidget::openChanged, m_stParameters, &QWidget::setVisible);
    // The editors start hidden and appear when their header first emits openChanged(true).
    m_pqParameters->hide();
    m_qrsParameters->hide();
    m_stParameters->hide();

    qDebug() << "parent is: " << parent << "\n";
    updateTranslations();
    // The lead row stays disabled until the local model emits editableChanged and reports that it
    // is editable.
    setLocalParametersEnabled(false);
}

// The three overloads differ only in pointer type, so a bare nullptr is ambiguous and a caller
// must pass a typed null pointer.
void EcgParametersDataWidget::setViewModel(EcgGlobalParametersVM* pVM)
{
    m_basicParameters->setVM(pVM);
    qDebug() << "parent is: [" << this->parent() << "]\n";
}

void EcgParametersDataWidget::setViewModel(ECGGlobalComplexVM* pVM)
{
    m_globalParameters->setVM(pVM);
}

void EcgParametersDataWidget::setViewModel(ECGLocalComplexVM* pVM)
{
    // Drops every connection from the earlier model to this widget; the three editors are given
    // the new pointer, null included, and handle their own.
    if (m_localVM)
        disconnect(m_localVM, nullptr, this, nullptr);
    m_localVM = pVM;
    m_pqParameters->setVM(pVM);
    m_qrsParameters->setVM(pVM);
    m_stParameters->setVM(pVM);
    if (!pVM)
        return;
    connect(pVM, &ECGLocalComplexVM::leadListChanged, this, &EcgParametersDataWidget::onLeadListChanged);
    connect(pVM, &ECGLocalComplexVM::currentLeadChanged, this, &EcgParametersDataWidget::onVMLeadChanged);
    connect(pVM, &ECGLocalComplexVM::editableChanged, this, &EcgParametersDataWidget::onEditableChanged);
}

void EcgParametersDataWidget::onLeadListChanged()
{
    if (!m_localVM)
        return;
    m_leadCombo->clear();
    for (ECGChannelNames lead : m_localVM->currentLeadList()) {
        const QString text = leadText(lead);
        if (!text.isEmpty())
            m_leadCombo->addItem(text, QVariant::fromValue(lead));
    }
}

void EcgParametersDataWidget::onVMLeadChanged(ECGChannelNames lead)
{
    // Searches by item data; a lead that is not listed leaves the selection as it was.
    for (int i = 0; i < m_leadCombo->count(); ++i) {
        if (leadOf(m_leadCombo->itemData(i)) == lead) {
            m_leadCombo->setCurrentIndex(i);
            return;
        }
    }
}

void EcgParametersDataWidget::onLeadActivated(int id)
{
    // The id is a position in the chooser, not a lead number, so it is translated through the item
    // data.
    if (m_localVM)
        m_localVM->setLead(leadOf(m_leadCombo->itemData(id)));
}

void EcgParametersDataWidget::onEditableChanged()
{
    if (m_localVM)
        setLocalParametersEnabled(m_localVM->isEditable());
}

void EcgParametersDataWidget::onRevert()
{
    if (m_localVM)
        m_localVM->revertCurrentLead();
}

void EcgParametersDataWidget::onRemove()
{
    // The chooser is not changed here; it follows when the model emits its own signals.
    if (m_localVM)
        m_localVM->removeCurrentLead();
}

void EcgParametersDataWidget::setLocalParametersEnabled(bool enabled)
{
    // Covers only the title and the lead row, not the three editors below.
    m_localTitle->setEnabled(enabled);
    m_leadCaption->setEnabled(enabled);
    m_leadCombo->setEnabled(enabled);
    m_removeButton->setEnabled(enabled);
    m_revertButton->setEnabled(enabled);
}

void EcgParametersDataWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        qDebug() << "language has been changed!\n";
        updateTranslations();
    }
    QWidget::changeEvent(event);
}

void EcgParametersDataWidget::updateTranslations()
{
    m_localTitle->setText(tr("Локальные параметры ЭКГ:"));
    m_leadCaption->setText(tr("Отведение:"));
}
