// Every edit of the record view models is in the editor's record when its
// setter returns, and stays there through a save, another record and a
// reload, with all five view models bound as the main window binds them.

#include "model/ecgcomplexparameters.h"
#include "viewmodels/ecgglobalcomplexvm.h"
#include "viewmodels/ecgglobalparametersvm.h"
#include "viewmodels/ecglocalcomplexvm.h"
#include "viewmodels/patientdatavm.h"
#include "support/recordviewmodeltesting.h"
#include "viewmodels/studydatavm.h"

#include <functional>
#include <vector>

namespace {

using C = ECGChannelNames;
using G = ECGComplexGlobalParameterTypes;
using L = ECGComplexLocalParameterTypes;
constexpr ECGParameterSource User = ECGParameterSource::USER;

// Values the record format keeps exactly: durations in steps of 1/8 ms,
// amplitudes in whole microvolts.
ECGComplexGlobalParameters globalComplex(double base)
{
    ECGComplexGlobalParameters complex;
    // Adding the enum value in eighths keeps each value on the 1/8 ms grid and makes it depend on
    // its type, so a mix-up of types shows in a comparison. The base must itself be a multiple of
    // 1/8.
    for (const G type : { G::GdP, G::GdPQ, G::GdQRS, G::GdQT, G::GRR, G::GdQTc })
        complex.setParameter(type, base + static_cast<int>(type) / 8.0);
    return complex;
}

ECGComplexLocalParameters localComplex(double base)
{
    ECGComplexLocalParameters complex;
    // Indices up to 25 get eighths, the rest whole numbers, to fit the two kinds of step. With
    // base 20, index 4 gives 20.5 and index 26 gives 20 * 10 + 26 = 226.
    for (int t = 0; t < ECGComplexLocalParameters::TypeCount; ++t)
        complex.setParameter(static_cast<L>(t), t <= 25 ? base + t / 8.0 : base * 10 + t);
    return complex;
}

// One row of the table: holds must be false on the freshly loaded record, true right after apply,
// false in the other record and true again once the saved bytes are loaded. It is handed the
// document, so it judges the record and not what a view model shows.
struct Edit
{
    const char* name;
    std::function<void()> apply;
    std::function<bool(const ECGDocument&)> holds;
};

class RecordWriteThroughTest : public RecordViewModelTest
{
protected:
    // A record with two user complexes over all leads and two in lead I.
    ECGDocument shaped(quint32 seed, double base)
    {
        ECGDocument document = record(seed);
        ECGComplexParameters parameters = document.complexParameters();
        // The second complex is based one higher than the first, so an edit or a read that lands
        // on the wrong entry gives a different value.
        parameters.setUserComplexParameters(
            ECGComplexGlobalList { globalComplex(base), globalComplex(base + 1) });
        ECGComplexLocalMap locals;
        locals[C::I] = ECGComplexLocalList { localComplex(base), localComplex(base + 1) };
        parameters.setUserComplexParameters(locals);
        document.setComplexParameters(parameters);
        return document;
    }

