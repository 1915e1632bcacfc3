// SPDX-License-Identifier: GPL-3.0-or-later
#include "beep/pulsesound.h"

#include "sound/envelopecache.h"
#include "sound/sounddecoder.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <pulse/pulseaudio.h>
#include <QFileInfo>
#include <thread>
#include <vector>

namespace movaldo::beep {

namespace {

// Plays sound files through PulseAudio with the caller's thread, PulseAudio's loop and one decoder
// thread per file. prepare() makes a Take for each new path and starts its decoder, which appends
// samples while a corked stream is opened. play() uncorks a stream, whose write requests then pull
// samples through fill() and copy(), and playback() reads that stream's clock. The loop's lock
// guards the streams and Impl's state, a Take's mutex its samples; where both are needed, the
// loop's lock comes first. PulseAudio's callbacks run with the loop already locked.
constexpr qint64 kBlock = 65536; // samples in a block of a decoded sound

QString shownName(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace

namespace {

// One file: its samples as they are decoded, and its streams.
struct Take {
    PulseSound::Impl* impl = nullptr;
    QString path;
    std::optional<sound::SoundFileKey> key; // the file as it was when it was read
    std::thread decoder;
    std::atomic<bool> cancel{false};

    mutable std::mutex mutex; // the samples and the decoding's outcome
    std::vector<std::unique_ptr<float[]>> blocks;
    qint64 decoded = 0;
    bool decodeDone = false;
    std::optional<sound::SoundFault> fault;
    // 0 until the decoder knows the format. Written with both the loop and the mutex locked, so
    // either lock is enough to read it.
    int rate = 0;

    // The rest with the loop locked.
    pa_stream* stream = nullptr; // ready for its start, or playing
    pa_stream* spare = nullptr;  // the next start's, made when one starts
    bool used = false;           // `stream` has played
    bool playing = false;
    bool streamFailed = false;
    qint64 written = 0; // samples handed to `stream`

    // Copies up to `count` samples from sample `from` on, block by block, and returns how many
    // there were, 0 where the decoder has not got that far. From 65000, 1000 samples take 536 from
    // the first block and 464 from the second.
    qint64 copy(qint64 from, float* to, qint64 count) const
    {
        std::lock_guard lock(mutex);
        count = std::min(count, decoded - from);
        for (qint64 done = 0; done < count;) {
            const qint64 at = from + done;
            const qint64 n = std::min(count - done, kBlock - at % kBlock);
            std::copy_n(blocks[std::size_t(at / kBlock)].get() + at % kBlock, n, to + done);
            done += n;
        }
        return std::max<qint64>(0, count);
    }

    // Runs on the decoder's thread. Blocks of a fixed size let a long sound grow without moving
    // what is already decoded. decoded % kBlock is the fill of the last block; 0 means that it is
    // full or that there is none yet.
    void append(std::span<const float> samples)
    {
        std::lock_guard lock(mutex);
        for (std::size_t i = 0; i < samples.size();) {
            if (decoded % kBlock == 0)
                blocks.push_back(std::make_unique<float[]>(std::size_t(kBlock)));
            const std::size_t n =
                std::min<std::size_t>(samples.size() - i, std::size_t(kBlock - decoded % kBlock));
            std::copy_n(samples.data() + i, n, blocks.back().get() + decoded % kBlock);
            decoded += qint64(n);
            i += n;
        }
    }
};

} // namespace

struct PulseSound::Impl {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    bool contextFailed = false;
    std::vector<std::unique_ptr<Take>> takes;
    Take* current = nullptr;
    QString currentFault;
    QObject receiver; // prepare()'s answer goes through the thread that asked
    std::function<void(runner::SoundReadiness)> ready;
    bool readyTold = true;

    // All decoders are told to stop before the first is waited for, so that they wind down
    // together. The loop must still exist while they are joined, since decode() takes its lock.
    // Once it is stopped no callback can run, and the streams are dropped without locking.
    ~Impl()
    {
        for (auto& t : takes)
            t->cancel = true;
        for (auto& t : takes) {
            if (t->decoder.joinable())
                t->decoder.join();
        }
        if (!loop)
            return;
        pa_threaded_mainloop_stop(loop);
        for (auto& t : takes) {
            drop(t->stream);
            drop(t->spare);
        }
        if (context) {
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        pa_threaded_mainloop_free(loop);
    }

    // Needs the loop locked or stopped. The callbacks go first: disconnecting ends the stream,
    // which onStream() would take for a failure, and their data points to a Take that may be
    // deleted next.
    static void drop(pa_stream*& s)
    {
        if (!s)
            return;
        pa_stream_set_state_callback(s, nullptr, nullptr);
        pa_stream_set_write_callback(s, nullptr, nullptr);
        pa_stream_disconnect(s);
        pa_stream_unref(s);
        s = nullptr;
    }

    // On failure `loop` stays null, which the public methods test before they touch PulseAudio. A
    // missing sound server is no failure here: it shows in contextFailed, and the next prepare()
    // connects again.
    bool start()
    {
        loop = pa_threaded_mainloop_new();
        if (!loop)
            return false;
        if (pa_threaded_mainloop_start(loop) < 0) {
            pa_threaded_mainloop_free(loop);
            loop = nullptr;
            return false;
        }
        pa_threaded_mainloop_lock(loop);
        connectContext();
        pa_threaded_mainloop_unlock(loop);
        return true;
    }

    // With the loop locked: a new connection to the sound server, which may have come since
    // the last RUN.
    void connectContext()
    {
        // Streams belong to the connection they were made on. The Takes keep their samples, and
        // onContext() opens new streams for those whose rate is known.
        for (auto& t : takes) {
            t->playing = false;
            drop(t->stream);
            drop(t->spare);
        }
        current = nullptr;
        if (context) {
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        contextFailed = false;
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), "Movaldo");
        if (!context) {
            contextFailed = true;
            return;
        }
        pa_context_set_state_callback(context, &Impl::onContext, this);
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            contextFailed = true;
    }

    static void onContext(pa_context* c, void* data)
    {
        auto* self = static_cast<Impl*>(data);
        switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY:
            for (auto& t : self->takes) {
                std::lock_guard lock(t->mutex);
                // A decoder may have learnt its rate before the connection was ready, when it
                // could not open the stream itself.
                if (t->rate > 0 && !t->stream)
                    t->stream = self->newStream(*t);
            }
            self->tellIfReady();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            self->contextFailed = true;
            // The first fault is kept until the next play() or stop().
            if (self->current && self->currentFault.isEmpty())
                self->currentFault =
                    QStringLiteral("La sortie audio a disparu pendant le son « %1 ».")
                        .arg(shownName(self->current->path));
            self->tellIfReady();
            break;
        default:
            break;
        }
    }

    // With the loop locked and the context ready: a corked stream for `t` at its rate.
    pa_stream* newStream(Take& t)
    {
        const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, uint32_t(t.rate), 1};
        pa_stream* s = pa_stream_new(context, "SON", &format, nullptr);
        if (!s)
            return nullptr;
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        // At 44100 Hz, 20 ms are 882 samples of 4 bytes: 3528 bytes.
        attr.tlength = uint32_t(pa_usec_to_bytes(pa_usec_t(kBufferMs) * 1000, &format));
        // Playing goes on through a late block, so that its time never stands still.
        attr.prebuf = 0;
        attr.minreq = uint32_t(pa_usec_to_bytes(5000, &format));
        attr.fragsize = uint32_t(-1);
        pa_stream_set_state_callback(s, &Impl::onStream, &t);
        pa_stream_set_write_callback(s, &Impl::onWrite, &t);
        // Interpolation with automatic updates lets the stream's time move on between the server's
        // reports. ADJUST_LATENCY has the output's own latency counted within tlength.
        const auto flags =
            pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_INTERPOLATE_TIMING |
                              PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_playback(s, nullptr, &attr, flags, nullptr, nullptr) < 0) {
            pa_stream_unref(s);
            return nullptr;
        }
        return s;
    }

