#pragma once

#include "model/ecgcomplexglobalparameters.h"

#include <QObject>
#include <QPointer>

class ECGDocument;
class ECGDocumentEditor;

// Choosing and editing the user's all-lead complexes of the current record
// for the global parameters panel. It keeps only the chosen complex id (-1:
// none); counts and values are read from the editor, and every edit goes
// through the editor, whose announcements bring the view model's. The
// automatic complexes are reached only by reverting to them. GUI thread only.
class ECGGlobalComplexVM : public QObject
{
    Q_OBJECT
public:
    // A null editor stands for the program's one (not owned).
    ECGGlobalComplexVM(ECGDocumentEditor* editor, QObject* parent);

    int complexCount() const;
    int complexId() const { return m_complexId; }
    // All zeros unless the id names a complex.
    ECGComplexGlobalParameters currentParameters() const;
    // The record holds user complexes.
    bool isEditable() const;

public slots:
    // Stored as given, without a range check.
    void setComplexId(int id);
    // The edit, remove, revert and reset slots act only while the id names a
    // complex.
    void setCurrentParameters(const ECGComplexGlobalParameters& value);
    void removeCurrentComplex();
    void revertCurrentToAuto();
    // Zeroes P, PQ, QRS and QT of the chosen complex.
    void resetCurrentComplex();
    void removeAll();

signals:
    void complexCountChanged();
    void complexIdChanged(int id);
    void complexParametersChanged();
    void editableChanged();

private slots:
    void onDocumentGlobalComplexArrayChanged(ECGDocumentEditor* pEditor, ECGDocument* pDocument);
    void onComplexParametersChanged(ECGDocumentEditor* pEditor, ECGDocument* pDocument);
    void onComplexDataLoaded(ECGDocumentEditor* pEditor, ECGDocument* pDocument);

private:
    bool isValidId() const;
    // Chooses the first complex (or none) and announces everything.
    void reset();

    QPointer<ECGDocumentEditor> m_editor;
    int m_complexId = -1;
};
