#pragma once

#include <QString>

// What the user row keeps in 密码. New values are Argon2id strings from libsodium. A
// value of 20 digest characters is the older password digest: it still verifies, so
// that existing data files open, and the login replaces it with the Argon2id form.
// Passwords passed in here are never kept; their byte copies are wiped after use.

// An Argon2id string for the password (interactive limits). Throws DataError when the
// hash cannot be made (out of memory), so the command that asked shows it.
QString makeCredential(const QString &password);

// Whether the password matches the stored value, in either form. Anything else stored
// (empty, damaged) matches no password.
bool verifyCredential(const QString &stored, const QString &password);

// 20 characters, each from the digest alphabet.
bool isLegacyDigest(const QString &stored);

// The stored value should be rewritten with makeCredential() once the password is known:
// a legacy digest, or an Argon2id string made with other limits.
bool credentialNeedsUpgrade(const QString &stored);

// No password set: the stored value matches the empty password.
bool hasNoPassword(const QString &stored);
