#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class EcgFeaturesVM;
class QGridLayout;
class QLabel;

// Status letters: the three findings (pacemaker, broken electrodes,
// arrhythmia) and ten electrodes, each a label whose "status" property
// ("ok", "warning", "error", "disabled", "unknown") selects its look in the
// application style sheet.
class ECGFeaturesWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ECGFeaturesWidget(QWidget* parent = nullptr);

    // Drops the earlier view model; null unbinds.
    void setVM(EcgFeaturesVM* pVM);

    // 0-2 the finding letters, 3-12 the electrodes R to V6.
    QLabel* indicatorLabel(int column) const { return m_labels.value(column); }

public slots:
    void OnPacemakerChanged();
    void OnLeadBreakChanged();
    void OnArrhythmiaChanged();
    void OnAvailableLeadsChanged();
    void OnEnabledLeadsChanged();

protected:
    QLabel* addIndicatorLabel(const QString& text, int column);
    void setIndicatorStatus(QLabel* label, const QString& status);

private:
    void updateLeadLabels();
    void setFinding(int column, bool detected);

    QPointer<EcgFeaturesVM> m_vm;
    QGridLayout* m_layout = nullptr;
    QList<QLabel*> m_labels;
    int m_availableLeads = 0;
    int m_enabledLeads = 0;
};
