// SPDX-License-Identifier: GPL-3.0-or-later
// Compile time (GenerateCode then BuildHexImage) of a program that fills the chip's memory:
// median and 99th percentile over many runs.
#include "compiler/codegenerator.h"
#include "compiler/heximage.h"

#include <algorithm>
#include <cstdio>
#include <QElapsedTimer>
#include <QString>
#include <vector>

int main()
{
    using namespace movaldo::compiler;
    // 761 words: servo lines, delays, procedures called and jumps back, as the editor writes
    // them, below the calibration word at 0x3FF.
    QString program = QStringLiteral("START:\r\n");
    for (int i = 0; i < 178; ++i) {
        program += QStringLiteral(" %1  %2  %3\r\n").arg(i % 8).arg((i / 8) % 8).arg(4 + i);
        if (i % 20 == 19)
            program += QStringLiteral("CALL PROC%1\r\nDELAYMS 100\r\n").arg(i / 20 + 1);
    }
    program += QStringLiteral("FOREVER:\r\nGOTO FOREVER\r\n");
    for (int p = 1; p <= 8; ++p)
        program += QStringLiteral("PROC%1:\r\nDELAYSEC 1\r\nRETURN\r\n").arg(p);
    program += QStringLiteral("END\r\n");

    const GeneratedCode check = GenerateCode(program);
    if (!check.diagnostics.empty()) {
        std::fprintf(stderr, "the benchmark program has reports: %s\n",
                     qPrintable(check.diagnostics.front().message));
        return 0;
    }

    constexpr int kRuns = 2000;
    std::vector<double> microseconds;
    microseconds.reserve(kRuns);
    qsizetype lines = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const GeneratedCode code = GenerateCode(program);
        const QString image = BuildHexImage(code.records, HexChoices());
        microseconds.push_back(double(timer.nsecsElapsed()) / 1000.0);
        lines = image.count(u'\n');
    }
    std::sort(microseconds.begin(), microseconds.end());
    std::printf("compile of a %lld-word program (%lld lines of image), %d runs\n",
                static_cast<long long>(check.wordsNeeded), static_cast<long long>(lines), kRuns);
    std::printf("  median %.3f ms   p99 %.3f ms   max %.3f ms\n", microseconds[kRuns / 2] / 1000.0,
                microseconds[kRuns * 99 / 100] / 1000.0, microseconds.back() / 1000.0);
    return 0;
}
