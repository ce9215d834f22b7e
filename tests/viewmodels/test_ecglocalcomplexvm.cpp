/*
 * Checks the view model that shows and edits the user complexes of one lead at a time. It holds
 * two choices, a lead and a complex id within that lead; the tests set them, edit through the view
 * model and compare the document and the order of the signals. When the list of complexes changes,
 * both choices go back to the first listed lead and its first complex, or to no lead and -1.
 * Changing values keeps the choice. Edits of a complex that does not exist must not reach the
 * record.
 */
#include "viewmodels/ecglocalcomplexvm.h"

#include "support/recordviewmodeltesting.h"

#include <QSignalSpy>

#include <vector>

namespace {

using C = ECGChannelNames;
using L = ECGComplexLocalParameterTypes;
constexpr ECGParameterSource User = ECGParameterSource::USER;
constexpr ECGParameterSource Auto = ECGParameterSource::AUTO;

// What a changed list of complexes announces, in this order. Choosing another lead gives the four
// in the middle, and a changed value "parameters" alone.
const QStringList Reset { "leads", "lead", "count", "id", "parameters", "editable" };

// Every value distinct and not 0: the value of type t is 1000 * (n + 1) + t.
ECGComplexLocalParameters complexNumber(int n)
{
    ECGComplexLocalParameters complex;
    // For example, type t of complexNumber(9) is 10000 + t.
    for (int t = 0; t < ECGComplexLocalParameters::TypeCount; ++t)
        complex.setParameter(static_cast<L>(t), 1000.0 * (n + 1) + t);
    return complex;
}

class ECGLocalComplexVMTest : public RecordViewModelTest
{
protected:
    void SetUp() override
    {
        RecordViewModelTest::SetUp();
        m_order.watch(&m_vm, &ECGLocalComplexVM::leadListChanged, "leads");
        m_order.watch(&m_vm, &ECGLocalComplexVM::currentLeadChanged, "lead");
        m_order.watch(&m_vm, &ECGLocalComplexVM::complexCountChanged, "count");
        m_order.watch(&m_vm, &ECGLocalComplexVM::complexIdChanged, "id");
        m_order.watch(&m_vm, &ECGLocalComplexVM::complexParametersChanged, "parameters");
        m_order.watch(&m_vm, &ECGLocalComplexVM::editableChanged, "editable");
    }

    // A loaded record whose user complexes are: II one, V1 three, V5 two;
    // the automatic ones the same in number, other values.
    void loadShaped()
    {
        load(record(61));
        ECGComplexLocalMap users;
        ECGComplexLocalMap autos;
        // n runs on across the leads: II gets number 0, V1 numbers 1 to 3 and V5 numbers 4 and 5.
        // The automatic complexes at the same places are 50 higher, so V1's last one is number 3
        // for the user and 53 for the analysis.
        int n = 0;
        for (const auto& lead :
            { std::make_pair(C::II, 1), std::make_pair(C::V1, 3), std::make_pair(C::V5, 2) }) {
            for (int i = 0; i < lead.second; ++i) {
                users[lead.first].append(complexNumber(n));
                autos[lead.first].append(complexNumber(50 + n));
                ++n;
            }
        }
        m_editor.setAutoComplexParameters(autos);
        // Cleared between the two lists, so the log keeps what setting the user complexes
        // announces, and a test can check that reset.
        m_order.clear();
        m_editor.setUserComplexParameters(users);
    }
    ECGComplexLocalList userComplexes(C lead)
    {
        // A lead without an entry gives an empty list, so a test that needs to know about the
        // entry itself asks the map with contains().
        return m_editor.currentDocument()->complexParameters().localComplexes(User).value(lead);
    }

