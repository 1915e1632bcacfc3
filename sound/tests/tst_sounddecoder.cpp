// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding sound files made by the test: each format read back to the samples written, damaged
// and cut files, the limits checked before decoding, progress and cancelling, file names.
#include "editor/sonline.h"
#include "sound/sounddecoder.h"
#include "sound/tests/soundfixtures.h"
#include "storage/localnames.h"
#include "testing/testfiles.h"

#include <cmath>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace movaldo::sound;
using namespace movaldo::sound::testing;
using movaldo::testing::readBytes;
using movaldo::testing::writeBytes;

// Lets QTest carry a Fixture in a data column and fetch it again. The macro specialises a Qt
// template, so it stands at global scope with the full type name, before the first use.
Q_DECLARE_METATYPE(movaldo::sound::testing::Fixture)
Q_DECLARE_METATYPE(std::optional<movaldo::sound::SoundFault>)

namespace {

constexpr int kRate = 16000;
constexpr qint64 kFrames = 8000; // half a second

// The decoder's own report beside the samples it delivered, so that tests can hold one against the
// other.
struct Decoded {
    DecodeResult result;
    std::vector<float> samples;
};

// The decoder delivers its samples in blocks, which are appended here in the order they come.
// Samples received before a fault are kept, and several tests look at them.
Decoded decodeAll(QIODevice& device, const DecodeControl& control = {},
                  const SoundLimits& limits = {})
{
    Decoded decoded;
    decoded.result = decodeSound(
        device,
        [&](std::span<const float> block) {
            decoded.samples.insert(decoded.samples.end(), block.begin(), block.end());
        },
        control, limits);
    return decoded;
}

// Like decodeAll(), but by path, so that opening the file is tested as well: that is where
// Missing, folders and pipes are told apart.
Decoded decodeFile(const QString& path, const DecodeControl& control = {},
                   const SoundLimits& limits = {})
{
    Decoded decoded;
    decoded.result = decodeSoundFile(
        path,
        [&](std::span<const float> block) {
            decoded.samples.insert(decoded.samples.end(), block.begin(), block.end());
        },
        control, limits);
    return decoded;
}

Decoded decodeBytes(const QByteArray& bytes, const SoundLimits& limits = {})
{
    QBuffer buffer;
    // The data must be set before the buffer is opened; QBuffer ignores setData() while it is
    // open.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decodeAll(buffer, {}, limits);
}

// Compares the common length only, so the caller checks the lengths separately.
double rmsDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    // With nothing to compare the answer is 1.0, far above the accepted 0.03, so an empty decode
    // cannot pass for a perfect one.
    return n ? std::sqrt(sum / double(n)) : 1.0;
}

// Gives faults as text, so that they can stand in the data tables and a failed comparison shows a
// name and not a number.
QString faultName(const std::optional<SoundFault>& fault)
{
    if (!fault)
        return QStringLiteral("none");
    switch (*fault) {
    case SoundFault::Missing:
        return QStringLiteral("Missing");
    case SoundFault::Unreadable:
        return QStringLiteral("Unreadable");
    case SoundFault::UnknownFormat:
        return QStringLiteral("UnknownFormat");
    case SoundFault::TooLong:
        return QStringLiteral("TooLong");
    case SoundFault::TooLarge:
        return QStringLiteral("TooLarge");
    case SoundFault::Cancelled:
        return QStringLiteral("Cancelled");
    }
    // Reached only by a value outside the names above. The empty text matches no expected fault,
    // so such a value fails its test.
    return QString();
}

} // namespace

class TestSoundDecoder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formats_data();
    void formats();
    void damaged_data();
    void damaged();
    void limits_data();
    void limits();
    void notFiles_data();
    void notFiles();
    void nonNumbersReadAsSilence();
    void progressAndCancel();
    void namesAsTheFileSystemHasThem();
    void messages_data();
    void messages();
};

