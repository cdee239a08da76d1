#pragma once

#include "data/secrets.h"

#include <QByteArray>
#include <QString>

// The key of the data file when the user has set a password. Without a password the file
// is keyed with the [data] password setting; with one, with a raw key derived from the
// password by Argon2id. The raw key is given to the engine together with the file's salt
// ("x'<key><salt>'"), and the engine writes that salt, in clear, as the first 16 bytes of
// the file: the salt can be read before the key is known, and a re-key picks a new one.
// The salt is 12 random bytes and a 4-byte tag of them, so a file keyed with a password is
// told from a damaged file or one keyed with another passphrase (both look random too).
//
// Key texts and passwords are never logged or shown; the buffers that held them are wiped.
namespace filekey {

inline constexpr int saltBytes = 16;
inline constexpr int keyBytes = 32;

// The first 16 bytes of the data file, or an empty array when it is shorter.
QByteArray readSalt(const QString &dataFile);

// A new salt for a file about to be keyed: 12 random bytes and their tag.
QByteArray newSalt();

// The engine's key text for the password and salt: "x'" + 64 hex digits of the
// Argon2id key + 32 hex digits of the salt + "'". Throws DataError when the derivation
// cannot run (out of memory).
QString keyFor(const QString &password, const QByteArray &salt);

// Whether the key text is one made by keyFor (not the [data] password setting).
bool isPasswordKey(const QString &key);

// Whether the password derives the key text, with the salt the text carries: one
// derivation and a constant-time comparison.
bool passwordMatches(const QString &password, const QString &key);

// Whether the bytes begin with a salt made by newSalt().
bool isPasswordSalt(const QByteArray &head);

// A file that is keyed with a password by this program: a whole number of the engine's
// smallest pages long, beginning with a salt of newSalt().
bool looksPasswordKeyed(const QString &dataFile);

// Whether the data file must be opened with the user's password: it looks password-keyed
// and does not open with plainKey (the [data] password setting). A missing file is made
// fresh, and a damaged one gets its own message when it fails to open.
bool needsPassword(const QString &dataFile, const QString &plainKey);

// The one wiping of a key or a password (data/secrets.h), under the name the users' code
// knows it by.
using secrets::wipe;

// The derivation's limits. The program always uses the defaults; the suites lower them
// so a test does not spend seconds per derivation.
void setLimitsForTests(unsigned long long opsLimit, size_t memLimit);
void restoreDefaultLimits();

} // namespace filekey
