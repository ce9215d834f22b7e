/*
 * Exercises the editor for the global durations of single ECG complexes. A record with a chosen
 * number of user complexes is loaded, the chooser selects one, and the four inputs show its
 * durations. Typing travels from an input through the view model into the editor's stored complex,
 * which the tests compare as a whole to catch changes in values the form does not show. Removal,
 * zeroing, unreadable text and the empty state are covered as well.
 */
#include "widgets/ecgglobalparameterswidget.h"

#include "recordpaneltesting.h"
#include "support/guievents.h"
#include "viewmodels/ecgglobalcomplexvm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

using G = ECGComplexGlobalParameterTypes;
constexpr ECGParameterSource User = ECGParameterSource::USER;

// Complex n: GdP 80 + n, GdPQ 150 + n, GdQRS 96.456 + n, GdQT 380 + n, and
// the values the editor does not show (GRR, GdQTc; record files keep no
// reserved ones) 1000 * (n + 1) + type.
ECGComplexGlobalParameters globalComplex(int n)
{
    ECGComplexGlobalParameters complex;
    // These two differ per complex, 1007 and 1008 for n = 0, 2007 and 2008 for n = 1, so a
    // whole-complex comparison exposes an edit that disturbs them or hits the wrong complex.
    complex.setParameter(G::GRR, 1000.0 * (n + 1) + 7);
    complex.setParameter(G::GdQTc, 1000.0 * (n + 1) + 8);
    complex.setParameter(G::GdP, 80 + n);
    complex.setParameter(G::GdPQ, 150 + n);
    // Three decimals on purpose: the form shows two, so writing the displayed text back would turn
    // 96.456 into 96.46 and fail the comparison.
    complex.setParameter(G::GdQRS, 96.456 + n);
    complex.setParameter(G::GdQT, 380 + n);
    return complex;
}

// The widget is bound before a record is there, so the form test can examine the disabled state;
// the others call loadWithComplexes() first.
class ECGGlobalParametersWidgetTest : public RecordPanelTest
{
protected:
    void SetUp() override
    {
        RecordPanelTest::SetUp();
        m_editorWidget = showWidget(new ECGGlobalParametersWidget, QSize(380, 140));
        m_editorWidget->setVM(&m_vm);
    }

    // A loaded record whose user global complexes are the first `count`.
    void loadWithComplexes(int count)
    {
        ECGDocument document = record(21);
        ECGComplexGlobalList complexes;
        for (int n = 0; n < count; ++n)
            complexes.append(globalComplex(n));
        document.setUserComplexParameters(complexes);
        load(document);
        // Loading may count as writing, so the counter restarts here and a test sees just its own
        // edits.
        clearWrites();
    }

    QLineEdit* input(const char* name) { return m_editorWidget->findChild<QLineEdit*>(name); }
    QComboBox* chooser() { return m_editorWidget->findChild<QComboBox*>("cmbNComplex"); }
    QToolButton* button(const char* name) { return m_editorWidget->findChild<QToolButton*>(name); }
    ECGComplexGlobalParameters stored(int n) { return m_editor.getComplexParameters(User, n); }
    // The four texts in the order GdP, GdPQ, GdQRS, GdQT; the expected lists depend on it.
    QStringList shown()
    {
        return {input("txtGdP")->text(), input("txtGdPQ")->text(), input("txtGdQRS")->text(),
            input("txtGdQT")->text()};
    }
    // Replaces an input's text as the user would, key by key.
    void retype(const char* name, const QString& text)
    {
        QLineEdit* edit = input(name);
        edit->setFocus();
        edit->selectAll();
        // Deleting first takes the input through the empty state, which the form reads as 0. That
        // 0 is stored before the first typed key, and with an empty `text` it is the final value.
        guievents::pressKey(edit, Qt::Key_Delete);
        guievents::typeText(edit, text);
    }

    ECGGlobalComplexVM m_vm { &m_editor, nullptr };
    ECGGlobalParametersWidget* m_editorWidget = nullptr;
};