void TestSoundDecoder::formats_data()
{
    QTest::addColumn<Fixture>("fixture");
    QTest::addColumn<int>("channels");
    QTest::newRow("WAV 16 bits mono") << Fixture::Wav16 << 1;
    QTest::newRow("WAV 16 bits stereo") << Fixture::Wav16 << 2;
    // Three channels check that the mix to mono handles more than a left and a right.
    QTest::newRow("WAV 16 bits, 3 channels") << Fixture::Wav16 << 3;
    QTest::newRow("WAV 24 bits stereo") << Fixture::Wav24 << 2;
    QTest::newRow("WAV float stereo") << Fixture::WavFloat << 2;
    QTest::newRow("WAVE_FORMAT_EXTENSIBLE 16 bits") << Fixture::WavEx16 << 2;
    QTest::newRow("RF64 16 bits") << Fixture::Rf64_16 << 2;
    QTest::newRow("AIFF 16 bits, big-endian") << Fixture::Aiff16 << 2;
    QTest::newRow("FLAC 16 bits stereo") << Fixture::Flac16 << 2;
    QTest::newRow("FLAC 16 bits mono") << Fixture::Flac16 << 1;
    QTest::newRow("Ogg Vorbis stereo") << Fixture::OggVorbis << 2;
    QTest::newRow("Ogg Vorbis mono") << Fixture::OggVorbis << 1;
    QTest::newRow("Ogg Opus stereo") << Fixture::OggOpus << 2;
    QTest::newRow("MP3 stereo") << Fixture::Mp3 << 2;
    QTest::newRow("MP3 mono") << Fixture::Mp3 << 1;
}

// Writes a tone in the row's format, then reads it by header alone, by full decode from the path,
// and by full decode from memory.
void TestSoundDecoder::formats()
{
    QFETCH(Fixture, fixture);
    QFETCH(int, channels);
    QTemporaryDir dir;
    // The name has no extension, so the format must be found from the bytes.
    const QString path = dir.filePath(QStringLiteral("son"));
    const std::vector<std::int16_t> written = testTone(kRate, channels, kFrames);
    QVERIFY(writeSound(path, fixture, kRate, channels, written));
    // The decoder gives one channel whatever the file has, so the samples written are mixed down
    // before they are compared.
    const std::vector<float> expected = monoOf(written, channels);

    const SoundProbe probe = probeSoundFile(path);
    QCOMPARE(faultName(probe.fault), QStringLiteral("none"));
    QCOMPARE(probe.format.sampleRate, kRate);
    // The probe reports the channels in the file, even though decoding mixes them into one.
    QCOMPARE(probe.format.channels, channels);

    const Decoded decoded = decodeFile(path);
    QCOMPARE(faultName(decoded.result.fault), QStringLiteral("none"));
    QCOMPARE(decoded.result.format.sampleRate, kRate);
    // A frame becomes one mono sample, so the frames reported must equal the samples delivered.
    QCOMPARE(decoded.result.frames, qint64(decoded.samples.size()));
    if (isLossless(fixture)) {
        QCOMPARE(probe.format.frames, kFrames);
        QCOMPARE(decoded.samples.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // Exact equality of floats is meant here: a lossless format must give back each value
            // as it was written, mixing included.
            if (decoded.samples[i] != expected[i])
                QFAIL(qPrintable(QStringLiteral("sample %1: %2 read, %3 written")
                                     .arg(i)
                                     .arg(decoded.samples[i])
                                     .arg(expected[i])));
        }
    } else {
        // Lossy: the gapless length, and a tone close to the one written.
        QCOMPARE(qint64(decoded.samples.size()), kFrames);
        QVERIFY2(rmsDifference(decoded.samples, expected) < 0.03,
                 qPrintable(QString::number(rmsDifference(decoded.samples, expected))));
    }
    // The same bytes from memory read the same samples.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const Decoded fromMemory = decodeBytes(file.readAll());
    // Reading through a path or through any seekable device must make no difference, which lets
    // the damage tests work on bytes in memory.
    QVERIFY(fromMemory.samples == decoded.samples);
}

