// SPDX-License-Identifier: GPL-3.0-or-later
// The delay box with its cap, the delay argument, the card address and the servo line.
#include "editor/commandarguments.h"

#include <QTest>

using namespace movaldo::editor;

// Qt Test runs a test slot once for each row of the _data slot of the same name, and a failing row
// does not stop the rest. Results that may be absent are unwrapped with value_or, so that a
// refusal can stand in a column as an ordinary value.
class TestCommandArguments : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void delayBoxCap_data();
    void delayBoxCap();
    void delayArgument_data();
    void delayArgument();
    void card_data();
    void card();
    void line_data();
    void line();
};

void TestCommandArguments::delayBoxCap_data()
{
    QTest::addColumn<QString>("text2");
    QTest::addColumn<QString>("shown"); // the box's text after its change rule
    QTest::newRow("300 becomes 255") << "300"
                                     << "255";
    QTest::newRow("255 stays") << "255"
                               << "255";
    QTest::newRow("256 becomes 255") << "256"
                                     << "255";
    // The fraction counts in the comparison. Cut to 255 first, this text would pass as within the
    // cap and stay "255.5".
    QTest::newRow("255.5 is above 255") << "255.5"
                                        << "255";
    QTest::newRow("letters stay") << "abc"
                                  << "abc";
    // The cap goes by the number at the front of the text, here 300, and ignores what follows.
    // delayArgument is stricter and refuses "12ms" altogether.
    QTest::newRow("number then letters, above") << "300ms"
                                                << "255";
    QTest::newRow("exponent above") << "1e3"
                                    << "255";
    // &H100 is hexadecimal for 256, one above the cap.
    QTest::newRow("hex above") << "&H100"
                               << "255";
    // 1e999 is too large for a double, yet it has to count as above the cap and not as text
    // without a number.
    QTest::newRow("huge") << "1e999"
                          << "255";
    QTest::newRow("negative stays") << "-300"
                                    << "-300";
    QTest::newRow("empty stays") << ""
                                 << "";
}

void TestCommandArguments::delayBoxCap()
{
    QFETCH(QString, text2);
    // An empty optional means that the box keeps its text, so value_or(text2) is what it shows
    // afterwards in both cases.
    QTEST(cappedDelayText(text2).value_or(text2), "shown");
}

void TestCommandArguments::delayArgument_data()
{
    QTest::addColumn<QString>("text2");
    QTest::addColumn<QString>("digits"); // empty: nothing is inserted
    QTest::newRow("100") << "100"
                         << "100";
    QTest::newRow("0") << "0"
                       << "0";
    QTest::newRow("255") << "255"
                         << "255";
    QTest::newRow("leading zeros dropped") << "007"
                                           << "7";
    QTest::newRow("blanks around dropped") << " \t42 "
                                           << "42";
    // Length alone is no reason to refuse: once the leading zeros are gone, 100 is within range.
    QTest::newRow("many leading zeros") << "0000000000000000000100"
                                        << "100";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("blanks only") << "  "
                                 << "";
    QTest::newRow("letters") << "abc"
                             << "";
    QTest::newRow("number then letters") << "12ms"
                                         << "";
    QTest::newRow("negative") << "-5"
                              << "";
    QTest::newRow("plus sign") << "+5"
                               << "";
    QTest::newRow("fraction") << "2.5"
                              << "";
    QTest::newRow("whole with a point") << "2.0"
                                        << "";
    QTest::newRow("exponent") << "1e2"
                              << "";
    QTest::newRow("hex") << "&HFF"
                         << "";
    QTest::newRow("blank inside") << "1 2"
                                  << "";
    // The argument has an upper limit of its own: a 256 that arrives without passing the cap is
    // refused, not lowered to 255.
    QTest::newRow("above 255, cap not run") << "256"
                                            << "";
    // These are Arabic-Indic digits. Unicode classes them as decimal digits, so a check with
    // QChar::isDigit would let them through.
    QTest::newRow("other digits") << "١٢"
                                  << "";
}

void TestCommandArguments::delayArgument()
{
    QFETCH(QString, text2);
    // The qualified name is needed: inside this slot, plain delayArgument finds the slot itself,
    // which takes no argument.
    QTEST(movaldo::editor::delayArgument(text2).value_or(QString()), "digits");
}

void TestCommandArguments::card_data()
{
    QTest::addColumn<QString>("combo1");
    // Accepted addresses are the single digits 0 to 7, so -1 cannot be mistaken for one.
    QTest::addColumn<int>("card"); // -1: no servo line
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("7") << "7" << 7;
    QTest::newRow("blanks around") << " 3 " << 3;
    QTest::newRow("8") << "8" << -1;
    QTest::newRow("two digits") << "12" << -1;
    QTest::newRow("leading zero") << "03" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("letter") << "a" << -1;
    QTest::newRow("negative") << "-1" << -1;
    QTest::newRow("the box's design text") << "Combo1" << -1;
}

void TestCommandArguments::card()
{
    QFETCH(QString, combo1);
    QTEST(cardAddress(combo1).value_or(-1), "card");
}

void TestCommandArguments::line_data()
{
    QTest::addColumn<int>("card");
    QTest::addColumn<int>("servo");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("line");
    // A blank stands before the first number and two blanks between numbers. The card comes first
    // here, while captureServo takes the servo before the card.
    QTest::newRow("card 3 servo 5 at 200") << 3 << 5 << 200 << " 3  5  200";
    QTest::newRow("card 2 servo 5 at 130") << 2 << 5 << 130 << " 2  5  130";
    QTest::newRow("lowest position") << 0 << 0 << 4 << " 0  0  4";
    QTest::newRow("two-digit position") << 7 << 7 << 99 << " 7  7  99";
}

void TestCommandArguments::line()
{
    QFETCH(int, card);
    QFETCH(int, servo);
    QFETCH(int, position);
    QTEST(servoLine(card, servo, position), "line");
}

QTEST_GUILESS_MAIN(TestCommandArguments)
#include "tst_commandarguments.moc"
