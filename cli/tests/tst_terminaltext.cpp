// SPDX-License-Identifier: GPL-3.0-or-later
// Messages for the terminal: the window's multi-line texts on one line, control characters
// of program text made visible, the version text.
#include "cli/terminaltext.h"

#include "storage/localnames.h"

#include <QTest>

using namespace movaldo::cli;

// Checks two text steps that complement each other, plus the version text. The first joins lines
// separated by CR LF into one and leaves a lone LF alone; the second turns control and
// bidirectional characters, that LF included, into visible escapes. Both are tested as plain
// functions from string to string, with a table of rows for each.
class TestTerminalText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oneLine_data();
    void oneLine();
    void visibleControls_data();
    void visibleControls();
    void version();
};

void TestTerminalText::oneLine_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one line") << "Stack crash"
                              << "Stack crash";
    QTest::newRow("not found") << "fichier inconnu\r\nx.aut\r\n"
                               << "fichier inconnu : x.aut";
    // The empty line adds no separator of its own, and the final text gets none after it.
    QTest::newRow("three lines, an empty one")
        << "lecture impossible\r\n\r\nx.aut\r\nErreur de lecture."
        << "lecture impossible : x.aut : Erreur de lecture.";
    QTest::newRow("lone LF kept for the escapes") << "a\nb"
                                                  << "a\nb";
}

void TestTerminalText::oneLine()
{
    QFETCH(QString, message);
    QFETCH(QString, expected);
    // The qualified name is needed: inside the class, oneLine alone finds the test slot, which
    // hides the function of the namespace.
    QCOMPARE(movaldo::cli::oneLine(message), expected);
}

void TestTerminalText::visibleControls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain French") << "Ligne 1 « é »"
                                  << "Ligne 1 « é »";
    QTest::newRow("terminal title") << "\x1b]0;pris\x07"
                                    << "\\x1b]0;pris\\x07";
    QTest::newRow("clear screen") << " 1  2  \x1b[2J"
                                  << " 1  2  \\x1b[2J";
    // The length 9 is given because the text holds a NUL, where a plain C string would end.
    QTest::newRow("CR, LF, tab, NUL")
        << QString::fromLatin1("a\rb\nc\td\0e", 9) << "a\\x0db\\x0ac\\x09d\\x00e";
    // The literal is split so that the "1" is not read as another hex digit of \x9b. Codes up to
    // 0xff take the two-digit \x form.
    QTest::newRow("DEL and C1 CSI") << QString::fromLatin1("\x7f\x9b"
                                                           "1m\x85")
                                    << "\\x7f\\x9b1m\\x85";
    // 0xa0 is the first code after the C1 range 0x80 to 0x9f, so this row guards the upper edge of
    // the escaping.
    QTest::newRow("Latin-1 letters stay")
        << QString::fromLatin1("\xa0\xe9\xff") << QString::fromLatin1("\xa0\xe9\xff");
    // A servo name that would show "300 ,5 ,0 ,255" reversed, or start a line of its own.
    QTest::newRow("right-to-left override")
        << QString::fromUtf8("mâchoire\u202e002 ,5") << QString::fromUtf8("mâchoire\\u202e002 ,5");
    // U+202E is absent here because the override row above covers it.
    QTest::newRow("every bidirectional control")
        << QString::fromUtf8("\u061c\u200e\u200f\u202a\u202b\u202c\u202d\u2066\u2067\u2068\u2069")
        << "\\u061c\\u200e\\u200f\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069";
    QTest::newRow("line and paragraph separators")
        << QString::fromUtf8("œil\u2028 0  1  2\u2029")
        << QString::fromUtf8("œil\\u2028 0  1  2\\u2029");
    // Zero-width space, joiner and word joiner are invisible but do not reorder text, so they pass
    // unchanged.
    QTest::newRow("other format characters stay")
        << QString::fromUtf8("a\u200bb\u200dc\u2060") << QString::fromUtf8("a\u200bb\u200dc\u2060");
    // Backslashes are not doubled, so a path prints as it was typed.
    QTest::newRow("backslash stays") << "c:\\myprog.aut"
                                     << "c:\\myprog.aut";
#ifndef Q_OS_WIN
    // A file name's byte that is no UTF-8, as the file system holds it.
    QTest::newRow("byte of a name that is no UTF-8")
        << movaldo::storage::fileNameFromNative("caf\xe9.aut") << "caf\\xe9.aut";
    // The first two bytes form a valid é and stay a letter; only the stray third byte is escaped.
    QTest::newRow("character beside it stays")
        << movaldo::storage::fileNameFromNative("\xc3\xa9\xe9") << QString::fromUtf8("é\\xe9");
#endif
}

void TestTerminalText::visibleControls()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(movaldo::cli::visibleControls(text), expected);
}

void TestTerminalText::version()
{
    // Only the major number is fixed, so a new minor version passes and a version 2 fails here.
    QVERIFY(versionText("movaldo-run").startsWith("movaldo-run 1."));
}

QTEST_GUILESS_MAIN(TestTerminalText)
#include "tst_terminaltext.moc"
