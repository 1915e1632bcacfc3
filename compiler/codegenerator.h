// SPDX-License-Identifier: GPL-3.0-or-later
// GenerateCode: the program text to the unfinished code records (word address 0x100 up,
// 8 words a record at most), with GOTO and CALL targets patched in, and what it reports.
#pragma once

#include "common/servoprofile.h"
#include "compiler/diagnostic.h"
#include "editor/pinline.h"
#include "editor/programtext.h"

#include <QString>
#include <QStringView>
#include <vector>

namespace movaldo::compiler {

struct GeneratedCode {
    // One record a line, each ended by CR LF: ":10", the byte address, "00", then the words
    // as four hex digits, low byte first. The count field is provisional, no checksum yet.
    QString records;
    std::vector<Diagnostic> diagnostics; // ordered by line
    qsizetype wordsNeeded = 0; // words the whole program needs, also those that did not fit
    // The 1-based program line that wrote each word in the records, from word 0x100 on.
    std::vector<int> wordLines;
    int endLine = 0; // the 1-based line that ended generation ("END..."); 0 when none did
    // The servo lines written whose position the servos' limits changed, by line.
    struct Limited {
        int line = 0; // 1-based
        int card = 0;
        int servo = 0;
        int position = 0; // the byte the line asks for
        int sent = 0;     // the byte written instead
    };
    std::vector<Limited> limited;
    // Images with RAMP: the ramp routine's records come first and last in `records`, and the
    // code begins with the words that clear the servos' starts at power-up.
    bool ramps = false;
    int powerUpWords = 0;
    int codeLimitWord = 0x3FF; // the first word the code may not take
    // Card x 8 + servo of the servo that owns each ramp block, in block order.
    std::vector<int> rampServos;
    // Runs of one servo's RAMP lines written as a table for the chain routine, whose records
    // then come right before the ramp routine's last ones.
    struct ChainLines {
        int firstLine = 0; // 1-based
        int lastLine = 0;
    };
    std::vector<ChainLines> chains;
    // The SON lines that generation met with room left: they write no word (the chip plays
    // no sound), and the chip reaches one when it reaches `word`, the word after it.
    struct SoundLine {
        int line = 0; // 1-based
        int word = 0; // its address
        // A label at that address comes before the line: a jump to it runs the SON too.
        bool afterLabel = false;
    };
    std::vector<SoundLine> sounds;
    // Images with pin lines: their power-up words come first (before the ramps' ones), each
    // statement's words are a block that the chip timeline plays whole.
    struct PinStatement {
        int line = 0; // 1-based
        int word = 0; // the address of its first word
        editor::PinLine pin;
    };
    std::vector<PinStatement> pinStatements; // by word
    int pinPowerUpWords = 0;
    std::array<editor::PinDirection, editor::kPinCount> pinDirection{};
    std::array<int, editor::kPinCount> pinRestLevel{}; // the outputs' level from power-up
};

// With a servo table, a servo line of a servo with limits writes its position brought within
// them; without one (the default), every line writes what it asks for.
GeneratedCode GenerateCode(QStringView programText, const common::ServoTable& servos = {});
// The same from the text already cut into lines.
GeneratedCode GenerateCode(const std::vector<editor::ProgramLine>& lines,
                           const common::ServoTable& servos = {});

} // namespace movaldo::compiler
