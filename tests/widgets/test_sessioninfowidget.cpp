#include "widgets/sessioninfowidget.h"

#include "devices/recordedsamplebuffer.h"
#include "model/devicerecord.h"
#include "model/ecgdocument.h"
#include "model/recordedsamplearray.h"
#include "session/ecgdocumenteditor.h"
#include "support/offscreenwidgetfixture.h"

#include <QGridLayout>
#include <QLabel>

namespace {

class SessionInfoWidgetTest : public OffscreenWidgetFixture
{
protected:
    QStringList values(SessionInfoWidget* widget) const
    {
        return {widget->sessionLabel()->text(), widget->dateLabel()->text(), widget->nameLabel()->text(),
            widget->ageLabel()->text(), widget->sexLabel()->text()};
    }
    void openRecord(const PatientRecord& patient, const QDateTime& acquired, const QString& ident)
    {
        m_editor.NewDocument(
            RecordedSampleArray(LeadSystemConversion(), QVector<RecordedSample>(10), 500, 1),
            DeviceRecord());
        m_editor.currentDocument()->setIdentCode(ident);
        m_editor.setPatientRecord(patient);
        m_editor.setEcgStudy(ECGStudy(acquired, QString()));
    }

    RecordedSampleBuffer m_buffer {1000, nullptr};
    ECGDocumentEditor m_editor {&m_buffer, nullptr};
};

TEST_F(SessionInfoWidgetTest, ShowsTheOpenRecordsSummary)
{
    auto* widget = new SessionInfoWidget(nullptr, &m_editor);
    EXPECT_EQ(values(widget), QStringList({"0", "", "", "", ""}));
    auto* grid = qobject_cast<QGridLayout*>(widget->layout());
    ASSERT_NE(grid, nullptr);
    const QStringList captions = {"Сессия №", "Дата", "ФИО", "Возраст", "Пол"};
    for (const QString& caption : captions) {
        bool found = false;
        for (QLabel* label : widget->findChildren<QLabel*>())
            found = found || label->text() == caption;
        EXPECT_TRUE(found) << caption.toStdString();
    }

    const QDate today = QDate::currentDate();
    struct Row
    {
        int sex;
        const char* letter;
    };
    for (const Row& row : {Row {0, "М"}, Row {1, "Ж"}, Row {2, "Ж"}}) {
        PatientRecord patient;
        patient.setFamilyName(QStringLiteral("Иванова"));
        patient.setGivenName(QStringLiteral("Анна"));
        patient.setSex(row.sex);
        patient.setBirthDate(today.addYears(-42));
        openRecord(patient, QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)), QStringLiteral("A-17"));
        EXPECT_EQ(values(widget),
            QStringList({"A-17", "05.03.2024 09:07:03", patient.fullName(), "42", row.letter}));
    }
    EXPECT_FALSE(widget->nameLabel()->text().isEmpty());

    // A null document empties the values and keeps the captions.
    widget->OnDocumentChanges(&m_editor, nullptr);
    EXPECT_EQ(values(widget), QStringList({"", "", "", "", ""}));
    delete widget;
}

TEST_F(SessionInfoWidgetTest, FollowsEveryRecordEventOfTheEditor)
{
    auto* widget = new SessionInfoWidget(nullptr, &m_editor);
    PatientRecord patient;
    patient.setFamilyName(QStringLiteral("Петров"));
    openRecord(patient, QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)), QStringLiteral("7"));
    EXPECT_EQ(widget->dateLabel()->text(), QStringLiteral("31.12.2023 23:59:59"));

    // An edit of the patient through the editor shows at once.
    PatientRecord edited = m_editor.patientRecord();
    edited.setFamilyName(QStringLiteral("Сидоров"));
    m_editor.setPatientRecord(edited);
    EXPECT_EQ(widget->nameLabel()->text(), edited.fullName());
    EXPECT_TRUE(widget->nameLabel()->text().contains(QStringLiteral("Сидоров")));

    // Closing shows the editor's new empty record.
    m_editor.CloseDocument();
    EXPECT_EQ(widget->sessionLabel()->text(), QString());
    EXPECT_EQ(widget->nameLabel()->text(), PatientRecord().fullName());
    EXPECT_EQ(widget->ageLabel()->text(), QStringLiteral("0"));
    EXPECT_EQ(widget->sexLabel()->text(), QStringLiteral("М"));
    delete widget;
}

} // namespace
