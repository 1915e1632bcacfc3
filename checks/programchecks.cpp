// SPDX-License-Identifier: GPL-3.0-or-later
// The checks: each line read as RUN and the compiler read it, then the PC's run and the chip
// timeline side by side.
#include "checks/programchecks.h"

#include "common/servonames.h"

#include "checks/pctimeline.h"
#include "checks/servocolumns.h"
#include "common/leadingnumber.h"
#include "compiler/chainroutine.h"
#include "compiler/chiptimeline.h"
#include "compiler/codegenerator.h"
#include "compiler/firmware.h"
#include "compiler/ramproutine.h"
#include "editor/pinline.h"
#include "editor/programtext.h"
#include "editor/rampline.h"
#include "editor/sonline.h"
#include "runner/delaytext.h"
#include "runner/interpreter.h"
#include "runner/runsettings.h"
#include "runner/runtables.h"
#include "sound/sounddecoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace movaldo::checks {

namespace {

using compiler::ChipStopKind;
using Kind = compiler::Diagnostic::Kind;
using editor::fromColumn;
using editor::startsWithKeyword;

// Far enough for any pass to repeat once (a pass of DELAYSEC 0 lasts 328 s on the chip).
constexpr double kHorizonMs = 24.0 * 3600 * 1000;
// Compared with the deepest stack use the chip timeline found, which counts the firmware's own
// routines. An overflow gets its own error in timelines(), so this note is left out there.
constexpr int kStackNoteFrom = 7;
// Beyond this many members (8 frames a step, 133 ms), a note gives the length of a step.
constexpr int kPcRampGroupNoteFrom = 8;
// Beyond this (ten times what RUN was made for, a hundred times what the chip holds) the
// checks would hold the window up for a second or more and tell little: they say so alone.
constexpr qsizetype kMaxCheckedLines = 20000; // levels: say so from here on, it is close to the 8

// French digits with a fixed number of decimals, so 3.14159 with 2 gives 3,14. Unlike
// thirdsText(), it keeps the locale's thousands separator.
QString decimal(double value, int decimals)
{
    return QLocale(QLocale::French).toString(value, 'f', decimals);
}

// A length in thirds of a millisecond: "150 ms", "66,7 ms".
QString thirdsText(std::int64_t thirds)
{
    // Written as the program writes its own ms: no thousands separator.
    QLocale french(QLocale::French);
    french.setNumberOptions(QLocale::OmitGroupSeparator);
    // Only a multiple of 3 is a whole number of ms and drops the decimal: 450 thirds give 150 ms,
    // while 200 thirds are 66.66… and give 66,7 ms.
    return french.toString(double(thirds) / 3, 'f', thirds % 3 == 0 ? 0 : 1) +
           QStringLiteral(" ms");
}

// The order counts in passedOver(), which proposes the first keyword close enough. DELAYS is two
// letters from DELAYSEC and one from DELAYMS, and DELAYSEC is the one proposed.
const std::array<QString, 7> kKeywords = {QStringLiteral("DELAYSEC"), QStringLiteral("DELAYMS"),
                                          QStringLiteral("RETURN"),   QStringLiteral("GOTO"),
                                          QStringLiteral("CALL"),     QStringLiteral("RAMP"),
                                          QStringLiteral("END")};

QString quoted(const QString& text)
{
    return QStringLiteral("« ") + text + QStringLiteral(" »");
}

QString frameText(int card, int servo, int position)
{
    return QStringLiteral("255, %1, %2, %3").arg(card).arg(servo).arg(position);
}

// The Levenshtein distance: the fewest letters inserted, removed or replaced to turn one word into
// the other. It keeps a single row of the usual table, and passedOver() uses it to guess the
// keyword behind a misspelt word. Case counts, so the caller passes upper case.
int editDistance(const QString& a, const QString& b)
{
    std::vector<int> row(std::size_t(b.size()) + 1);
    // Turning an empty prefix of `a` into the first j letters of `b` takes j insertions. With `a`
    // empty the loop below does not run and the answer is the length of `b`.
    for (std::size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        // The row is overwritten in place, so the value up and to the left must be saved before
        // its cell is replaced. Here it is column 0 of the row above, and `diagonal = above`
        // carries it on at the end of each turn.
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[std::size_t(j)];
            // The cheapest of removing a letter of `a`, inserting one of `b`, or pairing the two
            // letters, which is free when they are equal. RETRUN against RETURN ends at 2, since a
            // swap counts as two changes.
            row[std::size_t(j)] = std::min({above + 1, row[std::size_t(j - 1)] + 1,
                                            diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

// Units of a delay routine as the chip counts them: the low 8 bits, 0 making 256.
int chipUnits(QStringView operand)
{
    // The mask keeps the low byte: 300 gives 300 - 256 = 44 units, and 256 gives 0, hence 256
    // units. An operand with no leading number is taken as 0 and so also counts 256.
    const int k = common::leadingInt16(operand).value_or(0) & 0xFF;
    return k == 0 ? 256 : k;
}

// Gathers the findings on one program, for a single call of run(): that call moves the tables into
// the PC timeline and the findings out to the caller. The options and the generated code are held
// by reference, so both must outlive the object.
class Checker {
public:
    Checker(runner::RunTables tables, const compiler::GeneratedCode& code,
            const CheckOptions& options)
        : m_options(options), m_tables(std::move(tables)), m_code(code)
    {
        // From here on only m_tables holds the lines, the parameter having been moved from. The
        // step counts are copied out now because timelines() gives the tables away, while the
        // frame comparison still needs to know which lines are ramps.
        m_rampSteps.assign(std::size_t(m_tables.RunLineCount), 0);
        for (const runner::RampGroup& group : m_tables.RunRampGroups) {
            for (qsizetype k = group.firstLine; k <= group.lastLine(); ++k)
                m_rampSteps[std::size_t(k)] = group.steps;
        }
    }

    // The order matters. The line checks read m_tables and must come before timelines(), which
    // gives it away; timelines() also asks hasError() what those checks found, so that a line
    // already in error is not reported a second time for the same cause.
    std::vector<Diagnostic> run()
    {
        // Comes before the length limit, so that lost servo limits are reported even for a program
        // too long to check.
        settingsFaults();
        if (m_tables.RunLineCount > kMaxCheckedLines) {
            add(1, Severity::Note,
                QStringLiteral("programme de %1 lignes : les vérifications s'arrêtent à %2 "
                               "lignes")
                    .arg(m_tables.RunLineCount)
                    .arg(kMaxCheckedLines));
            return std::move(m_found);
        }
        labels();
        pins();
        for (std::size_t i = 0; i < m_tables.RunLines.size(); ++i)
            line(int(i) + 1, m_tables.RunLines[i]);
        sounds();
        for (const runner::RampGroup& group : m_tables.RunRampGroups)
            rampGroup(group);
        // Of the compiler's diagnostics, only the excessive length is made a finding here, marked
        // as the chip's. checkProgram() hands the whole list to withCompilerDiagnostics() along
        // with these findings.
        for (const compiler::Diagnostic& d : m_code.diagnostics) {
            if (d.kind == Kind::ProgramTooLong)
                addChip(d.line, Severity::Error, d.message, d.kind);
        }
        limitsInTheImage();
        // Must stay the last of the checks: it empties m_tables and relies on the errors already
        // in m_found.
        timelines();
        // The checks add findings by subject, not by line. A stable sort puts them in program
        // order and keeps, within one line, the order in which they were found.
        std::stable_sort(m_found.begin(), m_found.end(),
                         [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
        return std::move(m_found);
    }

private:
    void add(int line, Severity severity, const QString& message,
             std::optional<Kind> sameAs = std::nullopt, const QString& hint = QString())
    {
        // What belongs to no line of its own (a program with no code) goes with the first. A
        // finding is one line, also where it quotes the program.
        m_found.push_back({std::max(line, 1), severity, editor::visibleOnOneLine(message), sameAs,
                           editor::visibleOnOneLine(hint), false, std::nullopt});
    }

    // What the chip will do of the image.
    void addChip(int line, Severity severity, const QString& message,
                 std::optional<Kind> sameAs = std::nullopt)
    {
        add(line, severity, message, sameAs);
        // add() appends, so the last element is the finding just made. Nothing may be added
        // between the two statements.
        m_found.back().chip = true;
    }

    // A line the compiler refuses too: the same words alone, or after the compiler's.
    void addUnknownForm(int line, const QString& message)
    {
        add(line, Severity::Warning, message, Kind::UnknownForm, message);
    }

    // Looks only at what has been found so far, so the answer depends on the order of the checks
    // in run(). Warnings and notes do not count.
    bool hasError(int line) const
    {
        return std::any_of(m_found.begin(), m_found.end(), [line](const Diagnostic& d) {
            return d.line == line && d.severity == Severity::Error;
        });
    }

    void labels()
    {
        // The line where each label name first appears. Later definitions do not replace it, so a
        // third one also refers back to the first, which is the one GOTO and CALL go to.
        QHash<QString, int> first;
        for (std::size_t i = 0; i < m_tables.RunLines.size(); ++i) {
            const QString& text = m_tables.RunLines[i];
            if (!editor::isLabel(text))
                continue;
            const int line = int(i) + 1;
            const QString name = editor::labelName(text);
            // Tests the first colon in the line: "A:" has it at the end, while "A:B" and "A::" do
            // not and are reported as misplaced.
            const bool misplaced = text.indexOf(u':') != text.size() - 1;
            // A colon anywhere makes the line a label, even one that begins like a SON statement.
            // This case gets its own explanation, and it is tied to the compiler's kind only when
            // the colon is misplaced, the case the compiler reports.
            if (text.startsWith(u"SON ")) {
                // Said as the compiler's own report where it makes one.
                add(line, Severity::Warning,
                    QStringLiteral("ligne avec « : » : c'est l'étiquette %1, pas un SON (le nom "
                                   "d'un fichier son ne peut pas contenir « : »)")
                        .arg(quoted(name)),
                    misplaced ? std::optional(Kind::MisplacedColon) : std::nullopt,
                    QStringLiteral("pas un SON : le nom d'un fichier son ne peut pas contenir "
                                   "« : »"));
            } else if (misplaced) {
                add(line, Severity::Warning,
                    QStringLiteral("le « : » n'est pas à la fin : la ligne est l'étiquette %1 "
                                   "et ne fait rien d'autre")
                        .arg(quoted(name)),
                    Kind::MisplacedColon);
            }
            const auto it = first.constFind(name);
            if (it == first.constEnd()) {
                first.insert(name, line);
            } else {
                add(line, Severity::Warning,
                    QStringLiteral("étiquette %1 déjà définie ligne %2 : GOTO et CALL vont à la "
                                   "première")
                        .arg(quoted(name), QString::number(*it)),
                    Kind::DuplicateLabel);
            }
        }
    }

    // The pin statements' faults, each with its line: what the chip cannot do is an error.
    void pins()
    {
        using PinKind = editor::PinPlanFault::Kind;
        const editor::PinPlan plan = editor::planPins(m_tables.RunLines, m_options.choices.quartz);
        for (const editor::PinPlanFault& fault : plan.faults) {
            const int n = int(fault.line) + 1;
            QString text = editor::pinFaultText(fault);
            switch (fault.kind) {
            case PinKind::Form:
            case PinKind::Pin:
            case PinKind::Duration:
                // These three faults leave a line that RUN cannot carry out, so the message adds
                // that it is passed over. The quartz fault below concerns the chip alone, and the
                // last two keep the text as it comes.
                add(n, Severity::Error,
                    text + QStringLiteral(" ; RUN passe la ligne sans rien faire"));
                break;
            case PinKind::Quartz:
                addChip(n, Severity::Error, text);
                break;
            case PinKind::ReadsOutput:
            case PinKind::BothWays:
                // The error recorded here also matters later: an ATTENDRE on an output can wait
                // for ever, and timelines() then stays silent on that line because hasError()
                // finds this one.
                add(n, Severity::Error, text);
                break;
            }
        }
    }

    // Sorts one line into its form and returns at the first match, so the order of the tests is
    // part of the result. `n` counts from 1 while the tables count from 0, hence `n - 1` in the
    // lookups. What depends on how the program runs is left to timelines().
    void line(int n, const QString& text)
    {
        // Labels come first: a line with a colon does nothing else, even if it begins with a
        // keyword.
        if (editor::isLabel(text))
            return;
        // The tables hold the pin lines that were read without a fault of form. The only thing
        // left to check in the line itself is that a SI has a label to go to.
        if (const editor::PinLine* pin = m_tables.pinLine(n - 1)) {
            if (pin->kind == editor::PinKind::If && m_tables.findLabel(pin->label) < 0) {
                add(n, Severity::Warning,
                    QStringLiteral("SI vers une étiquette inconnue %1 : RUN passe la ligne")
                        .arg(quoted(pin->label)));
            }
            return;
        }
        if (editor::readPinLine(text).isPin)
            return; // its fault is told with the pins'
        // A leading blank is what marks a servo line. Both checks may report the same line: the
        // first compares the position with the servo's limits, the second the columns with the
        // places the chip reads.
        if (text.startsWith(u' ')) {
            // A servo line: the runs tell what the PC and the chip send for it.
            if (const auto fields = runner::servoLineFields(text))
                limited(n, fields->card, fields->servo, fields->position, false);
            misread(n, text);
            return;
        }
        const bool isGoto = startsWithKeyword(text, u"GOTO");
        if (isGoto || startsWithKeyword(text, u"CALL")) {
            // Columns count from 1, so column 6 is the first one after the four letters and their
            // blank: in "GOTO DEBUT" the name starts at the D.
            const QString name = fromColumn(text, 6).toString();
            if (m_tables.findLabel(name) < 0) {
                // The two differ on the PC: a CALL with no target still pushes its return, which
                // stays pending and takes room on the stack. The same words serve as the hint
                // given with the compiler's kind.
                const QString what =
                    isGoto ? QStringLiteral("RUN passe la ligne, la puce y reste")
                           : QStringLiteral("RUN passe la ligne en gardant un retour en attente, "
                                            "la puce y reste");
                add(n, Severity::Warning,
                    QStringLiteral("%1 vers une étiquette inconnue %2 : %3")
                        .arg(isGoto ? QStringLiteral("GOTO") : QStringLiteral("CALL"), quoted(name),
                             what),
                    Kind::UnknownLabel, what);
            }
            return;
        }
        // There is nothing to check in the line itself; whether a CALL is pending when it is
        // reached shows only in the runs.
        if (startsWithKeyword(text, u"RETURN"))
            return;
        if (startsWithKeyword(text, u"DELAYSEC")) {
            delay(n, text, true);
            return;
        }
        if (startsWithKeyword(text, u"DELAYMS")) {
            delay(n, text, false);
            return;
        }
        if (startsWithKeyword(text, u"END"))
            return;
        if (editor::startsWithRamp(text)) {
            rampLine(n, text);
            return;
        }
        // A SON line known to the tables is well formed. Its file is examined in sounds(), where
        // one file used by several lines is opened once.
        if (m_tables.sound(n - 1))
            return;
        passedOver(n, text);
    }

    // Once, on the first: the chip has no sound. Then each file that RUN could not play.
    void sounds()
    {
        if (m_tables.RunSounds.empty())
            return;
        addChip(int(m_tables.RunSounds.front().line) + 1, Severity::Note,
                QStringLiteral("la puce ne joue pas de son : les lignes SON n'y écrivent rien "
                               "et n'y prennent aucun temps (un module sonore branché sur une "
                               "broche ne s'y commande pas par SON)"));
        // Without a program file there is no folder to look for the sounds from, so the files are
        // not probed.
        if (!m_options.programFile)
            return;
        // Placing the sounds rewrites their paths, so it is done on separate tables that hold
        // nothing but the sounds. m_tables keeps the paths as written for the PC run that follows.
        runner::RunTables placed;
        placed.RunSounds = m_tables.RunSounds;
        placed.placeSounds(*m_options.programFile, m_options.homeFolder);
        QHash<QString, std::optional<sound::SoundFault>> probed; // each file once
        for (const runner::RunSound& s : placed.RunSounds) {
            // An empty path is a SON line that stops the sound, so there is no file to open.
            if (s.path.isEmpty())
                continue;
            auto it = probed.constFind(s.path);
            // The result is kept even when there is no fault: a file that can be played is stored
            // as an empty optional and is not probed again for the next line that uses it.
            if (it == probed.constEnd())
                it = probed.insert(s.path, sound::probeSoundFile(s.path).fault);
            if (!*it)
                continue;
            // The fault comes as a sentence and is reshaped like the other findings, without a
            // final stop and with a small first letter. The text must not be empty, since its
            // first character is rewritten.
            QString text = sound::soundFaultMessage(**it, QDir::toNativeSeparators(s.path));
            if (text.endsWith(u'.'))
                text.chop(1);
            text[0] = text[0].toLower();
            add(int(s.line) + 1, Severity::Warning, text);
        }
    }

    // Numbers out of the places the chip reads them from: told in words, with the fix.
    void misread(int n, const QString& text)
    {
        // No value means that nothing in the line is misread, and then nothing is added.
        const std::optional<ServoColumns> read = misreadServoLine(text);
        if (!read)
            return;
        add(n, Severity::Warning,
            QStringLiteral("nombres mal placés : RUN envoie %1, la puce %2, car elle lit la "
                           "carte, le servo et la position à des places fixes, celles d'un clic "
                           "sur l'état du servo ; écrite %3, la ligne se lit de même des deux "
                           "côtés : clic droit, Corriger")
                    .arg(frameText(read->pcCard, read->pcServo, read->pcPosition),
                         frameText(read->chipCard, read->chipServo, read->chipPosition),
                         QLatin1Char('"') + read->fixed + QLatin1Char('"')) +
                nameAfter(read->pcCard, read->pcServo));
        // The fix holds the line as it was read beside its replacement, and belongs to the finding
        // just added. Remembering the line in m_misread keeps frames() from reporting the same
        // difference again when it compares what was sent.
        m_found.back().fix = LineFix{text, read->fixed};
        m_misread.insert(n);
    }

    // What the settings could not take as written: a limit lost or changed is never silent.
    // It belongs to no line, so it goes with the first.
    void settingsFaults()
    {
        for (const common::ServoSettingFault& fault : m_options.servos.faults()) {
            const QString file = QDir::toNativeSeparators(fault.file);
            // A fault without a key concerns the file as a whole; with one, the message names the
            // setting in the [servos] section.
            add(1, Severity::Warning,
                fault.key.isEmpty() ? QStringLiteral("%1 : %2").arg(file, fault.why)
                                    : QStringLiteral("%1 dans [servos] de %2 : %3")
                                          .arg(quoted(fault.key), file, fault.why));
        }
    }

    // A position past one of the servo's limits: RUN sends the limit instead, and so does the
    // chip where its code was written with the limits.
    void limited(int n, int card, int servo, int position, bool ramp)
    {
        const common::ServoProfile profile = m_options.servos.profile(card, servo);
        if (!common::limitChanges(profile, position))
            return;
        const int sent = common::limitedPosition(profile, position);
        // The search relies on the generator listing its limited positions in line order. It finds
        // the first entry at or after line `n`, and only an exact match shows that the chip's code
        // holds the limit too.
        const auto written = std::lower_bound(
            m_code.limited.begin(), m_code.limited.end(), n,
            [](const compiler::GeneratedCode::Limited& l, int line) { return l.line < line; });
        const bool onChip = written != m_code.limited.end() && written->line == n;
        // The direction follows from the result: position 240 sent as 200 went over the maximum,
        // while 20 sent as 50 was under the minimum.
        const bool high = sent < position;
        // QString::arg() fills the lowest marker still present, so the calls must go from %1 to %9
        // whatever the order of the words. %5, the position really sent, appears twice and is
        // filled by a single call.
        add(n, Severity::Warning,
            QStringLiteral("%1 %2 %3 %4 %5 de la carte %6, servo %7%9 : RUN %8 %5")
                .arg(ramp ? QStringLiteral("RAMP vers") : QStringLiteral("position"))
                .arg(position)
                .arg(high ? QStringLiteral("au-dessus du") : QStringLiteral("au-dessous du"))
                .arg(high ? QStringLiteral("maximum") : QStringLiteral("minimum"))
                .arg(sent)
                .arg(card)
                .arg(servo)
                .arg(ramp ? (onChip ? QStringLiteral("et la puce vont jusqu'à")
                                    : QStringLiteral("va jusqu'à"))
                          : (onChip ? QStringLiteral("et la puce envoient")
                                    : QStringLiteral("envoie")))
                .arg(nameAfter(card, servo)));
    }

    // Once: the image holds this machine's limits, which a chip burned elsewhere would not.
    void limitsInTheImage()
    {
        // Without limited positions the image carries none of the limits, and without a settings
        // file there is no file to name in the warning.
        if (m_code.limited.empty() || m_options.settingsFile.isEmpty())
            return;
        QStringList servos;
        std::vector<int> seen;
        for (const compiler::GeneratedCode::Limited& l : m_code.limited) {
            // One number per servo, with eight servos to a card: card 1, servo 2 gives 10. A servo
            // limited on several lines is listed once, at its first.
            const int servo = l.card * 8 + l.servo;
            if (std::find(seen.begin(), seen.end(), servo) != seen.end())
                continue;
            seen.push_back(servo);
            const common::ServoProfile profile = m_options.servos.profile(l.card, l.servo);
            QString range;
            // A profile may have one bound or both. An entry in `limited` means that a bound
            // changed a position, so one of the three branches is expected to apply.
            if (profile.min && profile.max)
                range = QStringLiteral("de %1 à %2").arg(*profile.min).arg(*profile.max);
            else if (profile.min)
                range = QStringLiteral("au moins %1").arg(*profile.min);
            else if (profile.max)
                range = QStringLiteral("au plus %1").arg(*profile.max);
            servos << QStringLiteral("carte %1, servo %2%3 %4")
                          .arg(l.card)
                          .arg(l.servo)
                          .arg(nameAfter(l.card, l.servo), range);
        }
        add(m_code.limited.front().line, Severity::Warning,
            QStringLiteral("l'image porte les limites des servos de %1 : %2 ; sans ce fichier "
                           "(ailleurs, ou movaldo-compile --no-settings), la puce enverrait les "
                           "positions du programme")
                .arg(QDir::toNativeSeparators(m_options.settingsFile),
                     servos.join(QStringLiteral(" ; "))));
    }

    // A line that starts with RAMP and is no ramp: RUN passes over it, the compiler refuses it.
    void rampLine(int n, const QString& text)
    {
        // The reading gives the ramp, the fault, or both a place to be tested: the limit check
        // needs the ramp, the message needs the fault.
        const editor::RampReading reading = editor::readRampLine(text);
        if (reading.ramp)
            limited(n, reading.ramp->card, reading.ramp->servo, reading.ramp->position, true);
        if (!reading.fault)
            return;
        // Splitting at single blanks puts the card, servo, position and duration in fields 1 to 4,
        // the keyword being field 0. In "RAMP 0 9 200 1000" the servo fault quotes field 2, the 9.
        // value() gives an empty string for a missing field.
        const QStringList fields = text.split(u' ');
        const auto field = [&fields](int i) { return fields.value(i); };
        QString why;
        switch (*reading.fault) {
        case editor::RampFault::Form:
            why = QStringLiteral("RAMP s'écrit RAMP carte servo position durée (par exemple RAMP 0 "
                                 "1 200 1000), chaque "
                                 "nombre en chiffres après un seul blanc, rien après");
            break;
        case editor::RampFault::Card:
            why = QStringLiteral("RAMP : carte %1 hors de 0 à 7").arg(field(1));
            break;
        case editor::RampFault::Servo:
            why = QStringLiteral("RAMP : servo %1 hors de 0 à 7").arg(field(2));
            break;
        case editor::RampFault::Position:
            why = QStringLiteral("RAMP : position %1 hors de 4 à 255 (0 arrête le servo, 1 à 3 "
                                 "diffèrent entre le PC et la puce)")
                      .arg(field(3));
            break;
        case editor::RampFault::Duration:
            why = QStringLiteral("RAMP : durée %1 ms hors de 1 à 65535").arg(field(4));
            break;
        }
        why += QStringLiteral(" : RUN passe la ligne sans rien faire");
        add(n, Severity::Error, why, Kind::UnknownForm, why);
    }

    // Tells how the durations written in a group of RAMP lines are stretched, since its members
    // move together, step by step. Lengths are counted in thirds of a millisecond to stay whole
    // numbers.
    void rampGroup(const runner::RampGroup& group)
    {
        const int first = int(group.firstLine) + 1;
        // A step sends one frame a member: k x 16,67 ms on the line, however large the group.
        const std::int64_t stepThirds = group.size() * editor::kRampFrameThirds;
        // Nine members are the first to get this note: 9 x 16,67 ms make a step of about 150 ms.
        if (group.size() > kPcRampGroupNoteFrom) {
            add(first, Severity::Note,
                QStringLiteral("groupe de %1 RAMP (lignes %2 à %3) : sur le PC, un pas dure %4 "
                               "(%1 trames)")
                    .arg(group.size())
                    .arg(first)
                    .arg(first + group.size() - 1)
                    .arg(thirdsText(stepThirds)));
        }
        // The point where a step after the last one would begin, taken as the length of the whole
        // group. It is in thirds, hence the factor 3 on the longest duration when the two are
        // compared.
        const std::int64_t lasts = group.stepThirds(group.steps + 1);
        const bool bySteps = lasts > 3 * std::int64_t(group.longestMs);
        for (int m = 0; m < group.size(); ++m) {
            const editor::RampLine& r = group.members[std::size_t(m)];
            const int n = first + m;
            // When the frames need more time than the longest duration, each member is stretched
            // and each gets a note. Otherwise only the shorter ones are: with RAMP lines of 1000
            // and 400 ms, the note goes to the 400 ms line alone.
            if (bySteps) {
                add(n, Severity::Note,
                    QStringLiteral("RAMP de %1 ms étiré à %2 : le groupe dure %3 pas de %4")
                        .arg(r.ms)
                        .arg(thirdsText(lasts))
                        .arg(group.steps)
                        .arg(thirdsText(stepThirds)));
            } else if (r.ms != group.longestMs) {
                add(n, Severity::Note,
                    QStringLiteral("RAMP de %1 ms étiré à %2 ms, la plus longue durée du groupe")
                        .arg(r.ms)
                        .arg(group.longestMs));
            }
        }
    }

    // The PC reads the operand from the column after "DELAYMS " as a whole number of ms (or
    // of seconds, decimals allowed); the chip takes its leading number's low 8 bits as units.
    void delay(int n, const QString& text, bool seconds)
    {
        const QString keyword = seconds ? QStringLiteral("DELAYSEC") : QStringLiteral("DELAYMS");
        const QStringView pcOperand = fromColumn(text, keyword.size() + 2);
        const auto value = runner::delayOperand(pcOperand, m_options.locale);
        // This error also keeps timelines() from adding the message that ends the run on the same
        // line.
        if (!value) {
            add(n, Severity::Error,
                QStringLiteral("%1 sans nombre : RUN s'arrête sur cette ligne").arg(keyword));
            return;
        }
        // The chip's operand starts one column earlier than the PC's, at the blank after the
        // keyword. The two readings are kept apart because they can give different numbers for the
        // same text.
        const int units = chipUnits(fromColumn(text, keyword.size() + 1));
        // Compares the counts, not the lengths. DELAYMS 300 is reported because the chip counts 44
        // units, while DELAYMS 100 is not, even though a unit on the chip is not exactly a
        // millisecond.
        if (*value == double(units))
            return;
        // A cycle is a microsecond in the chip timeline, so dividing by 1000 gives the unit in ms
        // for both keywords. The PC value is brought to ms as well, and a negative one is shown as
        // no wait.
        const double unitMs = seconds ? compiler::kDelaySecUnitCycles / 1000.0
                                      : compiler::kDelayMsUnitCycles / 1000.0;
        const double pcMs = *value * (seconds ? 1000 : 1);
        add(n, Severity::Warning,
            QStringLiteral("%1 %2 : la puce attend %3 fois %4 (%5), le PC %6")
                .arg(keyword, pcOperand.trimmed())
                .arg(units)
                .arg(seconds ? decimal(unitMs / 1000, 3) + QStringLiteral(" s")
                             : decimal(unitMs, 3) + QStringLiteral(" ms"),
                     durationText(units * unitMs), durationText(std::max(0.0, pcMs))));
    }

    // A line that fits no form: RUN passes over it without a word.
    void passedOver(int n, const QString& text)
    {
        // Blank lines are left without a finding: they are ordinary spacing in a program.
        if (text.trimmed().isEmpty())
            return;
        // Three numbers in a row look like a servo line. One that starts with a blank was handled
        // in line() and does not get here. The expression is static so that it is built once for
        // all lines.
        static const QRegularExpression servo(QStringLiteral("^\\s*\\d+\\s+\\d+\\s+\\d+"));
        if (servo.match(text).hasMatch()) {
            addUnknownForm(n, QStringLiteral("ligne de servo sans le blanc du début : RUN la "
                                             "passe sans rien envoyer"));
            return;
        }
        const QString upper = text.toUpper();
        // The word must stand alone or be followed by a blank, so "son bip.wav" is taken for a SON
        // in small letters but "sonnette" is not. The length is tested first, because text[3]
        // exists only in a longer line.
        if (upper.startsWith(editor::kSonKeyword) && (text.size() == 3 || text[3] == u' ')) {
            addUnknownForm(n, QStringLiteral("%1 n'est pas SON (les mots du langage s'écrivent en "
                                             "majuscules) : RUN passe la ligne sans rien faire")
                                  .arg(quoted(text.first(3))));
            return;
        }
        // line() has already returned for the keywords it recognises, so this loop catches the
        // likes of "goto DEBUT". END gets other words, because the consequence is that compiling
        // goes on past the line.
        for (const QString& keyword : kKeywords) {
            if (!upper.startsWith(keyword))
                continue;
            addUnknownForm(
                n, keyword == u"END"
                       ? QStringLiteral("%1 n'est pas END : la compilation ne s'arrête pas ici")
                             .arg(quoted(text.first(3)))
                       : QStringLiteral("%1 n'est pas %2 (les mots du langage s'écrivent en "
                                        "majuscules) : RUN passe la ligne sans rien faire")
                             .arg(quoted(text.first(keyword.size())), keyword));
            return;
        }
        const QString word = upper.section(u' ', 0, 0, QString::SectionSkipEmpty);
        // The upper bound follows from the keywords: the longest has 8 letters and at most 2
        // changes are allowed, so a word of more than 10 letters cannot match. Words under 3
        // letters are too short to guess from.
        if (word.size() >= 3 && word.size() <= 10) {
            for (const QString& keyword : kKeywords) {
                // Short keywords allow one change and longer ones two, since two changes in four
                // letters would match unrelated words. RETRUN is taken for RETURN at distance 2,
                // but GTOO, also at 2 from GOTO, falls through to the general warning.
                if (editDistance(word, keyword) <= (keyword.size() > 4 ? 2 : 1)) {
                    addUnknownForm(
                        n, QStringLiteral("%1 n'est pas un mot du langage (%2 ?) : RUN passe la "
                                          "ligne sans rien faire")
                               .arg(quoted(text.section(u' ', 0, 0, QString::SectionSkipEmpty)),
                                    keyword));
                    return;
                }
            }
        }
        add(n, Severity::Warning,
            QStringLiteral("ligne qui n'est pas une instruction : RUN la passe sans rien faire"),
            Kind::UnknownForm, QStringLiteral("RUN la passe sans rien faire"));
    }

    // Runs the program once on a simulated PC and once on the simulated chip, then reports how
    // each run ends and where they differ. Both get the same horizon and the same input changes,
    // so that the results can be compared.
    void timelines()
    {
        runner::FixedRunSettings settings;
        settings.beep = m_options.startBeep;
        settings.delay = m_options.delayExec;
        settings.pause = m_options.pauseText;
        // The line checks are done with the tables: the run takes them over.
        const runner::PinScript inputs(m_options.inputs);
        // The PC timeline takes the tables over, so the clock note, which may have to run the
        // program again, needs a copy made before that. The copy is made only when the note will
        // be written.
        std::optional<runner::RunTables> clockTables;
        if (needsClockNote())
            clockTables = m_tables;
        // From here on m_tables is moved from; the methods called below use m_rampSteps instead.
        // The run stops at the first repeated pass, as one pass is enough for the comparison.
        const PcTimeline pc = pcTimeline(std::move(m_tables), settings, m_options.locale,
                                         kHorizonMs, true, m_options.servos, &inputs);
        std::vector<compiler::ChipInputChange> chipInputs;
        for (const runner::PinChange& c : m_options.inputs)
            chipInputs.push_back({c.pin, c.level, c.ms * 1000});
        // The chip counts in cycles of a microsecond, hence the factor 1000 here and on the input
        // changes. The horizon is 86 400 000 ms, or 86.4 billion cycles, which does not fit in 32
        // bits: the conversion to qint64 must come before the multiplication.
        const compiler::ChipTimeline chip = compiler::chipTimeline(
            m_code, m_options.choices.sortieInversee, qint64(kHorizonMs) * 1000, true, chipInputs);
        frames(pc, chip);
        // A delay without a number has already been reported by delay(), and the message box that
        // RUN shows there would only repeat it. Line breaks in the message become blanks.
        if (!pc.message.isEmpty() && !hasError(pc.messageLine)) {
            add(pc.messageLine, Severity::Error,
                QStringLiteral("RUN s'arrête : ") +
                    QString(pc.message).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
        }
        // A loop that sends nothing on both sides is reported once by loops(). If only the chip
        // loops silently, the two sides differ, and the stop is reported as a warning below.
        const bool chipSilent = chip.stop.kind == ChipStopKind::SilentLoop;
        const bool pcSilent = pc.loop && pc.loop->framesPerPass == 0;
        if (pc.stoppedAtLine > 0)
            add(pc.stoppedAtLine, Severity::Note, pcStopText(pc));
        // On a line already in error (an ATTENDRE on an output), that error says it.
        if (!pc.waitNote.isEmpty() && !hasError(pc.waitLine)) {
            add(pc.waitLine, Severity::Note,
                m_options.inputs.empty()
                    ? QStringLiteral("les entrées ne changeant pas, RUN %1 ici sans fin "
                                     "(movaldo-run --simulate --entree pour en changer)")
                          .arg(pc.waitNote)
                    : QStringLiteral("après les changements des entrées donnés, RUN %1 ici "
                                     "sans fin")
                          .arg(pc.waitNote));
        }
        for (const PcRampStart& start : pc.unknownStarts) {
            add(start.line, Severity::Warning,
                QStringLiteral("RAMP sans position de départ connue (rien envoyé au servo, ou 0) "
                               "sur un passage : le servo saute à %1 à pleine vitesse ; envoyez "
                               "d'abord une position de départ")
                    .arg(start.position));
        }
        // An endless ATTENDRE on both: the PC's note says it; on a line already in error (an
        // ATTENDRE on an output), that error does.
        const bool bothWait = chip.stop.kind == ChipStopKind::Waiting &&
                              (!pc.waitNote.isEmpty() || hasError(chip.stop.line));
        // Reaching the horizon is not a stop worth reporting. The other two conditions leave out
        // what is already said elsewhere: a silent loop on both sides, and an endless wait the
        // PC's note or an earlier error explains.
        if (chip.stop.kind != ChipStopKind::Horizon && (!chipSilent || !pcSilent) && !bothWait) {
            // Giving up says nothing of the program: a note.
            const Severity severity = chip.stop.kind == ChipStopKind::WorkLimit ? Severity::Note
                                      : chipSilent                              ? Severity::Warning
                                                                                : Severity::Error;
            QString text = compiler::chipStopText(chip.stop);
            const bool chain =
                std::any_of(m_code.chains.begin(), m_code.chains.end(),
                            [&](const auto& c) { return c.firstLine == chip.stop.line; });
            // A chain is looked for before a plain group, since the line that starts a chain is a
            // RAMP line too and would otherwise get the group's figure. The CALLs that remain
            // possible are the stack's levels less those the routine takes.
            if (chip.stop.kind == ChipStopKind::StackOverflow && chain) {
                text += QStringLiteral(" ; une chaîne de RAMP prend %1 niveaux (l'appel de "
                                       "ses pas et les 3 de la routine de trame) : au plus %2 "
                                       "CALL en attente")
                            .arg(compiler::kChainStackUse)
                            .arg(compiler::kStackLevels - compiler::kChainStackUse);
            } else if (chip.stop.kind == ChipStopKind::StackOverflow &&
                       rampSteps(chip.stop.line) > 0) {
                text += QStringLiteral(" ; un groupe RAMP prend %1 niveaux (son appel et les 3 "
                                       "de la routine de trame) : au plus %2 CALL en attente")
                            .arg(compiler::kRampStackUse)
                            .arg(compiler::kStackLevels - compiler::kRampStackUse);
            }
            addChip(chip.stop.line, severity, text);
        }
        if (chip.maxStackDepth >= kStackNoteFrom && chip.stop.kind != ChipStopKind::StackOverflow) {
            add(chip.maxStackLine, Severity::Note,
                QStringLiteral("la pile de la puce atteint %1 niveaux sur %2 (routines du "
                               "micrologiciel comprises)")
                    .arg(chip.maxStackDepth)
                    .arg(compiler::kStackLevels));
        }
        loops(pc, chip, chipSilent && pcSilent);
        if (clockTables)
            clockNote(std::move(*clockTables), settings, pc, chip);
    }

    // A show that starts a sound module from a pin keeps time with the chip's clock, not the
    // PC's: how long each side takes from the first to the last line that starts a sound or
    // sets a pin, then what the oscillator itself adds against the module's own clock.
    bool needsClockNote() const
    {
        // True only for a program with both a SON line and a statement that drives a pin. It reads
        // the generated code alone, so it does not depend on whether the tables have been moved.
        const bool drives = std::any_of(m_code.pinStatements.begin(), m_code.pinStatements.end(),
                                        [](const auto& s) {
                                            return s.pin.kind == editor::PinKind::Output ||
                                                   s.pin.kind == editor::PinKind::Pulse;
                                        });
        return !m_code.sounds.empty() && drives;
    }

    // Measures the same stretch of the program on both clocks and gives the difference in percent.
    // Call it only when needsClockNote() holds, since the fallback below reads the first sound.
    void clockNote(runner::RunTables tables, const runner::RunSettings& settings,
                   const PcTimeline& pc, const compiler::ChipTimeline& chip)
    {
        // Inputs that never change leave the show at its first ATTENDRE: the note reads it as
        // if each pin came at once to the level its first ATTENDRE waits for.
        std::optional<PcTimeline> releasedPc;
        std::optional<compiler::ChipTimeline> releasedChip;
        // A second run is made only when no input changes were given and one side is stuck
        // waiting. Changes given in the options are kept as they are, even if they leave a wait
        // unsatisfied.
        if (m_options.inputs.empty() &&
            (!pc.waitNote.isEmpty() || chip.stop.kind == ChipStopKind::Waiting)) {
            std::vector<runner::PinChange> released;
            std::vector<compiler::ChipInputChange> chipReleased;
            std::array<bool, editor::kPinCount> set{};
            std::vector<const compiler::GeneratedCode::PinStatement*> byLine;
            for (const auto& s : m_code.pinStatements)
                byLine.push_back(&s);
            // Sorted by line so that the first ATTENDRE on a pin is the first in the program,
            // whatever the order the generator lists them in. Pointers are sorted because m_code
            // is const.
            std::sort(byLine.begin(), byLine.end(),
                      [](const auto* a, const auto* b) { return a->line < b->line; });
            for (const auto* s : byLine) {
                if (s->pin.kind != editor::PinKind::Wait || set[std::size_t(s->pin.pin)])
                    continue;
                // Each pin gets one level, set at time 0 and held. If a later ATTENDRE wants the
                // other level on the same pin, the run stops there and the stretch is measured up
                // to that point.
                set[std::size_t(s->pin.pin)] = true;
                released.push_back({s->pin.pin, s->pin.level, 0});
                chipReleased.push_back({s->pin.pin, s->pin.level, 0});
            }
            const runner::PinScript script(released);
            releasedPc = pcTimeline(std::move(tables), settings, m_options.locale, kHorizonMs, true,
                                    m_options.servos, &script);
            releasedChip = compiler::chipTimeline(m_code, m_options.choices.sortieInversee,
                                                  qint64(kHorizonMs) * 1000, true, chipReleased);
        }
        // Each side is read from its second run if there was one, else from the first. The
        // optionals live to the end of the method, so the references stay valid.
        const PcTimeline& p = releasedPc ? *releasedPc : pc;
        const compiler::ChipTimeline& c = releasedChip ? *releasedChip : chip;
        // Each line's first time on each side.
        QHash<int, double> pcAt;
        const auto onPc = [&](int line, double ms) {
            // value() returns the new time when the line is not there yet, so the minimum serves
            // both for a first entry and for a line met again in a loop.
            pcAt.insert(line, std::min(pcAt.value(line, ms), ms));
        };
        for (const PcSound& s : p.sounds)
            onPc(s.line, s.ms);
        for (const PcOutput& o : p.outputs)
            onPc(o.line, o.ms);
        QHash<int, double> chipAt;
        const auto onChip = [&](int line, qint64 cycle) {
            const double ms = double(cycle) / 1000;
            chipAt.insert(line, std::min(chipAt.value(line, ms), ms));
        };
        for (const compiler::ChipSound& s : c.sounds)
            onChip(s.line, s.cycle);
        for (const compiler::ChipPinEvent& e : c.pinEvents)
            onChip(e.line, e.cycle);
        int first = 0;
        int last = 0;
        // A QHash has no fixed order, so the ends are chosen by comparing times and then line
        // numbers, which gives the same answer on each run. Only lines reached on both sides
        // count, and 0 stands for none yet, lines being counted from 1.
        for (auto it = pcAt.constBegin(); it != pcAt.constEnd(); ++it) {
            if (!chipAt.contains(it.key()))
                continue;
            // At one time, the upper line first and the lower line last.
            const auto before = [&](int a, int b) {
                return pcAt.value(a) < pcAt.value(b) || (pcAt.value(a) == pcAt.value(b) && a < b);
            };
            if (first == 0 || before(it.key(), first))
                first = it.key();
            if (last == 0 || before(last, it.key()))
                last = it.key();
        }
        QString text = QStringLiteral("horloge : ");
        // The ends come from the PC's times, and the chip is measured between the same two lines.
        // With 60 s on the PC and 61 s on the chip, the difference is 1000 x 100 / 60000, shown as
        // +1,7 %.
        const double pcMs = last > 0 ? pcAt.value(last) - pcAt.value(first) : 0;
        const double chipMs = last > 0 ? chipAt.value(last) - chipAt.value(first) : 0;
        // Both lengths must be positive. One common line alone gives 0, which could not be divided
        // by, and a chip that reaches the two lines in the other order gives a negative length.
        // The note then goes without figures to the first SON line.
        if (pcMs > 0 && chipMs > 0) {
            text += QStringLiteral("de la ligne %1 à celle-ci, la puce met %2, le PC %3 (%4 %) ; ")
                        .arg(first)
                        .arg(durationText(chipMs), durationText(pcMs),
                             (chipMs >= pcMs ? QStringLiteral("+") : QString()) +
                                 decimal((chipMs - pcMs) * 100 / pcMs, 1));
        } else {
            last = int(m_code.sounds.front().line);
        }
        text += QStringLiteral("la puce ne suit pas le temps du PC (DELAYMS y compte 1,282 ms, "
                               "une ligne de servo 16,46 ms) ; ");
        text += m_options.choices.quartz
                    ? QStringLiteral("avec un quartz, elle tient le temps bien plus près que son "
                                     "oscillateur interne (±1 %, jusqu'à ±0,6 s par minute face à "
                                     "l'horloge du module sonore)")
                    : QStringLiteral("de plus, son oscillateur interne n'est réglé en usine qu'à "
                                     "±1 % près environ (jusqu'à ±0,6 s par minute face à "
                                     "l'horloge du module sonore) ; un quartz la tient bien plus "
                                     "près");
        addChip(last, Severity::Note, text);
    }

    // The same servo line, as each sends it the first time it runs.
    void frames(const PcTimeline& pc, const compiler::ChipTimeline& chip)
    {
        // By line: the last one wins on the chip, all of a line's frames being alike.
        int lines = 0;
        // Finds the highest line on either side, so that the tables below can be indexed directly
        // by 1-based line. The extra slot, index 0, takes chip frames that carry no line.
        for (const compiler::ChipFrame& f : chip.frames)
            lines = std::max(lines, f.line);
        for (const PcFrame& f : pc.frames)
            lines = std::max(lines, f.line);
        std::vector<const compiler::ChipFrame*> onChip(std::size_t(lines) + 1);
        for (const compiler::ChipFrame& f : chip.frames)
            onChip[std::size_t(std::max(f.line, 0))] = &f;
        std::vector<bool> seen(onChip.size());
        rampFrames(pc, chip);
        for (const PcFrame& f : pc.frames) {
            if (f.line < 1 || seen[std::size_t(f.line)])
                continue;
            // Marked before the filters below, so that a line sent many times in a loop is
            // examined only on its first frame.
            seen[std::size_t(f.line)] = true;
            if (m_misread.contains(f.line))
                continue; // told with its fix
            if (rampSteps(f.line) > 0)
                continue; // a ramp's frames differ from step to step: compared on their own
            QStringList why;
            if (f.card > 7)
                why << QStringLiteral("carte %1 hors de 0 à 7").arg(f.card);
            if (f.servo > 7)
                why << QStringLiteral("servo %1 hors de 0 à 7").arg(f.servo);
            const compiler::ChipFrame* c = onChip[std::size_t(f.line)];
            // Without a chip frame for the line there is nothing to compare: the chip's run may
            // have stopped before reaching it. Card and servo numbers above 7 are reported all the
            // same.
            const bool differ =
                c && (c->card() != f.card || c->servo() != f.servo || c->position() != f.position);
            // The PC sends positions 1 to 3 as 4, so this difference is expected and gets shorter
            // words. For a line asking for 2, the PC frame holds 4 and the chip's holds 2. Card
            // and servo must agree, otherwise the general comparison applies.
            if (differ && c->position() >= 1 && c->position() <= 3 && f.position == 4 &&
                c->card() == f.card && c->servo() == f.servo) {
                add(f.line, Severity::Warning,
                    QStringLiteral("position %1 : le PC envoie 4, la puce envoie %1")
                            .arg(c->position()) +
                        nameAfter(f.card, f.servo));
                continue;
            }
            if (differ) {
                why << QStringLiteral("le PC envoie %1, la puce %2")
                           .arg(frameText(f.card, f.servo, f.position),
                                frameText(c->card(), c->servo(), c->position()));
            }
            if (!why.isEmpty())
                add(f.line, Severity::Warning,
                    why.join(QStringLiteral(" ; ")) + nameAfter(f.card, f.servo));
        }
    }

    // A RAMP line's frames, step by step, the first time its group runs on each side.
    void rampFrames(const PcTimeline& pc, const compiler::ChipTimeline& chip)
    {
        QHash<int, std::vector<int>> pcSteps;
        QHash<int, std::vector<int>> chipSteps;
        QHash<int, std::pair<int, int>> servoOf;
        const auto collect = [this](QHash<int, std::vector<int>>& steps, int line, int position) {
            // Keeps only as many positions as the group has steps, so that the frames of later
            // passes, which may start from elsewhere, stay out. Lines that are not ramps have 0
            // steps and are ignored.
            const std::int64_t n = rampSteps(line);
            if (n == 0)
                return;
            std::vector<int>& positions = steps[line];
            if (std::int64_t(positions.size()) < n)
                positions.push_back(position);
        };
        for (const PcFrame& f : pc.frames) {
            collect(pcSteps, f.line, f.position);
            servoOf.insert(f.line, {f.card, f.servo});
        }
        for (const compiler::ChipFrame& f : chip.frames)
            collect(chipSteps, f.line, f.position());
        for (auto it = pcSteps.constBegin(); it != pcSteps.constEnd(); ++it) {
            const auto other = chipSteps.constFind(it.key());
            if (other == chipSteps.constEnd())
                continue;
            // One side may have stopped in the middle of the group, so only the steps both have
            // sent are compared.
            const std::size_t n = std::min(it->size(), other->size());
            for (std::size_t i = 0; i < n; ++i) {
                if ((*it)[i] == (*other)[i])
                    continue;
                const auto [card, servo] = servoOf.value(it.key());
                add(it.key(), Severity::Warning,
                    QStringLiteral("RAMP : au pas %1, le PC envoie %2, la puce %3 (départs "
                                   "différents)")
                            .arg(i + 1)
                            .arg((*it)[i])
                            .arg((*other)[i]) +
                        nameAfter(card, servo));
                // The first step that differs is enough: the steps after it come from the same
                // difference in starting position and would repeat the warning.
                break;
            }
        }
    }

    // Gives the length of one pass on each side, in a single note. A silent loop on both sides has
    // no such comparison and gets its own words.
    void loops(const PcTimeline& pc, const compiler::ChipTimeline& chip, bool bothSilent)
    {
        const auto& chipLoop = chip.loop;
        if (bothSilent) {
            add(chip.stop.line, Severity::Note,
                QStringLiteral("boucle sans fin qui n'envoie rien, sur le PC comme sur la "
                               "puce"));
            return;
        }
        // A PC loop without frames is treated as no loop here, so it does not count as a match for
        // a chip loop that sends.
        const bool pcLoops = pc.loop && pc.loop->framesPerPass > 0;
        if (!pcLoops && !chipLoop)
            return;
        const double chipMs = chipLoop ? double(chipLoop->periodCycles) / 1000 : 0;
        QString text;
        if (pcLoops && chipLoop) {
            text = QStringLiteral("une boucle : %1 sur le PC, %2 sur la puce")
                       .arg(durationText(pc.loop->periodMs), durationText(chipMs));
        } else if (pcLoops) {
            // Where the other side's analysis gave up, nothing is known of its loop.
            text = (chip.stop.kind == ChipStopKind::WorkLimit
                        ? QStringLiteral("une boucle : %1 sur le PC")
                        : QStringLiteral("une boucle : %1 sur le PC ; la puce ne la refait pas"))
                       .arg(durationText(pc.loop->periodMs));
        } else {
            // Same reserve as above, for the other side: if the PC's analysis gave up, the text
            // does not claim that the PC has no such loop.
            text = (pc.stoppedAtLine > 0
                        ? QStringLiteral("une boucle : %1 sur la puce")
                        : QStringLiteral("une boucle : %1 sur la puce ; le PC ne la refait pas"))
                       .arg(durationText(chipMs));
        }
        // The chip's line is preferred when it has a loop. Otherwise pc.loop is known to exist,
        // since the method has already returned when neither side loops.
        add(chipLoop ? chipLoop->line : pc.loop->line, Severity::Note, text);
    }

    const CheckOptions& m_options;

    QString nameAfter(int card, int servo) const
    {
        return common::nameSuffix(m_options.servos, card, servo);
    }
    // The steps of the group each 1-based line's RAMP belongs to, 0 for other lines: kept
    // apart, the tables going to the PC timeline.
    std::int64_t rampSteps(int line) const
    {
        // Turns a 1-based line into a 0-based index, and gives 0 for lines outside the program,
        // such as a frame that carries none. A result above 0 is used elsewhere as the test for a
        // RAMP line.
        return line > 0 && line <= int(m_rampSteps.size()) ? m_rampSteps[std::size_t(line - 1)] : 0;
    }

    // Empty of use once timelines() has moved it into the PC run; a check that reads it must be
    // placed before that call.
    runner::RunTables m_tables; // the lines as RUN cuts them, the same as the compiler's
    std::vector<std::int64_t> m_rampSteps;
    const compiler::GeneratedCode& m_code;
    std::vector<Diagnostic> m_found;
    QSet<int> m_misread; // servo lines told with their fix
};

} // namespace

std::vector<Diagnostic> checkProgram(QStringView programText, const CheckOptions& options)
{
    // Cut once: the generator and the run share the lines (copies of a QString share its text).
    std::vector<editor::ProgramLine> lines = editor::cutLines(programText);
    // The generator reads the lines first and only then are they moved into the run tables, so
    // these two steps cannot be swapped. The code is a named local because the Checker keeps a
    // reference to it while it runs.
    const compiler::GeneratedCode code = compiler::GenerateCode(lines, options.servos);
    return withCompilerDiagnostics(
        code.diagnostics,
        Checker(runner::buildRunTables(std::move(lines), programText), code, options).run());
}

// For a caller that has already generated the code. It must come from this same text and the same
// servo limits: the findings are matched by line number, and another program's code would be
// compared with the wrong lines.
std::vector<Diagnostic> checkProgram(QStringView programText, const compiler::GeneratedCode& code,
                                     const CheckOptions& options)
{
    return withCompilerDiagnostics(
        code.diagnostics, Checker(runner::buildRunTables(programText), code, options).run());
}

QString durationText(double ms)
{
    // Seconds from 1000 ms up: 1500 gives 1,50 s.
    if (ms >= 1000)
        return decimal(ms / 1000, 2) + QStringLiteral(" s");
    // A decimal is shown only for short lengths that are not whole: 2.5 gives 2,5 ms, 3 gives 3
    // ms, and 12.4 is rounded to 12 ms.
    return decimal(ms, ms < 10 && ms != std::floor(ms) ? 1 : 0) + QStringLiteral(" ms");
}

} // namespace movaldo::checks
