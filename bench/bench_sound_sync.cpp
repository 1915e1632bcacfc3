// SPDX-License-Identifier: GPL-3.0-or-later
// Frames against the sound they are placed on: a private PulseAudio whose sink writes what it
// plays to a pipe, timed by the system clock; a WAV of clicks at known times; a program that
// sends a frame at each click, run by the run driver on the real timers with the sound of the
// beep's module. The samples leaving the sink and the frames on a pty are both timed on the
// system clock; a frame reaches the card 16.67 ms after it is written (4 bytes at 2400 baud).
// The pipe sink hands its samples to the pipe ahead of the time its own clock plays them (the
// latency it reports, which the stream's time takes off): the offset is printed as measured,
// and the spread around it.
// Usage: bench_sound_sync [SECONDS] (60 unless given).
#include "runner/rundriver.h"
#include "runner/runsettings.h"
#include "testing/privatepulse.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace movaldo;

namespace {

constexpr int kSinkRate = 48000;
constexpr int kFileRate = 44100;
constexpr double kFrameLineMs = 4 * 10 * 1000.0 / 2400; // 16.67 ms

double nowMs()
{
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Click k at this many ms of the sound: every half second or so, never periodic.
std::vector<int> clickTimes(int seconds)
{
    std::vector<int> at;
    for (int k = 0, t = 200; t < seconds * 1000 - 300; ++k, t += 400 + (k * 37) % 211)
        at.push_back(t);
    return at;
}

QByteArray clicksWav(const std::vector<int>& clicks, int seconds)
{
    const qint64 frames = qint64(kFileRate) * seconds;
    QByteArray pcm(frames * 2, 0);
    auto* s = reinterpret_cast<qint16*>(pcm.data());
    for (int ms : clicks) {
        const qint64 first = qint64(ms) * kFileRate / 1000;
        for (int i = 0; i < kFileRate / 500; ++i) // 2 ms of a loud square
            s[first + i] = (i / 10) % 2 ? -24000 : 24000;
    }
    QByteArray wav;
    auto u32 = [&wav](quint32 v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&wav](quint16 v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    wav += "RIFF";
    u32(quint32(36 + pcm.size()));
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(kFileRate);
    u32(kFileRate * 2);
    u16(2);
    u16(16);
    wav += "data";
    u32(quint32(pcm.size()));
    return wav + pcm;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(5, atoi(argv[1])) : 60;
    QTemporaryDir dir;
    QProcess server;
    const movaldo::testing::PrivatePulse pulse =
        movaldo::testing::startPrivatePulse(server, dir.path(), kSinkRate, QStringLiteral("bench"));
    const QString& socket = pulse.socket;
    const QString& pipe = pulse.pipe;
    if (!server.waitForStarted(10000)) {
        std::fprintf(stderr, "pulseaudio ne démarre pas\n");
        return 1;
    }
    for (int i = 0; i < 500 && !(QFile::exists(socket) && QFile::exists(pipe)); ++i)
        QThread::msleep(20);
    qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());

    // The sink's samples: sample n leaves at offset + n / rate, the offset the earliest that
    // any read allows (a read is never before its samples were written).
    const int sinkFd = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
    std::atomic<bool> done{false};
    std::mutex lock;
    std::vector<qint64> loudStarts; // sample index where a click starts
    struct Read {
        double at;  // ms, when the read returned
        qint64 end; // samples read in all by then
    };
    std::vector<Read> reads;
    std::thread sinkReader([&] {
        // What the pipe held before is dropped: it left at unknown times.
        char buffer[65536];
        while (::read(sinkFd, buffer, sizeof buffer) > 0) {
        }
        qint64 index = 0;
        qint64 lastLoud = -kSinkRate;
        while (!done) {
            pollfd p{sinkFd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const ssize_t n = ::read(sinkFd, buffer, sizeof buffer);
            const double at = nowMs();
            if (n <= 0)
                continue;
            const auto* s = reinterpret_cast<const qint16*>(buffer);
            std::lock_guard guard(lock);
            for (ssize_t i = 0; i < n / 2; ++i) {
                if (std::abs(int(s[i])) > 8000) {
                    if (index + i - lastLoud > kSinkRate / 10)
                        loudStarts.push_back(index + i);
                    lastLoud = index + i;
                }
            }
            index += n / 2;
            reads.push_back({at, index});
        }
    });

    // The card's line: a pty whose far end is read as a card would, each frame's last byte
    // timed.
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return 1;
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    ::tcsetattr(master, TCSANOW, &raw);
    std::vector<double> frameRead;
    std::thread lineReader([&] {
        char buffer[256];
        qint64 bytes = 0;
        while (!done) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            const double at = nowMs();
            for (ssize_t i = 0; i < n; ++i) {
                if (++bytes % 4 == 0) {
                    std::lock_guard guard(lock);
                    frameRead.push_back(at);
                }
            }
        }
    });

    const std::vector<int> clicks = clickTimes(seconds);
    const QString wavPath = dir.filePath("clics.wav");
    {
        QFile f(wavPath);
        f.open(QIODevice::WriteOnly);
        f.write(clicksWav(clicks, seconds));
    }
    QString program = QStringLiteral("SON ") + wavPath + QStringLiteral("\r\n");
    for (std::size_t k = 0; k < clicks.size(); ++k) {
        program += QStringLiteral("DELAYMS %1\r\n").arg(clicks[k] - (k ? clicks[k - 1] : 0));
        program += QStringLiteral(" 0  0  %1\r\n").arg(10 + int(k % 200));
    }
    program += QStringLiteral("DELAYSEC 3600\r\n");

    runner::FixedRunSettings settings;
    settings.beep = false;
    runner::RunDriver driver(settings);
    QObject::connect(&driver, &runner::RunDriver::frameRequested, &driver,
                     [slave](int card, int servo, int position) {
                         const char frame[4] = {char(255), char(card), char(servo), char(position)};
                         [[maybe_unused]] const ssize_t n = ::write(slave, frame, 4);
                     });
    QObject::connect(&driver, &runner::RunDriver::soundNotice, &driver,
                     [](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
    QThread::msleep(500); // the sink's pipe read for a while: its offset is known
    const double runAt = nowMs();
    driver.run(program);
    QTimer::singleShot(int(seconds * 1000 + 3000), &app, [&] {
        driver.end();
        app.quit();
    });
    app.exec();
    done = true;
    sinkReader.join();
    lineReader.join();

    std::lock_guard guard(lock);
    std::vector<double> clickMs;
    // A click's time from the reads of the second that follows it: a read is never before the
    // samples it returns were written; the sink writes further ahead before the stream has set
    // its latency, and a sample it dropped shifts no other second.
    for (qint64 n : loudStarts) {
        const auto near = std::lower_bound(reads.begin(), reads.end(), n,
                                           [](const Read& r, qint64 i) { return r.end < i; });
        if (near == reads.end())
            continue;
        double offset = 1e300;
        for (auto r = reads.begin(); r != reads.end(); ++r) {
            if (r->at >= near->at && r->at - near->at <= 1000)
                offset = std::min(offset, r->at - double(r->end) * 1000 / kSinkRate);
        }
        clickMs.push_back(offset + double(n) * 1000 / kSinkRate);
    }
    std::printf("%zu clics prévus, %zu entendus, %zu trames (%d s de spectacle)\n", clicks.size(),
                clickMs.size(), frameRead.size(), seconds);
    const std::size_t n = std::min({clicks.size(), clickMs.size(), frameRead.size()});
    std::vector<double> errors;
    for (std::size_t k = 0; k < n; ++k)
        errors.push_back(frameRead[k] + kFrameLineMs - clickMs[k]);
    if (errors.empty())
        return 0;
    const auto report = [&](const char* what, double shiftMs) {
        std::vector<double> magnitudes;
        for (double e : errors)
            magnitudes.push_back(std::abs(e - shiftMs));
        std::printf("%s : trame - clic : première %+.2f ms, médiane %+.2f ms, p99 |écart| %.2f ms, "
                    "max |écart| %.2f ms\n",
                    what, errors.front() - shiftMs, percentile(errors, 0.5) - shiftMs,
                    percentile(magnitudes, 0.99),
                    *std::max_element(magnitudes.begin(), magnitudes.end()));
    };
    std::printf("premier clic dans le tube %.1f ms après RUN (préparation comprise)\n",
                clickMs.front() - runAt - clicks.front());
    report("clics à leur arrivée dans le tube", 0);
    report("écart à l'écart médian", percentile(errors, 0.5));
    server.terminate();
    server.waitForFinished(5000);
    return 0;
}
