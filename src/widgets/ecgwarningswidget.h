#pragma once

#include <QPointer>
#include <QWidget>

class EcgWarningsVM;
class QGridLayout;
class QLabel;

// Up to three warning lines, each a warning icon and a fixed text: a detected
// pacemaker, broken electrodes, a detected arrhythmia. A line shows while its
// finding holds; the lines are independent. Only displays.
class EcgWarningsWidget : public QWidget
{
    Q_OBJECT

public:
    enum Row { PacemakerRow = 0, LeadBreakRow = 1, ArrhythmiaRow = 2 };

    explicit EcgWarningsWidget(QWidget* parent = nullptr);

    // Drops the earlier view model's three signals; null unbinds.
    void setVM(EcgWarningsVM* pVM);

    QLabel* iconLabel(int row) const { return m_icons.value(row); }
    QLabel* textLabel(int row) const { return m_texts.value(row); }

public slots:
    void OnPacemakerChanges();
    void OnLeadBreakChanges();
    void OnArrhythmiaChanges();

protected:
    QLabel* addIconLabel(int row);
    QLabel* addTextLabel(const QString& text, int row);
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showRow(int row, bool visible);

    QPointer<EcgWarningsVM> m_vm;
    QGridLayout* m_layout = nullptr;
    QList<QLabel*> m_icons;
    QList<QLabel*> m_texts;
};
