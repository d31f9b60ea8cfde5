// Import and export of plain-text decklists against the catalog: names resolve through
// indexes built once per catalog, never a scan of the catalog per line.
#include "decks/deck_rules.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>

namespace kestrune::decks {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Index keys and lookups both pass through here, so case and outer blanks in a pasted name do not
// matter; spacing inside the name still has to match.
QString match_key(const QString& name) { return name.trimmed().toLower(); }

// -1 for a colour word the format does not know.
int wanted_pitch(const QString& color) {
    // No colour gives 0, which _resolve_card treats as a free choice, not as a strict pitch. The
    // comparison is case-sensitive and relies on the parser having lowered the word.
    if (color.isEmpty())
        return 0;
    if (color == u"red")
        return 1;
    if (color == u"yellow")
        return 2;
    if (color == u"blue")
        return 3;
    return -1;
}

QString colour_word(qint64 pitch) {
    switch (pitch) {
    case 1: return QStringLiteral("red");
    case 2: return QStringLiteral("yellow");
    case 3: return QStringLiteral("blue");
    default: return {};
    }
}

// A name with a line feed or another control character would add lines to the text.
QString one_line(QString s) {
    for (QChar& c : s) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    return s;
}

// Entries of one name follow the alphabet of the colour words: Pummel, Pummel (blue), Pummel
// (red), Pummel (yellow).
void sort_entries(std::vector<DecklistEntry>& list) {
    // UTF-8 bytes compare in code-point order; within one name no colour comes first.
    std::sort(list.begin(), list.end(), [](const DecklistEntry& a, const DecklistEntry& b) {
        return std::pair(a.name.toStdString(), a.color.toStdString()) <
               std::pair(b.name.toStdString(), b.color.toStdString());
    });
}

} // namespace

// Clearing both maps first lets the index be rebuilt. When cards share a name, the earlier one in
// the catalog wins, so catalog order decides what an ambiguous name resolves to.
void DeckRules::_index_names() {
    _match_by_name.clear();
    _hero_by_name.clear();
    for (const auto& card : _catalog) {
        const QString key = match_key(qs(card->name));
        auto it = _match_by_name.find(key);
        if (it == _match_by_name.end()) {
            it = _match_by_name.insert(key, {});
            it->first_ref = qs(card->ref);
        }
        // The range test stands before the subscript, so a pitch outside 0 to 3 never indexes
        // by_pitch. Such a card can still be reached through first_ref.
        if (!card->ref.empty() && card->pitch >= 0 && card->pitch <= 3 && it->by_pitch[size_t(card->pitch)].isEmpty())
            it->by_pitch[size_t(card->pitch)] = qs(card->ref);
        if (_is_hero(*card) && !_hero_by_name.contains(key))
            _hero_by_name.insert(key, qs(card->name));
    }
}

// Gives the catalog's spelling rather than the typed one, or an empty string when no hero has that
// name.
QString DeckRules::_resolve_hero(const QString& hero) const { return _hero_by_name.value(match_key(hero)); }

QString DeckRules::_resolve_card(const QString& name, const QString& color) const {
    const int pitch = wanted_pitch(color);
    const auto it = _match_by_name.constFind(match_key(name));
    if (pitch < 0 || it == _match_by_name.cend())
        return {};
    // A named colour is strict: if Pummel exists in blue alone, "Pummel (red)" finds the name but
    // an empty slot, and the line counts as missing.
    if (pitch > 0)
        return it->by_pitch[size_t(pitch)];
    // Without a colour the pitch 0 card is preferred. A bare "Pummel" that has no such card falls
    // back to the first catalog card of the name.
    return it->by_pitch[0].isEmpty() ? it->first_ref : it->by_pitch[0];
}

