/*
 * Checks the view model that shows and edits one chosen global complex of a record's user
 * complexes. A test fills the record through the editor, chooses a complex by its id and works
 * through the view model; the result is then read from the document, and the view model's signals
 * from a shared log. When the list of complexes changes, the choice returns to the first one, or
 * to -1 if none is left. Edits with an id outside the list must not reach the record.
 */
#include "viewmodels/ecgglobalcomplexvm.h"

#include "support/recordviewmodeltesting.h"

#include <QSignalSpy>

#include <functional>
#include <vector>

namespace {

using G = ECGComplexGlobalParameterTypes;
constexpr ECGParameterSource User = ECGParameterSource::USER;
constexpr ECGParameterSource Auto = ECGParameterSource::AUTO;

// What a changed list of complexes announces, in this order. A changed value inside a complex
// gives "parameters" alone.
const QStringList Reset { "count", "id", "parameters", "editable" };

// Every value distinct and not 0: the value of type t is 100 * (n + 1) + t.
ECGComplexGlobalParameters complexNumber(int n)
{
    ECGComplexGlobalParameters complex;
    // For example, type 4 of complexNumber(1) is 204. Values of different complexes stay apart as
    // long as there are no more than 100 types.
    for (int t = 0; t < ECGComplexGlobalParameters::TypeCount; ++t)
        complex.setParameter(static_cast<G>(t), 100.0 * (n + 1) + t);
    return complex;
}

class ECGGlobalComplexVMTest : public RecordViewModelTest
{
protected:
    void SetUp() override
    {
        RecordViewModelTest::SetUp();
        m_order.watch(&m_vm, &ECGGlobalComplexVM::complexCountChanged, "count");
        m_order.watch(&m_vm, &ECGGlobalComplexVM::complexIdChanged, "id");
        m_order.watch(&m_vm, &ECGGlobalComplexVM::complexParametersChanged, "parameters");
        m_order.watch(&m_vm, &ECGGlobalComplexVM::editableChanged, "editable");
    }

    // A loaded record with `userCount` user and three automatic complexes.
    void loadWithComplexes(int userCount)
    {
        load(record(51));
        ECGComplexGlobalList autos;
        ECGComplexGlobalList users;
        // The automatic complexes are numbered from 10, so the one at index 2 holds 1300 + t
        // against the user's 300 + t. A mix-up of the two lists cannot go unnoticed.
        for (int i = 0; i < 3; ++i)
            autos.append(complexNumber(10 + i));
        for (int i = 0; i < userCount; ++i)
            users.append(complexNumber(i));
        m_editor.setAutoComplexParameters(autos);
        m_editor.setUserComplexParameters(users);
        // Drops the signals of the load and of both lists, so a test sees only what it causes
        // itself.
        m_order.clear();
    }
    // Reads the document and not the view model, so an edit that stopped halfway would show.
    ECGComplexGlobalList userComplexes()
    {
        return m_editor.currentDocument()->complexParameters().globalComplexes(User);
    }