TEST_F(ECGGlobalParametersWidgetTest, TheFormHasItsNamesTextsAndPictures)
{
    // Ties an object name to its caption in both languages, so one table serves the check before
    // and after the switch.
    struct Row
    {
        const char* name;
        const char* russian;
        const char* english;
    };
    const Row rows[] = {{"lblTitle", "Глобальные параметры ЭКГ:", "ECG global parameters:"},
        {"lblNComplex", "№ комплекса:", "ECG complex:"}, {"lblGdP", "GdP, мс:", "GdP, ms:"},
        {"lblGdPQ", "GdPQ, мс;", "GdPQ, ms:"}, {"lblGdQRS", "GdQRS, мс:", "GdQRS, ms:"},
        {"lblGdQT", "GdQT, мс:", "GdQT, ms:"}};
    EXPECT_EQ(m_editorWidget->objectName(), "ECGGlobalParametersWidget");
    for (const Row& row : rows)
        EXPECT_EQ(m_editorWidget->findChild<QLabel*>(row.name)->text(), QString::fromUtf8(row.russian)) << row.name;
    for (const char* name : {"txtGdP", "txtGdPQ", "txtGdQRS", "txtGdQT"}) {
        ASSERT_NE(input(name), nullptr) << name;
        EXPECT_EQ(input(name)->maximumWidth(), 96) << name;
    }
    EXPECT_EQ(chooser()->maximumWidth(), 48);
    for (const char* name : {"btnRemoveComplex", "btnRemoveAll", "btnRevert"}) {
        EXPECT_FALSE(button(name)->icon().isNull()) << name;
        EXPECT_EQ(button(name)->iconSize(), QSize(24, 24)) << name;
        EXPECT_EQ(button(name)->text(), "...") << name;
    }

    // Before a record: disabled, nothing chosen, nothing shown.
    EXPECT_FALSE(m_editorWidget->isEnabled());
    EXPECT_EQ(chooser()->count(), 0);
    EXPECT_EQ(shown(), QStringList({"", "", "", ""}));

    // A text of the user's, to show that the language switch renews the captions and leaves the
    // inputs alone.
    input("txtGdQT")->setText(QStringLiteral("1"));
    switchToEnglish();
    for (const Row& row : rows)
        EXPECT_EQ(m_editorWidget->findChild<QLabel*>(row.name)->text(), QString::fromUtf8(row.english)) << row.name;
    EXPECT_EQ(button("btnRevert")->text(), "...");
    EXPECT_EQ(input("txtGdQT")->text(), "1");
}

TEST_F(ECGGlobalParametersWidgetTest, ARecordsComplexesAreNumberedFromOneAndTheChoiceFillsTheInputs)
{
    loadWithComplexes(3);
    EXPECT_TRUE(m_editorWidget->isEnabled());
    ASSERT_EQ(chooser()->count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(chooser()->itemText(i), QString::number(i + 1));
        // The data holds the index the model works with, the text the number the user reads: the
        // entry "2" carries 1.
        EXPECT_EQ(chooser()->itemData(i), QVariant(i));
    }
    EXPECT_EQ(chooser()->currentIndex(), 0);
    // Two decimals are shown, so the held 96.456 appears as 96.46.
    EXPECT_EQ(shown(), QStringList({"80.00", "150.00", "96.46", "380.00"}));

    chooser()->setFocus();
    guievents::pressKey(chooser(), Qt::Key_Down);
    // Choosing the second entry passes its zero-based index to the model, and the refill that
    // follows must not count as an edit.
    EXPECT_EQ(m_vm.complexId(), 1);
    EXPECT_EQ(shown(), QStringList({"81.00", "151.00", "97.46", "381.00"}));
    EXPECT_EQ(writes(), 0);

    // A record without user complexes: disabled and empty.
    loadWithComplexes(0);
    EXPECT_FALSE(m_editorWidget->isEnabled());
    EXPECT_EQ(chooser()->count(), 0);
    EXPECT_EQ(shown(), QStringList({"", "", "", ""}));
}

TEST_F(ECGGlobalParametersWidgetTest, AnEditWritesOnlyTheInputsTheUserChanged)
{
    loadWithComplexes(3);
    // The expected complex starts from the stored one and takes over one edit after another, so
    // each comparison also covers the earlier edits and the untouched values.
    const ECGComplexGlobalParameters before = stored(0);

    // The held 96.456 ms shows as 96.46 and stays 96.456.
    retype("txtGdP", QStringLiteral("85"));
    ECGComplexGlobalParameters expected = before;
    expected.setParameter(G::GdP, 85);
    // A full comparison: GdQRS must still be 96.456 and the two hidden values unchanged.
    EXPECT_EQ(stored(0), expected);

    // The comma reads as the decimal point.
    retype("txtGdQT", QStringLiteral("12,5"));
    expected.setParameter(G::GdQT, 12.5);
    EXPECT_EQ(stored(0), expected);

    // An empty input is 0.
    retype("txtGdPQ", QString());
    expected.setParameter(G::GdPQ, 0);
    EXPECT_EQ(stored(0), expected);
    // The neighbouring complex shows that the edits went to the chosen index alone.
    EXPECT_EQ(stored(1), globalComplex(1));
}

