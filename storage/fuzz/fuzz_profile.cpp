// SPDX-License-Identifier: GPL-3.0-or-later
// The profile layer on random file text and random key and section writes: no crash, a value
// written reads back, nothing else in the file changes meaning, the line scanner survives; a
// servo's profile written reads back as written, or the write is refused.
#include "storage/localnames.h"
#include "storage/moduleini.h"
#include "storage/profiletext.h"
#include "storage/servosettings.h"

#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <QString>

using namespace movaldo::storage;

namespace {

QString takeString(FuzzedDataProvider& data, size_t max)
{
    return QString::fromStdString(data.ConsumeRandomLengthString(max));
}

// A name from a small pool, so that writes and probes meet often, with case and blanks mixed.
QString takeName(FuzzedDataProvider& data)
{
    static const char* const pool[] = {"recent",  "Recent",  " recent ", "COM",  "com", "ports",
                                       "recent1", "RECENT1", "recent2",  "COM1", "k",   "\tk",
                                       "a=b",     "[x",      ";c",       "",     "x]"};
    if (data.ConsumeBool())
        return QString::fromLatin1(
            pool[data.ConsumeIntegralInRange<size_t>(0, std::size(pool) - 1)]);
    return takeString(data, 12);
}

QStringView blanksTrimmed(QStringView s)
{
    while (!s.isEmpty() && (s.front() == u' ' || s.front() == u'\t'))
        s = s.sliced(1);
    while (!s.isEmpty() && (s.back() == u' ' || s.back() == u'\t'))
        s.chop(1);
    return s;
}

bool sameName(const QString& a, const QString& b)
{
    return blanksTrimmed(a).compare(blanksTrimmed(b), Qt::CaseInsensitive) == 0;
}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// The line ends other than CR LF: a write keeps those it finds and ends the lines it adds with
// CR LF, so their number never grows.
struct OtherEnds {
    qsizetype loneCr = 0;
    qsizetype loneLf = 0;
};

OtherEnds otherEnds(const QString& text)
{
    OtherEnds ends;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n'))
            ++ends.loneCr;
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            ++ends.loneLf;
    }
    return ends;
}

// What the file holds once written and read again.
QString stored(const QString& text)
{
    return localText(localBytes(text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    // The settings file's bytes come back as they were, whatever they hold.
    const QByteArray raw(reinterpret_cast<const char*>(bytes), qsizetype(size));
    check(localBytes(localText(raw)) == raw);
    check(nativeFileName(fileNameFromNative(raw)) == raw);

    FuzzedDataProvider data(bytes, size);
    QString text = QString::fromStdString(data.ConsumeRandomLengthString(4096));
    for (int op = 0; op < 8 && data.remaining_bytes() > 0; ++op) {
        const OtherEnds endsBefore = otherEnds(text);
        const QString section = takeName(data);
        const QString key = takeName(data);
        // A probe elsewhere in the file, which the write must leave as it reads.
        const QString probeSection = takeName(data);
        const QString probeKey = takeName(data);
        const QString probeBefore = profileValue(text, probeSection, probeKey);
        ScanIniText(text, section, key);

        if (data.ConsumeBool()) {
            std::optional<QString> value;
            if (data.ConsumeBool())
                value = takeString(data, 40);
            const std::optional<QString> out = withProfileKey(text, section, key, value);
            const bool accepted = isProfileSectionName(section) && isProfileKeyName(key) &&
                                  (!value || isProfileValue(*value));
            check(out.has_value() == accepted);
            if (!out)
                continue;
            text = stored(*out);
            check(profileValue(text, section, key) ==
                  (value ? blanksTrimmed(*value).toString() : QString()));
            if (!(sameName(section, probeSection) && sameName(key, probeKey)))
                check(profileValue(text, probeSection, probeKey) == probeBefore);
        } else {
            const QString body = takeString(data, 80);
            const std::optional<QString> out = withProfileSection(text, section, body);
            if (!out)
                continue;
            text = stored(*out);
            // The section now reads exactly as the body alone would.
            const QString alone = QStringLiteral("[x]\r\n") + body;
            check(profileValue(text, section, probeKey) ==
                  profileValue(alone, QStringLiteral("x"), probeKey));
            if (!sameName(section, probeSection))
                check(profileValue(text, probeSection, probeKey) == probeBefore);
        }
        const OtherEnds endsAfter = otherEnds(text);
        check(endsAfter.loneCr <= endsBefore.loneCr && endsAfter.loneLf <= endsBefore.loneLf);
    }
    // Every servo profile the file holds is a sound one, and its value reads back the same.
    const movaldo::common::ServoTable servos = servoTableOfText(text);
    for (const auto& [servo, profile] : servos.profiles()) {
        check(!profile.isEmpty());
        check(!profile.min || !profile.max || *profile.min <= *profile.max);
        check(parseServoValue(servoValue(profile)) == profile);
        check(servoOfKey(servoKey(servo.first, servo.second)) == servo);
    }
    // What is not taken as written is said, on one line; an entry's fault names its servo once.
    for (const movaldo::common::ServoSettingFault& fault : servos.faults()) {
        check(!fault.why.isEmpty() && !fault.why.contains(u'\n') && !fault.why.contains(u'\r'));
        if (fault.card >= 0)
            check(servos.fault(fault.card, fault.servo) == &fault);
    }
    // A servo's profile stored: the reader then sees exactly it, and no other servo changes.
    if (data.remaining_bytes() > 0) {
        const int card = data.ConsumeIntegralInRange(0, 7);
        const int servo = data.ConsumeIntegralInRange(0, 7);
        movaldo::common::ServoProfile profile;
        profile.name = takeString(data, 20);
        if (data.ConsumeBool())
            profile.min = data.ConsumeIntegralInRange(4, 255);
        if (data.ConsumeBool())
            profile.max = data.ConsumeIntegralInRange(4, 255);
        if (profile.min && profile.max && *profile.min > *profile.max)
            std::swap(profile.min, profile.max);
        const std::optional<QString> out = withServoProfile(text, card, servo, profile);
        // Only a name the file would change is refused: blanks around, a line break, a
        // character without bytes of its own.
        const bool sound = profile.name == profile.name.trimmed() &&
                           !profile.name.contains(u'\r') && !profile.name.contains(u'\n') &&
                           stored(profile.name) == profile.name;
        check(out.has_value() == sound);
        if (out) {
            const movaldo::common::ServoTable after = servoTableOfText(stored(*out));
            check(after.profile(card, servo) == profile && !after.fault(card, servo));
            for (int c = 0; c < 8; ++c) {
                for (int s = 0; s < 8; ++s) {
                    if (c != card || s != servo)
                        check(after.profile(c, s) == servos.profile(c, s));
                }
            }
        }
    }
    return 0;
}