    static void onStream(pa_stream* s, void* data)
    {
        auto* t = static_cast<Take*>(data);
        Impl* self = t->impl;
        switch (pa_stream_get_state(s)) {
        case PA_STREAM_READY:
            // play() may come before the stream is ready; its start is then made up for here. The
            // spare is told apart by its pointer and stays corked.
            if (s == t->stream && t->playing && t->written == 0)
                self->begin(*t);
            self->tellIfReady();
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            if (s == t->stream) {
                t->streamFailed = true;
                if (t->playing && self->current == t && self->currentFault.isEmpty())
                    self->currentFault =
                        QStringLiteral("Le son « %1 » s'est arrêté.").arg(shownName(t->path));
            }
            self->tellIfReady();
            break;
        default:
            break;
        }
    }

    static void onWrite(pa_stream* s, std::size_t bytes, void* data)
    {
        auto* t = static_cast<Take*>(data);
        if (s == t->stream)
            t->impl->fill(*t, bytes);
    }

    // Writes as many samples as are both asked for and decoded. Nothing is written before play(),
    // while the decoder is behind or after the last sample; with no prebuffering the stream runs
    // on regardless.
    void fill(Take& t, std::size_t bytes)
    {
        if (!t.playing)
            return;
        std::vector<float> samples(bytes / sizeof(float));
        const qint64 got = t.copy(t.written, samples.data(), qint64(samples.size()));
        if (got <= 0)
            return;
        pa_stream_write(t.stream, samples.data(), std::size_t(got) * sizeof(float), nullptr, 0,
                        PA_SEEK_RELATIVE);
        t.written += got;
    }

