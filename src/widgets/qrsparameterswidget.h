#pragma once

#include "model/ecgcomplexlocalparameters.h"
#include "viewmodels/ecglocalcomplexvm.h"
#include "widgets/complexeditorbinding.h"

#include <QWidget>

class QEvent;
namespace Ui {
class QRSParametersWidget;
}

// The amplitudes and durations of the QRS waves of one complex of one lead.
// Bound to the view model shared with the other local editors, so all of
// them show the same lead and complex; every edit is written at once.
class QRSParametersWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QRSParametersWidget(QWidget* parent = nullptr);
    ~QRSParametersWidget() override;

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
    void changeEvent(QEvent* event) override;

private slots:
    void fillInputs();
    void readInputs();

private:
    Ui::QRSParametersWidget* m_ui = nullptr;
    ComplexEditorBinding<ECGLocalComplexVM, ECGComplexLocalParameters, ECGComplexLocalParameterTypes> m_binding;
};