    ECGLocalComplexVM m_vm { &m_editor, nullptr };
    SignalOrder m_order;
};

TEST_F(ECGLocalComplexVMTest, TheResetChoosesTheFirstLeadsFirstComplexAndAnnouncesSixInOrder)
{
    EXPECT_EQ(m_vm.currentLead(), C::None);
    EXPECT_EQ(m_vm.complexId(), -1);
    EXPECT_FALSE(m_vm.isEditable());

    QSignalSpy leads(&m_vm, &ECGLocalComplexVM::currentLeadChanged);
    QSignalSpy ids(&m_vm, &ECGLocalComplexVM::complexIdChanged);
    loadShaped();
    EXPECT_EQ(m_order.names(), Reset);
    ASSERT_FALSE(leads.isEmpty());
    // Loading the record emits too, before the complexes are set, so only the last signal carries
    // the final choice.
    EXPECT_EQ(leads.last().at(0).value<C>(), C::II);
    EXPECT_EQ(ids.last().at(0).toInt(), 0);
    EXPECT_EQ(m_vm.currentLeadList(), (QList<C> { C::II, C::V1, C::V5 }));
    EXPECT_EQ(m_vm.currentLead(), C::II);
    EXPECT_EQ(m_vm.complexId(), 0);
    EXPECT_EQ(m_vm.complexCount(), 1);
    EXPECT_TRUE(m_vm.isEditable());
    EXPECT_EQ(m_vm.currentComplex(), complexNumber(0));

    // A changed value announces only the parameters.
    m_order.clear();
    m_editor.setComplexParameter(User, C::II, 0, L::QRS, 96.0);
    EXPECT_EQ(m_order.names(), QStringList { "parameters" });
    EXPECT_EQ(m_vm.currentComplex().getParameter(L::QRS), 96.0);

    // Closing leaves nothing to choose.
    m_order.clear();
    m_editor.CloseDocument();
    // Closing announces the full reset twice, each time with all six signals.
    EXPECT_EQ(m_order.names(), Reset + Reset);
    EXPECT_EQ(m_vm.currentLead(), C::None);
    EXPECT_EQ(m_vm.complexId(), -1);
    EXPECT_FALSE(m_vm.isEditable());
    EXPECT_EQ(m_vm.currentComplex(), ECGComplexLocalParameters());
}

TEST_F(ECGLocalComplexVMTest, SetLeadAnnouncesExactlyItsFourAndKeepsListAndEditable)
{
    loadShaped();
    struct Case
    {
        C lead;
        int id;
        int count;
    };
    // Not checked against the list: a lead without complexes has none chosen.
    for (const Case& c :
        std::vector<Case> { { C::V1, 0, 3 }, { C::aVF, -1, 0 }, { C::V5, 0, 2 } }) {
        SCOPED_TRACE(static_cast<int>(c.lead));
        QSignalSpy leads(&m_vm, &ECGLocalComplexVM::currentLeadChanged);
        QSignalSpy ids(&m_vm, &ECGLocalComplexVM::complexIdChanged);
        m_order.clear();
        m_vm.setLead(c.lead);
        EXPECT_EQ(m_order.names(), (QStringList { "lead", "count", "id", "parameters" }));
        EXPECT_EQ(leads.first().at(0).value<C>(), c.lead);
        EXPECT_EQ(ids.first().at(0).toInt(), c.id);
        EXPECT_EQ(m_vm.complexCount(), c.count);
        EXPECT_TRUE(m_vm.isEditable());
        EXPECT_EQ(m_vm.currentLeadList(), (QList<C> { C::II, C::V1, C::V5 }));
    }
}

TEST_F(ECGLocalComplexVMTest, ComplexSlotsActOnlyOnAnExistingComplex)
{
    loadShaped();
    m_vm.setLead(C::V1);
    QSignalSpy writes(&m_editor, &ECGDocumentEditor::documentModified);
    // V1 has the ids 0 to 2, so 3 is the first one too many and -1 is no choice.
    for (const int id : { 3, -1 }) {
        m_vm.setComplexId(id);
        EXPECT_EQ(m_vm.currentComplex(), ECGComplexLocalParameters());
        m_vm.setCurrentParameters(complexNumber(9));
        m_vm.resetParameters({ L::QRS });
        m_vm.removeCurrentComplex();
        m_vm.revertCurrentToAuto();
    }
    m_vm.setLead(C::aVF);
    m_vm.setCurrentParameters(complexNumber(9));
    EXPECT_EQ(writes.count(), 0);
    EXPECT_EQ(userComplexes(C::V1),
        (ECGComplexLocalList { complexNumber(1), complexNumber(2), complexNumber(3) }));
    // The refused write must not leave an empty entry for aVF either, which would make it look
    // like a lead with complexes.
    EXPECT_FALSE(
        m_editor.currentDocument()->complexParameters().localComplexes(User).contains(C::aVF));
}

TEST_F(ECGLocalComplexVMTest, EditsReachTheChosenComplex)
{
    loadShaped();
    m_vm.setLead(C::V1);
    // This is complex number 3, with number 53 as its automatic counterpart.
    m_vm.setComplexId(2);
    m_order.clear();

    m_vm.setCurrentParameters(complexNumber(9));
    EXPECT_EQ(userComplexes(C::V1).at(2), complexNumber(9));
    EXPECT_TRUE(m_order.names().isEmpty());

    m_vm.resetParameters({ L::dP, L::QRS, L::aT });
    EXPECT_EQ(m_order.names(), QStringList { "parameters" });
    // The values before the reset are those of complexNumber(9), just written, hence 10000 + t for
    // each type not named in the call.
    for (int t = 0; t < ECGComplexLocalParameters::TypeCount; ++t) {
        const auto type = static_cast<L>(t);
        const bool zeroed = type == L::dP || type == L::QRS || type == L::aT;
        EXPECT_EQ(userComplexes(C::V1).at(2).getParameter(type), zeroed ? 0.0 : 10000.0 + t)
            << "type " << t;
    }

    m_vm.revertCurrentToAuto();
    EXPECT_EQ(userComplexes(C::V1).at(2), complexNumber(53));
    // The neighbour at index 1 keeps its own values, so only the chosen complex was reverted.
    EXPECT_EQ(userComplexes(C::V1).at(1), complexNumber(2));
}

TEST_F(ECGLocalComplexVMTest, ChangingTheLeadsComplexesMovesTheChoiceToTheFirstListedLead)
{
    loadShaped();
    // Removing a complex of a later lead goes back to the first lead.
    m_vm.setLead(C::V1);
    m_vm.setComplexId(1);
    m_order.clear();
    m_vm.removeCurrentComplex();
    // Any change of the list chooses anew from the start: the choice does not stay at V1, although
    // V1 still has two complexes.
    EXPECT_EQ(m_order.names(), Reset);
    EXPECT_EQ(userComplexes(C::V1), (ECGComplexLocalList { complexNumber(1), complexNumber(3) }));
    EXPECT_EQ(m_vm.currentLead(), C::II);
    EXPECT_EQ(m_vm.complexId(), 0);

    // Removing the first lead's only complex: the next lead becomes first.
    m_vm.removeCurrentComplex();
    EXPECT_EQ(m_vm.currentLeadList(), (QList<C> { C::V1, C::V5 }));
    EXPECT_EQ(m_vm.currentLead(), C::V1);
    EXPECT_EQ(m_vm.complexId(), 0);
    EXPECT_EQ(m_vm.complexCount(), 2);
    EXPECT_TRUE(m_vm.isEditable());

    // Reverting a later lead.
    m_vm.setLead(C::V5);
    m_order.clear();
    m_vm.revertCurrentLead();
    EXPECT_EQ(m_order.names(), Reset);
    // The whole lead is replaced by its automatic complexes, numbers 54 and 55, and the choice
    // moves to V1, now the first lead.
    EXPECT_EQ(userComplexes(C::V5), (ECGComplexLocalList { complexNumber(54), complexNumber(55) }));
    EXPECT_EQ(m_vm.currentLead(), C::V1);

    // Removing whole leads until none is left.
    m_vm.removeCurrentLead();
    EXPECT_EQ(m_vm.currentLeadList(), QList<C> { C::V5 });
    EXPECT_EQ(m_vm.currentLead(), C::V5);
    m_vm.removeCurrentLead();
    EXPECT_TRUE(m_vm.currentLeadList().isEmpty());
    EXPECT_EQ(m_vm.currentLead(), C::None);
    EXPECT_EQ(m_vm.complexId(), -1);
    EXPECT_FALSE(m_vm.isEditable());

    // Unchecked: with no lead the editor is still asked, and changes nothing.
    QSignalSpy arrays(&m_editor, &ECGDocumentEditor::localComplexArrayChanged);
    m_vm.removeCurrentLead();
    m_vm.revertCurrentLead();
    // Each call makes the editor announce the array once, though there is no lead to change.
    EXPECT_EQ(arrays.count(), 2);
    // The automatic complexes still cover all three leads: removing and reverting touched the
    // user's alone.
    EXPECT_EQ(m_editor.currentDocument()->complexParameters().localComplexes(Auto).size(), 3);
}

} // namespace
