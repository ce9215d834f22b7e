#pragma once

// One set of automatic analysis results, as the print side keeps them: per
// standard lead (index 0..11 for I, II, III, aVR, aVL, aVF, V1..V6) the wave
// mark positions and the measured values of every cardio cycle, the lists and
// counts over all leads, and the diagnosis codes with the table of their
// texts. Amplitudes are microvolts, durations and intervals milliseconds.
//
// The set is empty exactly while `freq` is 0. It is filled from the analysis
// library's text dump (parseTextOutput, parseXmlOutput) or from the analysis
// records of a record container (loadFromFile); it prints itself as text
// tables, as an XML-like text (printXML), and stores itself in a container
// under the main record format's own analysis records (saveToFile).
//
// Lists are implicitly shared: copying a set copies no element data.

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>

class cardioFile;

class MirvanData : public QObject
{
    Q_OBJECT
public:
    static constexpr int LeadCount = 12;
    // The largest dump file that parseTextOutput reads.
    static constexpr qint64 MaxDumpBytes = 256 * 1024 * 1024;

    // An empty set with the known-diagnosis table filled.
    explicit MirvanData(QObject* parent = nullptr);
    // A copy holds every value of the other set and has no parent: taking
    // the other's parent would let that parent delete a set held by value.
    MirvanData(const MirvanData& other);
    // Copies every value; the set keeps its own parent. Lists that already
    // share their storage with the other's are left alone.
    MirvanData& operator=(const MirvanData& other);
    ~MirvanData() override;

    // --- Reset and emptiness ---
    // Every result field to its empty value (`leads` 12); the known-diagnosis
    // table and the parent are not touched.
    void clear();
    // True exactly when `freq` equals 0 (also -0.0); NaN counts as filled.
    bool isEmpty() const;
    // Replaces the table by the 26 known diagnosis texts.
    void fillKnownDiagnozes();

    // --- Axis angles ---
    // The angle in degrees, in [0, 360), of lead I value a and aVF value b.
    static double getAngleAVF(double a, double b);
    double getAngleP() const;
    double getAngleQRS() const;
    double getAngleT() const;
    // The class of the QRS axis in words; empty when a net value is not a number.
    QString getAngleText() const;
    // The arithmetic mean of every value, zeros included; 0 for an empty
    // list. The tables and the axes take the mean of the present (non-zero)
    // values instead (resulttable::presentMean).
    static double getAverageInterval(const QVector<double>& values);
    static double averageInterval(const QVector<double>& values);

    // --- Printed tables ---
    QStringList getAllDataTable() const;
    QStringList getDiagnozeTable() const;
    QString getDiagnozeText(int code) const;
    QStringList getGlobalTable() const;
    QStringList getAmplitudeTable() const;
    QStringList getIntervalsTable() const;

    // --- Text dump ---
    // Reads a dump file (at most MaxDumpBytes) through parseXmlOutput; every
    // failure is a debug line and leaves the set empty.
    void parseTextOutput(QString fileName);
    // Fills the set from the block between "---DUMP DATAIZMER---" and
    // "---DUMP END---" of the text.
    void parseXmlOutput(const QString& text);
    // The whole set as tagged text (a form of its own, which parseXmlOutput
    // does not read).
    QString printXML() const;

    static QString valueToXml(double value, const QString& tag);
    static QString valueToXml(int value, const QString& tag);
    static QString vectorToXml(const QVector<double>& values, const QString& tag);
    static QString vectorToXml(const QVector<int>& values, const QString& tag);
    static QString parseStringBetween(const QString& text, const QString& opening, const QString& closing);
    static QString parseXmlValue(const QString& text, const QString& tag);
    static QVector<double> parseXmlDoubleVector(const QString& text, const QString& tag);
    static QVector<int> parseXmlIntVector(const QString& text, const QString& tag);
    static QVector<double> parseDoubleVector(const QString& text, const QString& key, const QString& opening,
                                             const QString& closing);
    static QVector<int> parseIntVector(const QString& text, const QString& key, const QString& opening,
                                       const QString& closing);

    // --- Storage in a record container ---
    // The set is stored under the main record format's analysis records,
    // with the format's own encodings: the automatic results under the AUTO
    // codes and a manual copy under the USER codes. A USER lead index holds
    // the copy only where the container's lead system puts the same standard
    // lead there. A null container is ignored.

    // Removes the set's records; then, unless the set is empty, writes the
    // axis angles, the diagnosis codes, the AUTO records and the manual copy.
    void saveToFile(cardioFile* file) const;
    // Writes the manual copy only.
    void saveAsManual(cardioFile* file) const;
    // The set from the AUTO records, the diagnosis codes and record 25.
    void loadFromFile(cardioFile* file);
    // Removes exactly the records that saveToFile writes.
    void clearInFile(cardioFile* file) const;
    // Whether the container holds a QRS count above 0.
    bool isAutoAnalizeExists(cardioFile* file) const;
    // Resets the set; no file is opened.
    void loadFromFile(QString name);
    void createFromFile(QString name);

