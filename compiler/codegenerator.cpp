// SPDX-License-Identifier: GPL-3.0-or-later
// The code generator: statements to PIC words in unfinished records, then the patch of the
// GOTO and CALL placeholders over the record text.
#include "compiler/codegenerator.h"

#include "common/leadingnumber.h"
#include "compiler/crc.h"
#include "compiler/firmware.h"
#include "compiler/picinstructions.h"
#include "editor/programtext.h"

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

class Generator {
public:
    Generator(const std::vector<editor::ProgramLine>& lines, const common::ServoTable& servos)
        : m_lines(lines), m_servos(servos)
    {
    }

    GeneratedCode run()
    {
        buildLabels();
        for (int i = 1; i < int(m_lines.size()); ++i) {
            if (!statement(i))
                break;
        }
        if (m_hasOpen && m_openBytes > 0)
            closeRecord();
        patch();
        if (m_overflowLine >= 0) {
            const QString message =
                QStringLiteral("programme trop long : %1 mots nécessaires, la puce en offre %2 "
                               "(adresses 0x100 à 0x3FE)")
                    .arg(m_wordsNeeded)
                    .arg(kCodeWordsAvailable);
            report(Diagnostic::Kind::ProgramTooLong, m_overflowLine, message);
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
            if (write(i, {operandWord(limit ? limit->sent : p), word(kMovwf, kPositionRegister),
                          operandWord(c * 8 + s), word(kCall, kFrameEntry)}) &&
                limit)
                m_result.limited.push_back(*limit);
        } else if (startsWithKeyword(line, u"END")) {
            m_result.endLine = i + 1;
            return false;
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
        const int count = int(words.size());
        m_wordsNeeded += count;
        if (m_overflowLine < 0 && m_counter - 1 + count > kCalibrationWord)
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
    qsizetype m_wordsNeeded = 0;
    int m_overflowLine = -1; // 0-based line of the first statement that did not fit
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
