// SPDX-License-Identifier: GPL-3.0-or-later
#include "testing/jawsounds.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>

namespace movaldo::testing {

QString speechText(double seconds)
{
    static const QStringList sentences{
        QStringLiteral("Bonsoir, et bienvenue dans la maison hantée."),
        QStringLiteral("Je suis le crâne qui parle, et ma mâchoire suit ma voix."),
        QStringLiteral("Approchez donc, je ne mords presque jamais."),
        QStringLiteral("Il y a bien longtemps, j'étais capitaine d'un grand navire."),
        QStringLiteral("Les vagues, le vent, et puis plus rien."),
        QStringLiteral("Écoutez bien, car je ne le dirai qu'une fois."),
    };
    // espeak-ng says about 2,5 s of each.
    QStringList said;
    // Rounds up to whole sentences: 6 s gives three, begun at 0, 2.5 and 5. Zero or less gives an
    // empty text.
    for (int i = 0; i * 2.5 < seconds; ++i)
        said << sentences[i % sentences.size()];
    return said.join(u' ');
}

bool writeSpeech(const QString& path, const QString& text)
{
    QProcess espeak;
    // The arguments go as a list with no shell between, so the text's quotes, spaces and
    // apostrophes need no escaping.
    espeak.start(QStringLiteral("espeak-ng"), {"-v", "fr", "-w", path, text});
    // A program that cannot start or runs past 60 s fails here too. A plain WAV header takes 44
    // bytes, so the file must hold more than that.
    return espeak.waitForFinished(60000) && espeak.exitStatus() == QProcess::NormalExit &&
           espeak.exitCode() == 0 && QFile(path).size() > 44;
}

std::vector<float> burstsSound(int rate, double ms, const std::vector<NoiseBurst>& bursts,
                               double humLevel, std::uint32_t seed)
{
    constexpr int kTones = 24;
    QRandomGenerator random(seed);
    // Drawn once from the seed, so all bursts share the same tones and a test can repeat its
    // sound.
    std::vector<std::pair<double, double>> tones; // Hz, phase
    for (int i = 0; i < kTones; ++i)
        tones.emplace_back(500 + 2000 * random.generateDouble(),
                           2 * std::numbers::pi * random.generateDouble());
    const auto frames = std::size_t(ms * rate / 1000);
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        double x = humLevel * std::sin(2 * std::numbers::pi * 50 * t);
        for (const NoiseBurst& b : bursts) {
            // The end is excluded: a burst at 100 ms lasting 50 stops just before 150, and one
            // starting there shares no sample with it. Overlapping bursts add up.
            if (t * 1000 < b.startMs || t * 1000 >= b.startMs + b.ms)
                continue;
            double noise = 0;
            for (const auto& [hz, phase] : tones)
                noise += std::sin(2 * std::numbers::pi * hz * t + phase);
            // 24 sines of random phase have an RMS near sqrt(12); dividing by sqrt(48), then by 2,
            // brings it to a quarter of the level, so 0.5 gives about 0.125.
            x += b.level * noise / std::sqrt(2.0 * kTones) / 2;
        }
        out[i] = float(x);
    }
    return out;
}

namespace {

void put(QByteArray& out, std::uint32_t value, int bytes)
{
    // Lowest byte first, as RIFF requires, whatever the machine's own byte order.
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

} // namespace

bool writeWav(const QString& path, int rate, const std::vector<float>& mono, double gain)
{
    const auto dataBytes = std::uint32_t(mono.size() * 4);
    QByteArray bytes = "RIFF";
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
    // data chunk's header make 36, plus the samples.
    put(bytes, 36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    put(bytes, 16, 4);
    put(bytes, 3, 2); // IEEE float
    put(bytes, 1, 2);
    put(bytes, std::uint32_t(rate), 4);
    put(bytes, std::uint32_t(rate) * 4, 4);
    put(bytes, 4, 2);
    put(bytes, 32, 2);
    bytes += "data";
    put(bytes, dataBytes, 4);
    bytes.reserve(bytes.size() + qsizetype(dataBytes));
    for (const float sample : mono) {
        const float scaled = float(sample * gain);
        std::uint32_t word = 0;
        // Copies the float's bit pattern; a cast would turn 0.5 into 0.
        std::memcpy(&word, &scaled, 4);
        put(bytes, word, 4);
    }
    QFile file(path);
    // A file that cannot be opened or a short write gives false.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace movaldo::testing