TEST_F(ECGGlobalParametersWidgetTest, AnUnreadableInputIsMarkedAndBlocksNoOther)
{
    loadWithComplexes(2);
    QLineEdit* qt = input("txtGdQT");
    // On the way the store sees 0 from the emptied input, then 1, then 1.2. The second point makes
    // the text unreadable, so the last two keys leave 1.2 in place.
    retype("txtGdQT", QStringLiteral("1.2.3"));
    // "1.2" was read on the way.
    EXPECT_DOUBLE_EQ(stored(0).getParameter(G::GdQT), 1.2);
    EXPECT_TRUE(qt->property("invalid").toBool());

    // An edit of one input while another is marked: GdP is stored, and GdQT keeps both its last
    // good value and its mark.
    retype("txtGdP", QStringLiteral("80"));
    EXPECT_DOUBLE_EQ(stored(0).getParameter(G::GdP), 80);
    EXPECT_DOUBLE_EQ(stored(0).getParameter(G::GdQT), 1.2);
    EXPECT_TRUE(qt->property("invalid").toBool());
    EXPECT_FALSE(input("txtGdP")->property("invalid").toBool());

    // Not finite: unreadable too, nothing written.
    clearWrites();
    retype("txtGdPQ", QStringLiteral("nan"));
    EXPECT_TRUE(input("txtGdPQ")->property("invalid").toBool());
    retype("txtGdPQ", QStringLiteral("inf"));
    // The 0 comes from retype() emptying the input first; neither "nan" nor "inf" replaced it.
    EXPECT_DOUBLE_EQ(stored(0).getParameter(G::GdPQ), 0.0);

    // Reading again clears the mark; so does a refill.
    qt->setFocus();
    // Two steps back turn "1.2.3" into "1.2." and then into "1.2", which reads again.
    guievents::pressKey(qt, Qt::Key_Backspace);
    guievents::pressKey(qt, Qt::Key_Backspace);
    EXPECT_FALSE(qt->property("invalid").toBool());
    EXPECT_DOUBLE_EQ(stored(0).getParameter(G::GdQT), 1.2);
    chooser()->setFocus();
    // Choosing the next complex refills the inputs, so the unreadable "inf" gives way to the 151
    // of complex 1.
    guievents::pressKey(chooser(), Qt::Key_Down);
    EXPECT_FALSE(input("txtGdPQ")->property("invalid").toBool());
    EXPECT_EQ(input("txtGdPQ")->text(), "151.00");
}

TEST_F(ECGGlobalParametersWidgetTest, TheButtonsRemoveOneRemoveAllOrZeroTheDurations)
{
    loadWithComplexes(3);
    chooser()->setFocus();
    guievents::pressKey(chooser(), Qt::Key_Down);
    button("btnRevert")->click();
    ECGComplexGlobalParameters zeroed = globalComplex(1);
    // The expected complex loses its four durations while GRR and GdQTc stay, since the button
    // zeroes what the form shows and does not remove the complex.
    zeroed.setParameter({G::GdP, G::GdPQ, G::GdQRS, G::GdQT}, 0.0);
    EXPECT_EQ(stored(1), zeroed);
    EXPECT_EQ(shown(), QStringList({"0.00", "0.00", "0.00", "0.00"}));

    button("btnRemoveComplex")->click();
    EXPECT_EQ(m_editor.complexCount(User), 2);
    // Removing index 1 moves the former third complex up into its place.
    EXPECT_EQ(stored(1), globalComplex(2));
    EXPECT_EQ(chooser()->count(), 2);
    // After the removal the choice goes back to the first complex and the inputs follow it.
    EXPECT_EQ(chooser()->currentIndex(), 0);
    EXPECT_EQ(shown(), QStringList({"80.00", "150.00", "96.46", "380.00"}));

    button("btnRemoveAll")->click();
    // With the last complex gone the form returns to the disabled, empty state it has for a record
    // without complexes.
    EXPECT_EQ(m_editor.complexCount(User), 0);
    EXPECT_FALSE(m_editorWidget->isEnabled());
    EXPECT_EQ(chooser()->count(), 0);
    EXPECT_EQ(shown(), QStringList({"", "", "", ""}));
}

} // namespace
