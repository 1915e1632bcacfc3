// SPDX-License-Identifier: GPL-3.0-or-later
// The command lines on any arguments: parsed or refused with a French sentence, never
// undefined behaviour; what is refused or accepted keeps to the rules the programs rely on,
// and nothing the user typed reaches the terminal as a control character, nor as a character
// that reorders or breaks the line.
#include "cli/compileoptions.h"
#include "cli/jawoptions.h"
#include "cli/programinput.h"
#include "cli/runoptions.h"
#include "cli/terminaltext.h"
#include "cli/windowoptions.h"
#include "storage/localnames.h"

#include <cstdint>
#include <cstdlib>
#include <QByteArray>
#include <QList>
#include <QStringList>

namespace {

using namespace movaldo;

// Nothing below 0x20, no DEL and no C1 control: the terminal takes none as a command. No
// bidirectional control and no line or paragraph separator: the line reads as it is.
void requireShowable(const QString& text)
{
    for (const QChar c : cli::shownLine(text)) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            std::abort();
        if (u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
            (u >= 0x2066 && u <= 0x2069) || u == 0x2028 || u == 0x2029)
            std::abort();
    }
}

template <typename Options>
const Options* checked(const std::variant<Options, cli::UsageError>& result)
{
    if (const auto* error = std::get_if<cli::UsageError>(&result)) {
        if (error->text.isEmpty() || !error->text.endsWith(u'.'))
            std::abort();
        requireShowable(error->text);
        return nullptr;
    }
    return &std::get<Options>(result);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An argument holds no NUL, so NUL separates them; each decoded as the programs decode
    // their own, bytes that are no UTF-8 included.
    QStringList arguments;
    for (const QByteArray& bytes :
         QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0'))
        arguments << storage::fileNameFromNative(bytes);

    for (const QString& argument : arguments)
        requireShowable(argument);

    const auto runResult = cli::parseRunOptions(arguments);
    if (const auto* run = checked(runResult); run && run->request == cli::Request::Run) {
        if (run->simulate ? !run->port.isEmpty() || !run->durationSeconds : run->port.isEmpty())
            std::abort();
        if (run->durationSeconds && !(*run->durationSeconds >= 0 && *run->durationSeconds <= 2e6))
            std::abort();
        if (run->pauseMs && *run->pauseMs < 0)
            std::abort();
        if (run->events && !run->simulate)
            std::abort();
        // Inputs GP1-GP5 at levels 0 and 1, simulated or on a port.
        for (const auto& change : run->inputs) {
            if (change.pin < 1 || change.pin > 5 || (change.level != 0 && change.level != 1) ||
                change.ms < 0)
                std::abort();
        }
    }
    const auto compileResult = cli::parseCompileOptions(arguments);
    if (const auto* compile = checked(compileResult);
        compile && compile->request == cli::Request::Run) {
        // At most one of an image, --check and --timeline; -o only with the image.
        if ((compile->check && compile->timeline) ||
            (compile->output && (compile->check || compile->timeline)))
            std::abort();
        if (compile->output && compile->output->isEmpty())
            std::abort();
        if (compile->events && (!compile->timeline || compile->compare))
            std::abort();
        if (!compile->inputs.empty() && !compile->timeline)
            std::abort();
        if (!(compile->durationSeconds > 0 && compile->durationSeconds <= 86400))
            std::abort();
    }
    const auto jawResult = cli::parseJawOptions(arguments);
    if (const auto* jaw = checked(jawResult); jaw && jaw->request == cli::Request::Run) {
        const auto position = [](std::optional<int> p) { return !p || (*p >= 4 && *p <= 255); };
        if (jaw->sound.isEmpty() || jaw->card < 0 || jaw->card > 7 || jaw->servo < 0 ||
            jaw->servo > 7 || !position(jaw->closed) || !position(jaw->open) ||
            jaw->tolerance < 0 || jaw->tolerance > 255 ||
            !(jaw->lookaheadMs >= 0 && jaw->lookaheadMs <= 1000) || (jaw->words && *jaw->words < 1))
            std::abort();
    }
    const auto windowResult = cli::parseWindowOptions(arguments);
    if (const auto* window = checked(windowResult);
        window && window->request == cli::Request::Run &&
        (window->program == cli::kStandardInput ||
         (!window->port.isNull() && window->port.isEmpty())))
        std::abort();
    cli::mayHoldToolkitOptions(arguments);
    return 0;
}
