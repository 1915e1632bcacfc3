// SPDX-License-Identifier: GPL-3.0-or-later
// The programs' command lines: QCommandLineParser with its errors said in French, and a
// French help page made from the same option table, so the help lists what is parsed.
#pragma once

#include <optional>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace movaldo::cli {

// Exit status of a command line that cannot be understood (nothing was done).
inline constexpr int kExitUsage = 2;

// What is wrong with a command line, in French, without the program's name:
// "option inconnue « --vite »."
struct UsageError {
    QString text;
    friend bool operator==(const UsageError&, const UsageError&) = default;
};

// What a well-formed command line asks for: the program's own work, or a page to print.
enum class Request { Run, Help, Version };

// The text of --help: "Utilisation :" and the synopsis lines, a paragraph, the arguments and
// the options (two columns, descriptions wrapped), then a closing paragraph.
struct HelpPage {
    QStringList synopsis; // after the program's name: "PROGRAMME --port PÉRIPHÉRIQUE [OPTION…]"
    QString intro;        // lines ended by "\n", written as they are
    QList<std::pair<QString, QString>> arguments; // name, description
    QString closing;
};

class CommandLine {
public:
    // `program`: the name the user types ("movaldo-run"). -h/--help and -v/--version are
    // always there.
    explicit CommandLine(QString program);

    const QString& program() const { return m_program; }
    void addOption(const QCommandLineOption& option);

    // `arguments` without the program's own name. Nullopt when they fit the options.
    std::optional<UsageError> parse(const QStringList& arguments);

    Request request() const;
    bool isSet(const QString& name) const { return m_parser.isSet(name); }
    // Whether the program offers the option at all.
    bool offers(const QString& name) const { return find(name) != nullptr; }
    QString value(const QString& name) const { return m_parser.value(name); }
    // Every value of an option given several times, in the order given.
    QStringList values(const QString& name) const { return m_parser.values(name); }
    QStringList positionalArguments() const { return m_parser.positionalArguments(); }

    QString helpText(const HelpPage& page) const;

private:
    const QCommandLineOption* find(const QString& name) const;
    QString diagnose(const QStringList& arguments) const;
    QString typedOption(const QString& name, const QStringList& arguments) const;

    QString m_program;
    QCommandLineParser m_parser;
    const QCommandLineOption m_helpOption{{QStringLiteral("h"), QStringLiteral("help")},
                                          QStringLiteral("affiche cette aide")};
    const QCommandLineOption m_versionOption{{QStringLiteral("v"), QStringLiteral("version")},
                                             QStringLiteral("affiche le numéro de version")};
    QList<QCommandLineOption> m_options; // the program's own, in the order added
};

// "l'option --pause attend …" style texts for option values, shared by the programs.
UsageError badValue(const QString& option, const QString& expected, const QString& given);

// A decimal number written with "." or with the user's own decimal separator.
std::optional<double> decimalNumber(const QString& text);

} // namespace movaldo::cli