    // The view models share the editor of the base fixture, which is built before them and
    // destroyed after them. All five stay bound in every case, so an edit through one runs with
    // the other four attached.
    PatientDataVM m_patient { nullptr, &m_editor };
    StudyDataVM m_study { nullptr, &m_editor };
    EcgGlobalParametersVM m_parameters { nullptr, &m_editor };
    ECGGlobalComplexVM m_globalComplex { &m_editor, nullptr };
    ECGLocalComplexVM m_localComplex { &m_editor, nullptr };
};

TEST_F(RecordWriteThroughTest, EveryEditIsInTheRecordAtOnceAndSurvivesSaveAndReload)
{
    const QDate born(1961, 4, 12);
    const auto patient = [](const ECGDocument& d) { return d.patientRecord(); };
    const auto userGlobal
        = [](const ECGDocument& d) { return d.complexParameters().globalComplexes(User).value(0); };
    const auto userLocal = [](const ECGDocument& d) {
        return d.complexParameters().localComplexes(User).value(C::I).value(0);
    };
    // The lambdas capture locals and fixture members by reference, so the table must not outlive
    // the test body. Each new value has to differ from what the record of seed 71 holds. The angle
    // cases also fix the conversion to whole numbers: -200.5 is read back as -200 and 250.9 as
    // 250, the fraction dropped towards zero.
    const std::vector<Edit> edits {
        { "given name", [&] { m_patient.setGivenName("Иван"); },
            [&](const ECGDocument& d) { return patient(d).givenName() == "Иван"; } },
        { "family name", [&] { m_patient.setFamilyName("Петров"); },
            [&](const ECGDocument& d) { return patient(d).familyName() == "Петров"; } },
        { "middle name", [&] { m_patient.setMiddleName("Ильич"); },
            [&](const ECGDocument& d) { return patient(d).middleName() == "Ильич"; } },
        { "ident", [&] { m_patient.setIdent("A-17"); },
            [&](const ECGDocument& d) { return patient(d).ident() == "A-17"; } },
        { "sex", [&] { m_patient.setSex(77); },
            [&](const ECGDocument& d) { return patient(d).sex() == 77; } },
        { "birth date", [&] { m_patient.setBirthDate(born); },
            [&](const ECGDocument& d) { return patient(d).birthDate() == born; } },
        { "height", [&] { m_patient.setHeight(199); },
            [&](const ECGDocument& d) { return patient(d).height() == 199; } },
        { "weight", [&] { m_patient.setWeight(150); },
            [&](const ECGDocument& d) { return patient(d).weight() == 150; } },
        { "medication", [&] { m_patient.setMedication("аспирин"); },
            [&](const ECGDocument& d) { return patient(d).medication() == "аспирин"; } },
        { "conclusion", [&] { m_study.setConclusionText("Ритм синусовый."); },
            [](const ECGDocument& d) { return d.study().conclusion() == "Ритм синусовый."; } },
        { "P angle", [&] { m_parameters.setAutoAngleP(-200.5); },
            [](const ECGDocument& d) { return d.autoGlobalEcgParameters().angleP() == -200; } },
        { "QRS angle", [&] { m_parameters.setAutoAngleQRS(271.0); },
            [](const ECGDocument& d) { return d.autoGlobalEcgParameters().angleQRS() == 271; } },
        { "T angle", [&] { m_parameters.setAutoAngleT(250.9); },
            [](const ECGDocument& d) { return d.autoGlobalEcgParameters().angleT() == 250; } },
        { "respiration rate", [&] { m_parameters.setAutoRespRate(97); },
            [](const ECGDocument& d) { return d.autoGlobalRheoParameters().respRate() == 97; } },
        { "global complex", [&] { m_globalComplex.setCurrentParameters(globalComplex(300.0)); },
            [&](const ECGDocument& d) { return userGlobal(d) == globalComplex(300.0); } },
        { "global reset", [&] { m_globalComplex.resetCurrentComplex(); },
            [&](const ECGDocument& d) {
                // The reset is partial: the QRS value, loaded as 20 plus some eighths, becomes 0,
                // while GRR must not.
                return userGlobal(d).getParameter(G::GdQRS) == 0.0
                    && userGlobal(d).getParameter(G::GRR) != 0.0;
            } },
        { "local complex", [&] { m_localComplex.setCurrentParameters(localComplex(300.0)); },
            [&](const ECGDocument& d) { return userLocal(d) == localComplex(300.0); } },
        { "local reset",
            [&] {
                m_localComplex.resetParameters({ L::QRS, L::aR });
            },
            [&](const ECGDocument& d) {
                return userLocal(d).getParameter(L::QRS) == 0.0
                    && userLocal(d).getParameter(L::aR) == 0.0
                    && userLocal(d).getParameter(L::QT) != 0.0;
            } },
    };

    const QByteArray other = bytesOf(shaped(72, 40.0));
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        // A fresh load for each case keeps the cases independent: a reset works on the values
        // based on 20, not on the 300 written by the case before it.
        load(shaped(71, 20.0));
        // Were the value there already, the checks after the edit would pass even if the setter
        // did nothing.
        ASSERT_FALSE(edit.holds(*m_editor.currentDocument()));

        // No turn of the event loop between the edit and the check.
        edit.apply();
        EXPECT_TRUE(edit.holds(*m_editor.currentDocument()));

        QByteArray saved;
        m_editor.SaveDocument(new BytesRecordContainer(&saved));
        ASSERT_FALSE(saved.isEmpty());
        loadBytes(other);
        // This shows that the edit did not leak into the next record, and that the value found
        // after the last load comes from the saved bytes.
        EXPECT_FALSE(edit.holds(*m_editor.currentDocument()));
        loadBytes(saved);
        EXPECT_TRUE(edit.holds(*m_editor.currentDocument()));
    }
}

} // namespace
