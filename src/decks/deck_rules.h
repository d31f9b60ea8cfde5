// The deck under construction and the rules that judge it: the catalog indexes, the hero,
// the copies per card split into deck and inventory copies, legality, the copy limits, the
// card order and the count line. The deck editor is a thin view over this model; import and
// export (deck_exchange.cpp) work on the same state. The rules shape what the editor offers
// and never refuse a save: the server judges the saved deck.
#pragma once

#include "decks/deck_import.h"
#include "protocol/com.h"
#include "ui/dark_palette.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

namespace kestrune::decks {

using CardList = std::vector<std::shared_ptr<com::CardInfo>>;

// A line of text with the colour it is shown in.
struct StatusLine {
    QString text;
    QColor colour;
};

// One key of the deck as saving hands it on: the key, all copies, the inventory copies.
struct DeckEntry {
    QString key;
    qint64 total = 0;
    qint64 inventory = 0;
    bool operator==(const DeckEntry&) const = default;
};

struct CountLine {
    qint64 deck_cards = 0;
    qint64 minimum = 0;
    qint64 inventory = 0;
    qint64 pool = 0;
    qint64 pool_limit = 0;
    bool valid = false;
    StatusLine line;
};

// What an import gives the screen. When `ok` is false the deck is untouched and `status`
// goes to the import dialog; otherwise the deck was replaced, `deck_name` goes to the name
// field and `edit_status` (empty when every line was taken) to the editor's status line.
struct ImportResult {
    bool ok = false;
    QString status;
    QString deck_name;
    QStringList missing;
    // Lines whose count is beyond what any deck may hold (CLASSIC_POOL), as "Name (colour)".
    QStringList too_many;
    StatusLine edit_status;
};

class DeckRules {
public:
    // Totals are kept within what a DeckCard's 32-bit quantity can carry.
    static constexpr qint64 MAX_QUANTITY = 4294967295LL;
    static constexpr qint64 CLASSIC_POOL = 80, CLASSIC_MIN = 60, BLITZ_POOL = 52, BLITZ_MIN = 40;

    static inline const QString DECK_BUCKET = QStringLiteral("deck");
    static inline const QString INVENTORY_BUCKET = QStringLiteral("inventory");
    // The list view's answer to "Import" while the catalog is empty.
    static inline const QString CATALOG_LOADING = QStringLiteral("Catalog still loading — try again in a moment.");
    static inline const QString IMPORTED_NAME = QStringLiteral("Imported deck");
    static inline const QString EXPORTED_TEXT = QStringLiteral("Decklist copied to clipboard.");
    // The light green and light red of the status lines: the application's named status
    // colours, made to read on its dark ground.
    static inline const QColor& LIGHT_GREEN = STATUS_SUCCESS;
    static inline const QColor& LIGHT_RED = STATUS_FAILURE;
    static inline const QColor ORANGE = QColor::fromRgbF(1.0f, 0.7f, 0.3f);

    // --- The catalog, indexed once per arrival.
    void set_catalog(const CardList& cards);
    const CardList& catalog() const { return _catalog; }
    bool catalog_empty() const { return _catalog.empty(); }
    const std::vector<const com::CardInfo*>& heroes() const { return _heroes; }
    const com::CardInfo* by_name(const QString& name) const { return _by_name.value(name); }
    const com::CardInfo* by_ref(const QString& ref) const { return _by_ref.value(ref); }

    // --- The deck being edited.
    quint64 _edit_deck_id = 0;
    QString _hero;
    bool _sort_by_pitch = false;

    // A new deck for `hero` (a name); no id, no cards.
    void new_deck(const QString& hero);
    // A stored deck: entries keyed by reference, or by card name when they have none.
    void open_deck(const com::Deck& deck);

    // The one setter of the copies: a total of 0 or less removes the key, totals are kept
    // within MAX_QUANTITY and the inventory within 0 … total. An empty key is refused.
    void _set_copies(const QString& key, qint64 total, qint64 inventory);
    void _set_copies(const QString& key, qint64 total) { _set_copies(key, total, _inv_copies(key)); }

    qint64 total_of(const QString& key) const;
    qint64 _inv_copies(const QString& key) const { return _inv.value(key, 0); }
    qint64 _deck_copies(const QString& key) const { return total_of(key) - _inv_copies(key); }
    // The keys in the order they were first added.
    const QStringList& keys() const { return _order; }
    // What saving sends, in key order.
    std::vector<DeckEntry> entries() const;

    // --- Rules on one card.
    static bool _is_hero(const com::CardInfo& card);
    static bool _has_legendary(const com::CardInfo& card);
    static bool _is_weapon_or_equip(const com::CardInfo& card);
    const com::CardInfo* hero_record() const { return by_name(_hero); }
    bool _card_legal(const com::CardInfo& card) const;
    bool _is_blitz_deck() const;
    int _max_copies(const com::CardInfo& card) const;
    // "Blitz" or "Classic Constructed".
    QString format_name() const;
    // The hero label's tag: name, class, format and talents, or the bare hero name; the
    // catalog's words each isolated (platform/text.h) for a line of fixed direction.
    static constexpr qsizetype MAX_TAG_PART = 200;
    QString hero_tag() const;

    // --- Card order of the palette and of every deck-panel section.
    bool _card_less(const com::CardInfo& a, const com::CardInfo& b) const;
    void sort_cards(std::vector<const com::CardInfo*>& cards) const;
    // Every catalog card the hero may use, heroes left out, in the card order.
    std::vector<const com::CardInfo*> legal_cards() const;

    // --- Changing the copies. `_bump` steps by +1 or -1 under the copy limit shared by every
    // reference of one name; the others return whether they moved a copy.
    void _bump(const QString& key, int step);
    bool _to_inventory(const QString& key, qint64 n);
    bool _to_deck(const QString& key, qint64 n);
    bool _remove_inventory(const QString& key, qint64 n);

    // The first card name whose copies, summed over all its references, pass the copy limit
    // `_bump` keeps; "" when every name keeps within it. Keys outside `_by_ref` have no limit.
    QString first_over_limit() const;

    CountLine count_line() const;
    // Totals per pitch 1, 2 and 3 of the keys found in the catalog.
    std::array<qint64, 3> pitch_counts() const;

    // --- Import and export (deck_exchange.cpp).
    QString _resolve_hero(const QString& hero) const;
    QString _resolve_card(const QString& name, const QString& color) const;
    ImportResult import_decklist(const QString& text);
    QString export_decklist(const QString& deck_name) const;
    // Puts the export on the system clipboard and gives the editor's status line.
    StatusLine export_to_clipboard(const QString& deck_name) const;

private:
    struct NameMatch {
        QString first_ref;             // the first record's reference, whatever its pitch
        std::array<QString, 4> by_pitch; // the first non-empty reference per pitch 0 … 3
    };
    void _index_names();

    CardList _catalog;
    QHash<QString, const com::CardInfo*> _by_name;
    QHash<QString, const com::CardInfo*> _by_ref;
    std::vector<const com::CardInfo*> _heroes;
    QHash<QString, NameMatch> _match_by_name; // trimmed, lower-cased name
    QHash<QString, QString> _hero_by_name;    // trimmed, lower-cased name to the catalog's name

    QStringList _order;
    QHash<QString, qint64> _counts;
    QHash<QString, qint64> _inv;
};

// Adds within 0 … DeckRules::MAX_QUANTITY.
qint64 add_quantity(qint64 a, qint64 b);

} // namespace kestrune::decks