void TestSoundDecoder::damaged_data()
{
    QTest::addColumn<Fixture>("fixture");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<qint64>("framesAtLeast"); // of the kFrames written, when there is no fault
    QTest::addColumn<qint64>("framesAtMost");
    // The data is 8000 samples of 2 bytes. Half of it is 8000 bytes, or 4000 frames, and one frame
    // fewer is accepted.
    QTest::newRow("WAV cut in its samples") << Fixture::Wav16 << "cut half"
                                            << "none" << kFrames / 2 - 1 << kFrames / 2;
    // One byte more than the half leaves an incomplete sample at the end; it must be dropped and
    // not made up.
    QTest::newRow("WAV cut in a sample") << Fixture::Wav16 << "cut odd"
                                         << "none" << kFrames / 2 - 1 << kFrames / 2;
    // 20 bytes stop right after the name and size of the fmt chunk, before any of its fields.
    QTest::newRow("WAV cut in its header") << Fixture::Wav16 << "cut 20"
                                           << "Unreadable" << qint64(0) << qint64(0);
    // A valid header with no samples after it is a sound of length 0, not a fault.
    QTest::newRow("WAV header only") << Fixture::Wav16 << "cut 44"
                                     << "none" << qint64(0) << qint64(0);
    // libsndfile's FLAC and Vorbis readers report what they could not decode: the file is
    // unreadable, after the samples read before the damage.
    QTest::newRow("FLAC cut in its frames") << Fixture::Flac16 << "cut half"
                                            << "Unreadable" << qint64(0) << kFrames;
    // How many frames come before the first damaged one depends on the encoder, so only the fault
    // is fixed and the count may be anything up to the full length.
    QTest::newRow("FLAC with damaged frames") << Fixture::Flac16 << "scramble"
                                              << "Unreadable" << qint64(0) << kFrames;
    QTest::newRow("Ogg cut in its pages") << Fixture::OggVorbis << "cut half"
                                          << "Unreadable" << qint64(0) << kFrames;
    QTest::newRow("Ogg with damaged pages") << Fixture::OggVorbis << "scramble"
                                            << "Unreadable" << qint64(0) << kFrames;
    // The MPEG decoder finds the next frame and goes on.
    QTest::newRow("MP3 cut in its frames") << Fixture::Mp3 << "cut half"
                                           << "none" << qint64(0) << kFrames;
    QTest::newRow("MP3 with damaged frames") << Fixture::Mp3 << "scramble"
                                             << "none" << qint64(0) << kFrames;
    // The tag must be skipped without costing a frame: the full length is expected, no more and no
    // less.
    QTest::newRow("MP3 behind an ID3 tag") << Fixture::Mp3 << "id3"
                                           << "none" << kFrames << kFrames;
    QTest::newRow("AU, a format libsndfile reads but this reader does not")
        << Fixture::Au16 << ""
        << "UnknownFormat" << qint64(0) << qint64(0);
    // An ID3 tag alone does not make a file an MP3; what follows the tag decides.
    QTest::newRow("AU behind an ID3 tag") << Fixture::Au16 << "id3"
                                          << "UnknownFormat" << qint64(0) << qint64(0);
    // The file is recognised as a WAV, so the fault is that it cannot be read, not that its format
    // is unknown.
    QTest::newRow("WAV with a damaged fmt chunk") << Fixture::Wav16 << "codec"
                                                  << "Unreadable" << qint64(0) << qint64(0);
    QTest::newRow("WAV of no channel") << Fixture::Wav16 << "no channel"
                                       << "Unreadable" << qint64(0) << qint64(0);
    QTest::newRow("AAC in ADTS frames, whose sync is MPEG's")
        << Fixture::Wav16 << "adts"
        << "UnknownFormat" << qint64(0) << qint64(0);
    QTest::newRow("text") << Fixture::Wav16 << "text"
                          << "UnknownFormat" << qint64(0) << qint64(0);
    // Too short to tell any format, and reported as unreadable, like the empty file below.
    QTest::newRow("three bytes") << Fixture::Wav16 << "cut 3"
                                 << "Unreadable" << qint64(0) << qint64(0);
    QTest::newRow("empty") << Fixture::Wav16 << "cut 0"
                           << "Unreadable" << qint64(0) << qint64(0);
}

