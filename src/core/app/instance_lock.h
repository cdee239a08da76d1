#pragma once

#include <QString>

// One running copy of the program per data file. The lock is an advisory lock of the
// operating system on a small file beside the data file: it goes when the process ends,
// however it ends, so a crashed copy never blocks the next start.
class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Takes the lock for dataFile without waiting. False only when another copy holds it;
    // where the system has no lock to give, true without a lock (error() says why).
    bool tryLock(const QString &dataFile);
    void unlock();
    bool isLocked() const;
    QString error() const { return m_error; }

    // The lock file for a data file (qelvar.dat -> qelvar.lck), beside the file its path
    // resolves to through links.
    static QString lockFilePath(const QString &dataFile);
    // The message for a start refused because another copy has the file open.
    static QString alreadyOpenMessage(const QString &dataFile);

private:
#ifdef Q_OS_WIN
    void *m_handle = nullptr;
#else
    int m_fd = -1;
#endif
    QString m_error;
};