    // With the loop locked and `t.stream` ready: its first samples, then it plays.
    void begin(Take& t)
    {
        // Requests that came before play() were passed over by fill(), so the free room is asked
        // for here. `playing` must be set and `written` 0 by now.
        const std::size_t writable = pa_stream_writable_size(t.stream);
        if (writable != std::size_t(-1))
            fill(t, writable);
        pa_operation* op = pa_stream_cork(t.stream, 0, nullptr, nullptr);
        if (op)
            pa_operation_unref(op);
    }

    // Locks each Take's mutex in turn, so the caller must not hold one. A failed connection counts
    // as ready, there being nothing left to wait for. Decoding need not be finished: a ready
    // stream is enough.
    bool allReady() const
    {
        if (contextFailed)
            return true;
        if (!context || pa_context_get_state(context) != PA_CONTEXT_READY)
            return false;
        for (const auto& t : takes) {
            std::lock_guard lock(t->mutex);
            if (t->fault && t->rate == 0)
                continue; // it fails when played
            if (!t->stream || t->streamFailed)
                return false;
            if (pa_stream_get_state(t->stream) != PA_STREAM_READY)
                return false;
        }
        return true;
    }

    // With the loop locked: tells prepare()'s caller once, when all is ready or there is no
    // output.
    void tellIfReady()
    {
        if (readyTold || !allReady())
            return;
        readyTold = true;
        const bool output = !contextFailed;
        QMetaObject::invokeMethod(
            &receiver,
            [this, output] {
                // Taken out before it is called, so that the callback may call prepare() again.
                if (auto r = std::exchange(ready, nullptr))
                    r({output});
            },
            Qt::QueuedConnection);
    }

    // Runs on the Take's own thread. Both `started` and the last step lock the loop, so this
    // thread must not be joined by a holder of that lock.
    void decode(Take& t)
    {
        sound::DecodeControl control;
        control.cancel = &t.cancel;
        control.started = [this, &t](const sound::SoundFormat& format) {
            pa_threaded_mainloop_lock(loop);
            {
                std::lock_guard lock(t.mutex);
                t.rate = format.sampleRate;
            }
            // Otherwise onContext() opens the stream when the connection is ready. Both run with
            // the loop locked, so neither can miss what the other has set.
            if (pa_context_get_state(context) == PA_CONTEXT_READY)
                t.stream = newStream(t);
            pa_threaded_mainloop_unlock(loop);
        };
        const sound::DecodeResult result = sound::decodeSoundFile(
            t.path, [&t](std::span<const float> s) { t.append(s); }, control);
        pa_threaded_mainloop_lock(loop);
        {
            std::lock_guard lock(t.mutex);
            t.decodeDone = true;
            t.fault = result.fault;
        }
        // A file that fails before its format is known gets no stream, so no stream event would
        // report it. The mutex is released first, as allReady() locks it.
        tellIfReady();
        pa_threaded_mainloop_unlock(loop);
    }

    // With the loop locked. Dropping the stream silences it without playing out its buffer; the
    // samples stay in the Take.
    void stopCurrent()
    {
        if (!current)
            return;
        current->playing = false;
        drop(current->stream);
        current = nullptr;
    }
};

PulseSound::PulseSound() : m_impl(std::make_unique<Impl>())
{
    if (!m_impl->start())
        m_impl->contextFailed = true; // no loop: never any sound
}

PulseSound::~PulseSound() = default;

