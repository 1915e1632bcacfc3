// SPDX-License-Identifier: GPL-3.0-or-later
// The figures of a saturated line and the notice that says them: counted on the program's own
// waits, so that a program that never waits gets no figure of the machine's speed.
#include "runner/linepacing.h"

#include <cmath>
#include <limits>
#include <QTest>

using movaldo::runner::LineSaturation;

// Checks the arithmetic of LineSaturation and the French notice built from it, one table row per
// case. Each row gives times in milliseconds and a byte count; the test copies them into a
// LineSaturation, then compares its slowdown, its demand and, where the row has one, its message.
// No clock or line is involved, so the results are exact and repeatable.
class TestLinePacing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void figures_data();
    void figures();
};

void TestLinePacing::figures_data()
{
    QTest::addColumn<int>("observedMs");
    QTest::addColumn<int>("heldMs");
    QTest::addColumn<int>("waitedMs");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<double>("slowdown"); // infinite: the line alone sets the pace
    QTest::addColumn<double>("demand");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("paced"); // the program has waits of its own
    const double infinite = std::numeric_limits<double>::infinity();
    const QString withoutWaits = QStringLiteral(
        "Ligne saturée : le programme envoie ses trames sans attendre, plus vite que les 240 "
        "octets par seconde de la ligne à 2400 bauds. Aucune trame n'est sautée : elles partent "
        "au rythme de la ligne.");
    QTest::newRow("never held") << 3000 << 0 << 3000 << 400 << 1.0 << 400.0 / 3 << QString()
                                << true;
    // 100 ms of the machine's own work between the holds is no wait of the program.
    QTest::newRow("no wait of its own, on a real clock")
        << 3000 << 2900 << 0 << 720 << infinite << infinite << withoutWaits << false;
    QTest::newRow("no wait of its own, in virtual time")
        << 3000 << 3000 << 0 << 720 << infinite << infinite << withoutWaits << false;
    // A port that takes nothing holds the frames before any of the program's waits runs.
    QTest::newRow("waits of its own, held before they ran")
        << 3000 << 3000 << 0 << 512 << infinite << infinite
        << QStringLiteral("Ligne saturée : les trames attendent que la ligne à 2400 bauds les "
                          "prenne, avant que les attentes du programme aient pu courir. Aucune "
                          "trame n'est sautée, mais le programme est retenu.")
        << true;
    QTest::newRow("20 ms of waits for 8 bytes")
        << 3333 << 1300 << 2000 << 800 << 3333.0 / 2000 << 400.0
        << QStringLiteral("Ligne saturée : le programme demande 400 octets par seconde, la ligne "
                          "à 2400 bauds n'en passe que 240. Aucune trame n'est sautée, mais les "
                          "attentes s'allongent : le programme va 1,7 fois moins vite.")
        << true;
    QTest::newRow("the machine's time between waits is not the program's")
        << 3000 << 1500 << 1000 << 720 << 3.0 << 720.0
        << QStringLiteral("Ligne saturée : le programme demande 720 octets par seconde, la ligne "
                          "à 2400 bauds n'en passe que 240. Aucune trame n'est sautée, mais les "
                          "attentes s'allongent : le programme va 3,0 fois moins vite.")
        << true;
}

void TestLinePacing::figures()
{
    QFETCH(int, observedMs);
    QFETCH(int, heldMs);
    QFETCH(int, waitedMs);
    QFETCH(int, bytes);
    QFETCH(double, slowdown);
    QFETCH(double, demand);
    QFETCH(QString, message);
    QFETCH(bool, paced);
    LineSaturation s;
    s.paced = paced;
    s.observed = std::chrono::milliseconds(observedMs);
    s.held = std::chrono::milliseconds(heldMs);
    s.waited = std::chrono::milliseconds(waitedMs);
    s.bytes = bytes;
    if (std::isinf(slowdown))
        QVERIFY(std::isinf(s.slowdown()));
    else
        QVERIFY2(std::abs(s.slowdown() - slowdown) < 1e-9,
                 qPrintable(QString::number(s.slowdown())));
    if (std::isinf(demand))
        QVERIFY(std::isinf(s.demandBytesPerSecond()));
    else
        QVERIFY2(std::abs(s.demandBytesPerSecond() - demand) < 1e-6,
                 qPrintable(QString::number(s.demandBytesPerSecond())));
    if (!message.isEmpty())
        QCOMPARE(movaldo::runner::saturationMessage(s), message);
}

QTEST_GUILESS_MAIN(TestLinePacing)
#include "tst_linepacing.moc"
