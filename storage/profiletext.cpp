// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/profiletext.h"

namespace movaldo::storage {

namespace {

// Reads and edits profile text in memory, without touching a file. Reading splits the text into
// lines, finds the first header that names the section, and looks no further than the next header.
// Writing keeps each line paired with its own end, edits that list and joins it again. The edits
// find their place in a second list, the line bodies copied beforehand, so an index fits both
// lists only while no line before it has been added or removed.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Strips spaces and tabs only. The result is a view into the caller's text, which must outlive it;
// a text of blanks alone gives an empty view.
QStringView trimBlanks(QStringView s)
{
    qsizetype first = 0;
    qsizetype last = s.size();
    while (first < last && isBlank(s[first]))
        ++first;
    while (last > first && isBlank(s[last - 1]))
        --last;
    return s.sliced(first, last - first);
}

bool hasLineBreak(QStringView s)
{
    return s.contains(u'\r') || s.contains(u'\n');
}

bool sameName(QStringView a, QStringView b)
{
    return trimBlanks(a).compare(trimBlanks(b), Qt::CaseInsensitive) == 0;
}

// The section name of a header line, or nullopt for any other line.
std::optional<QStringView> headerName(QStringView line)
{
    const QStringView t = trimBlanks(line);
    if (!t.startsWith(u'['))
        return std::nullopt;
    QStringView name = t.sliced(1);
    // Whatever follows the first "]" is ignored, and a missing "]" is tolerated: "[ports] x" and
    // "[ports" both name "ports".
    const qsizetype close = name.indexOf(u']');
    if (close >= 0)
        name = name.first(close);
    return trimBlanks(name);
}

// The key of a "key=value" line, or nullopt for headers, comments and lines without "=".
std::optional<QStringView> keyName(QStringView line)
{
    const QStringView t = trimBlanks(line);
    if (t.startsWith(u'[') || t.startsWith(u';'))
        return std::nullopt;
    // The first "=" ends the key, so "a=b=c" has the key "a" and the value "b=c". A line "=x" has
    // an empty key, not none, and profileEntries lists it.
    const qsizetype eq = t.indexOf(u'=');
    if (eq < 0)
        return std::nullopt;
    return trimBlanks(t.first(eq));
}

// Only for lines keyName accepted: without "=", indexOf gives -1 and the whole line would come
// back as the value.
QStringView keyValue(QStringView line)
{
    return trimBlanks(line.sliced(line.indexOf(u'=') + 1));
}

qsizetype findSection(const QStringList& lines, QStringView section)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto name = headerName(lines[i]);
        if (name && sameName(*name, section))
            return i;
    }
    return -1;
}

// Index of the next header after `header`, or the line count.
qsizetype sectionEnd(const QStringList& lines, qsizetype header)
{
    // The end is exclusive: the section's own lines run from header + 1 to end - 1, and there are
    // none when both indexes are equal.
    qsizetype i = header + 1;
    while (i < lines.size() && !headerName(lines[i]))
        ++i;
    return i;
}

bool isKeyLine(QStringView line, QStringView key)
{
    const auto name = keyName(line);
    return name && sameName(*name, key);
}

// A line of the file with the end it had ("\r\n", "\n", "\r", or none for a last line
// without one), so that every line a write leaves alone is written back as it was.
struct Line {
    QString body;
    QString end;
};

QList<Line> splitLines(QStringView text)
{
    QList<Line> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        // CR LF counts as one end. "a\r\n\nb" splits into "a" with CR LF, an empty line with LF,
        // and "b" without an end.
        const qsizetype endLength = (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ? 2 : 1;
        lines.append(
            Line{text.sliced(start, i - start).toString(), text.sliced(i, endLength).toString()});
        // Steps over the LF of a CR LF pair, which would otherwise be taken for the end of
        // another, empty line.
        i += endLength - 1;
        start = i + 1;
    }
    if (start < n)
        lines.append(Line{text.sliced(start).toString(), QString()});
    return lines;
}

QStringList bodies(const QList<Line>& lines)
{
    QStringList out;
    out.reserve(lines.size());
    for (const Line& line : lines)
        out.append(line.body);
    return out;
}

// New lines end with CR LF; a last line without an end gains one only when a line follows it.
QString joined(const QList<Line>& lines)
{
    QString out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        out += lines[i].body;
        // Adding k=1 to the text "[a]", which has no line end, gives "[a]\r\nk=1\r\n". An unedited
        // list joins back into exactly the text it was split from.
        if (!lines[i].end.isEmpty())
            out += lines[i].end;
        else if (i + 1 < lines.size())
            out += u"\r\n";
    }
    return out;
}

Line newLine(const QString& body)
{
    return Line{body, QStringLiteral("\r\n")};
}

QString headerLine(QStringView section)
{
    return u'[' + trimBlanks(section).toString() + u']';
}

} // namespace

QStringList profileLines(QStringView text)
{
    return bodies(splitLines(text));
}

bool isProfileSectionName(QStringView section)
{
    return !trimBlanks(section).isEmpty() && !section.contains(u']') && !hasLineBreak(section);
}

bool isProfileKeyName(QStringView key)
{
    // The first character is tested after trimming because keyName trims too: "  ;a" would be read
    // back as a comment.
    const QStringView t = trimBlanks(key);
    return !t.isEmpty() && !t.startsWith(u'[') && !t.startsWith(u';') && !key.contains(u'=') &&
           !hasLineBreak(key);
}

bool isProfileValue(QStringView value)
{
    return !hasLineBreak(value);
}

