#pragma once

// A container that hands the editor a given record; it saves nowhere.

#include "files/ecgdocumentcontainer.h"
#include "model/ecgdocument.h"

class HeldRecord : public ECGDocumentContainer
{
public:
    explicit HeldRecord(const ECGDocument& record)
        : m_record(record)
    { }
    bool canLoad() override { return true; }
    ECGDocument LoadDocument() override { return m_record; }

private:
    ECGDocument m_record;
};
