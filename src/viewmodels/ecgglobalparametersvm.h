#pragma once

#include <QObject>
#include <QPointer>
#include <QtGlobal>

class ECGDocument;
class ECGDocumentEditor;

// The automatic global values of the current record for the basic parameters
// panel: heart rate and RR statistics, respiration rate and the P, QRS and T
// axis angles, as the record holds them (the analysis computed the axes).
// It keeps the values last read and announces all ten whenever a record is
// created, closed or loaded and whenever the record's global complex
// parameters change. The angle and respiration edits write into the record
// through the editor, which brings that announcement. GUI thread only.
class EcgGlobalParametersVM : public QObject
{
    Q_OBJECT
public:
    // A null editor stands for the program's one.
    explicit EcgGlobalParametersVM(QObject* parent, ECGDocumentEditor* editor = nullptr);

    // Beats per minute.
    int autoHR() const { return m_autoHR; }
    // Milliseconds.
    int autoRRMin() const { return m_autoRRMin; }
    int autoRRMax() const { return m_autoRRMax; }
    int autoRRAvg() const { return m_autoRRAvg; }
    int autoRRDelta() const { return m_autoRRDelta; }
    // Minimum over maximum RR interval.
    double autoRRMinMax() const { return m_autoRRMinMax; }
    int autoRespRate() const { return m_autoRespRate; }
    // Whole degrees.
    qint16 autoAngleP() const { return m_autoAngleP; }
    qint16 autoAngleQRS() const { return m_autoAngleQRS; }
    qint16 autoAngleT() const { return m_autoAngleT; }

public slots:
    // Every call writes, an equal value too.
    void setAutoRespRate(int value);
    // The angle truncated toward zero; every call writes, an equal value
    // too. A value that is not a number, endless or outside the range of a
    // 16-bit angle is refused with a debug line.
    void setAutoAngleP(double value);
    void setAutoAngleQRS(double value);
    void setAutoAngleT(double value);

signals:
    void autoHRChanged();
    void autoRRMinChanged();
    void autoRRMaxChanged();
    void autoRRAvgChanged();
    void autoRRDeltaChanged();
    void autoRRMinMaxChanged();
    void autoRespRateChanged();
    void autoAnglePChanged();
    void autoAngleQRSChanged();
    void autoAngleTChanged();

private slots:
    void onDocumentChanges(ECGDocumentEditor* pEditor, ECGDocument* pDocument);
    void updateAutoEcgParameters();
    void updateAutoRespParameters();

private:
    void setAngle(qint16& angle, double value, const char* setter);

    QPointer<ECGDocumentEditor> m_editor;

    int m_autoHR = 0;
    int m_autoRRMin = 0;
    int m_autoRRMax = 0;
    int m_autoRRAvg = 0;
    int m_autoRRDelta = 0;
    double m_autoRRMinMax = 0.0;
    int m_autoRespRate = 0;
    qint16 m_autoAngleP = 0;
    qint16 m_autoAngleQRS = 0;
    qint16 m_autoAngleT = 0;
};
