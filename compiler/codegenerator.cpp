// SPDX-License-Identifier: GPL-3.0-or-later
// The code generator: statements to PIC words in unfinished records, then the patch of the
// GOTO and CALL placeholders over the record text.
#include "compiler/codegenerator.h"

#include "common/leadingnumber.h"
#include "compiler/chainroutine.h"
#include "compiler/crc.h"
#include "compiler/firmware.h"
#include "compiler/picinstructions.h"
#include "compiler/pinwords.h"
#include "compiler/ramproutine.h"
#include "editor/programtext.h"
#include "editor/rampgroups.h"
#include "editor/sonline.h"

#include <algorithm>
#include <optional>
#include <QHash>

namespace movaldo::compiler {

namespace {

using editor::columns;
using editor::fromColumn;
using editor::startsWithKeyword;

constexpr int kRecordBytes = 16;

QString hex2(int value)
{
    return hexDigits(unsigned(value), 2);
}

QString hex4(int value)
{
    return hexDigits(unsigned(value), 4);
}

// One code word; a placeholder is a GOTO or CALL whose target's low byte the patch fills in.
struct Word {
    std::uint16_t value = 0;
    bool placeholder = false;
};

Word word(const PicInstruction& instruction, int operand)
{
    return {encode(instruction, operand), false};
}

// MOVLW k: the operand word of k, its low 8 bits as the literal.
Word operandWord(int k)
{
    return word(kMovlw, k);
}

// The placeholder keeps the opcode byte readable, so that the patch can add the page to it.
Word placeholderWord(const PicInstruction& jump)
{
    return {jump.opcode, true};
}

void appendHexByte(QString& text, unsigned byte)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    text += QChar(kDigits[(byte >> 4) & 0xF]);
    text += QChar(kDigits[byte & 0xF]);
}

// A word as the records hold it: four hex digits, low byte first (MOVLW 0x80 is "8030"),
// "**" for a placeholder's low byte.
void appendWord(QString& text, Word w)
{
    if (w.placeholder)
        text += QStringLiteral("**");
    else
        appendHexByte(text, w.value & 0xFF);
    appendHexByte(text, w.value >> 8);
}

// Each message is one line, also where it quotes a line of the program that holds a lone CR.
QString quoted(const QString& text)
{
    return u'"' + editor::visibleOnOneLine(text) + u'"';
}

struct Label {
    QString name;        // the line without its last character
    int value = 0;       // word counter at the label: target word address + 1
    int placedLine = -1; // 0-based line that gave the value; -1 while none did
    bool offChip = false;
};

struct Fixup {
    QString target;
    qsizetype position = 0; // 1-based index in the record text of the placeholder's last character
    int wordAddress = 0;
    int line = 0; // 0-based
};

// The words before a chain's table: its address, the servo's block, the GOTO.
constexpr int kChainEntryWords = 6;

struct Chain {
    int firstLine = 0; // 0-based
    int lastLine = 0;
};

enum class GroupPlan {
    NotMet,  // not a ramp, or a group that generation does not reach whole
    Played,  // written as the routine's calls
    Refused, // reported: the chip cannot play it
};

class Generator {
public:
    Generator(const std::vector<editor::ProgramLine>& lines, const common::ServoTable& servos)
        : m_lines(lines), m_servos(servos)
    {
    }

