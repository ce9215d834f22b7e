/*
 * Drives three forms for one ECG complex (PQ, QRS and ST) through key presses and clicks, and
 * compares what they show and store with the record editor. The forms share one view model, so a
 * choice made in one has to appear in the other two, and a write from one has to leave the rest of
 * the complex alone. Constant tables name the widgets of a form and the parameter behind each
 * input, and the tests loop over them. Tests that need data call loadShaped first, because without
 * user complexes the forms are disabled.
 */
#include "widgets/pqparameterswidget.h"
#include "widgets/qrsparameterswidget.h"
#include "widgets/stparameterswidget.h"

#include "recordpaneltesting.h"
#include "support/guievents.h"
#include "viewmodels/ecglocalcomplexvm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <set>

namespace {

using C = ECGChannelNames;
using L = ECGComplexLocalParameterTypes;
constexpr ECGParameterSource User = ECGParameterSource::USER;

// Every value distinct: 1000 * (n + 1) + type (microvolts or milliseconds).
ECGComplexLocalParameters localComplex(int n)
{
    ECGComplexLocalParameters complex;
    // The values stay distinct between complexes as long as TypeCount is at most 1000. A held 2009
    // then reads back as complex 1, type 9.
    for (int t = 0; t < ECGComplexLocalParameters::TypeCount; ++t)
        complex.setParameter(static_cast<L>(t), 1000.0 * (n + 1) + t);
    return complex;
}

// One input row of a form. The label and input members are object names handed to findChild, so
// they have to match the widgets' names to the letter; the two texts are compared verbatim.
struct Field
{
    const char* label;
    const char* russian;
    const char* english;
    const char* input;
    L type;
};

// What sets one form apart from the others. The name member doubles as the key that editor() uses
// to find the widget.
struct Form
{
    const char* name;
    const char* chooser;
    const char* clear;
    // Held per form because the three English texts differ in case and in the closing colon.
    const char* complexEnglish;
    const char* intervalsLabel;
    std::vector<Field> fields;
};

const Form PQ {"PQParametersWidget", "comboBox", "btnClearParameters", "Complex ID:", "lblIntervals",
    {{"lblaP", "aP, мВ:", "aP, mv:", "txtaP", L::aP}, {"lblaPh", "aP', мВ:", "aPh, mv:", "txtaPh", L::aP2},
        {"lbldP", "dP, мс:", "dP, ms:", "txtdP", L::dP}, {"lbldPh", "dP', мс:", "dP', ms:", "txtdPh", L::dP2},
        {"lblPQInt", "интервал PQ, мс:", "PQ interval, ms:", "txtPQInt", L::PQint},
        {"lblPQSeg", "сегмент PQ, мс:", "PQ segment, ms:", "txtPQSeg", L::PQseg}}};
// Names that differ only in case are separate rows here: txtds holds L::ds and txtdS holds L::dS.
// Object names are matched with case, so the spelling matters.
const Form QRS {"QRSParametersWidget", "cmbNComplex", "btnClean", "Complex Id:", "txtIntervals",
    {{"lblaQ", "aQ, мВ:", "aQ, mv:", "txtaQ", L::aQ}, {"lblar", "ar, мВ:", "ar, mv:", "txtar", L::ar},
        {"lblarh", "ar', мВ:", "ar', mv:", "txtarh", L::arh}, {"lblaR0", "aR, мВ:", "aR, mv:", "txtaR0", L::aR},
        {"lblash", "as', мВ:", "as', mv:", "txtash", L::ash}, {"lblaS", "aS, мВ:", "aS, mv:", "txtaS", L::aS},
        {"lbldQ", "dQ, мс:", "dQ, ms:", "txtdQ", L::dQ}, {"lblQRS", "QRS, мс:", "QRS, ms:", "txtQRS", L::QRS},
        {"lbldr", "dr, мс:", "dr, ms:", "txtdr", L::dr}, {"lbldrh", "dr', мс:", "dr', ms:", "txtdrh", L::drh},
        {"lblds", "ds, мс:", "ds, ms:", "txtds", L::ds}, {"lbldsh", "ds', мс:", "ds', ms:", "txtdsh", L::dsh},
        {"lbldS0", "dS, мс:", "dS, ms:", "txtdS", L::dS}}};
// The aST types do not follow the row number: J+20 ms is aST1, J+60 ms is aST3 and J+80 ms is
// aST4.
const Form ST {"STParametersWidget", "cmbNComplex", "btnClean", "Complex Id", "lblIntervals",
    {{"lblaST20", "aST в т. J+20 мс, мВ:", "aST at J+20 ms, mv:", "txtaST20", L::aST1},
        {"lblaST60", "aST в т. J+60 мс, мВ:", "aST at J+60 ms, mv:", "txtaST60", L::aST3},
        {"lblaST80", "aST в т. J+80 мс, мВ:", "aST at J+80 ms, mv:", "txtaST80", L::aST4},
        {"lblaT", "aT, мВ:", "aT, mv:", "txtaT", L::aT}, {"lblTh", "aT', мВ:", "aT', mv:", "txtaTh", L::aT2},
        {"lblaTp", "aT+, мВ:", "aT+, mv:", "txtaTp", L::aTp}, {"lblaTm", "aT-, мВ:", "aT-, mv:", "txtaTm", L::aTm},
        {"lbldT", "dT, мс:", "dT, ms:", "txtdT", L::dT}, {"lbldTh", "dT', мс:", "dT', ms:", "txtdTh", L::dT2},
        {"lblQT", "QT, мс:", "QT, ms:", "txtQT", L::QT}}};

// Relies on the order of the enum: types from aIzol upward are held in microvolts and shown in
// millivolts, while those below it are milliseconds shown as held. A type added on the wrong side
// of aIzol would be expected at the wrong scale.
bool isAmplitude(L type)
{
    return static_cast<int>(type) >= static_cast<int>(L::aIzol);
}

// Stacks the three forms in one shown column over a single view model, which is itself built on
// the base fixture's editor.
class LocalComplexEditorsTest : public RecordPanelTest
{
protected:
    void SetUp() override
    {
        RecordPanelTest::SetUp();
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        m_pq = new PQParametersWidget(column);
        m_qrs = new QRSParametersWidget(column);
        m_st = new STParametersWidget(column);
        layout->addWidget(m_pq);
        layout->addWidget(m_qrs);
        layout->addWidget(m_st);
        showWidget(column, QSize(380, 1100));
        // Handing the same object to the three forms is what makes them follow one choice; with a
        // view model apiece the shared-choice tests would fail.
        m_pq->setVM(&m_vm);
        m_qrs->setVM(&m_vm);
        m_st->setVM(&m_vm);
    }

