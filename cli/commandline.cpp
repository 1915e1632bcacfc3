// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commandline.h"

#include <QLocale>

namespace movaldo::cli {

namespace {

constexpr qsizetype kHelpWidth = 79;
constexpr qsizetype kWidestTerm = 30;

QString dashed(const QString& name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// "  -p, --port PÉRIPHÉRIQUE": the short form first, then the long one and its value.
QString optionTerm(const QCommandLineOption& option)
{
    QStringList shortNames;
    QStringList longNames;
    for (const QString& name : option.names())
        (name.size() == 1 ? shortNames : longNames) << dashed(name);
    QString term = QStringLiteral("  ");
    term += shortNames.isEmpty() ? QStringLiteral("    ")
                                 : shortNames.join(QStringLiteral(", ")) + QStringLiteral(", ");
    term += longNames.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty())
        term += u' ' + option.valueName();
    return term;
}

// French punctuation keeps to its word: no line begins with ";" or "»", none ends with "«".
QStringList words(const QString& paragraph)
{
    static const QStringList kGlueBefore{QStringLiteral(";"), QStringLiteral(":"),
                                         QStringLiteral("»"), QStringLiteral("?"),
                                         QStringLiteral("!")};
    QStringList out;
    bool glueNext = false;
    for (const QString& word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
        if (!out.isEmpty() && (glueNext || kGlueBefore.contains(word)))
            out.last() += u' ' + word;
        else
            out << word;
        glueNext = word == u"«";
    }
    return out;
}

// The description's words in lines of at most `width` characters.
QStringList wrapped(const QString& text, qsizetype width)
{
    QStringList lines;
    for (const QString& paragraph : text.split(u'\n')) {
        QString line;
        for (const QString& word : words(paragraph)) {
            if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
                lines << line;
                line.clear();
            }
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        lines << line;
    }
    return lines;
}

void appendEntry(QString& out, const QString& term, const QString& description, qsizetype column)
{
    const QStringList lines = wrapped(description, kHelpWidth - column);
    if (term.size() + 2 > column) {
        out += term + u'\n';
        out += QString(column, u' ');
    } else {
        out += term.leftJustified(column);
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += QString(column, u' ');
        out += lines[i] + u'\n';
    }
}

} // namespace

CommandLine::CommandLine(QString program) : m_program(std::move(program))
{
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    m_parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    // Listed last in the help page, after the program's own options.
    m_parser.addOption(m_helpOption);
    m_parser.addOption(m_versionOption);
}

void CommandLine::addOption(const QCommandLineOption& option)
{
    m_parser.addOption(option);
    m_options << option;
}

std::optional<UsageError> CommandLine::parse(const QStringList& arguments)
{
    if (m_parser.parse(QStringList{m_program} + arguments))
        return std::nullopt;
    // Qt's own error text is English; say what is wrong in French from the arguments.
    return UsageError{diagnose(arguments)};
}

Request CommandLine::request() const
{
    if (m_parser.isSet(m_helpOption))
        return Request::Help;
    if (m_parser.isSet(m_versionOption))
        return Request::Version;
    return Request::Run;
}

const QCommandLineOption* CommandLine::find(const QString& name) const
{
    for (const QCommandLineOption& option : m_options) {
        if (option.names().contains(name))
            return &option;
    }
    if (m_helpOption.names().contains(name))
        return &m_helpOption;
    return m_versionOption.names().contains(name) ? &m_versionOption : nullptr;
}

// The unknown option `name` as the user typed it: "--vite" for "--vite=1", and the whole word
// for a single-dash word that begins with it ("-style", which the parser reads as "-s" "-t"…);
// a letter after known ones stays a letter ("-z" of "-nz").
QString CommandLine::typedOption(const QString& name, const QStringList& arguments) const
{
    const QString longForm = QStringLiteral("--") + name;
    for (const QString& argument : arguments) {
        if (argument == u"--")
            break;
        if (argument == longForm || argument.startsWith(longForm + u'='))
            return argument.section(u'=', 0, 0);
        if (name.size() != 1 || argument.startsWith(u"--") || !argument.startsWith(u'-'))
            continue;
        for (qsizetype j = 1; j < argument.size(); ++j) {
            const QString letter = argument.mid(j, 1);
            if (letter == name)
                return j == 1 ? argument.section(u'=', 0, 0) : dashed(name);
            const QCommandLineOption* option = find(letter);
            if (!option || !option->valueName().isEmpty())
                break; // the rest of the word is the value, or the word was named already
        }
    }
    return dashed(name);
}

// The parser fails on an unknown option, on a value given to an option that takes none
// ("--no-beep=1") and on an option whose value is missing at the end.
QString CommandLine::diagnose(const QStringList& arguments) const
{
    const QStringList unknown = m_parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return QStringLiteral("option inconnue « %1 ».")
            .arg(typedOption(unknown.first(), arguments));
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == u"--")
            break;
        if (argument.startsWith(u"--")) {
            const QString name = argument.mid(2).section(u'=', 0, 0);
            const QCommandLineOption* option = find(name);
            if (!option)
                continue;
            const bool hasValue = argument.contains(u'=');
            if (option->valueName().isEmpty() && hasValue)
                return QStringLiteral("l'option --%1 ne prend pas de valeur.").arg(name);
            if (!option->valueName().isEmpty() && !hasValue && ++i >= arguments.size())
                return QStringLiteral("l'option --%1 attend une valeur (%2).")
                    .arg(name, option->valueName());
        } else if (argument.startsWith(u'-') && argument.size() > 1) {
            // Compacted short options: "-nw 120"; a value is the rest or the next argument.
            for (qsizetype j = 1; j < argument.size(); ++j) {
                const QCommandLineOption* option = find(argument.mid(j, 1));
                if (!option || option->valueName().isEmpty())
                    continue;
                if (j + 1 == argument.size() && ++i >= arguments.size())
                    return QStringLiteral("l'option -%1 attend une valeur (%2).")
                        .arg(argument[j], option->valueName());
                break;
            }
        }
    }
    return QStringLiteral("arguments mal formés.");
}