    GeneratedCode run()
    {
        buildLabels();
        planRamps();
        planPinLines();
        if (m_pinPowerUp > 0 || m_ramps)
            powerUp();
        if (!m_lines.empty() && editor::isLabel(m_lines[0].text))
            m_labelWord = m_labels[0].value - 1;
        for (int i = 1; i < int(m_lines.size()); ++i) {
            if (!statement(i))
                break;
        }
        if (m_hasOpen && m_openBytes > 0)
            closeRecord();
        patch();
        if (m_overflowLine >= 0) {
            const QString message =
                !m_chains.empty()
                    ? QStringLiteral("programme trop long : %1 mots nécessaires, la puce en "
                                     "offre %2 avec des RAMP enchaînées (adresses 0x100 à 0x%3, "
                                     "les routines des rampes et des chaînes prennent la fin)")
                          .arg(m_wordsNeeded)
                          .arg(m_codeLimit - kCodeStartWord)
                          .arg(QString::number(m_codeLimit - 1, 16).toUpper())
                : m_ramps ? QStringLiteral("programme trop long : %1 mots nécessaires, la puce en "
                                           "offre %2 avec RAMP (adresses 0x100 à 0x%3, la "
                                           "routine des rampes prend la fin)")
                                .arg(m_wordsNeeded)
                                .arg(m_codeLimit - kCodeStartWord)
                                .arg(QString::number(m_codeLimit - 1, 16).toUpper())
                          : QStringLiteral("programme trop long : %1 mots nécessaires, la puce en "
                                           "offre %2 (adresses 0x100 à 0x3FE)")
                                .arg(m_wordsNeeded)
                                .arg(kCodeWordsAvailable);
            report(Diagnostic::Kind::ProgramTooLong, m_overflowLine, message);
        }
        if (m_ramps) {
            const RampRoutine& routine = rampRoutine();
            m_records = recordsOf(kRampHeadStart, routine.head) + m_records;
            if (!m_chains.empty()) {
                const ChainRoutine& chain = chainRoutine();
                m_records += recordsOf(chain.start, chain.words);
            }
            m_records += recordsOf(routine.tailStart, routine.tail);
            m_result.ramps = true;
            m_result.powerUpWords = m_powerUpWords;
            m_result.codeLimitWord = m_codeLimit;
            m_result.rampServos = m_blockServo;
            for (const Chain& c : m_chains)
                m_result.chains.push_back({c.firstLine + 1, c.lastLine + 1});
        }
        std::stable_sort(m_result.diagnostics.begin(), m_result.diagnostics.end(),
                         [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
        m_result.wordsNeeded = m_wordsNeeded;
        m_result.records = std::move(m_records);
        return std::move(m_result);
    }

private:
    void buildLabels()
    {
        for (int i = 0; i < int(m_lines.size()); ++i) {
            const QString& line = m_lines[i].text;
            if (!editor::isLabel(line))
                continue;
            Label label;
            label.name = editor::labelName(line);
            label.value = i;
            m_labels.push_back(label);
        }
        // A name leads to the first label of that name: fill the index backwards.
        for (int j = int(m_labels.size()) - 1; j >= 0; --j)
            m_labelIndex.insert(m_labels[j].name, j);
        if (!m_labels.empty()) {
            m_labels[0].value = kCodeStartWord + 1;
            // Line 0 is never compiled: a label there is the first code word.
            if (editor::isLabel(m_lines[0].text))
                m_labels[0].placedLine = 0;
        }
    }

    // The RAMP groups that generation meets (before the line that ends it) and the block of
    // RAM each of their servos gets; a group the chip cannot play is reported and left out.
    void planRamps()
    {
        int end = int(m_lines.size());
        for (int i = 1; i < int(m_lines.size()); ++i) {
            if (!editor::isLabel(m_lines[i].text) && startsWithKeyword(m_lines[i].text, u"END")) {
                end = i;
                break;
            }
        }
        m_rampGroups = editor::findRampGroups(m_lines);
        m_groupPlan.assign(m_rampGroups.groups.size(), GroupPlan::NotMet);
        for (std::size_t g = 0; g < m_rampGroups.groups.size(); ++g) {
            const editor::RampGroup& group = m_rampGroups.groups[g];
            if (group.firstLine < 1 || group.lastLine() >= end)
                continue;
            const int first = int(group.firstLine);
            m_groupPlan[g] = GroupPlan::Refused;
            if (group.size() > kRampMaxGroup) {
                report(Diagnostic::Kind::RampLimit, first,
                       QStringLiteral("groupe de %1 RAMP : la puce en mène %2 au plus ensemble, "
                                      "le groupe n'est pas compilé")
                           .arg(group.size())
                           .arg(kRampMaxGroup));
                continue;
            }
            bool playable = true;
            for (const editor::RampLine& r : group.members) {
                const int servo = r.card * 8 + r.servo;
                if (blockOf(servo) >= 0)
                    continue;
                if (int(m_blockServo.size()) == kRampMaxServos) {
                    report(Diagnostic::Kind::RampLimit, first,
                           QStringLiteral("RAMP de carte %1, servo %2 : la puce garde la place "
                                          "de %3 servos en rampe au plus, le groupe n'est pas "
                                          "compilé")
                               .arg(r.card)
                               .arg(r.servo)
                               .arg(kRampMaxServos));
                    playable = false;
                    break;
                }
                m_blockServo.push_back(servo);
            }
            if (playable)
                m_groupPlan[g] = GroupPlan::Played;
            m_ramps = m_ramps || playable;
        }
        planChains();
        if (m_ramps)
            m_codeLimit = m_chains.empty() ? rampRoutine().tailStart : chainRoutine().start;
    }

    // Runs of one-member groups of one servo on consecutive lines, each of at most
    // kChainMaxSteps steps: two lines or more make a chain, read from a table.
    void planChains()
    {
        m_chainOf.assign(m_lines.size(), -1);
        std::size_t g = 0;
        const auto chained = [this](std::size_t i) {
            const editor::RampGroup& group = m_rampGroups.groups[i];
            return m_groupPlan[i] == GroupPlan::Played && group.size() == 1 &&
                   group.steps <= kChainMaxSteps;
        };
        const auto servoOf = [this](std::size_t i) {
            const editor::RampLine& r = m_rampGroups.groups[i].members.front();
            return r.card * 8 + r.servo;
        };
        while (g < m_rampGroups.groups.size()) {
            std::size_t last = g;
            if (chained(g)) {
                while (last + 1 < m_rampGroups.groups.size() && chained(last + 1) &&
                       servoOf(last + 1) == servoOf(g) &&
                       m_rampGroups.groups[last + 1].firstLine ==
                           m_rampGroups.groups[last].firstLine + 1)
                    ++last;
            }
            if (last > g) {
                const Chain chain{int(m_rampGroups.groups[g].firstLine),
                                  int(m_rampGroups.groups[last].firstLine)};
                for (int i = chain.firstLine; i <= chain.lastLine; ++i)
                    m_chainOf[std::size_t(i)] = int(m_chains.size());
                m_chains.push_back(chain);
            }
            g = last + 1;
        }
    }

    GroupPlan groupPlan(int i) const
    {
        const qsizetype g = m_rampGroups.groupOf[std::size_t(i)];
        return g < 0 ? GroupPlan::NotMet : m_groupPlan[std::size_t(g)];
    }

    int blockOf(int servo) const
    {
        const auto it = std::find(m_blockServo.begin(), m_blockServo.end(), servo);
        return it == m_blockServo.end() ? -1 : int(it - m_blockServo.begin());
    }

    // The pins each line of the program uses, and which way; the power-up words they need.
    void planPinLines()
    {
        std::vector<QString> texts;
        texts.reserve(m_lines.size());
        for (const editor::ProgramLine& line : m_lines)
            texts.push_back(line.text);
        m_pins = editor::planPins(texts, false);
        if (m_pins.usesPins()) {
            m_result.pinDirection = m_pins.direction;
            m_result.pinRestLevel = m_pins.restLevel;
            m_pinPowerUp = int(pinPowerUpWords(m_pins.direction, m_pins.restLevel).size());
        }
    }

    // Once at power-up, before the first label: the pins set up, then each block learns its
    // servo and an unknown start. A GOTO to the first label does not run these words again.
    void powerUp()
    {
        if (m_pinPowerUp > 0) {
            std::vector<Word> words;
            for (const std::uint16_t w : pinPowerUpWords(m_pins.direction, m_pins.restLevel))
                words.push_back({w, false});
            write(0, words);
            m_result.pinPowerUpWords = m_pinPowerUp;
        }
        for (std::size_t b = 0; b < m_blockServo.size(); ++b) {
            const int block = kRampBlocks[b];
            write(0, {operandWord(m_blockServo[b]), word(kMovwf, block + kBlockAddress),
                      word(kClrf, block + kBlockPosition), word(kClrf, block + kBlockSign)});
        }
        m_powerUpWords = m_counter - 1 - kCodeStartWord - m_pinPowerUp;
        if (!m_labels.empty())
            m_labels[0].value = m_counter;
    }

    // One line of a chain: its two table words, after the words that enter the chain on its
    // first line and before the table's end on its last.
    void chainLine(int i, const Chain& chain, const editor::RampGroup& group)
    {
        const editor::RampLine& r = group.members.front();
        const int servo = r.card * 8 + r.servo;
        const std::optional<GeneratedCode::Limited> limit = limited(i, servo, r.position);
        std::vector<Word> words;
        if (i == chain.firstLine) {
            const int table = m_counter - 1 + kChainEntryWords;
            words = {operandWord(table & 0xFF),
                     word(kMovwf, kChainTableLow),
                     operandWord(table >> 8),
                     word(kMovwf, kChainTableHigh),
                     operandWord(kRampBlocks[std::size_t(blockOf(servo))]),
                     word(kGoto, chainRoutine().entry)};
        }
        words.insert(words.end(), {word(kRetlw, chainStepsWord(int(group.steps))),
                                   word(kRetlw, limit ? limit->sent : r.position)});
        if (i == chain.lastLine)
            words.push_back(word(kRetlw, 0));
        if (write(i, words) && limit)
            m_result.limited.push_back(*limit);
    }

    // One RAMP line: the group's words on its first line, then the member's.
    void rampMember(int i, const editor::RampGroup& group)
    {
        const int m = i - int(group.firstLine);
        const editor::RampLine& r = group.members[std::size_t(m)];
        const int servo = r.card * 8 + r.servo;
        const RampRoutine& routine = rampRoutine();
        std::vector<Word> words;
        if (m == 0) {
            const int negN = int(65536 - group.steps);
            words = {operandWord(negN & 0xFF), word(kMovwf, kRampNegLow), operandWord(negN >> 8),
                     word(kCall, routine.groupEntry)};
        }
        const std::optional<GeneratedCode::Limited> limit = limited(i, servo, r.position);
        const int target = limit ? limit->sent : r.position;
        const bool last = m + 1 == group.size();
        words.insert(words.end(), {operandWord(target), word(kMovwf, kRampTarget),
                                   operandWord(kRampBlocks[std::size_t(blockOf(servo))]),
                                   word(kCall, last ? routine.lastEntry : routine.memberEntry)});
        if (write(i, words) && limit)
            m_result.limited.push_back(*limit);
    }

    // The records of words placed at a fixed address, 8 words a record.
    static QString recordsOf(int address, const std::vector<std::uint16_t>& words)
    {
        QString text;
        for (std::size_t i = 0; i < words.size(); i += 8) {
            text += QStringLiteral(":10") + hex4(2 * (address + int(i))) + QStringLiteral("00");
            for (std::size_t j = i; j < std::min(words.size(), i + 8); ++j)
                appendWord(text, {words[j], false});
            text += QStringLiteral("\r\n");
        }
        return text;
    }

    const Label* findLabel(const QString& name) const
    {
        const auto it = m_labelIndex.constFind(name);
        return it == m_labelIndex.constEnd() ? nullptr : &m_labels[*it];
    }

    // One line of the generation loop; false at the line that ends it.
    bool statement(int i)
    {
        const QString& line = m_lines[i].text;
        if (editor::isLabel(line)) {
            labelLine(i);
        } else if (startsWithKeyword(line, u"GOTO")) {
            jump(i, placeholderWord(kGoto));
        } else if (startsWithKeyword(line, u"CALL")) {
            jump(i, placeholderWord(kCall));
        } else if (startsWithKeyword(line, u"RETURN")) {
            write(i, {word(kRetlw, 0)});
        } else if (const editor::PinLine* pin = m_pins.line(i)) {
            pinStatement(i, *pin);
        } else if (editor::isSonLine(line)) {
            // No word: its time on the chip is that of the word after it.
            if (m_overflowLine < 0)
                m_result.sounds.push_back({i + 1, m_counter - 1, m_labelWord == m_counter - 1});
        } else if (startsWithKeyword(line, u"DELAYMS")) {
            bool tooLarge = false;
            const int k = number(fromColumn(line, 8), tooLarge);
            numberCheck(i, tooLarge);
            write(i, {operandWord(k), word(kCall, kDelayMsEntry)});
        } else if (startsWithKeyword(line, u"DELAYSEC")) {
            bool tooLarge = false;
            const int k = number(fromColumn(line, 9), tooLarge);
            numberCheck(i, tooLarge);
            write(i, {operandWord(k), word(kCall, kDelaySecEntry)});
        } else if (line.startsWith(u' ')) {
            bool tooLarge = false;
            const int p = number(fromColumn(line, 8), tooLarge);
            const int c = number(columns(line, 2, 2), tooLarge);
            const int s = number(columns(line, 4, 5), tooLarge);
            numberCheck(i, tooLarge);
            const std::optional<GeneratedCode::Limited> limit = limited(i, c * 8 + s, p);
            const int sent = limit ? limit->sent : p;
            std::vector<Word> words = {operandWord(sent), word(kMovwf, kPositionRegister)};
            words.reserve(7); // the most a servo line takes; one allocation
            // A servo that RAMP moves keeps what it was sent as the start of its next ramp;
            // 1 to 3 count as 4, as the PC sends them.
            const int block = m_ramps ? blockOf((c * 8 + s) & 0xFF) : -1;
            if (block >= 0) {
                const int base = kRampBlocks[std::size_t(block)];
                const int byte = sent & 0xFF;
                if (byte > 0 && byte < 4)
                    words.push_back(operandWord(4));
                words.insert(words.end(),
                             {word(kMovwf, base + kBlockPosition), word(kClrf, base + kBlockSign)});
            }
            words.insert(words.end(), {operandWord(c * 8 + s), word(kCall, kFrameEntry)});
            if (write(i, words) && limit)
                m_result.limited.push_back(*limit);
        } else if (startsWithKeyword(line, u"END")) {
            m_result.endLine = i + 1;
            return false;
        } else if (const GroupPlan plan = groupPlan(i); plan == GroupPlan::Played) {
            const editor::RampGroup& group =
                m_rampGroups.groups[std::size_t(m_rampGroups.groupOf[std::size_t(i)])];
            if (const int c = m_chainOf[std::size_t(i)]; c >= 0)
                chainLine(i, m_chains[std::size_t(c)], group);
            else
                rampMember(i, group);
        } else if (plan == GroupPlan::Refused) {
            // Reported with its group: a group the chip cannot play writes nothing.
        } else {
            Diagnostic d;
            d.kind = Diagnostic::Kind::UnknownForm;
            d.line = i + 1;
            d.message = QStringLiteral("fonction inconnu : ") + quoted(line);
            d.boxText = QStringLiteral("fonction inconnu\r\n") + line;
            m_result.diagnostics.push_back(d);
        }
        return true;
    }

    void labelLine(int i)
    {
        const QString& line = m_lines[i].text;
        const qsizetype colon = line.indexOf(u':');
        if (colon != line.size() - 1) {
            report(Diagnostic::Kind::MisplacedColon, i,
                   QStringLiteral("le « : » n'est pas le dernier caractère : la ligne est prise "
                                  "pour une étiquette et ne fait rien"));
        }
        const auto it = m_labelIndex.constFind(line.first(colon));
        if (it == m_labelIndex.constEnd())
            return;
        Label& label = m_labels[*it];
        if (label.placedLine >= 0) {
            report(Diagnostic::Kind::DuplicateLabel, i,
                   QStringLiteral("étiquette %1 déjà définie ligne %2 : les sauts vont à la "
                                  "première")
                       .arg(quoted(label.name), QString::number(label.placedLine + 1)));
            return;
        }
        label.placedLine = i;
        label.value = m_counter;
        m_labelWord = m_counter - 1;
        label.offChip = m_overflowLine >= 0;
    }

    void jump(int i, Word placeholder)
    {
        const int address = m_counter - 1;
        if (!write(i, {placeholder}))
            return;
        m_fixups.push_back({fromColumn(m_lines[i].text, 6).toString(),
                            m_records.size() + m_open.size(), address, i});
    }

    // A pin statement: its block of words, SI's jump patched as a GOTO line's.
    void pinStatement(int i, const editor::PinLine& pin)
    {
        const int address = m_counter - 1;
        const std::vector<std::uint16_t> words = pinStatementWords(pin, address);
        std::vector<Word> out;
        for (const std::uint16_t w : words)
            out.push_back({w, false});
        const bool jumps = pin.kind == editor::PinKind::If;
        if (jumps)
            out[kIfGotoOffset] = placeholderWord(kGoto);
        if (!write(i, out))
            return;
        m_result.pinStatements.push_back({i + 1, address, pin});
        if (jumps)
            m_fixups.push_back(
                {pin.label, recordPosition(address + kIfGotoOffset), address + kIfGotoOffset, i});
    }

    // The 1-based index, in the code's records, of the last character of the word at
    // `address`: records of 8 words from word 0x100 on, each ended by CR LF.
    static qsizetype recordPosition(int address)
    {
        constexpr qsizetype kRecordChars = 9 + 4 * 8 + 2;
        const int index = address - kCodeStartWord;
        return qsizetype(index / 8) * kRecordChars + 9 + 4 * (index % 8 + 1);
    }

    // The position byte the chip sends, brought within the limits of the servo it goes to (the
    // card and servo as the chip splits the address byte); nothing when the limits leave it.
    std::optional<GeneratedCode::Limited> limited(int i, int address, int position) const
    {
        const int byte = position & 0xFF;
        const int card = (address & 0xFF) / 8;
        const int servo = address & 7;
        const common::ServoProfile profile = m_servos.profile(card, servo);
        if (!common::limitChanges(profile, byte))
            return std::nullopt;
        return GeneratedCode::Limited{i + 1, card, servo, byte,
                                      common::limitedPosition(profile, byte)};
    }

    // LeadingNumber as a 16-bit value; beyond that range it is reported and 0 is used.
    static int number(QStringView text, bool& tooLarge)
    {
        const auto value = common::leadingInt16(text);
        if (!value) {
            tooLarge = true;
            return 0;
        }
        return *value;
    }

    void numberCheck(int i, bool tooLarge)
    {
        if (tooLarge) {
            report(Diagnostic::Kind::NumberTooLarge, i,
                   QStringLiteral("nombre hors limites (-32768 à 32767) : 0 est pris à la place"));
        }
    }

    // The words of one statement, or none of them once the code no longer fits below the
    // calibration word: no word is ever written at 0x3FF or beyond.
    bool write(int i, std::initializer_list<Word> words)
    {
        return write(i, std::vector<Word>(words));
    }

    bool write(int i, const std::vector<Word>& words)
    {
        const int count = int(words.size());
        m_wordsNeeded += count;
        if (m_overflowLine < 0 && m_counter - 1 + count > m_codeLimit)
            m_overflowLine = i;
        if (m_overflowLine >= 0)
            return false;
        for (const Word w : words) {
            writeWord(w);
            m_result.wordLines.push_back(i + 1);
        }
        return true;
    }

    void writeWord(Word w)
    {
        if (m_hasOpen && m_openBytes == kRecordBytes)
            closeRecord();
        if (!m_hasOpen) {
            m_open = QStringLiteral(":10") + hex4(2 * (m_counter - 1)) + QStringLiteral("00");
            m_openBytes = 0;
            m_hasOpen = true;
        }
        appendWord(m_open, w);
        m_openBytes += 2;
        ++m_counter;
    }

    void closeRecord()
    {
        m_records += m_open;
        m_records += QStringLiteral("\r\n");
        m_open.clear();
        m_openBytes = 0;
        m_hasOpen = false;
    }

    void patch()
    {
        for (const Fixup& f : m_fixups) {
            const Label* label = findLabel(f.target);
            int target = f.wordAddress; // a jump with no sound target stays on the spot
            if (!label) {
                report(Diagnostic::Kind::UnknownLabel, f.line,
                       QStringLiteral("étiquette inconnue : %1, le saut reste sur place")
                           .arg(quoted(f.target)));
            } else if (label->placedLine < 0) {
                report(Diagnostic::Kind::UnplacedLabel, f.line,
                       QStringLiteral("étiquette %1 jamais atteinte avant END, le saut reste sur "
                                      "place")
                           .arg(quoted(f.target)));
            } else if (!label->offChip) {
                target = label->value - 1;
            }
            const qsizetype p = f.position;
            const int opcode = HexToInt(QStringView(m_records).sliced(p - 2, 2)) + target / 256;
            m_records.replace(p - 4, 4, hex2(target % 256) + hex2(opcode));
        }
    }

    void report(Diagnostic::Kind kind, int i, const QString& message)
    {
        Diagnostic d;
        d.kind = kind;
        d.line = i + 1;
        d.message = message;
        d.boxText = message + QStringLiteral("\r\nligne %1 : ").arg(i + 1) + m_lines[i].text;
        m_result.diagnostics.push_back(d);
    }

    const std::vector<editor::ProgramLine>& m_lines;
    const common::ServoTable& m_servos;
    std::vector<Label> m_labels;
    QHash<QString, int> m_labelIndex; // name -> first label of that name
    std::vector<Fixup> m_fixups;
    QString m_records; // closed records, each ended by CR LF
    QString m_open;    // the open record
    int m_openBytes = 0;
    bool m_hasOpen = false;
    int m_counter = kCodeStartWord + 1; // next word's address + 1
    int m_labelWord = -1;               // the address of the last label placed
    qsizetype m_wordsNeeded = 0;
    int m_overflowLine = -1;            // 0-based line of the first statement that did not fit
    int m_codeLimit = kCalibrationWord; // the first word the code may not take
    editor::RampGroups m_rampGroups;
    std::vector<GroupPlan> m_groupPlan;
    std::vector<int> m_blockServo; // card x 8 + servo of each block
    std::vector<Chain> m_chains;
    std::vector<int> m_chainOf; // per line: its chain in m_chains, or -1
    bool m_ramps = false;
    int m_powerUpWords = 0;
    editor::PinPlan m_pins;
    int m_pinPowerUp = 0; // the pins' power-up words
    GeneratedCode m_result;
};

} // namespace

GeneratedCode GenerateCode(QStringView programText, const common::ServoTable& servos)
{
    return GenerateCode(editor::cutLines(programText), servos);
}

GeneratedCode GenerateCode(const std::vector<editor::ProgramLine>& lines,
                           const common::ServoTable& servos)
{
    return Generator(lines, servos).run();
}

} // namespace movaldo::compiler
