// The selection of the sideboard screen and its rules, without widgets: which pool cards are
// arena cards, what may be equipped, which cards the chosen hero may use, what is preselected,
// when the selection is valid, the start item of one hero, and the payload that is sent. The
// rules guide the player; the server's answer is final.
//
// Counts from the server saturate: quantities are held within 0..2^32-1 and every sum is
// 64-bit and saturating. A card without a reference is shown but can never be picked or sent.
#pragma once

#include "protocol/com.h"
#include "shell/session.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

namespace kestrune {

class SideboardRules {
public:
    static constexpr std::array<const char*, 4> EQUIP_SLOTS{"Head", "Chest", "Arms", "Legs"};
    static constexpr qint64 WEAPON_ZONES = 2;
    static constexpr qint64 MIN_DECK = 60;
    static constexpr char DASH_HERO_NAME[] = "Dash, Inventor Extraordinaire";
    // The most pool entries taken from one request; the rest are ignored (each makes a tile).
    static constexpr qsizetype MAX_POOL = 2000;
    // The most copies of one arena card sent (only a default selection can pass the rules).
    static constexpr qint64 MAX_ARENA_COPIES = 64;

    using Card = std::shared_ptr<com::CardInfo>;

    struct HeroOption {
        QString ref;
        QString name;
        QString klass;
    };
    struct StartItem {
        QString ref;
        QString label;
    };
    struct Payload {
        qint64 match_id = 0;
        QStringList arena_refs;
        std::vector<DeckCardEntry> deck_cards;
        QString hero_ref;
        QString dash_start_item;
    };

    // ---- Card classification ----
    static bool has_subtype(const com::CardInfo& c, const char* subtype);
    static bool has_type(const com::CardInfo& c, const char* type);
    static bool weapon_zone_card(const com::CardInfo& c);
    static qint64 weapon_cost(const com::CardInfo& c);
    // "Head", "Chest", "Arms", "Legs" or "" (none).
    static QString slot_of(const com::CardInfo& c);
    static bool is_arena(const com::CardInfo& c);
    // By name, character code by character code; equal names by pitch, lower first.
    static bool card_less(const Card& a, const Card& b);
    // The kind shown on an arena tile: "off-hand", "quiver", "weapon 2H", "weapon 1H", the
    // slot's name or "equipment".
    static QString kind(const com::CardInfo& c);
    static QString ref_of(const com::CardInfo& c) { return QString::fromStdString(c.ref); }

    // ---- Taking a request ----
    // Clears the selection and, with a request, loads the pool and preselects. The hero
    // selector is made by the first sealed request with hero options and kept afterwards.
    void take(std::shared_ptr<com::SideboardRequest> request);
    const std::shared_ptr<com::SideboardRequest>& request() const { return request_; }

    const std::vector<Card>& arena_pool() const { return arena_pool_; }
    const std::vector<Card>& deck_pool() const { return deck_pool_; }
    qint64 quantity(const QString& ref) const { return qty_.value(ref, 0); }
    qint64 equipped(const QString& ref) const { return arena_sel_.value(ref, 0); }
    qint64 deck_count(const QString& ref) const { return deck_counts_.value(ref, 0); }
    bool is_foil(const QString& ref) const { return foil_refs_.contains(ref); }

    // ---- Edits; none while submitted, none on a card without a reference ----
    bool can_equip(const com::CardInfo& c) const;
    bool equip(const com::CardInfo& c);
    bool unequip(const com::CardInfo& c);
    // The deck count becomes old + delta within 0..quantity, stored even when 0.
    bool bump(const QString& ref, qint64 delta);

    // ---- The hero (sealed events) ----
    bool has_hero_select() const { return hero_select_made_ && !hero_options_.empty(); }
    const std::vector<HeroOption>& hero_options() const { return hero_options_; }
    int selected_hero() const { return selected_hero_; }
    // Selects another hero and drops every pick that is not legal with it.
    void select_hero(int index);
    QString selected_hero_ref() const;
    QString selected_hero_class() const;
    bool legal_with_hero(const com::CardInfo& c) const;

    // ---- The start item (one hero, outside sealed events) ----
    bool offers_start_item() const { return offers_start_item_; }
    // The items after "None (no arena item)".
    const std::vector<StartItem>& start_items() const { return start_items_; }
    // -1: "None (no arena item)".
    int selected_start_item() const { return selected_start_item_; }
    void select_start_item(int index);
    QString selected_dash_item() const;

    // ---- Counts and validity ----
    qint64 deck_total() const;
    qint64 weapon_zones_used() const;
    qint64 off_hands_used() const;
    qint64 min_deck() const;
    qint64 max_deck() const;
    qint64 pool_total() const;
    bool valid() const;

    // ---- Sending ----
    bool submitted = false;
    // The arena references in sorted order, one per equipped copy; the deck entries above 0 in
    // the order they were first made; the hero and the start item.
    Payload payload() const;

private:
    bool slot_taken(const QString& slot) const;
    void set_deck_count(const QString& ref, qint64 count);
    void load_pool();
    void preselect();
    void build_start_items();
    void build_hero_select();

    std::shared_ptr<com::SideboardRequest> request_;
    std::vector<Card> arena_pool_;
    std::vector<Card> deck_pool_;
    QHash<QString, qint64> qty_;
    QHash<QString, qint64> arena_sel_;
    QHash<QString, qint64> deck_counts_;
    QStringList deck_order_;
    QSet<QString> foil_refs_;
    bool hero_select_made_ = false;
    std::vector<HeroOption> hero_options_;
    int selected_hero_ = -1;
    bool offers_start_item_ = false;
    std::vector<StartItem> start_items_;
    int selected_start_item_ = -1;
};

// a + b, saturating at the 64-bit bounds.
qint64 saturating_add(qint64 a, qint64 b);

} // namespace kestrune