    // 16-bit value lists: each value truncated toward zero, low 16 bits kept;
    // NaN and values outside the 32-bit range give 0.
    static QVector<short> convertToMks(const QVector<double>& values);
    static void saveAiListToFile(cardioFile* file, unsigned short code, const QVector<double>& values);
    static void loadAiListFromFile(cardioFile* file, unsigned short code, QVector<double>& values);

    // --- The results ---
    double gain = 0.0;
    double freq = 0.0;
    int leads = LeadCount;
    int KolR[LeadCount] = {};

    // Mark positions (sample indexes) per lead.
    QVector<int> P0[LeadCount];
    QVector<int> P[LeadCount];
    QVector<int> P1[LeadCount];
    QVector<int> Ph[LeadCount];
    QVector<int> P2[LeadCount];
    QVector<int> N[LeadCount];
    QVector<int> Q[LeadCount];
    QVector<int> R0[LeadCount];
    QVector<int> r[LeadCount];
    QVector<int> rh[LeadCount];
    QVector<int> R[LeadCount];
    QVector<int> R1[LeadCount];
    QVector<int> Rh[LeadCount];
    QVector<int> Rhh[LeadCount];
    QVector<int> Rhhh[LeadCount];
    QVector<int> R2[LeadCount];
    QVector<int> S0[LeadCount];
    QVector<int> s[LeadCount];
    QVector<int> sh[LeadCount];
    QVector<int> S[LeadCount];
    QVector<int> S1[LeadCount];
    QVector<int> S2[LeadCount];
    QVector<int> Sh[LeadCount];
    QVector<int> Shh[LeadCount];
    QVector<int> J[LeadCount];
    QVector<int> T0[LeadCount];
    QVector<int> T[LeadCount];
    QVector<int> T1[LeadCount];
    QVector<int> Th[LeadCount];
    QVector<int> T2[LeadCount];

    // Amplitudes per lead, in microvolts.
    QVector<double> aIzol[LeadCount];
    QVector<double> aP[LeadCount];
    QVector<double> aP1[LeadCount];
    QVector<double> aP2[LeadCount];
    QVector<double> aN[LeadCount];
    QVector<double> aQ[LeadCount];
    QVector<double> ar[LeadCount];
    QVector<double> arh[LeadCount];
    QVector<double> aR[LeadCount];
    QVector<double> aR1[LeadCount];
    QVector<double> aR2[LeadCount];
    QVector<double> as[LeadCount];
    QVector<double> ash[LeadCount];
    QVector<double> aS[LeadCount];
    QVector<double> aS1[LeadCount];
    QVector<double> aS2[LeadCount];
    QVector<double> aJ[LeadCount];
    QVector<double> aST1[LeadCount];
    QVector<double> aST2[LeadCount];
    QVector<double> aST3[LeadCount];
    QVector<double> aT[LeadCount];
    QVector<double> aT1[LeadCount];
    QVector<double> aT2[LeadCount];
    QVector<double> aTp[LeadCount];
    QVector<double> aTm[LeadCount];

    // Intervals and durations per lead, in milliseconds.
    QVector<double> RR[LeadCount];
    QVector<double> QT[LeadCount];
    QVector<double> QTc[LeadCount];
    QVector<double> dP[LeadCount];
    QVector<double> dP1[LeadCount];
    QVector<double> dP2[LeadCount];
    QVector<double> dQ[LeadCount];
    QVector<double> PQint[LeadCount];
    QVector<double> PQseg[LeadCount];
    QVector<double> QRS[LeadCount];
    QVector<double> ST[LeadCount];
    QVector<double> dT[LeadCount];
    QVector<double> dT1[LeadCount];
    QVector<double> dT2[LeadCount];
    QVector<double> dr[LeadCount];
    QVector<double> drh[LeadCount];
    QVector<double> dR[LeadCount];
    QVector<double> dR1[LeadCount];
    QVector<double> dR2[LeadCount];
    QVector<double> ds[LeadCount];
    QVector<double> dsh[LeadCount];
    QVector<double> dS[LeadCount];
    QVector<double> dS1[LeadCount];
    QVector<double> dS2[LeadCount];
    QVector<double> RPEAK[LeadCount];
    QVector<double> INTDEF[LeadCount];

    // Over all leads.
    QVector<double> GdP;
    QVector<double> GdPQ;
    QVector<double> GdQRS;
    QVector<double> GdQT;
    QVector<double> GRR;
    QVector<double> GdQTc;
    QVector<int> inP;
    QVector<int> ieP;
    QVector<int> inQRS;
    QVector<int> ieQRS;
    QVector<int> ieT;
    int flag_QTc = 0;
    int KolG_P = 0;
    int KolG_PQ = 0;
    int KolG_QRS = 0;
    int KolG_QT = 0;
    int KolQRS = 0;
    int diag_count = 0;
    QVector<int> diag;

    QMap<int, QString> knownDiagnozes;

private:
    void copyResults(const MirvanData& other);
    // The net QRS value of a lead: mean aR + mean aS + mean aQ, each over the
    // present values (S and Q are stored signed, so this is R less their
    // depths).
    double netQRS(int lead) const;
    // Whether USER lead index k + 1 of the container holds standard lead k.
    static std::array<bool, LeadCount> manualLeads(const cardioFile& file);
    void writeRecords(cardioFile& file, bool automatic, const std::array<bool, LeadCount>& leadsOn) const;
};
