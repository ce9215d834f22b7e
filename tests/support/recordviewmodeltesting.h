#pragma once

// What the suites of the record view models and their panels share: a real editor over a small
// live buffer of the test's own, seeded random records handed to it as record
// files in memory, a container that keeps a save's bytes, and a log of the
// order in which signals arrive.

#include "devices/devicemetatypes.h"
#include "devices/recordedsamplebuffer.h"
#include "files/ecgdocumentcontainer.h"
#include "files/inmemorydocumentcontainer.h"
#include "files/nelvofileformat.h"
#include "model/leadsystemconversion.h"
#include "session/ecgdocumenteditor.h"
#include "session/sessionmetatypes.h"
#include "support/qtprinters.h"
#include "support/randomecgdocument.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Readable failures.
inline void PrintTo(const PatientRecord& patient, std::ostream* out)
{
    *out << '{' << patient.familyName().toStdString() << ' ' << patient.givenName().toStdString()
         << ' ' << patient.middleName().toStdString() << ", ident " << patient.ident().toStdString()
         << ", sex " << patient.sex() << ", born "
         << patient.birthDate().toString(Qt::ISODate).toStdString() << ", " << patient.height()
         << " cm, " << patient.weight() << " kg, " << patient.medication().toStdString() << '}';
}
inline void PrintTo(ECGChannelNames lead, std::ostream* out)
{
    *out << "lead " << static_cast<int>(lead);
}

// Keeps the bytes of each save as the main record format writes them.
class BytesRecordContainer : public ECGDocumentContainer
{
public:
    explicit BytesRecordContainer(QByteArray* bytes)
        : m_bytes(bytes)
    { }

    bool canSave() override { return true; }
    using ECGDocumentContainer::SaveDocument;
    void SaveDocument(const ECGDocument& document) override
    {
        *m_bytes = NelvoFileFormat::instance()->SerializeDocument(document);
    }
    void SaveDocument(const ECGDocument& document, QObject* context,
        std::function<void(ECGIndex)>&& done) override
    {
        Q_UNUSED(context)
        Q_UNUSED(done)
        SaveDocument(document);
    }

private:
    QByteArray* m_bytes;
};

// The names of the watched signals in the order they were emitted.
class SignalOrder
{
public:
    template <typename Sender, typename Signal>
    void watch(Sender* sender, Signal signal, const char* name)
    {
        QObject::connect(sender, signal, &m_context,
            [this, name] { m_names.append(QString::fromLatin1(name)); });
    }
    QStringList names() const { return m_names; }
    void clear() { m_names.clear(); }

private:
    QObject m_context;
    QStringList m_names;
};

// The base of a test over a real editor; widget tests put it over the
// offscreen widget fixture.
template <typename Base = ::testing::Test>
class RecordEditorTest : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        registerDeviceMetaTypes();
        registerSessionMetaTypes();
    }

    static LeadSystemConversion leads()
    {
        return LeadSystemConversion(ECGLeadSystems::Standard, true);
    }
    // A seeded random record small enough to load in an instant.
    static ECGDocument record(quint32 seed)
    {
        return randomrecord::makeDocument(seed, leads(), 64);
    }
    static QByteArray bytesOf(const ECGDocument& document)
    {
        return NelvoFileFormat::instance()->SerializeDocument(document);
    }
    void loadBytes(const QByteArray& bytes)
    {
        m_editor.LoadDocument(new InMemoryDocumentContainer(bytes, NelvoFileFormat::instance()));
    }
    void load(const ECGDocument& document) { loadBytes(bytesOf(document)); }

    RecordedSampleBuffer m_buffer { 4096, nullptr };
    ECGDocumentEditor m_editor { &m_buffer, nullptr };
};

using RecordViewModelTest = RecordEditorTest<>;
