#pragma once

#include "model/ecgcomplexlocalparameters.h"
#include "viewmodels/ecglocalcomplexvm.h"
#include "widgets/complexeditorbinding.h"

#include <QWidget>

class QAbstractButton;
class QComboBox;
class QEvent;

// What the local complex editors (P and PQ, QRS, ST and T) share: bound to
// the view model shared with the other local editors, so all of them show the
// same lead and complex; every edit is written at once. An editor builds its
// form, adds its inputs to the binding and hands its chooser and buttons to
// connectForm; it starts disabled.
class LocalComplexEditorWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LocalComplexEditorWidget(QWidget* parent = nullptr);
    ~LocalComplexEditorWidget() override;

    // Binds the view model (an earlier one is disconnected); nothing is
    // pulled at once.
    void setVM(ECGLocalComplexVM* pVM);

public slots:
    void onComplexIdSet(int id);
    void onComplexCountChanges();
    void onComplexIdChanges(int id);
    void onEditableChanged();
    // Nothing to do: the dock panel follows the lead list.
    void onLeadListChanges();
    // Removes the whole current complex of the lead, every editor's values.
    void onRemoveComplex();
    // Zeroes the values this editor shows.
    void onResetParameters();

protected:
    using Binding = ComplexEditorBinding<ECGLocalComplexVM, ECGComplexLocalParameters,
                                         ECGComplexLocalParameterTypes>;
    // From the shown unit to the held one: amplitudes are held in microvolts.
    static constexpr double kMillivolt = 1000.0;
    static constexpr double kMillisecond = 1.0;

    Binding& binding() { return m_binding; }
    // Sets the chooser and connects it, the inputs added so far and the two
    // buttons; disables the editor until the view model says it is editable.
    void connectForm(QComboBox* chooser, QAbstractButton* clear, QAbstractButton* remove);
    // The form's texts again, after a change of language.
    virtual void retranslateForm() = 0;
    void changeEvent(QEvent* event) override;

private slots:
    void fillInputs();
    void readInputs();

private:
    Binding m_binding;
};
