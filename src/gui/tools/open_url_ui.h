#pragma once

#include <QString>

// Hands an address to the desktop's default handler; whether it opens is not examined.

// Opens a web address after the "http://" completion of wzhAddress; an empty address
// does nothing.
void wzh_dakai(const QString &address);

// Starts a new mail to the address (no subject or body); an empty address does nothing.
void openMail(const QString &address);