// Encodes a mono tone, damages its bytes as the row says, and decodes them from memory. A damage
// of "" leaves the bytes as they are.
void TestSoundDecoder::damaged()
{
    QFETCH(Fixture, fixture);
    QFETCH(QString, damage);
    QFETCH(QString, fault);
    QFETCH(qint64, framesAtLeast);
    QFETCH(qint64, framesAtMost);
    const std::vector<std::int16_t> written = testTone(kRate, 1, kFrames);
    // The writer must have produced something; otherwise the cuts below would work on nothing and
    // the rows expecting a fault would pass for the wrong reason.
    QByteArray bytes = soundBytes(fixture, kRate, 1, written);
    QVERIFY(!bytes.isEmpty());
    // The named cuts are tested before the general "cut N": there, "half" would convert to 0 and
    // empty the file. Both keep the first 44 bytes, the length of a plain WAV header, and half of
    // the rest.
    if (damage == u"cut half")
        bytes.truncate(44 + (bytes.size() - 44) / 2);
    else if (damage == u"cut odd")
        bytes.truncate(44 + (bytes.size() - 44) / 2 + 1);
    else if (damage.startsWith(u"cut "))
        bytes.truncate(damage.sliced(4).toInt());
    else if (damage == u"scramble") {
        // Every 97th byte after the first kilobyte, where the headers end.
        for (qsizetype i = 1024; i < bytes.size(); i += 97)
            bytes[i] = char(bytes[i] ^ 0x5A);
    } else if (damage == u"id3") {
        // A minimal ID3v2.3 tag: the 10-byte header gives a body size of 10, and the ten zero
        // bytes appended next are that body. The length is passed because the literal holds zero
        // bytes.
        QByteArray tag("ID3\x03\x00\x00\x00\x00\x00\x0A", 10);
        tag.append(QByteArray(10, '\0'));
        bytes.prepend(tag);
    } else if (damage == u"codec") {
        bytes[20] = char(0x34); // format tag 0x1234
        bytes[21] = char(0x12);
    } else if (damage == u"no channel") {
        // Bytes 22 and 23 hold the channel count in a plain WAV header.
        bytes[22] = 0;
        bytes[23] = 0;
    } else if (damage == u"adts") {
        // MPEG-4 AAC LC, 16 kHz, mono: the ADTS header of a 100-byte frame, then its bytes.
        bytes = QByteArray("\xFF\xF1\x60\x40\x0C\x9F\xFC", 7) + QByteArray(93, '\x21');
        // Each frame is 7 + 93 = 100 bytes, and twenty of them follow one another, so a search for
        // the sync pattern finds it again at regular distances.
        bytes = bytes.repeated(20);
    } else if (damage == u"text") {
        bytes = "SON porte.wav\r\nSTOP\r\n";
    }
    const Decoded decoded = decodeBytes(bytes);
    QCOMPARE(faultName(decoded.result.fault), fault);
    QVERIFY2(decoded.result.frames >= framesAtLeast && decoded.result.frames <= framesAtMost,
             qPrintable(QString::number(decoded.result.frames)));
    // Checked even when a fault is expected: samples delivered before the damage was met must
    // still be finite numbers.
    for (float sample : decoded.samples)
        QVERIFY(std::isfinite(sample));
    // In a cut lossless file what remains must be untouched. The decoded samples are the shorter
    // range, so comparing over their length stays within the expected ones.
    if (fault == u"none" && damage.startsWith(u"cut") && isLossless(fixture)) {
        const std::vector<float> expected = monoOf(written, 1);
        QVERIFY(std::equal(decoded.samples.begin(), decoded.samples.end(), expected.begin()));
    }
}