    // A loaded record whose user complexes are: II two, V2 three.
    void loadShaped()
    {
        load(record(31));
        ECGComplexLocalMap users;
        // Runs on across the leads, so II holds localComplex(0) and (1), and V2 holds
        // localComplex(2), (3) and (4). The expected values further down count on this numbering.
        int n = 0;
        for (const auto& lead : {std::make_pair(C::II, 2), std::make_pair(C::V2, 3)})
            for (int i = 0; i < lead.second; ++i)
                users[lead.first].append(localComplex(n++));
        m_editor.setUserComplexParameters(users);
        clearWrites();
    }

    // Compares the name pointers, not their characters, so the form has to be one of the constants
    // above or a copy of one. Whatever is neither PQ nor QRS is taken for ST.
    QWidget* editor(const Form& form)
    {
        return form.name == PQ.name ? static_cast<QWidget*>(m_pq)
            : form.name == QRS.name ? static_cast<QWidget*>(m_qrs)
                                    : static_cast<QWidget*>(m_st);
    }
    // Gives null for an unknown name. The first test asserts that each input in the tables exists;
    // the later ones use the result directly.
    QLineEdit* input(const Form& form, const char* name) { return editor(form)->findChild<QLineEdit*>(name); }
    QComboBox* chooser(const Form& form) { return editor(form)->findChild<QComboBox*>(form.chooser); }
    // Deletes the old text with a key press of its own, so that an empty new text still counts as
    // a user's edit that clears the input.
    void retype(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        guievents::pressKey(edit, Qt::Key_Delete);
        guievents::typeText(edit, text);
    }
    ECGComplexLocalParameters stored(C lead, int n) { return m_editor.getComplexParameters(User, lead, n); }

