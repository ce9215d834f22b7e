/*
 * Opens a pseudo-terminal, puts it into raw mode and moves bytes through the master without
 * blocking. The constructor does all the set-up; later calls check the master descriptor, where -1
 * means closed or never opened. The slave descriptor is held until destruction, so closeMaster()
 * does not release it.
 */
#include "support/ptypair.h"

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    char name[128] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    m_slaveName = QString::fromLocal8Bit(name);
    termios settings {};
    if (::tcgetattr(m_slave, &settings) == 0) {
        ::cfmakeraw(&settings);
        ::tcsetattr(m_slave, TCSANOW, &settings);
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // The slave stays open here too, so the master does not see a hang-up
    // while the code under test has its port closed.
}

PtyPair::~PtyPair()
{
    closeMaster();
    if (m_slave >= 0) {
        ::close(m_slave);
    }
}

qint64 PtyPair::writeMaster(const QByteArray& bytes)
{
    if (m_master < 0) {
        return -1;
    }
    const ssize_t written = ::write(m_master, bytes.constData(), static_cast<size_t>(bytes.size()));
    if (written < 0) {
        // A full pty counts as 0 bytes written, not as a failure, so the caller can keep its bytes
        // and try again.
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
    return written;
}

QByteArray PtyPair::readMaster()
{
    QByteArray result;
    if (m_master < 0) {
        return result;
    }
    char chunk[4096];
    for (;;) {
        const ssize_t count = ::read(m_master, chunk, sizeof chunk);
        if (count <= 0) {
            break;
        }
        result.append(chunk, static_cast<int>(count));
    }
    return result;
}

void PtyPair::closeMaster()
{
    if (m_master >= 0) {
        ::close(m_master);
        // Lets the destructor run after an explicit close without closing the descriptor twice.
        m_master = -1;
    }
}
