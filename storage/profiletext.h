// SPDX-License-Identifier: GPL-3.0-or-later
// The private-profile layout as text: "[section]" header lines and "key=value" lines. Reading
// matches names without regard to case and trims blanks; writing returns the new file text.
#pragma once

#include <functional>
#include <optional>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace movaldo::storage {

// The file's lines without their ends. A line ends at CR LF, at a lone LF or at a lone CR;
// a line end at the very end starts no further line.
QStringList profileLines(QStringView text);

// The names and values the writer accepts: a section name has no "]" and no line break; a key
// has no "=", no line break, and does not start with "[" or ";"; a value has no line break.
// Blank-only names are refused too. Anything else could not be read back.
bool isProfileSectionName(QStringView section);
bool isProfileKeyName(QStringView key);
bool isProfileValue(QStringView value);

// The value of `key` in the first section named `section`, blanks trimmed; "" when the
// section or the key is missing.
QString profileValue(QStringView text, QStringView section, QStringView key);

// How many header lines name `section`: the reader and the writer only see the first.
qsizetype profileSectionCount(QStringView text, QStringView section);

struct ProfileEntry {
    QString key;
    QString value;
};

// The "key=value" lines of the first section named `section`, in file order, names and values
// with blanks trimmed.
QList<ProfileEntry> profileEntries(QStringView text, QStringView section);

// The text with `key` set in `section`: its line replaced in place, or added after the last
// line of the section, or with the section added at the end. An absent value removes the key
// (and creates nothing). Lines left alone keep their text and their line end; new lines end
// with CR LF, and a replaced line keeps its end. Nullopt when a name or the value is refused.
std::optional<QString> withProfileKey(QStringView text, QStringView section, QStringView key,
                                      const std::optional<QString>& value);

// Whether a key as written (blanks trimmed) is the one a write means.
using ProfileKeyMatch = std::function<bool(QStringView key)>;

// The same for a section whose keys are matched by a rule of their own (the rule its reader
// uses): the first line whose key `matches` is replaced and the section's later ones are
// removed, so that the key then has one line; a new line is written with `key`.
std::optional<QString> withProfileKey(QStringView text, QStringView section, QStringView key,
                                      const std::optional<QString>& value,
                                      const ProfileKeyMatch& matches);

// The text with the lines of `section` replaced by the lines of `body` (a section created at the
// end when missing). Nullopt when the section name is refused or a body line is a header.
std::optional<QString> withProfileSection(QStringView text, QStringView section, QStringView body);

} // namespace movaldo::storage
