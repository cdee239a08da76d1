#pragma once

#include "tools/vcard.h"

#include <QByteArray>
#include <QString>

// A contact between the record and the server's card: the three-way merge of a record
// changed on both sides, and the card written for a record, which keeps what the server's
// card held that no column takes (a photo, a labelled number, a second address) as the
// server sent it.
namespace contact_sync {

struct Merged {
    ContactValues values;
    bool conflict = false; // a field both sides changed differently: the server's value is in 其它
};

// Field by field against the values last synced: a field changed on one side takes that
// side; changed on both to different values keeps the local one and adds the server's to
// 其它 as "服务器上的值：column：value".
Merged merge(const ContactValues &base, const ContactValues &local, const ContactValues &remote);

// The card for a record's values. With the server's last card, its lines that give no
// column a value are written back as they came, and 其它's lines that those lines gave are
// not written twice.
QByteArray cardFor(const ContactValues &values, const QByteArray &serverCard);

// The UID line of a record's kept column, empty without one.
QString uidOf(const ContactValues &values);
// The values with "UID:uid" added to the kept column.
ContactValues withUid(ContactValues values, const QString &uid);
// The UID of a card.
QString uidOf(const VCard &card);

} // namespace contact_sync