    ECGLocalComplexVM m_vm {&m_editor, nullptr};
    PQParametersWidget* m_pq = nullptr;
    QRSParametersWidget* m_qrs = nullptr;
    STParametersWidget* m_st = nullptr;
};

TEST_F(LocalComplexEditorsTest, TheFormsHaveTheirNamesTextsAndEnglish)
{
    for (const Form* form : {&PQ, &QRS, &ST}) {
        QWidget* widget = editor(*form);
        EXPECT_EQ(widget->objectName(), form->name);
        // No record is loaded yet, so there is no complex to edit.
        EXPECT_FALSE(widget->isEnabled()) << form->name;
        EXPECT_EQ(chooser(*form)->maximumWidth(), 64) << form->name;
        EXPECT_EQ(widget->findChild<QLabel*>("lblNComplex")->text(), QStringLiteral("№ комплекса"));
        EXPECT_EQ(widget->findChild<QLabel*>("lblAmplitudes")->text(), QStringLiteral("Амплитуды"));
        EXPECT_EQ(widget->findChild<QLabel*>(form->intervalsLabel)->text(), QStringLiteral("Интервалы"));
        for (const char* name : {form->clear, "btnRemoveComplex"}) {
            const QToolButton* button = widget->findChild<QToolButton*>(name);
            ASSERT_NE(button, nullptr) << form->name << " " << name;
            EXPECT_FALSE(button->icon().isNull()) << name;
            EXPECT_EQ(button->iconSize(), QSize(24, 24));
        }
        for (const Field& field : form->fields) {
            EXPECT_EQ(widget->findChild<QLabel*>(field.label)->text(), QString::fromUtf8(field.russian)) << field.label;
            ASSERT_NE(input(*form, field.input), nullptr) << field.input;
            EXPECT_EQ(input(*form, field.input)->maximumWidth(), 96);
        }
        // The tables prove that listed inputs exist; this count also catches an input that the
        // form has but its table lacks.
        EXPECT_EQ(widget->findChildren<QLineEdit*>().size(), static_cast<int>(form->fields.size()));
    }
    EXPECT_EQ(m_pq->findChild<QLabel*>("lblNComplex")->maximumWidth(), 96);

    // The same widgets are looked up again afterwards, so the forms have to rename their labels in
    // place.
    switchToEnglish();
    for (const Form* form : {&PQ, &QRS, &ST}) {
        QWidget* widget = editor(*form);
        EXPECT_EQ(widget->findChild<QLabel*>("lblNComplex")->text(), form->complexEnglish);
        EXPECT_EQ(widget->findChild<QLabel*>("lblAmplitudes")->text(), "Amplitudes");
        EXPECT_EQ(widget->findChild<QLabel*>(form->intervalsLabel)->text(), "Intervals");
        for (const Field& field : form->fields)
            EXPECT_EQ(widget->findChild<QLabel*>(field.label)->text(), field.english) << field.label;
    }
}

TEST_F(LocalComplexEditorsTest, TheThreeFollowOneChoiceAndShowMillivoltsAndMilliseconds)
{
    loadShaped();
    for (const Form* form : {&PQ, &QRS, &ST}) {
        EXPECT_TRUE(editor(*form)->isEnabled());
        ASSERT_EQ(chooser(*form)->count(), 2) << form->name;
        // The text counts from one for the reader, while the item data holds the zero-based index
        // of the complex.
        EXPECT_EQ(chooser(*form)->itemText(1), "2");
        EXPECT_EQ(chooser(*form)->itemData(1), QVariant(1));
    }
    // 1000 * 1 + 34 µV and 1000 * 1 + 9 ms.
    EXPECT_EQ(input(QRS, "txtaR0")->text(), "1.03");
    EXPECT_EQ(input(QRS, "txtQRS")->text(), "1009.00");

    m_vm.setLead(C::V2);
    QComboBox* qrsChooser = chooser(QRS);
    qrsChooser->setFocus();
    // Two steps down from index 0 reach V2's third complex, localComplex(4). Its aR of 5034 µV is
    // then expected as 5.03 and its QRS as 5009.00.
    guievents::pressKey(qrsChooser, Qt::Key_Down);
    guievents::pressKey(qrsChooser, Qt::Key_Down);
    for (const Form* form : {&PQ, &QRS, &ST}) {
        EXPECT_EQ(chooser(*form)->currentIndex(), 2) << form->name;
        for (const Field& field : form->fields) {
            const double held = stored(C::V2, 2).getParameter(field.type);
            const double shown = isAmplitude(field.type) ? held / 1000 : held;
            EXPECT_EQ(input(*form, field.input)->text(), QString::number(shown, 'f', 2)) << field.input;
        }
    }

    // Small, negative and whole values.
    ECGComplexLocalParameters values = stored(C::V2, 2);
    values.setParameter(L::aQ, 150);
    values.setParameter(L::aS, -250);
    values.setParameter(L::dQ, 96);
    values.setParameter(L::ds, 0);
    // 4 µV is 0.004 mV, which two decimals turn into 0.00 although the held value is not zero.
    values.setParameter(L::aR, 4);
    m_editor.setComplexPrameters(User, C::V2, 2, values);
    m_vm.setComplexId(2);
    EXPECT_EQ(input(QRS, "txtaQ")->text(), "0.15");
    EXPECT_EQ(input(QRS, "txtaS")->text(), "-0.25");
    EXPECT_EQ(input(QRS, "txtdQ")->text(), "96.00");
    EXPECT_EQ(input(QRS, "txtds")->text(), "0.00");
    EXPECT_EQ(input(QRS, "txtaR0")->text(), "0.00");
}

TEST_F(LocalComplexEditorsTest, TypedValuesAreHeldInTheirUnitsAndUntouchedOnesKeepTheirValue)
{
    loadShaped();
    // This copy is the model of the whole complex. Each edit is repeated on it and the complete
    // sets are compared, so a form that changed some other parameter as well would fail.
    ECGComplexLocalParameters values = stored(C::II, 0);
    // Picked because the display loses a digit: 0.153 mV shows as 0.15, which would read back as
    // 150. A form that stored its untouched inputs too would turn 153 into 150.
    values.setParameter(L::aR, 153);
    m_editor.setComplexPrameters(User, C::II, 0, values);
    m_vm.setComplexId(0);
    EXPECT_EQ(input(QRS, "txtaR0")->text(), "0.15");

    retype(input(PQ, "txtaP"), QStringLiteral("0.15"));
    values.setParameter(L::aP, 150);
    EXPECT_EQ(stored(C::II, 0), values);
    retype(input(PQ, "txtaP"), QString());
    // An emptied input stores zero.
    values.setParameter(L::aP, 0);
    EXPECT_EQ(stored(C::II, 0), values);

    // The held 153 µV shows as 0.15 and stays 153 when another input changes.
    retype(input(QRS, "txtaQ"), QStringLiteral("-0,4"));
    // A decimal comma is read like a point, so -0,4 mV becomes -400 µV.
    values.setParameter(L::aQ, -400);
    EXPECT_EQ(stored(C::II, 0), values);
    retype(input(QRS, "txtaR0"), QStringLiteral("1,2"));
    values.setParameter(L::aR, 1200);
    EXPECT_EQ(stored(C::II, 0), values);
    // The neighbouring complex of the same lead has to come through the edits unchanged.
    EXPECT_EQ(stored(C::II, 1), localComplex(1));
}

TEST_F(LocalComplexEditorsTest, AnUnreadableInputInOneEditorBlocksNeitherItsOtherInputsNorTheOtherEditors)
{
    loadShaped();
    ECGComplexLocalParameters values = stored(C::II, 0);
    // The text arrives key by key. At 1,2 it can be read and stores 1200 µV; the last comma makes
    // it unreadable, so the input is marked and the stored 1200 stays.
    retype(input(QRS, "txtaR0"), QStringLiteral("1,2,"));
    values.setParameter(L::aR, 1200);
    EXPECT_EQ(stored(C::II, 0), values);
    EXPECT_TRUE(input(QRS, "txtaR0")->property("invalid").toBool());

    retype(input(QRS, "txtdQ"), QStringLiteral("44"));
    retype(input(ST, "txtQT"), QStringLiteral("401"));
    values.setParameter(L::dQ, 44);
    values.setParameter(L::QT, 401);
    EXPECT_EQ(stored(C::II, 0), values);
    // The mark stays on the unreadable input while other inputs are edited and stored.
    EXPECT_TRUE(input(QRS, "txtaR0")->property("invalid").toBool());
    EXPECT_FALSE(input(ST, "txtQT")->property("invalid").toBool());
}

TEST_F(LocalComplexEditorsTest, ClearingZeroesOnlyTheEditorsOwnValues)
{
    for (const Form* form : {&PQ, &QRS, &ST}) {
        // Loaded afresh in each pass, because the pass before zeroed some of the values.
        loadShaped();
        m_vm.setLead(C::V2);
        QComboBox* box = chooser(*form);
        box->setFocus();
        guievents::pressKey(box, Qt::Key_Down);
        ASSERT_EQ(m_vm.complexId(), 1);
        editor(*form)->findChild<QToolButton*>(form->clear)->click();

        // V2's complex 1 is the fourth one made, hence localComplex(3), with values from 4000
        // upward.
        ECGComplexLocalParameters expected = localComplex(3);
        std::set<L> own;
        for (const Field& field : form->fields) {
            expected.setParameter(field.type, 0.0);
            own.insert(field.type);
        }
        EXPECT_EQ(stored(C::V2, 1), expected) << form->name;
        EXPECT_EQ(stored(C::V2, 0), localComplex(2)) << form->name;
        // All three refill from the record.
        for (const Form* other : {&PQ, &QRS, &ST}) {
            for (const Field& field : other->fields) {
                // Uncleared values here start at 4000, so they show as 4.00 or more. A text of
                // 0.00 therefore marks exactly the types of the cleared form.
                const bool zero = own.count(field.type) > 0;
                EXPECT_EQ(input(*other, field.input)->text() == "0.00", zero) << form->name << " " << field.input;
            }
        }
    }
}

TEST_F(LocalComplexEditorsTest, RemovingTakesTheWholeComplexFromEveryEditor)
{
    loadShaped();
    m_vm.setLead(C::V2);
    m_pq->findChild<QToolButton*>("btnRemoveComplex")->click();
    ASSERT_EQ(m_editor.complexCount(User, C::V2), 2);
    // The chosen complex was V2's first, localComplex(2); with it gone, the next one moves up to
    // index 0.
    EXPECT_EQ(stored(C::V2, 0), localComplex(3));
    // The choice starts again at the first listed lead and its first complex.
    EXPECT_EQ(m_vm.currentLead(), C::II);
    for (const Form* form : {&PQ, &QRS, &ST}) {
        EXPECT_EQ(chooser(*form)->count(), 2) << form->name;
        EXPECT_EQ(chooser(*form)->currentIndex(), 0) << form->name;
    }
    // Lead II and the shortened V2 both list two complexes, so the count cannot tell them apart.
    // This value can: QT is type 1, giving 1001 for II's first complex and 4001 for V2's.
    EXPECT_EQ(input(ST, "txtQT")->text(), "1001.00");

    // No user complexes left: every input of the three is emptied.
    m_editor.removeAllLocalComplexes(User);
    for (const Form* form : {&PQ, &QRS, &ST}) {
        EXPECT_FALSE(editor(*form)->isEnabled());
        EXPECT_EQ(chooser(*form)->count(), 0);
        for (const Field& field : form->fields)
            EXPECT_EQ(input(*form, field.input)->text(), "") << field.input;
    }
}

} // namespace
