// SPDX-License-Identifier: GPL-3.0-or-later
// movaldo-compile: the Compile window's image for a program file, from the command line.
#include "compiler/codegenerator.h"
#include "compiler/heximage.h"
#include "compiler/outputname.h"
#include "storage/atomicfile.h"
#include "storage/programfile.h"

#include <cstdio>
#include <QCoreApplication>
#include <QStringList>

namespace {

using namespace movaldo;

constexpr int kOk = 0;
constexpr int kReported = 1;
constexpr int kFileFailure = 2;

const char kHelp[] =
    "Utilisation : movaldo-compile PROGRAMME [-o SORTIE] [--quartz] [--protect] [--rs232]\n"
    "\n"
    "Compile un programme d'automate en image Intel HEX pour le PIC12F675, comme le bouton\n"
    "« Compile » de la fenêtre Compile. Sans option : « sans Qz », PIC non protégé,\n"
    "« Sortie Inversée » cochée (sortie Zarvane).\n"
    "\n"
    "  -o SORTIE   fichier HEX à écrire (« - » : la sortie standard) ; par défaut le nom\n"
    "              du programme coupé au premier point, suivi de « HEX »\n"
    "  --quartz    oscillateur à quartz au lieu de l'oscillateur interne\n"
    "  --protect   « Pic protectégé » : mémoires du PIC protégées en lecture\n"
    "  --rs232     « Sortie Inversée » décochée : niveaux pour un port RS232 de PC\n"
    "  --help      affiche cette aide\n"
    "\n"
    "Chaque problème est écrit sur la sortie d'erreur sous la forme PROGRAMME:LIGNE: message.\n"
    "Code de sortie : 0 sans problème ; 1 s'il y en a (l'image est écrite quand même) ;\n"
    "2 si le programme ne peut être lu, la sortie écrite, ou la commande est mal formée.\n";

void printError(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

// A message of several lines (CR LF between them) on one line.
QString oneLine(const QString& message)
{
    return message.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).join(QStringLiteral(" "));
}

int usageError(const QString& what)
{
    printError(QStringLiteral("movaldo-compile : ") + what);
    printError(QStringLiteral("Essayez « movaldo-compile --help »."));
    return kFileFailure;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    QString programName;
    QString outputName;
    bool outputGiven = false;
    compiler::HexChoices choices;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == u"--help" || argument == u"-h") {
            std::fputs(kHelp, stdout);
            return kOk;
        } else if (argument == u"--quartz") {
            choices.quartz = true;
        } else if (argument == u"--protect") {
            choices.protect = true;
        } else if (argument == u"--rs232") {
            choices.sortieInversee = false;
        } else if (argument == u"-o") {
            if (i + 1 >= arguments.size())
                return usageError(QStringLiteral("-o demande un nom de fichier."));
            outputName = arguments[++i];
            outputGiven = true;
        } else if (argument.startsWith(u'-') && argument != u"-") {
            return usageError(QStringLiteral("option inconnue : ") + argument);
        } else if (programName.isEmpty()) {
            programName = argument;
        } else {
            return usageError(QStringLiteral("un seul programme à la fois."));
        }
    }
    if (programName.isEmpty())
        return usageError(QStringLiteral("aucun programme donné."));

    const storage::LoadResult program = storage::loadProgramFile(programName);
    if (!program.ok()) {
        printError(programName + QStringLiteral(": ") + oneLine(program.message));
        return kFileFailure;
    }
    const compiler::GeneratedCode code = compiler::GenerateCode(program.text);
    const QByteArray image = compiler::BuildHexImage(code.records, choices).toLatin1();
    for (const compiler::Diagnostic& diagnostic : code.diagnostics)
        printError(programName + u':' + QString::number(diagnostic.line) + QStringLiteral(": ") +
                   diagnostic.message);

    if (!outputGiven)
        outputName = compiler::DeriveOutputName(programName);
    if (outputName == u"-") {
        if (std::fwrite(image.constData(), 1, std::size_t(image.size()), stdout) !=
                std::size_t(image.size()) ||
            std::fflush(stdout) != 0) {
            printError(QStringLiteral("movaldo-compile : la sortie standard ne peut être écrite."));
            return kFileFailure;
        }
    } else {
        const storage::WriteOutcome outcome = storage::writeFileAtomically(outputName, image);
        if (!outcome.ok) {
            printError(outputName + QStringLiteral(": ") + outcome.reason);
            return kFileFailure;
        }
    }
    return code.diagnostics.empty() ? kOk : kReported;
}
