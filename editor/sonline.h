// SPDX-License-Identifier: GPL-3.0-or-later
// The SON statement: "SON name" plays the sound file `name`, "SON" alone stops the sound. Its
// reading, and where the named file is found, for the runner, the checks and the preview.
#pragma once

#include <optional>
#include <QString>
#include <QStringView>

namespace movaldo::editor {

inline constexpr QStringView kSonKeyword = u"SON";

// Why a line that starts with SON is not a SON line.
enum class SonFault {
    Form, // "SON" is followed by something other than a blank ("SONNERIE", "SON\tporte.wav")
};

struct SonReading {
    bool isSon = false;            // the line starts with "SON" (exact, case-sensitive)
    std::optional<SonFault> fault; // set when it starts with SON but is not one
    // The sound file's name: everything after the one blank that follows the keyword, to the
    // end of the line, blanks inside and in front kept, blanks at the end dropped, quotes taken
    // as characters of the name. Empty for "SON" alone or followed only by blanks: stop.
    QString fileName;

    bool stops() const { return isSon && !fault && fileName.isEmpty(); }
};

// The line without the characters that end it. A label line (one with ":") is a label before
// it is anything else: callers test isLabel first, as for every statement.
SonReading readSonLine(QStringView line);

inline bool startsWithSon(QStringView line)
{
    return line.startsWith(kSonKeyword);
}

// A SON line that plays or stops a sound (a label line aside, which callers test first).
inline bool isSonLine(QStringView line)
{
    const SonReading reading = readSonLine(line);
    return reading.isSon && !reading.fault;
}

// Where the file named on a SON line is: an absolute name as it stands, a relative one in the
// folder of the program file `programFile` (Text4's name). Where there are no drive letters,
// names on drive "c:\" (the default « c:\myprog.aut », or a SON name written that way) stand in
// `homeFolder`, as every default name of the system does. The result is a name as the user
// sees it: the file system gets its characters as UTF-8 (storage's nativeFileName), and the
// bytes that Text4's name kept undecoded go back as they were.
QString soundFilePath(QStringView fileName, QStringView programFile, QStringView homeFolder);

} // namespace movaldo::editor
