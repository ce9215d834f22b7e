#pragma once

#include "model/ecgcomplexlocalparameters.h"
#include "model/ecgenumerations.h"

#include <QList>
#include <QObject>
#include <QPointer>

class ECGDocument;
class ECGDocumentEditor;

// Choosing a lead and one of its user complexes in the current record, and
// editing that complex, for the PQ, QRS and ST panels. It keeps the chosen
// lead (None: no lead), complex id (-1: none) and whether there is anything
// to edit; values are read from the editor, and every edit goes through the
// editor, whose announcements bring the view model's. Whenever the leads'
// complexes change in number the choice moves to the first listed lead. The
// automatic complexes are reached only by reverting to them. GUI thread only.
class ECGLocalComplexVM : public QObject
{
    Q_OBJECT
public:
    // A null editor stands for the program's one (not owned).
    ECGLocalComplexVM(ECGDocumentEditor* editor, QObject* parent);

    // The leads that hold at least one user complex, in ascending order.
    QList<ECGChannelNames> currentLeadList() const;
    ECGChannelNames currentLead() const { return m_lead; }
    int complexId() const { return m_complexId; }
    // The user complexes of the current lead.
    int complexCount() const;
    // All zeros unless the lead and id name a complex.
    ECGComplexLocalParameters currentComplex() const;
    // Set by the last announcement of the lead list: some lead holds user
    // complexes.
    bool isEditable() const { return m_editable; }

public slots:
    // Neither checked against the list nor changing it or the editable flag;
    // chooses the lead's first complex, or none.
    void setLead(ECGChannelNames lead);
    // Stored as given, without a range check.
    void setComplexId(int id);
    // The complex slots act only while the lead and id name a complex.
    void setCurrentParameters(const ECGComplexLocalParameters& value);
    // Zeroes the listed values of the chosen complex.
    void resetParameters(QList<ECGComplexLocalParameterTypes> paramList);
    void removeCurrentComplex();
    void revertCurrentToAuto();
    // The lead slots leave their checks to the editor.
    void removeCurrentLead();
    void revertCurrentLead();

signals:
    void leadListChanged();
    void currentLeadChanged(ECGChannelNames lead);
    void complexCountChanged();
    void complexIdChanged(int id);
    void complexParametersChanged();
    void editableChanged();

private slots:
    void onDocumentLocalComplexArrayChanged(ECGDocumentEditor* pEditor, ECGDocument* pDocument);
    void onDocumentLocalParametersChanged(ECGDocumentEditor* pEditor, ECGDocument* pDocument);
    void onComplexDataLoaded(ECGDocumentEditor* pEditor, ECGDocument* pDocument);

private:
    bool isValid() const;
    // Chooses the first listed lead and its first complex (or nothing) and
    // announces everything.
    void reset();

    QPointer<ECGDocumentEditor> m_editor;
    ECGChannelNames m_lead = ECGChannelNames::None;
    int m_complexId = -1;
    bool m_editable = false;
};
