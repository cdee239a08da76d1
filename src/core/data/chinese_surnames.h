#pragma once

#include <QString>
#include <QStringView>
#include <span>

// Chinese family names at the start of a person's name: how long the family name is
// (a compound surname such as 欧阳 or 尉迟 takes two characters), and how a surname
// that has several readings is read as a family name (曾 zēng, not céng; 单 shàn, not
// dān), which is not the reading the Chinese collation gives such a character.
namespace surnames {

// The length, in UTF-16 units, of the family name a name starts with: 2 for a compound
// surname of the table, 1 (2 outside the Basic Multilingual Plane) for any other Han
// character, 0 when the name starts with anything else (a Latin letter, a digit, a space)
// or is empty. A name that is only a surname ("曾", "欧阳") is all family name.
qsizetype familyNameLength(QStringView name);

// A surname whose reading as a family name differs from its common reading.
struct Reading {
    QStringView surname; // as written at the start of the name, e.g. "曾", "尉迟"
    QStringView pinyin;  // the surname reading with tone marks, a space between syllables
    QStringView sortAs;  // characters of that reading, as long as the surname, each read
                         // only that way by the collation (曾 → 增)
};

// Every polyphonic surname, compound surnames first.
std::span<const Reading> readings();

// The polyphonic surname a name starts with; nullptr when it starts with none.
const Reading *surnameReading(QStringView name);

// The text the collation is to read for a name: the name with a polyphonic surname at its
// start replaced by its sortAs characters; the name itself otherwise.
QString sortText(QStringView name);

} // namespace surnames
