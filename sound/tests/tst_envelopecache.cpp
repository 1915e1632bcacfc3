// SPDX-License-Identifier: GPL-3.0-or-later
// The envelope cache: a file is decoded once, again when it changes, by its real path; faults
// are kept, a missing file is not; the budget forgets the oldest.
#include "sound/envelopecache.h"
#include "sound/tests/soundfixtures.h"
#include "testing/testfiles.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

using namespace movaldo::sound;
using namespace movaldo::sound::testing;

namespace {

constexpr int kRate = 8000;

// The cache's answer together with what it cost: 0 decodes means that it came from memory.
struct Counted {
    EnvelopeLookup lookup;
    int decodes = 0; // headers read: how often the file was decoded
};

// Asks the cache and counts the calls of the started hook. The hook writes to a local by
// reference, which works because the lookup is over before this function returns.
Counted envelopeOf(EnvelopeCache& cache, const QString& path)
{
    Counted counted;
    DecodeControl control;
    control.started = [&](const SoundFormat&) { ++counted.decodes; };
    counted.lookup = cache.envelopeOf(path, control);
    return counted;
}

// Mono at 16 bits, so each frame is 2 bytes and the frame count alone sets the size of the file.
bool writeTone(const QString& path, qint64 frames)
{
    return writeSound(path, Fixture::Wav16, kRate, 1, testTone(kRate, 1, frames));
}

// A failing QVERIFY here leaves only this helper: the test is marked as failed, but the calling
// test goes on to its next line.
void setModified(const QString& path, const QDateTime& time)
{
    QFile file(path);
    // ReadWrite keeps the samples where WriteOnly would truncate the file, and setFileTime() needs
    // the file to be open.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

} // namespace

class TestEnvelopeCache : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodedOnce();
    void decodedAgainWhenChanged_data();
    void decodedAgainWhenChanged();
    void oneEntryForALinkAndItsFile();
    void faultsKeptMissingNot();
    void cancelledNotKept();
    void budgetForgetsTheOldest();
    void severalThreads();
};

void TestEnvelopeCache::decodedOnce()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("porte.wav"));
    QVERIFY(writeTone(path, 4000));
    EnvelopeCache cache;
    // For a file that exists but was never asked for, cached() gives nothing and does not decode
    // it.
    QVERIFY(!cache.cached(path));
    const Counted first = envelopeOf(cache, path);
    QVERIFY(first.lookup.envelope);
    QCOMPARE(first.decodes, 1);
    QCOMPARE(first.lookup.envelope->frames(), qint64(4000));
    const Counted second = envelopeOf(cache, path);
    QCOMPARE(second.decodes, 0);
    // The second answer is the first one's envelope, and cached() below hands out the same again.
    QCOMPARE(second.lookup.envelope, first.lookup.envelope);
    QCOMPARE(cache.cached(path)->envelope, first.lookup.envelope);
    // At least, not exactly: the cache may count something for the entry besides the envelope.
    QVERIFY(cache.bytes() >= first.lookup.envelope->bytes());
}

// One row changes the size, the other only the time, so that each is shown to be noticed.
void TestEnvelopeCache::decodedAgainWhenChanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("rewritten longer") << "size";
    QTest::newRow("same size, other time") << "time";
}

void TestEnvelopeCache::decodedAgainWhenChanged()
{
    QFETCH(QString, change);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("porte.wav"));
    QVERIFY(writeTone(path, 4000));
    // The time is set by hand because two writes in quick succession could otherwise carry the
    // same one, and the second row would then change nothing that can be seen from outside the
    // file.
    setModified(path, QDateTime::fromSecsSinceEpoch(1'700'000'000));
    EnvelopeCache cache;
    const Counted first = envelopeOf(cache, path);
    QVERIFY(first.lookup.envelope);
    if (change == u"size") {
        QVERIFY(writeTone(path, 6000));
    } else {
        // Other samples in as many bytes, and a later time.
        QVERIFY(writeSound(path, Fixture::Wav16, kRate, 1, std::vector<std::int16_t>(4000, 99)));
        // One second later is enough to count as a change, though the file has the same 4000
        // samples of 2 bytes as before.
        setModified(path, QDateTime::fromSecsSinceEpoch(1'700'000'001));
    }
    const Counted second = envelopeOf(cache, path);
    QCOMPARE(second.decodes, 1);
    QVERIFY(second.lookup.envelope != first.lookup.envelope);
    // Checks that the new content was read, not just that a decode took place. A constant 99 gives
    // 99 / 32768 * 32767 = 98.997, so a peak of 99.
    if (change == u"size")
        QCOMPARE(second.lookup.envelope->frames(), qint64(6000));
    else
        QCOMPARE(second.lookup.envelope->peakOver(0, 4000).high, peakValue(99.0f / 32768.0f));
    // The new envelope has replaced the old one: asking again costs nothing.
    QCOMPARE(envelopeOf(cache, path).decodes, 0);
}

// The first lookup goes through a symbolic link and the second through a path with a needless
// "/./". Both lead to the same real file, so only the first one decodes.
void TestEnvelopeCache::oneEntryForALinkAndItsFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("porte.wav"));
    const QString link = dir.filePath(QStringLiteral("lien.wav"));
    QVERIFY(writeTone(path, 4000));
    QVERIFY(QFile::link(path, link));
    EnvelopeCache cache;
    const Counted first = envelopeOf(cache, link);
    const Counted second = envelopeOf(cache, dir.path() + QStringLiteral("/./porte.wav"));
    QCOMPARE(first.decodes, 1);
    QCOMPARE(second.decodes, 0);
    QCOMPARE(second.lookup.envelope, first.lookup.envelope);
}

void TestEnvelopeCache::faultsKeptMissingNot()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("porte.wav"));
    EnvelopeCache cache;
    QCOMPARE(cache.envelopeOf(path).fault, std::optional(SoundFault::Missing));
    // cached() also says Missing for a path with no file, instead of giving nothing as it does for
    // an existing file not yet asked for.
    QCOMPARE(cache.cached(path)->fault, std::optional(SoundFault::Missing));

    // The file now exists, so the Missing given a moment ago must not be repeated. Its text is no
    // sound, and this fault is kept for cached() to return.
    QVERIFY(movaldo::testing::writeBytes(path, "pas un son"));
    QCOMPARE(cache.envelopeOf(path).fault, std::optional(SoundFault::UnknownFormat));
    QCOMPARE(cache.cached(path)->fault, std::optional(SoundFault::UnknownFormat));

    // A kept fault is bound to the file as it was: once a real sound is written under the same
    // name, the next lookup decodes it.
    QVERIFY(writeTone(path, 4000));
    const EnvelopeLookup found = cache.envelopeOf(path);
    QVERIFY(!found.fault);
    QCOMPARE(found.envelope->frames(), qint64(4000));
}