void PulseSound::prepare(const QStringList& paths,
                         std::function<void(runner::SoundReadiness)> ready)
{
    Impl& d = *m_impl;
    if (!d.loop) {
        // Told inside prepare() itself; with a loop the answer is queued and comes later.
        ready({false});
        return;
    }
    // A sound read at an earlier RUN is kept while its file stays as it was; the others go.
    std::vector<std::unique_ptr<Take>> gone;
    pa_threaded_mainloop_lock(d.loop);
    d.stopCurrent();
    for (auto it = d.takes.begin(); it != d.takes.end();) {
        if (!paths.contains((*it)->path) || sound::soundFileKey((*it)->path) != (*it)->key) {
            (*it)->cancel = true;
            Impl::drop((*it)->stream);
            Impl::drop((*it)->spare);
            gone.push_back(std::move(*it));
            it = d.takes.erase(it);
        } else {
            ++it;
        }
    }
    pa_threaded_mainloop_unlock(d.loop);
    for (auto& t : gone) {
        if (t->decoder.joinable())
            t->decoder.join(); // its last step takes the loop's lock
    }
    pa_threaded_mainloop_lock(d.loop);
    for (auto& t : gone) {
        Impl::drop(t->stream); // one its reading may have opened meanwhile
        Impl::drop(t->spare);
    }
    gone.clear();
    if (d.contextFailed)
        d.connectContext();
    d.ready = std::move(ready);
    d.readyTold = false;
    std::vector<Take*> started;
    for (const QString& path : paths) {
        // Covers both a sound kept from before and a path listed twice.
        const bool known = std::any_of(d.takes.begin(), d.takes.end(),
                                       [&](const auto& t) { return t->path == path; });
        if (known)
            continue;
        auto take = std::make_unique<Take>();
        take->impl = &d;
        take->path = path;
        take->key = sound::soundFileKey(path);
        started.push_back(take.get());
        d.takes.push_back(std::move(take));
    }
    // The new Takes are in the list by now, so that the answer waits for them; without an output
    // it is queued at once.
    d.tellIfReady();
    pa_threaded_mainloop_unlock(d.loop);
    for (Take* t : started)
        t->decoder = std::thread([&d, t] { d.decode(*t); });
}

void PulseSound::play(const QString& path)
{
    Impl& d = *m_impl;
    if (!d.loop)
        return;
    pa_threaded_mainloop_lock(d.loop);
    d.stopCurrent();
    d.currentFault.clear();
    auto it = std::find_if(d.takes.begin(), d.takes.end(),
                           [&](const auto& t) { return t->path == path; });
    if (it != d.takes.end() && !d.contextFailed) {
        Take& t = **it;
        d.current = &t;
        std::optional<sound::SoundFault> fault;
        qint64 decoded = 0;
        {
            std::lock_guard lock(t.mutex);
            fault = t.fault;
            decoded = t.decoded;
        }
        // A file that broke off partway still plays what was decoded; one without a single sample
        // is reported.
        if (fault && decoded == 0) {
            d.currentFault = sound::soundFaultMessage(*fault, shownName(path));
        } else if (t.rate > 0) {
            // The played time is the stream's own, counted from its start, so a stream serves one
            // start only. The spare, opened at an earlier start, saves the wait for a new one.
            if (t.used || !t.stream) {
                Impl::drop(t.stream);
                t.stream = std::exchange(t.spare, nullptr);
                if (!t.stream)
                    t.stream = d.newStream(t);
            }
            t.used = true;
            t.playing = true;
            t.streamFailed = false;
            t.written = 0;
            if (t.stream && pa_stream_get_state(t.stream) == PA_STREAM_READY)
                d.begin(t);
            if (!t.spare)
                t.spare = d.newStream(t); // the next start of this sound
        }
    } else {
        d.currentFault =
            QStringLiteral("Le son « %1 » ne peut pas être joué.").arg(shownName(path));
    }
    pa_threaded_mainloop_unlock(d.loop);
}

void PulseSound::stop()
{
    Impl& d = *m_impl;
    if (!d.loop)
        return;
    pa_threaded_mainloop_lock(d.loop);
    d.stopCurrent();
    d.currentFault.clear();
    pa_threaded_mainloop_unlock(d.loop);
}

runner::SoundPlayback PulseSound::playback() const
{
    using State = runner::SoundPlayback::State;
    Impl& d = *m_impl;
    if (!d.loop)
        return {};
    pa_threaded_mainloop_lock(d.loop);
    runner::SoundPlayback p;
    // A fault comes before the current sound; with neither, the default SoundPlayback is returned.
    if (!d.currentFault.isEmpty()) {
        p.state = State::Failed;
        p.fault = d.currentFault;
    } else if (Take* t = d.current) {
        pa_usec_t usec = 0;
        if (t->stream && pa_stream_get_state(t->stream) == PA_STREAM_READY &&
            pa_stream_get_time(t->stream, &usec) < 0)
            usec = 0;
        p.state = State::Playing;
        p.played = std::chrono::microseconds(usec);
        std::lock_guard lock(t->mutex);
        // The length is final only once decoding is done. The stream runs on past the last sample,
        // so its time does reach the length, which then caps it. 132300 samples at 44100 Hz give
        // 3,000,000,000 ns, or 3 s; multiplying first keeps the fractions of a second.
        if (t->decodeDone && t->rate > 0) {
            const common::Time length(t->decoded * 1'000'000'000 / t->rate);
            if (p.played >= length) {
                p.state = State::Ended;
                p.played = length;
            }
        }
    }
    pa_threaded_mainloop_unlock(d.loop);
    return p;
}

} // namespace movaldo::beep
