#pragma once

#include <QByteArray>
#include <QString>

// A pseudo-terminal pair for tests of serial devices: the code under test
// opens the slave by its name (as a serial port), the test's simulated peer
// talks through the master. Both ends are raw (no echo, no line editing), and
// the master is non-blocking.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool isValid() const { return m_master >= 0; }
    // The slave's device path, "/dev/pts/N".
    QString slaveName() const { return m_slaveName; }
    int masterFd() const { return m_master; }

    // Writes what the pty takes now; returns the count written (0 when it is
    // full), or -1 when the master is closed or failed.
    qint64 writeMaster(const QByteArray& bytes);
    // Everything the slave side has written so far (possibly nothing).
    QByteArray readMaster();
    // Closes the master, which hangs up the slave side.
    void closeMaster();

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slaveName;
};
