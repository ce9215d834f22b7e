#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

// One row of the table ImapMailMessage: one public field per column, in the column order
// of its insert statement. The default row has null UUIDs, null
// texts, invalid dates, numbers 0 and flags false.
struct DBImapMailMessage
{
    QUuid Id;
    QUuid MailBoxFromId;
    QUuid MailBoxToId;
    int MessageUidValidity = 0;
    int MessageUid = 0;
    QDateTime Received;
    QString Subject;
    int Processed = 0;
};
