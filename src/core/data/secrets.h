#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>

// Keys and passwords in memory: libsodium's start and the wiping of what held a secret,
// for every part of the program that handles one.
namespace secrets {

// Starts libsodium once; throws DataError when it cannot start.
void ensureSodium();

// Overwrites size bytes at bytes, in a way the compiler keeps.
void wipe(void *bytes, size_t size);
// Overwrites the characters of a string or the bytes of an array that holds a secret,
// where it owns its buffer alone (a shared buffer is wiped by its last owner), and
// empties it.
void wipe(QString &secret);
void wipe(QByteArray &secret);

// A byte copy of a secret (the UTF-8 of a text, or the bytes given) that is wiped when it
// goes out of scope.
class Bytes {
public:
    explicit Bytes(const QString &text) : m_bytes(text.toUtf8()) {}
    explicit Bytes(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    ~Bytes() { wipe(m_bytes); }
    Bytes(const Bytes &) = delete;
    Bytes &operator=(const Bytes &) = delete;
    QByteArray &bytes() { return m_bytes; }
    const char *data() const { return m_bytes.constData(); }
    qsizetype size() const { return m_bytes.size(); }

private:
    QByteArray m_bytes;
};

} // namespace secrets