QString profileValue(QStringView text, QStringView section, QStringView key)
{
    const QStringList lines = profileLines(text);
    const qsizetype header = findSection(lines, section);
    if (header < 0)
        return QString();
    const qsizetype end = sectionEnd(lines, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        // The first matching line wins even when its value is empty; a later line with the same
        // key is not looked at.
        if (isKeyLine(lines[i], key))
            return keyValue(lines[i]).toString();
    }
    return QString();
}

qsizetype profileSectionCount(QStringView text, QStringView section)
{
    qsizetype count = 0;
    for (const QString& line : profileLines(text)) {
        const auto name = headerName(line);
        if (name && sameName(*name, section))
            ++count;
    }
    return count;
}

QList<ProfileEntry> profileEntries(QStringView text, QStringView section)
{
    QList<ProfileEntry> entries;
    const QStringList lines = profileLines(text);
    const qsizetype header = findSection(lines, section);
    if (header < 0)
        return entries;
    const qsizetype end = sectionEnd(lines, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (const auto key = keyName(lines[i]))
            entries.append(ProfileEntry{key->toString(), keyValue(lines[i]).toString()});
    }
    return entries;
}

namespace {

// What happens to further lines of the same key once the first is replaced. Removing a key ignores
// this and takes out every match in the section.
enum class Later { Keep, Remove };

std::optional<QString> withKeyLine(QStringView text, QStringView section, QStringView key,
                                   const std::optional<QString>& value,
                                   const ProfileKeyMatch& matches, Later later)
{
    // Refused before anything is edited. A value with a line break would turn into further lines,
    // perhaps even a header.
    if (!isProfileSectionName(section) || !isProfileKeyName(key) ||
        (value && !isProfileValue(*value)))
        return std::nullopt;
    QList<Line> lines = splitLines(text);
    const QStringList names = bodies(lines);
    const qsizetype header = findSection(names, section);
    // The key is written trimmed and in the caller's spelling, the value as given; blanks around
    // the value are lost only when it is read.
    const QString keyLine = value ? trimBlanks(key).toString() + u'=' + *value : QString();
    if (header < 0) {
        if (value) {
            lines.append(newLine(headerLine(section)));
            lines.append(newLine(keyLine));
        }
        // Without a value the list is untouched here, so the caller gets its own text back and
        // rewriteSettings sees no change.
        return joined(lines);
    }
    qsizetype end = sectionEnd(names, header);
    const auto isKey = [&](qsizetype i) {
        const auto name = keyName(names[i]);
        return name && matches(*name);
    };
    if (!value) {
        // Goes backwards because a removal shifts only the lines after it, which are already done;
        // below i, names and lines still agree.
        for (qsizetype i = end - 1; i > header; --i) {
            if (isKey(i))
                lines.removeAt(i);
        }
        return joined(lines);
    }
    for (qsizetype i = header + 1; i < end; ++i) {
        if (!isKey(i))
            continue;
        // The line keeps its own end.
        lines[i].body = keyLine;
        if (later == Later::Remove) {
            // Setting k to 5 in "[a]", "k=1", "x=2", "K=3" gives "[a]", "k=5", "x=2" when both
            // spellings match. With Keep, "K=3" would stay, unseen by profileValue.
            for (qsizetype j = end - 1; j > i; --j) {
                if (isKey(j))
                    lines.removeAt(j);
            }
        }
        return joined(lines);
    }
    // After the section's last line that holds anything, so a blank separator line stays
    // between this section and the next.
    while (end - 1 > header && trimBlanks(names[end - 1]).isEmpty())
        --end;
    // For "[a]", "k=1", "", "[b]" the end moves from 3 to 2, so the new line goes in before the
    // blank one. In a section without any content it lands right under the header.
    lines.insert(end, newLine(keyLine));
    return joined(lines);
}

} // namespace

std::optional<QString> withProfileKey(QStringView text, QStringView section, QStringView key,
                                      const std::optional<QString>& value)
{
    return withKeyLine(
        text, section, key, value, [key](QStringView name) { return sameName(name, key); },
        Later::Keep);
}

std::optional<QString> withProfileKey(QStringView text, QStringView section, QStringView key,
                                      const std::optional<QString>& value,
                                      const ProfileKeyMatch& matches)
{
    // The rule should accept `key` itself; otherwise the next write would not find the line
    // written here and would add another.
    return withKeyLine(text, section, key, value, matches, Later::Remove);
}

std::optional<QString> withProfileSection(QStringView text, QStringView section, QStringView body)
{
    if (!isProfileSectionName(section))
        return std::nullopt;
    const QStringList bodyLines = profileLines(body);
    for (const QString& line : bodyLines) {
        // A header inside the body would end the section early and put the lines after it into
        // another one. Comments and lines without "=" are let through.
        if (headerName(line))
            return std::nullopt;
    }
    QList<Line> lines = splitLines(text);
    const QStringList names = bodies(lines);
    const qsizetype header = findSection(names, section);
    if (header < 0) {
        lines.append(newLine(headerLine(section)));
        for (const QString& line : bodyLines)
            lines.append(newLine(line));
        return joined(lines);
    }
    const qsizetype end = sectionEnd(names, header);
    // The header line stays as it was written; comments and blank separator lines in the section
    // go with the rest. With the header at 0 and the end at 4, three lines are removed.
    lines.remove(header + 1, end - header - 1);
    for (qsizetype i = 0; i < bodyLines.size(); ++i)
        lines.insert(header + 1 + i, newLine(bodyLines[i]));
    return joined(lines);
}

} // namespace movaldo::storage
