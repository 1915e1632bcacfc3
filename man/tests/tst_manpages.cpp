// SPDX-License-Identifier: GPL-3.0-or-later
// The manual pages say what the programs do: every option that --help lists is described in
// the page's OPTIONS section with its short form, no option is described that the program
// does not have, and the version is the program's.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

struct Option {
    QString shortName; // "p", or empty
    QString longName;  // "port"
    friend bool operator==(const Option&, const Option&) = default;
};

QString text(const QList<Option>& options)
{
    QStringList out;
    for (const Option& o : options)
        out << (o.shortName.isEmpty() ? QString() : "-" + o.shortName + ", ") + "--" + o.longName;
    return out.join(u"; ");
}

// "  -p, --port PÉRIPHÉRIQUE  le port..." and "      --compare  ..." lines of a help page.
QList<Option> helpOptions(const QString& help)
{
    static const QRegularExpression line(
        // A long-only option is aligned under the long forms of the others.
        QStringLiteral("^  (?:-([A-Za-z0-9]), |    )?--([a-z0-9][a-z0-9-]*)"),
        QRegularExpression::MultilineOption);
    QList<Option> options;
    for (auto it = line.globalMatch(help); it.hasNext();) {
        const auto m = it.next();
        options << Option{m.captured(1), m.captured(2)};
    }
    return options;
}

// The tagged paragraphs of the OPTIONS section: the line after each ".TP", as
// `.BR \-p ", " \-\-port " \fIPÉRIPHÉRIQUE\fR"` or `.B \-\-no\-beep`.
QList<Option> pageOptions(const QString& page)
{
    const qsizetype start = page.indexOf(QStringLiteral("\n.SH OPTIONS\n"));
    if (start < 0)
        return {};
    const qsizetype end = page.indexOf(QStringLiteral("\n.SH "), start + 1);
    const QStringList lines = page.mid(start, end - start).split(u'\n');
    static const QRegularExpression shortForm(QStringLiteral("^\\.B[IR]? \\\\-([A-Za-z0-9]) "));
    static const QRegularExpression longForm(QStringLiteral("\\\\-\\\\-((?:[a-z0-9]|\\\\-)+)"));
    QList<Option> options;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] != u".TP")
            continue;
        const QString tag = lines[i + 1];
        const auto name = longForm.match(tag);
        if (!name.hasMatch())
            continue; // an argument, not an option
        options << Option{shortForm.match(tag).captured(1),
                          name.captured(1).replace(QStringLiteral("\\-"), QStringLiteral("-"))};
    }
    return options;
}

QString readPage(const QString& name)
{
    QFile file(QStringLiteral(MOVALDO_SOURCE_DIR "/man/") + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString output(const QString& program, const QString& option)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, {option});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class TestManPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void optionsAreDescribed_data();
    void optionsAreDescribed();
    void synopsesAgree_data() { optionsAreDescribed_data(); }
    void synopsesAgree();
};

void TestManPages::optionsAreDescribed_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("page");
    QTest::newRow("movaldo") << QStringLiteral(MOVALDO_WINDOW) << "movaldo.1";
    QTest::newRow("movaldo-run") << QStringLiteral(MOVALDO_RUN) << "movaldo-run.1";
    QTest::newRow("movaldo-compile") << QStringLiteral(MOVALDO_COMPILE) << "movaldo-compile.1";
    QTest::newRow("movaldo-jaw") << QStringLiteral(MOVALDO_JAW) << "movaldo-jaw.1";
}

void TestManPages::optionsAreDescribed()
{
    QFETCH(QString, program);
    QFETCH(QString, page);
    const QString help = output(program, QStringLiteral("--help"));
    const QString source = readPage(page);
    QVERIFY(!source.isEmpty());
    const QList<Option> listed = helpOptions(help);
    QVERIFY2(listed.size() >= 3, qPrintable(help));
    const QList<Option> described = pageOptions(source);
    // Same options, same short forms; the order may differ.
    const auto sorted = [](QList<Option> options) {
        std::sort(options.begin(), options.end(),
                  [](const Option& a, const Option& b) { return a.longName < b.longName; });
        return options;
    };
    QCOMPARE(text(sorted(described)), text(sorted(listed)));

    // ".TH MOVALDO-RUN 1 date "Movaldo 1.0"" and "movaldo-run 1.0".
    QVERIFY(source.contains(QStringLiteral("\"Movaldo " MOVALDO_VERSION "\"")));
    QCOMPARE(output(program, QStringLiteral("--version")).trimmed(),
             QFileInfo(program).fileName() + QStringLiteral(" " MOVALDO_VERSION));
}