// Being cancelled says something about the request and nothing about the file, so it must leave no
// entry; otherwise the last lookup would be given the fault again.
void TestEnvelopeCache::cancelledNotKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("porte.wav"));
    QVERIFY(writeTone(path, 4000));
    EnvelopeCache cache;
    // DecodeControl holds only a pointer to the flag, so the flag must live until the lookup
    // returns. It is already true at the start.
    const std::atomic<bool> cancel{true};
    DecodeControl control;
    control.cancel = &cancel;
    QCOMPARE(cache.envelopeOf(path, control).fault, std::optional(SoundFault::Cancelled));
    QVERIFY(!cache.cached(path));
    QVERIFY(cache.envelopeOf(path).envelope);
}

void TestEnvelopeCache::budgetForgetsTheOldest()
{
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        paths << dir.filePath(QStringLiteral("son%1.wav").arg(i));
        QVERIFY(writeTone(paths.back(), 80000));
    }
    // Room for two envelopes of ten seconds at 8 kHz and a little more.
    EnvelopeCache probe;
    // The size is measured with a cache of its own, so the budget below follows the envelope's
    // real size and not a number written here.
    const std::size_t one = probe.envelopeOf(paths[0]).envelope->bytes();
    // Room for 2.2 envelopes: two fit with some margin for what the cache counts besides them, and
    // a third cannot.
    EnvelopeCache cache(2 * one + 2 * one / 10);
    QVERIFY(cache.envelopeOf(paths[0]).envelope);
    QVERIFY(cache.envelopeOf(paths[1]).envelope);
    QVERIFY(cache.envelopeOf(paths[0]).envelope); // asked again: now the newer of the two
    // The order of use is now 0, 1, 0, 2. The third envelope exceeds the budget, and 1 goes
    // because 0 was asked for again after it.
    QVERIFY(cache.envelopeOf(paths[2]).envelope);
    QVERIFY(cache.cached(paths[0]));
    QVERIFY(!cache.cached(paths[1]));
    QVERIFY(cache.cached(paths[2]));
    QVERIFY(cache.bytes() <= 2 * one + 2 * one / 10);

    // An envelope larger than the whole budget stays while it is the newest.
    EnvelopeCache tiny(1);
    // With a budget of one byte every envelope is too large. The newest is kept all the same, and
    // the next one pushes it out.
    QVERIFY(tiny.envelopeOf(paths[0]).envelope);
    QVERIFY(tiny.cached(paths[0]));
    QVERIFY(tiny.envelopeOf(paths[1]).envelope);
    QVERIFY(!tiny.cached(paths[0]));
}

void TestEnvelopeCache::severalThreads()
{
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 4; ++i) {
        paths << dir.filePath(QStringLiteral("son%1.wav").arg(i));
        // The lengths are 20000 to 20003 frames, so the frame count tells which file an envelope
        // came from.
        QVERIFY(writeTone(paths.back(), 20000 + i));
    }
    EnvelopeCache cache;
    std::vector<std::thread> threads;
    std::atomic<int> found{0};
    for (int t = 0; t < 8; ++t) {
        // t is copied because the loop goes on changing it. The rest is taken by reference and
        // outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                // Two threads start on each of the four paths and then move round them, so the
                // same file is asked for at the same time, both before and after it is in the
                // cache.
                const EnvelopeLookup lookup = cache.envelopeOf(paths[(t + round) % 4]);
                // The workers only count; the checks are made on the main thread once they have
                // ended.
                if (lookup.envelope && lookup.envelope->frames() == 20000 + (t + round) % 4)
                    ++found;
            }
        });
    }
    // Joined before anything is checked: the count is final only then, and destroying a thread
    // that is still joinable ends the program.
    for (std::thread& thread : threads)
        thread.join();
    QCOMPARE(found.load(), 8 * 20);
    for (const QString& path : paths)
        QVERIFY(cache.cached(path));
}

QTEST_GUILESS_MAIN(TestEnvelopeCache)
#include "tst_envelopecache.moc"