// All lines are resolved and summed before new_deck is called, so both early returns leave the
// current deck as it was. A bad line does not stop the import as long as the hero is known and one
// card resolves.
ImportResult DeckRules::import_decklist(const QString& text) {
    ImportResult result;
    const ParsedDecklist parsed = DeckImport::parse(text);
    const QString hero = _resolve_hero(parsed.hero);
    if (hero.isEmpty()) {
        result.status = QStringLiteral("Hero not found: \"%1\". Use the exact card name of an Adult hero available in "
                                       "KESTRUNE.")
                            .arg(parsed.hero);
        return result;
    }
    QStringList order;
    QHash<QString, qint64> sums;
    for (const DecklistEntry& entry : parsed.cards) {
        // A line of no copies is neither found nor missing: it adds nothing to the deck.
        if (entry.qty <= 0)
            continue;
        // No deck holds more copies than a classic pool: such a count is an error of its line.
        if (entry.qty > CLASSIC_POOL) {
            result.too_many << (entry.color.isEmpty() ? entry.name
                                                      : QStringLiteral("%1 (%2)").arg(entry.name, entry.color));
            continue;
        }
        const QString ref = _resolve_card(entry.name, entry.color);
        if (ref.isEmpty()) {
            result.missing << DeckImport::_card_line(entry);
            continue;
        }
        // Lines that resolve to the same card share one sum, as with "2x Pummel (red)" and "1x
        // pummel (RED)". The separate order list keeps first appearance, which QHash would lose.
        auto it = sums.find(ref);
        if (it == sums.end()) {
            order << ref;
            it = sums.insert(ref, 0);
        }
        *it = add_quantity(*it, entry.qty);
    }
    if (order.isEmpty()) {
        result.status = result.too_many.isEmpty()
                            ? QStringLiteral("No card could be resolved. Check names/colors.")
                            : QStringLiteral("More than %1 copies: %2").arg(CLASSIC_POOL).arg(result.too_many.join(QStringLiteral(", ")));
        return result;
    }
    new_deck(hero);
    for (const QString& ref : order)
        _set_copies(ref, sums.value(ref), 0);
    result.ok = true;
    result.deck_name = parsed.name.isEmpty() ? IMPORTED_NAME : parsed.name;
    // A partial import keeps ok set and names the skipped lines in edit_status; status carries the
    // two failures above.
    QStringList errors;
    if (!result.missing.isEmpty())
        errors << QStringLiteral("Not in KESTRUNE pool (%1): %2")
                      .arg(result.missing.size())
                      .arg(result.missing.join(QStringLiteral(", ")));
    if (!result.too_many.isEmpty())
        errors << QStringLiteral("More than %1 copies (%2): %3")
                      .arg(CLASSIC_POOL)
                      .arg(result.too_many.size())
                      .arg(result.too_many.join(QStringLiteral(", ")));
    if (!errors.isEmpty()) {
        result.edit_status.text = QStringLiteral("Imported. ") + errors.join(QStringLiteral(" · "));
        result.edit_status.colour = ORANGE;
    }
    return result;
}

QString DeckRules::export_decklist(const QString& deck_name) const {
    std::vector<DecklistEntry> arena, deck;
    for (const QString& key : _order) {
        const qint64 total = total_of(key);
        if (total <= 0)
            continue;
        // A reference the catalog does not know is written under its own key, without a colour, so
        // its copies still appear in the text.
        if (const com::CardInfo* card = by_ref(key)) {
            DecklistEntry e{total, one_line(qs(card->name)), colour_word(card->pitch)};
            (_is_weapon_or_equip(*card) ? arena : deck).push_back(std::move(e));
        } else {
            deck.push_back({total, one_line(key), {}});
        }
    }
    // Sorting makes the text independent of the order in which cards were added.
    sort_entries(arena);
    sort_entries(deck);
    return DeckImport::format_decklist(one_line(deck_name.trimmed()), one_line(_hero), arena, deck);
}

StatusLine DeckRules::export_to_clipboard(const QString& deck_name) const {
    // The cast gives null without a GUI application, where asking for the clipboard would not be
    // valid.
    if (QClipboard* clipboard = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr)
        clipboard->setText(export_decklist(deck_name));
    return {EXPORTED_TEXT, LIGHT_GREEN};
}

} // namespace kestrune::decks