void TestSoundDecoder::limits_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<qint64>("frames"); // read when there is no fault
    // At 1 Hz a byte of 8-bit mono is a second: an hour is 3600 bytes.
    QTest::newRow("exactly an hour") << "hour"
                                     << "none" << qint64(3600);
    QTest::newRow("an hour and a second, said by the header") << "hour+1"
                                                              << "TooLong" << qint64(0);
    // Here the header gives no length, so the limit can be met only by counting samples while
    // decoding.
    QTest::newRow("an hour and a second, found in the samples") << "flac unknown length"
                                                                << "TooLong" << qint64(0);
    // The limit on the size is separate from the one on the duration and applies to the file as a
    // whole.
    QTest::newRow("1 GB and one byte, on a sparse file") << "sparse"
                                                         << "TooLarge" << qint64(0);
}

// Each file is both probed and decoded, to show which limits the header alone is enough to apply.
void TestSoundDecoder::limits()
{
    QFETCH(QString, file);
    QFETCH(QString, fault);
    QFETCH(qint64, frames);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("son"));
    if (file == u"hour" || file == u"hour+1") {
        // 3600 bytes are exactly an hour and accepted; 3601 are refused. The bytes are 0x80, which
        // is silence in unsigned 8-bit samples.
        const int bytes = file == u"hour" ? 3600 : 3601;
        QVERIFY(writeBytes(path, wavHeader8(1, bytes) + QByteArray(bytes, char(0x80))));
    } else if (file == u"flac unknown length") {
        // STREAMINFO's 36-bit sample count at zero: "unknown", so only the samples tell.
        std::vector<std::int16_t> samples(3601 * 10);
        // At 10 Hz an hour is 36000 samples, and these 36010 are one second more.
        QVERIFY(writeSound(path, Fixture::Flac16, 10, 1, samples));
        QByteArray bytes = readBytes(path);
        QCOMPARE(bytes.mid(0, 4), QByteArray("fLaC"));
        // fLaC, block header (4), then min/max block (4), min/max frame (6), then 20 bits of
        // rate, 3 of channels, 5 of bits, 36 of samples: the low 4 bits of byte 21 and 22..25.
        bytes[8 + 13] = char(bytes[8 + 13] & 0xF0);
        // The sample count starts 8 + 4 + 6 = 18 bytes and 28 bits into the file, which is in the
        // middle of byte 21. Its first 4 bits were cleared above, and these four bytes are the
        // other 32.
        for (int i = 22; i < 26; ++i)
            bytes[i] = 0;
        QVERIFY(writeBytes(path, bytes));
        // -1 stands for an unknown length, so the probe has nothing to refuse this file by.
        QCOMPARE(probeSoundFile(path).format.frames, qint64(-1));
    } else if (file == u"sparse") {
        QFile sparse(path);
        QVERIFY(sparse.open(QIODevice::WriteOnly));
        QVERIFY(sparse.write(wavHeader8(8000, 0x7FFFFFF0)) == 44);
        // Grows the file to 1 073 741 825 bytes without writing them; the part after the 44-byte
        // header is a hole that reads as zeros.
        QVERIFY(sparse.resize((qint64(1) << 30) + 1));
        sparse.close();
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // st_blocks counts units of 512 bytes. Less than 1 MiB in use confirms that the gigabyte
        // was not really written to the disk.
        QVERIFY2(qint64(info.st_blocks) * 512 < (qint64(1) << 20), "the file is not sparse");
    }
    const SoundProbe probe = probeSoundFile(path);
    const Decoded decoded = decodeFile(path);
    QCOMPARE(faultName(decoded.result.fault), fault);
    // The probe is left out for the FLAC of unknown length, whose excess shows only in its
    // samples.
    if (file != u"flac unknown length")
        QCOMPARE(faultName(probe.fault), fault);
    // A refused sound may have delivered some samples first, but never more than an hour of them:
    // 36000 for the FLAC at 10 Hz.
    if (!decoded.result.fault)
        QCOMPARE(decoded.result.frames, frames);
    else
        QVERIFY(decoded.result.frames <= 3600 * 10);
}

