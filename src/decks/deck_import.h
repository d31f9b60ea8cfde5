// Plain-text decklists: a name line, a hero line, a format line and card lines
// ("3x Pummel (red)"), as the deck editor exports them and as players paste them from
// outside deck builders. Reading never fails; which card a line means is settled later by
// the import against the catalog.
#pragma once

#include <QString>

#include <vector>

namespace kestrune::decks {

// One card line: the quantity before the name, the name without its colour, and "red",
// "yellow", "blue" or empty.
struct DecklistEntry {
    qint64 qty = 0;
    QString name;
    QString color;
    bool operator==(const DecklistEntry&) const = default;
};

struct ParsedDecklist {
    QString name;
    QString hero;
    std::vector<DecklistEntry> cards;
};

class DeckImport {
public:
    // Lines it does not understand are skipped. A quantity too long for 64 bits reads as
    // the largest one.
    static ParsedDecklist parse(const QString& text);
    static QString format_decklist(const QString& deck_name, const QString& hero_name,
                                   const std::vector<DecklistEntry>& arena, const std::vector<DecklistEntry>& deck);
    static QString _card_line(const DecklistEntry& entry);
};

} // namespace kestrune::decks