QString CommandLine::helpText(const HelpPage& page) const
{
    QString out;
    for (qsizetype i = 0; i < page.synopsis.size(); ++i) {
        out += (i == 0 ? QStringLiteral("Utilisation : ") : QStringLiteral("          ou : ")) +
               m_program + u' ' + page.synopsis[i] + u'\n';
    }
    if (!page.intro.isEmpty())
        out += u'\n' + page.intro;

    qsizetype column = 0;
    for (const auto& [name, description] : page.arguments)
        column = std::max(column, 2 + name.size() + 2);
    const QList<QCommandLineOption> options =
        m_options + QList<QCommandLineOption>{m_helpOption, m_versionOption};
    for (const QCommandLineOption& option : options)
        column = std::max(column, optionTerm(option).size() + 2);
    column = std::min(column, kWidestTerm);

    out += u'\n';
    for (const auto& [name, description] : page.arguments)
        appendEntry(out, QStringLiteral("  ") + name, description, column);
    for (const QCommandLineOption& option : options)
        appendEntry(out, optionTerm(option), option.description(), column);
    if (!page.closing.isEmpty())
        out += u'\n' + page.closing;
    return out;
}

UsageError badValue(const QString& option, const QString& expected, const QString& given)
{
    return UsageError{QStringLiteral("%1 attend %2, pas « %3 ».").arg(option, expected, given)};
}

std::optional<double> decimalNumber(const QString& text)
{
    bool ok = false;
    double value = QLocale::c().toDouble(text, &ok);
    // The decimal comma the tools write their times with, whatever the system's language.
    if (!ok && text.count(u',') == 1 && !text.contains(u'.'))
        value = QLocale::c().toDouble(QString(text).replace(u',', u'.'), &ok);
    if (!ok)
        value = QLocale::system().toDouble(text, &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace movaldo::cli
