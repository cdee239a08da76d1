#pragma once

#include <QString>

// The 20-character digest that older data files keep in the user row. It is a fixed,
// keyless mapping of the first 21 bytes of the password (GBK) padded with the salt, so
// it is only ever used to recognise such a stored value; new credentials are Argon2id
// (see credential.h).
QString password_digest(const QString &password);

namespace digest {

// The 62 characters a digest is made of, in index order.
inline constexpr char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr int length = 20;

} // namespace digest
