/*
 * Turns decklist text into entries and entries back into text, without consulting the catalog.
 * Reading works line by line: a line is tried as a name, a hero, a heading or comment, and last as
 * a card line, whose name part is then split from its colour. Writing uses the same line shapes,
 * so exported text can be read back, except that the split between arena and deck cards is not
 * kept.
 */
#include "decks/deck_import.h"

#include "platform/text.h"

#include <QRegularExpression>

#include <limits>

namespace kestrune::decks {

namespace {

// Digits, optional whitespace, an optional x, at least one whitespace, then the name part.
// Without Unicode properties, \s is the ASCII class.
const QRegularExpression& card_line_pattern() {
    // "3x Pummel", "3 x Pummel" and "3 Pummel" match, but "3xPummel" does not, as whitespace must
    // precede the name. In "3 Xenon" the X stays in the name, because no whitespace follows it.
    static const QRegularExpression re(QStringLiteral("^([0-9]+)\\s*[xX]?\\s+(.*)$"),
                                       QRegularExpression::DotMatchesEverythingOption);
    return re;
}

qint64 saturating_quantity(QStringView digits) {
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    qint64 q = 0;
    for (const QChar c : digits) {
        const int d = c.unicode() - u'0';
        // Tested before multiplying, since signed overflow is undefined. With q at
        // 922337203685477580, a digit 7 still fits exactly, while an 8 returns the maximum.
        if (q > (max - d) / 10)
            return max;
        q = q * 10 + d;
    }
    return q;
}

bool is_colour_word(const QString& w) {
    return w == u"red" || w == u"yellow" || w == u"blue";
}

// Splits a trailing "(colour)" off the name part. The group is the earliest "(" after which
// only non-")" characters run up to the closing ")" at the very end.
void split_colour(const QString& part, DecklistEntry& out) {
    out.name = part;
    if (!part.endsWith(u')'))
        return;
    // For "Pummel (red)" close is 11, previous_close is -1 and open is 7, leaving "red" and
    // "Pummel". In "Foo (a) (red)" the search starts after the first ")", so "(a)" stays in the
    // name.
    const qsizetype close = part.size() - 1;
    const qsizetype previous_close = part.lastIndexOf(u')', close - 1);
    const qsizetype open = part.indexOf(u'(', previous_close + 1);
    if (open < 0 || open >= close)
        return;
    const QString word = part.sliced(open + 1, close - open - 1).trimmed().toLower();
    // Any other word in brackets belongs to the card's name, which was already stored whole above.
    if (!is_colour_word(word))
        return;
    out.color = word;
    out.name = part.first(open).trimmed();
}

} // namespace

ParsedDecklist DeckImport::parse(const QString& text) {
    ParsedDecklist out;
    const QRegularExpression& re = card_line_pattern();
    for (const QStringView raw : QStringView(text).split(u'\n')) {
        const QStringView line = trim_blanks(raw);
        if (line.isEmpty())
            continue;
        // The lowered copy serves the tests; values are cut from the original line, so names keep
        // their case. A repeated name or hero line replaces the earlier one.
        const QString lower = line.toString().toLower();
        if (lower.startsWith(u"name:")) {
            out.name = line.sliced(5).trimmed().toString();
            continue;
        }
        if (lower.startsWith(u"hero:")) {
            out.hero = line.sliced(5).trimmed().toString();
            continue;
        }
        if (lower.startsWith(u"format:") || lower == u"arena cards" || lower == u"deck cards" ||
            lower.startsWith(u"//") || lower.startsWith(u"#"))
            continue;
        const QRegularExpressionMatch m = re.match(line);
        if (!m.hasMatch())
            continue;
        DecklistEntry entry;
        entry.qty = saturating_quantity(m.capturedView(1));
        split_colour(m.captured(2), entry);
        out.cards.push_back(std::move(entry));
    }
    return out;
}

QString DeckImport::_card_line(const DecklistEntry& entry) {
    QString line = QString::number(entry.qty) + QLatin1String("x ") + entry.name;
    if (!entry.color.isEmpty())
        line += QLatin1String(" (") + entry.color + u')';
    return line;
}

QString DeckImport::format_decklist(const QString& deck_name, const QString& hero_name,
                                    const std::vector<DecklistEntry>& arena, const std::vector<DecklistEntry>& deck) {
    QStringList lines;
    if (!deck_name.isEmpty())
        lines << QLatin1String("Name: ") + deck_name;
    lines << QLatin1String("Hero: ") + hero_name << QStringLiteral("Format: Classic Constructed") << QString()
          << QStringLiteral("Arena cards");
    for (const DecklistEntry& e : arena)
        lines << _card_line(e);
    lines << QString() << QStringLiteral("Deck cards");
    for (const DecklistEntry& e : deck)
        lines << _card_line(e);
    return lines.join(u'\n');
}

} // namespace kestrune::decks