void TestSoundDecoder::notFiles_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("fault");
    QTest::newRow("no such file") << "missing"
                                  << "Missing";
    QTest::newRow("no name") << ""
                             << "Missing";
    QTest::newRow("a folder") << "folder"
                              << "Unreadable";
    // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
    // here, so a decoder that waited would hang this test.
    QTest::newRow("a pipe, which is never waited on") << "fifo"
                                                      << "Unreadable";
    QTest::newRow("a link to nothing") << "dangling"
                                       << "Missing";
}

void TestSoundDecoder::notFiles()
{
    QFETCH(QString, entry);
    QFETCH(QString, fault);
    QTemporaryDir dir;
    QString path;
    // The empty entry keeps an empty path; filePath() would turn it into the folder's own path,
    // which is another case.
    if (!entry.isEmpty())
        path = dir.filePath(entry);
    // "missing" matches no branch, so nothing is created for it. The dangling link does exist as
    // an entry, but its target does not, and that counts as Missing.
    if (entry == u"folder")
        QVERIFY(QDir().mkdir(path));
    else if (entry == u"fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (entry == u"dangling")
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("nothing")), path));
    QCOMPARE(faultName(probeSoundFile(path).fault), fault);
    QCOMPARE(faultName(decodeFile(path).result.fault), fault);
}

// NaN and both infinities become 0, so later sums and peaks stay finite. 3.0 is beyond full scale
// but a number, and is passed on unclipped.
void TestSoundDecoder::nonNumbersReadAsSilence()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("son.wav"));
    const std::vector<float> written{0.25f, NAN, INFINITY, -INFINITY, 3.0f, -0.5f};
    QVERIFY(writeFloatWav(path, kRate, written));
    const Decoded decoded = decodeFile(path);
    QVERIFY(!decoded.result.fault);
    const std::vector<float> expected{0.25f, 0.0f, 0.0f, 0.0f, 3.0f, -0.5f};
    // A NaN is not equal even to itself, so one that was left in would make this comparison fail.
    QVERIFY(decoded.samples == expected);
}

void TestSoundDecoder::progressAndCancel()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.wav"));
    // Ten seconds in stereo, long enough to be read in more than five blocks.
    const qint64 frames = 10 * 48000;
    QVERIFY(writeSound(path, Fixture::Wav16, 48000, 2, testTone(48000, 2, frames)));

    std::vector<qint64> reads;
    qint64 expected = 0;
    int starts = 0;
    DecodeControl control;
    // Called once, when the format is known. Both hooks write to locals of this test, which
    // outlive the decode.
    control.started = [&](const SoundFormat& format) {
        ++starts;
        QCOMPARE(format.frames, frames);
    };
    control.progress = [&](qint64 read, qint64 total) {
        reads.push_back(read);
        expected = total;
    };
    const Decoded whole = decodeFile(path, control);
    QVERIFY(!whole.result.fault);
    QCOMPARE(starts, 1);
    QVERIFY(reads.size() > 5);
    // Progress never goes backwards, and it ends on the exact number of frames, so a progress bar
    // reaches its end.
    QVERIFY(std::is_sorted(reads.begin(), reads.end()));
    QCOMPARE(reads.back(), frames);
    QCOMPARE(expected, frames);

    // Asked to stop after the second block: nothing more is read.
    std::atomic<bool> cancel{false};
    // The hook is taken off so that starts keeps the value from the first run.
    control.started = nullptr;
    control.cancel = &cancel;
    reads.clear();
    // The flag is raised from inside the second progress call, when that block has already been
    // delivered. It is looked at before the next block, so exactly two are reported.
    control.progress = [&](qint64 read, qint64) {
        reads.push_back(read);
        if (reads.size() == 2)
            cancel = true;
    };
    const Decoded stopped = decodeFile(path, control);
    QCOMPARE(faultName(stopped.result.fault), QStringLiteral("Cancelled"));
    QCOMPARE(reads.size(), std::size_t(2));
    // Reported frames, delivered samples and the last progress must agree, so what came before the
    // stop can still be used.
    QCOMPARE(stopped.result.frames, reads.back());
    QCOMPARE(qint64(stopped.samples.size()), reads.back());
}

