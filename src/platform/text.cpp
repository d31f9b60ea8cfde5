#include "platform/text.h"

#include <QByteArray>

#include <algorithm>

namespace kestrune {

QStringView trim_blanks(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.sliced(begin, end - begin);
}

QString trim_blanks(const QString& text) {
    const QStringView kept = trim_blanks(QStringView(text));
    // The whole text when nothing was trimmed, so no copy is made.
    return kept.size() == text.size() ? text : kept.toString();
}

qsizetype code_point_count(const QString& text) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate followed by a low one is one code point; a lone one counts alone.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

QString without_bidi_controls(const QString& text) {
    const auto first = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return is_bidi_control(c.unicode()); });
    if (first == text.cend())
        return text;
    QString out;
    out.reserve(text.size());
    out.append(QStringView(text.cbegin(), first));
    for (auto it = first; it != text.cend(); ++it)
        if (!is_bidi_control(it->unicode()))
            out.append(*it);
    return out;
}

QString cut_text(const QString& text, qsizetype max) {
    if (text.size() <= max)
        return text;
    qsizetype cut = std::max<qsizetype>(max, 0);
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QStringLiteral("…");
}

QString cut_utf8(const std::string& utf8, qsizetype max) {
    // A text longer than this in bytes is longer than `max` characters in any encoding, so
    // what is left undecoded still shows as cut.
    const size_t take = std::min(utf8.size(), size_t(std::max<qsizetype>(max, 0)) * 4 + 4);
    return cut_text(QString::fromUtf8(utf8.data(), qsizetype(take)), max);
}

QString outside_text(const QString& text, qsizetype max) { return cut_text(without_bidi_controls(text), max); }

QString outside_text(const std::string& utf8, qsizetype max) {
    // Only a bounded start is decoded; when bytes are left over the text shows as cut even if
    // dropping controls left it shorter than `max`.
    const size_t take = std::min(utf8.size(), size_t(std::max<qsizetype>(max, 0)) * 4 + 4);
    const QString shown = without_bidi_controls(QString::fromUtf8(utf8.data(), qsizetype(take)));
    if (take < utf8.size() && shown.size() <= max)
        return shown + QStringLiteral("…");
    return cut_text(shown, max);
}

QString isolated(const QString& text, qsizetype max) {
    return QChar(0x2068) + outside_text(text, max) + QChar(0x2069);
}

QString isolated(const std::string& utf8, qsizetype max) {
    return QChar(0x2068) + outside_text(utf8, max) + QChar(0x2069);
}

QString tr_key(const char* key) { return qtTrId(key); }

QString tr_key(const QString& key) {
    const QByteArray id = key.toUtf8();
    return qtTrId(id.constData());
}

QString tr_key(const char* key, const QString& value) {
    const QString text = qtTrId(key);
    if (text.contains(QLatin1String("%1")))
        return text.arg(value);
    return text + QStringLiteral(": ") + value;
}

} // namespace kestrune