namespace {

// The options a synopsis names, apart: those it asks for, and those in brackets.
struct Synopsis {
    QStringList required;
    QStringList optional;
};

Synopsis synopsisOf(const QString& line)
{
    static const QRegularExpression option(QStringLiteral("--[a-z0-9][a-z0-9-]*"));
    Synopsis s;
    int depth = 0;
    qsizetype i = 0;
    while (i < line.size()) {
        if (line[i] == u'[') {
            ++depth;
        } else if (line[i] == u']') {
            --depth;
        } else if (const auto m = option.match(line, i, QRegularExpression::NormalMatch,
                                               QRegularExpression::AnchorAtOffsetMatchOption);
                   m.hasMatch()) {
            (depth > 0 ? s.optional : s.required) << m.captured();
            i += m.capturedLength();
            continue;
        }
        ++i;
    }
    return s;
}

// "Utilisation : movaldo-run PROGRAMME [--port PÉRIPHÉRIQUE] …" and its "ou :" lines.
QStringList helpSynopses(const QString& help)
{
    QStringList out;
    for (const QString& line : help.split(u'\n')) {
        const QString t = line.trimmed();
        if (t.startsWith(QStringLiteral("Utilisation : ")) || t.startsWith(QStringLiteral("ou : ")))
            out << t.section(QStringLiteral(" : "), 1);
        else if (!out.isEmpty())
            break;
    }
    return out;
}

// The SYNOPSIS section as plain lines, one per ".br": each macro line a word, the words of
// an alternating macro (.RB, .IR…) joined without a blank.
QStringList pageSynopses(const QString& page)
{
    const qsizetype start = page.indexOf(QStringLiteral("\n.SH SYNOPSIS\n"));
    if (start < 0)
        return {};
    const qsizetype end = page.indexOf(QStringLiteral("\n.SH "), start + 1);
    QStringList out{QString()};
    for (QString line : page.mid(start, end - start).split(u'\n').mid(2)) {
        if (line == u".br") {
            out << QString();
            continue;
        }
        const bool alternating =
            QRegularExpression(QStringLiteral("^\\.(RB|IR|BR|BI|IB|RI) ")).match(line).hasMatch();
        line = line.section(u' ', 1);
        line.replace(QStringLiteral("\\-"), QStringLiteral("-"));
        line.remove(QRegularExpression(QStringLiteral("\\f[BIRP]")));
        if (alternating) {
            QStringList words = line.split(u' ', Qt::SkipEmptyParts);
            for (QString& w : words)
                w.remove(u'"');
            line = words.join(QString());
        }
        out.last() += (out.last().isEmpty() ? QString() : QStringLiteral(" ")) + line;
    }
    return out;
}

} // namespace

// The page's synopses ask for what --help's ask for, and offer what they offer.
void TestManPages::synopsesAgree()
{
    QFETCH(QString, program);
    QFETCH(QString, page);
    const QStringList help = helpSynopses(output(program, QStringLiteral("--help")));
    const QStringList described = pageSynopses(readPage(page));
    QVERIFY2(!help.isEmpty(), qPrintable(help.join(u'\n')));
    QVERIFY2(described.size() >= help.size(), qPrintable(described.join(u'\n')));
    for (qsizetype i = 0; i < help.size(); ++i) {
        const Synopsis h = synopsisOf(help[i]);
        const Synopsis d = synopsisOf(described[i]);
        QVERIFY2(h.required == d.required, qPrintable(help[i] + u'\n' + described[i]));
        for (const QString& offered : h.optional)
            QVERIFY2(d.optional.contains(offered), qPrintable(help[i] + u'\n' + described[i]));
    }
}

QTEST_GUILESS_MAIN(TestManPages)
#include "tst_manpages.moc"