// File names are bytes to the system and need not be UTF-8. The test follows one from a program's
// own path, through its SON line, to the opened file, with a folder name that has no UTF-8
// reading.
void TestSoundDecoder::namesAsTheFileSystemHasThem()
{
    QTemporaryDir dir;
    // A folder whose name is Latin-1 ("caf\xe9"), not UTF-8, holding "crâne é.wav" in UTF-8.
    const QByteArray folder = QFile::encodeName(dir.path()) + "/caf\xe9";
    // Made with the system call on the raw bytes, so that no conversion through QString can alter
    // the name.
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    const QByteArray file = folder + "/cr\xc3\xa2ne \xc3\xa9.wav";
    const std::vector<std::int16_t> written = testTone(kRate, 1, 100);
    // The helper takes a QString, which is not used to spell this folder, so the sound is written
    // under a plain name first and then moved there by its bytes.
    QVERIFY(
        writeSound(dir.filePath(QStringLiteral("plain.wav")), Fixture::Wav16, kRate, 1, written));
    QCOMPARE(::rename(QFile::encodeName(dir.filePath(QStringLiteral("plain.wav"))).constData(),
                      file.constData()),
             0);
    const QString program = movaldo::storage::fileNameFromNative(folder + "/crane.aut");
    // The spaces after the name in the line must not become part of it, or no file would be found.
    const movaldo::editor::SonReading son =
        movaldo::editor::readSonLine(QString::fromUtf8("SON crâne é.wav  "));
    // The name is looked for beside the program; the last argument is another folder, which does
    // not hold the file.
    const QString path = movaldo::editor::soundFilePath(son.fileName, program, u"/nulle/part");
    const Decoded decoded = decodeFile(path);
    // Only a path that turns back into exactly the same bytes, Latin-1 folder and UTF-8 file name
    // alike, can open the file.
    QCOMPARE(faultName(decoded.result.fault), QStringLiteral("none"));
    QCOMPARE(decoded.result.frames, qint64(100));
    // QTemporaryDir cannot remove what has no UTF-8 name.
    QCOMPARE(::unlink(file.constData()), 0);
    // The folder goes after the file, since rmdir() removes only an empty one.
    QCOMPARE(::rmdir(folder.constData()), 0);
}

// One row per fault, with the whole French sentence, so any change of wording or punctuation has
// to be made here too. The fault travels as an int and is cast back in messages().
void TestSoundDecoder::messages_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("message");
    // The source is UTF-8, and fromUtf8() keeps the accents and guillemets as they are written.
    QTest::newRow("missing") << int(SoundFault::Missing)
                             << QString::fromUtf8("Le fichier son « porte.wav » est introuvable.");
    QTest::newRow("unreadable") << int(SoundFault::Unreadable)
                                << QString::fromUtf8(
                                       "Le fichier son « porte.wav » ne peut pas être lu.");
    QTest::newRow("unknown format")
        << int(SoundFault::UnknownFormat)
        << QString::fromUtf8("Le fichier son « porte.wav » n'est pas d'un format connu (WAV, "
                             "AIFF, FLAC, Ogg Vorbis ou MP3).");
    QTest::newRow("too long") << int(SoundFault::TooLong)
                              << QString::fromUtf8("Le son « porte.wav » dure plus d'une heure.");
    QTest::newRow("too large") << int(SoundFault::TooLarge)
                               << QString::fromUtf8("Le fichier son « porte.wav » dépasse 1 Go.");
    QTest::newRow("cancelled") << int(SoundFault::Cancelled)
                               << QString::fromUtf8(
                                      "La lecture du son « porte.wav » a été arrêtée.");
}

void TestSoundDecoder::messages()
{
    QFETCH(int, fault);
    QFETCH(QString, message);
    QCOMPARE(soundFaultMessage(SoundFault(fault), u"porte.wav"), message);
}

QTEST_GUILESS_MAIN(TestSoundDecoder)
#include "tst_sounddecoder.moc"
