/*
 * Keeps a plain-text editor and a view model in step in both directions. A model signal makes its
 * slot read the model again and update the editor, while a text change in the editor is written to
 * the model. Both directions raise textChanged, so a flag marks the refreshes that must not be
 * written back.
 */
#include "widgets/studydatawidget.h"

#include "viewmodels/studydatavm.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QTextEdit>

StudyDataWidget::StudyDataWidget(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QGridLayout(this))
    , m_title(new QLabel(tr("Заключение"), this))
    , m_conclusionEdit(new QTextEdit(this))
{
    m_conclusionEdit->setObjectName(QStringLiteral("conclusionEdit"));
    // Pasted text arrives plain: the record keeps plain text only.
    m_conclusionEdit->setAcceptRichText(false);
    m_title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_conclusionEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_layout->addWidget(m_title, 0, 0, 1, 3, Qt::AlignCenter);
    m_layout->addWidget(m_conclusionEdit, 1, 0, 1, 3);
    m_layout->addItem(new QSpacerItem(8, 64, QSizePolicy::Expanding, QSizePolicy::Expanding), 2, 0, 1, 3);
    connect(m_conclusionEdit, &QTextEdit::textChanged, this, &StudyDataWidget::onConclusionEdited);
}

void StudyDataWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        m_title->setText(tr("Заключение"));
    QWidget::changeEvent(event);
}

void StudyDataWidget::setViewModel(StudyDataVM* pValue)
{
    // Drops every connection from the old model to this widget, so binding the same model again
    // does not make each slot run twice.
    if (m_vm)
        disconnect(m_vm, nullptr, this, nullptr);
    m_vm = pValue;
    if (!m_vm)
        return;
    connect(m_vm, &StudyDataVM::conclusionTextChanged, this, &StudyDataWidget::onConclusionTextChanged);
    connect(m_vm, &StudyDataVM::editableChanged, this, &StudyDataWidget::onEditableChanged);
}

void StudyDataWidget::onConclusionTextChanged()
{
    if (!m_vm)
        return;
    // setPlainText emits textChanged before it returns, so the flag must be set around the call
    // for onConclusionEdited to skip the write.
    m_refreshing = true;
    m_conclusionEdit->setPlainText(m_vm->conclusionText());
    m_refreshing = false;
}

void StudyDataWidget::onEditableChanged()
{
    if (m_vm)
        m_conclusionEdit->setEnabled(m_vm->isEditable());
}

void StudyDataWidget::onConclusionEdited()
{
    // With no model bound, typed text stays in the editor alone.
    if (m_vm && !m_refreshing)
        m_vm->setConclusionText(m_conclusionEdit->toPlainText());
}
