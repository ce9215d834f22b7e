#include "widgets/sessioninfowidget.h"

#include "model/ecgdocument.h"
#include "session/ecgdocumenteditor.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>

namespace {

// Pixels between neighbouring columns.
constexpr int ColumnGap = 8;

// The captions in the order of the form.
const char* const kCaptions[] = {
    QT_TRANSLATE_NOOP("SessionInfoWidget", "Сессия №"),
    QT_TRANSLATE_NOOP("SessionInfoWidget", "Дата"),
    QT_TRANSLATE_NOOP("SessionInfoWidget", "ФИО"),
    QT_TRANSLATE_NOOP("SessionInfoWidget", "Возраст"),
    QT_TRANSLATE_NOOP("SessionInfoWidget", "Пол"),
};

} // namespace

SessionInfoWidget::SessionInfoWidget(QWidget* parent, ECGDocumentEditor* editor)
    : QWidget(parent)
{
    m_layout = new QGridLayout(this);
    m_layout->setSpacing(0);
    // Captions and values stand apart also when a short or missing value
    // leaves the spanning rows nothing to widen the columns with.
    m_layout->setHorizontalSpacing(ColumnGap);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_captions << addLabel(tr(kCaptions[0]), 0, 0);
    m_session = addLabel(QStringLiteral("0"), 0, 1, 3);
    m_captions << addLabel(tr(kCaptions[1]), 1, 0);
    m_date = addLabel(QString(), 1, 1, 3);
    m_captions << addLabel(tr(kCaptions[2]), 2, 0);
    m_name = addLabel(QString(), 2, 1, 3);
    m_captions << addLabel(tr(kCaptions[3]), 3, 0);
    m_age = addLabel(QString(), 3, 1);
    m_captions << addLabel(tr(kCaptions[4]), 3, 2);
    m_sex = addLabel(QString(), 3, 3);
    m_layout->addItem(new QSpacerItem(8, 32, QSizePolicy::Minimum, QSizePolicy::Minimum), 4, 0, 1, -1);

    ECGDocumentEditor* source = editor ? editor : ECGDocumentEditor::Instance();
    connect(source, &ECGDocumentEditor::documentClosed, this, &SessionInfoWidget::OnDocumentChanges);
    connect(source, &ECGDocumentEditor::documentLoaded, this, &SessionInfoWidget::OnDocumentChanges);
    connect(source, &ECGDocumentEditor::documentCreated, this, &SessionInfoWidget::OnDocumentChanges);
    connect(source, &ECGDocumentEditor::documentModified, this, &SessionInfoWidget::OnDocumentChanges);
}

QLabel* SessionInfoWidget::addLabel(const QString& text, int row, int column, int columnSpan)
{
    auto* label = new QLabel(this);
    // The values come from the record (a patient's name): never markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    m_layout->addWidget(label, row, column, 1, columnSpan, Qt::AlignLeft);
    return label;
}

void SessionInfoWidget::OnDocumentChanges(ECGDocumentEditor*, ECGDocument* pDocument)
{
    if (!pDocument) {
        m_shown = false;
        for (QLabel* label : {m_session, m_date, m_name, m_age, m_sex})
            label->clear();
        return;
    }
    const PatientRecord patient = pDocument->patientRecord();
    m_shown = true;
    m_sexValue = patient.sex();
    m_session->setText(QStringLiteral("%1").arg(pDocument->identCode()));
    m_date->setText(pDocument->study().acquired().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    m_name->setText(patient.fullName());
    m_age->setText(QStringLiteral("%1").arg(patient.age()));
    showLanguageTexts();
}

void SessionInfoWidget::showLanguageTexts()
{
    if (m_shown)
        m_sex->setText(m_sexValue == 0 ? tr("М") : tr("Ж"));
}

void SessionInfoWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        for (int i = 0; i < m_captions.size(); ++i)
            m_captions[i]->setText(tr(kCaptions[i]));
        showLanguageTexts();
    }
    QWidget::changeEvent(event);
}
