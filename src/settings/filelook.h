#pragma once

#include <QString>

#include <functional>

// What one look at a path (stat(2) or lstat(2)) found: something is there,
// nothing is there, or nothing is known because the look itself failed.
//
// Only "no such file" (ENOENT, a folder on the way missing or not a folder:
// ENOTDIR) says that nothing is there. Any other error of the system (a
// failing disk, a network folder gone, no permission) says nothing about the
// path, which may well be taken: a caller that needs a free name, or wants
// to know whether a removal is due, treats it as a failure with its reason,
// never as "absent".
class FileLook
{
public:
    enum class Outcome : quint8 { Present, Absent, Unknown };
    enum class Links : quint8 { Follow, Keep };
    // Test seam: asked before the look with "stat" (links followed) or
    // "lstat" (a link itself); a non-zero answer is taken as the errno of
    // the look, which is then not made.
    using FaultHook = std::function<int(const char* call)>;

    static FileLook at(const QString& path, Links links = Links::Follow, const FaultHook& fault = {});

    Outcome outcome() const { return m_outcome; }
    bool present() const { return m_outcome == Outcome::Present; }
    bool absent() const { return m_outcome == Outcome::Absent; }
    bool unknown() const { return m_outcome == Outcome::Unknown; }
    // The errno of a look that found nothing or failed; 0 when present.
    int error() const { return m_error; }
    // The system's reason of a look that failed or found nothing; empty when
    // something is there.
    QString reason() const;

    // Of what is there (all false or 0 when nothing is known).
    bool isDirectory() const { return m_directory; }
    bool isRegularFile() const { return m_regular; }
    bool isSymLink() const { return m_symLink; }
    uint owner() const { return m_owner; }
    // The permission bits (mode & 07777).
    uint permissions() const { return m_permissions; }
    qint64 size() const { return m_size; }

    // Whether `error` is one of the errors that say nothing is there.
    static bool isNoSuchFile(int error);
    // The system's text for an errno.
    static QString systemReason(int error);

private:
    FileLook() = default;

    Outcome m_outcome = Outcome::Unknown;
    int m_error = 0;
    bool m_directory = false;
    bool m_regular = false;
    bool m_symLink = false;
    uint m_owner = 0;
    uint m_permissions = 0;
    qint64 m_size = 0;
};
