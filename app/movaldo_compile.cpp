// SPDX-License-Identifier: GPL-3.0-or-later
// movaldo-compile: the Compile window's image for a program file, from the command line.
#include "cli/compileoptions.h"
#include "cli/programinput.h"
#include "cli/terminaltext.h"
#include "compiler/codegenerator.h"
#include "compiler/heximage.h"
#include "compiler/outputname.h"
#include "storage/atomicfile.h"
#include "storage/localnames.h"
#include "storage/nativefile.h"

#include <cstdio>
#include <QCoreApplication>
#include <QStringList>

namespace {

using namespace movaldo;

constexpr int kOk = 0;
constexpr int kReported = 1;
constexpr int kFileFailure = 2;

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const auto parsed = cli::parseCompileOptions(
        // Decoded as file names are, so that a name that is no UTF-8 still opens.
        storage::commandLineArguments(argc, argv).mid(1));
    if (const auto* error = std::get_if<cli::UsageError>(&parsed))
        return cli::reportUsageError(cli::kCompileProgram, *error);
    const cli::CompileOptions& options = std::get<cli::CompileOptions>(parsed);
    if (options.request == cli::Request::Help)
        return cli::printOut(cli::compileHelpText()) ? kOk : kFileFailure;
    if (options.request == cli::Request::Version)
        return cli::printOut(cli::versionText(cli::kCompileProgram) + u'\n') ? kOk : kFileFailure;

    const QString shownName = cli::programDisplayName(options.program);
    const storage::LoadResult program = cli::loadProgram(options.program);
    if (!program.ok()) {
        cli::printError(shownName + QStringLiteral(": ") + program.message);
        return kFileFailure;
    }
    compiler::HexChoices choices;
    choices.quartz = options.quartz;
    choices.protect = options.protect;
    choices.sortieInversee = !options.rs232;
    const compiler::GeneratedCode code = compiler::GenerateCode(program.text);
    const QByteArray image = compiler::BuildHexImage(code.records, choices).toLatin1();
    for (const compiler::Diagnostic& diagnostic : code.diagnostics)
        cli::printError(shownName + u':' + QString::number(diagnostic.line) + QStringLiteral(": ") +
                        diagnostic.message);

    // A program from standard input has no name to derive one from.
    const QString outputName = options.output.value_or(
        options.program == cli::kStandardInput ? QStringLiteral("-")
                                               : compiler::DeriveOutputName(options.program));
    if (outputName == u"-") {
        if (std::fwrite(image.constData(), 1, std::size_t(image.size()), stdout) !=
                std::size_t(image.size()) ||
            std::fflush(stdout) != 0) {
            cli::printError(
                QStringLiteral("movaldo-compile : la sortie standard ne peut être écrite."));
            return kFileFailure;
        }
    } else if (storage::isSameFile(outputName, options.program)) {
        cli::printError(outputName + QStringLiteral(": c'est le programme lui-même ; rien n'est "
                                                    "écrit (choisissez un autre nom avec -o)."));
        return kFileFailure;
    } else {
        const storage::WriteOutcome outcome = storage::writeFileAtomically(outputName, image);
        if (!outcome.ok) {
            cli::printError(outputName + QStringLiteral(": ") + outcome.reason);
            return kFileFailure;
        }
    }
    return code.diagnostics.empty() ? kOk : kReported;
}