    ECGGlobalComplexVM m_vm { &m_editor, nullptr };
    SignalOrder m_order;
};

TEST_F(ECGGlobalComplexVMTest, LoadingChoosesTheFirstComplexAndAnnouncesInOrder)
{
    EXPECT_EQ(m_vm.complexId(), -1);
    QSignalSpy ids(&m_vm, &ECGGlobalComplexVM::complexIdChanged);
    loadWithComplexes(3);
    EXPECT_EQ(m_vm.complexCount(), 3);
    EXPECT_EQ(m_vm.complexId(), 0);
    EXPECT_TRUE(m_vm.isEditable());
    EXPECT_EQ(m_vm.currentParameters(), complexNumber(0));
    ASSERT_FALSE(ids.isEmpty());
    // Loading may announce ids on the way; the last one has to be the final choice.
    EXPECT_EQ(ids.last().at(0).toInt(), 0);

    // A changed value announces only the parameters; the choice stays.
    m_vm.setComplexId(2);
    m_order.clear();
    m_editor.setComplexParameter(User, 2, G::GdQRS, 95.0);
    EXPECT_EQ(m_order.names(), QStringList { "parameters" });
    EXPECT_EQ(m_vm.complexId(), 2);
    EXPECT_EQ(m_vm.currentParameters().getParameter(G::GdQRS), 95.0);
}

TEST_F(ECGGlobalComplexVMTest, WithoutUserComplexesNothingIsChosenAndNothingReachesTheRecord)
{
    loadWithComplexes(0);
    // Setting an empty list over an empty one still announces the full reset.
    m_editor.setUserComplexParameters(ECGComplexGlobalList());
    EXPECT_EQ(m_order.names(), Reset);
    EXPECT_EQ(m_vm.complexId(), -1);
    EXPECT_EQ(m_vm.complexCount(), 0);
    EXPECT_FALSE(m_vm.isEditable());
    EXPECT_EQ(m_vm.currentParameters(), ECGComplexGlobalParameters());

    QSignalSpy writes(&m_editor, &ECGDocumentEditor::documentModified);
    m_vm.setCurrentParameters(complexNumber(7));
    m_vm.removeCurrentComplex();
    m_vm.revertCurrentToAuto();
    m_vm.resetCurrentComplex();
    EXPECT_EQ(writes.count(), 0);
    EXPECT_TRUE(userComplexes().isEmpty());
}

TEST_F(ECGGlobalComplexVMTest, AnIdBeyondTheComplexesIsAnnouncedButReadsZerosAndWritesNothing)
{
    loadWithComplexes(3);
    QSignalSpy ids(&m_vm, &ECGGlobalComplexVM::complexIdChanged);
    // The id is taken unchecked. Count and editable do not depend on it and stay silent.
    m_vm.setComplexId(5);
    EXPECT_EQ(m_order.names(), (QStringList { "id", "parameters" }));
    ASSERT_EQ(ids.count(), 1);
    EXPECT_EQ(ids.first().at(0).toInt(), 5);
    EXPECT_EQ(m_vm.complexId(), 5);
    EXPECT_EQ(m_vm.currentParameters(), ECGComplexGlobalParameters());

    QSignalSpy writes(&m_editor, &ECGDocumentEditor::documentModified);
    // The valid ids are 0 to 2: 3 is the first one too many, 5 lies further out, and -1 stands for
    // no choice.
    for (const int id : { 5, 3, -1 }) {
        m_vm.setComplexId(id);
        m_vm.setCurrentParameters(complexNumber(7));
        m_vm.removeCurrentComplex();
        m_vm.revertCurrentToAuto();
        m_vm.resetCurrentComplex();
    }
    EXPECT_EQ(writes.count(), 0);
    EXPECT_EQ(userComplexes(),
        (ECGComplexGlobalList { complexNumber(0), complexNumber(1), complexNumber(2) }));
}

TEST_F(ECGGlobalComplexVMTest, ResetZeroesTheFourDurationsOfTheChosenComplexOnly)
{
    loadWithComplexes(3);
    m_vm.setComplexId(1);
    m_order.clear();
    m_vm.resetCurrentComplex();
    EXPECT_EQ(m_order.names(), QStringList { "parameters" });

    const ECGComplexGlobalParameters reset = userComplexes().at(1);
    for (int t = 0; t < ECGComplexGlobalParameters::TypeCount; ++t) {
        // The chosen complex is number 1 with the values 200 + t, so type 1 must still read 201
        // while type 4 reads 0.
        const bool zeroed = t == 0 || t == 4 || t == 5 || t == 6;
        EXPECT_EQ(reset.getParameter(static_cast<G>(t)), zeroed ? 0.0 : 200.0 + t) << "type " << t;
    }
    EXPECT_EQ(userComplexes().at(0), complexNumber(0));
    EXPECT_EQ(userComplexes().at(2), complexNumber(2));
}

TEST_F(ECGGlobalComplexVMTest, EditsReachTheChosenComplex)
{
    loadWithComplexes(3);
    m_vm.setComplexId(2);
    m_order.clear();

    // Replacing the values announces nothing of the view model's.
    m_vm.setCurrentParameters(complexNumber(7));
    EXPECT_EQ(userComplexes().at(2), complexNumber(7));
    EXPECT_TRUE(m_order.names().isEmpty());

    m_vm.revertCurrentToAuto();
    // The automatic complex at the same index is copied, here number 10 + 2; the automatic list
    // itself stays as it was.
    EXPECT_EQ(userComplexes().at(2), complexNumber(12));
    EXPECT_EQ(m_editor.currentDocument()->complexParameters().globalComplexes(Auto).at(2),
        complexNumber(12));

    // Removing one goes back to the first; removing the last leaves none.
    m_vm.removeCurrentComplex();
    // The log was last seen empty before the revert, so this also shows that reverting announced
    // nothing.
    EXPECT_EQ(m_order.names(), Reset);
    EXPECT_EQ(userComplexes(), (ECGComplexGlobalList { complexNumber(0), complexNumber(1) }));
    EXPECT_EQ(m_vm.complexId(), 0);
    // The choice is 0 after each removal, so these two calls take the former first complex and
    // then the one that moved up.
    m_vm.removeCurrentComplex();
    m_vm.removeCurrentComplex();
    EXPECT_EQ(m_vm.complexId(), -1);
    EXPECT_FALSE(m_vm.isEditable());

    loadWithComplexes(2);
    m_vm.removeAll();
    EXPECT_EQ(m_order.names(), Reset);
    EXPECT_TRUE(userComplexes().isEmpty());
    EXPECT_EQ(m_vm.complexId(), -1);
    // Also without user complexes: the editor has nothing to remove.
    QSignalSpy writes(&m_editor, &ECGDocumentEditor::globalComplexArrayChanged);
    m_vm.removeAll();
    // removeAll() passes the request on without a check, and the editor announces the array
    // although it was empty already.
    EXPECT_EQ(writes.count(), 1);
}

} // namespace
