// SPDX-License-Identifier: GPL-3.0-or-later
// The chip timeline of a 10-minute show (a typical program, a dense one and the RAMP show of
// bench_simulate) and the program checks of a 5,000-line program (servo lines back to back, and
// procedures): median and 99th percentile over many runs.
#include "bench/rampshow.h"
#include "checks/programchecks.h"
#include "compiler/chiptimeline.h"
#include "compiler/codegenerator.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <QElapsedTimer>
#include <QString>
#include <vector>

namespace {

using namespace movaldo;

void measure(const char* what, int runs, const std::function<qsizetype()>& work)
{
    std::vector<double> ms;
    ms.reserve(std::size_t(runs));
    qsizetype size = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        size = work();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%s (%lld), %d runs\n  median %.3f ms   p99 %.3f ms   max %.3f ms\n", what,
                static_cast<long long>(size), runs, ms[ms.size() / 2], ms[ms.size() * 99 / 100],
                ms.back());
}

QString typicalShow()
{
    // Servo moves with waits and procedures, as the editor writes them, played in a loop.
    QString p = QStringLiteral("START:\r\n");
    for (int i = 0; i < 40; ++i) {
        p += QStringLiteral(" %1  %2  %3\r\nDELAYMS %4\r\n")
                 .arg(i % 4)
                 .arg(i % 8)
                 .arg(4 + 6 * i)
                 .arg(50 + 5 * i);
        if (i % 10 == 9)
            p += QStringLiteral("CALL PROC%1\r\n").arg(i / 10 + 1);
    }
    p += QStringLiteral("GOTO START\r\n");
    for (int k = 1; k <= 4; ++k)
        p +=
            QStringLiteral("PROC%1:\r\n 7  0  200\r\nDELAYSEC 1\r\n 7  0  60\r\nRETURN\r\n").arg(k);
    return p + QStringLiteral("END\r\n");
}

QString denseShow()
{
    // Servo lines back to back: a frame every 16.5 ms, 36,000 frames in 10 minutes.
    QString p = QStringLiteral("START:\r\n");
    for (int i = 0; i < 180; ++i)
        p += QStringLiteral(" %1  %2  %3\r\n").arg(i % 8).arg((i / 8) % 8).arg(4 + i);
    return p + QStringLiteral("GOTO START\r\nEND\r\n");
}

QString fiveThousandLines()
{
    QString p = QStringLiteral("START:\r\n");
    for (int i = 0; i < 4997; ++i)
        p += i % 2 ? QStringLiteral("DELAYMS 1\r\n")
                   : QStringLiteral(" 0  %1  %2\r\n").arg(i % 8).arg(4 + i % 250);
    return p + QStringLiteral("GOTO START\r\nEND\r\n");
}

// The same length written as a user would: a main loop calling a hundred procedures of
// servo moves and waits.
QString fiveThousandLinesOfProcedures()
{
    QString p = QStringLiteral("START:\r\n");
    for (int k = 0; k < 100; ++k)
        p += QStringLiteral("CALL P%1\r\nDELAYMS 20\r\n").arg(k);
    p += QStringLiteral("GOTO START\r\n");
    for (int k = 0; k < 100; ++k) {
        p += QStringLiteral("P%1:\r\n").arg(k);
        for (int i = 0; i < 23; ++i)
            p += QStringLiteral(" %1  %2  %3\r\nDELAYMS %4\r\n")
                     .arg(k % 8)
                     .arg(i % 8)
                     .arg(4 + i * 10)
                     .arg(10 + i);
        p += QStringLiteral("RETURN\r\n");
    }
    return p + QStringLiteral("END\r\n");
}

} // namespace

int main()
{
    constexpr qint64 kTenMinutes = 600 * compiler::kCyclesPerSecond;
    for (const auto& [name, text] :
         {std::pair{"typique", typicalShow()}, std::pair{"dense", denseShow()},
          std::pair{"en rampes", bench::rampShow()}}) {
        const compiler::GeneratedCode code = compiler::GenerateCode(text);
        measure(qPrintable(QStringLiteral("chronologie de la puce, spectacle de 10 minutes %1, "
                                          "trames")
                               .arg(QString::fromLatin1(name))),
                200, [&] {
                    return qsizetype(compiler::chipTimeline(code, true, kTenMinutes).frames.size());
                });
    }
    const QString big = fiveThousandLines();
    checks::CheckOptions options;
    options.startBeep = false;
    measure("vérifications d'un programme de 5000 lignes, constats", 200,
            [&] { return qsizetype(checks::checkProgram(big, options).size()); });
    const QString procedures = fiveThousandLinesOfProcedures();
    measure("vérifications d'un programme de 5000 lignes en 100 procédures, constats", 200,
            [&] { return qsizetype(checks::checkProgram(procedures, options).size()); });
    return 0;
}
