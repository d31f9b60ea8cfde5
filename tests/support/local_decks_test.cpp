// The local server judges a saved deck by the client's own deck rules: every deck it serves
// saves back unchanged, and what the editor would not let a player build is refused.
#include "decks/deck_rules.h"
#include "support/local_decks.h"
#include "support/local_game_server.h"

#include <gtest/gtest.h>

using namespace kestrune;
using namespace kestrune::test;

namespace {

// The deck as the editor's Save sends it: the rules' entries, in key order.
com::SaveDeck as_saved(const decks::DeckRules& rules, const QString& name) {
    com::SaveDeck save;
    save.deck_id = qint64(rules._edit_deck_id);
    save.name = name.toStdString();
    save.hero = rules._hero.toStdString();
    for (const decks::DeckEntry& e : rules.entries()) {
        auto card = save.add_cards();
        card->ref = e.key.toStdString();
        card->quantity = e.total;
        card->inventory_quantity = e.inventory;
    }
    return save;
}

// The first served card of `klass` with a reference and no talent, in colour `pitch`.
const com::CardInfo* action(const std::string& klass, qint64 pitch, int skip = 0) {
    for (const auto& c : LocalDecks::catalog())
        if (c->klass == klass && c->pitch == pitch && !c->ref.empty() && c->talents_size() == 0 &&
            c->_types[0] == "Action" && skip-- == 0)
            return c.get();
    return nullptr;
}

} // namespace

TEST(LocalDecks, EveryServedDeckSavesBackUnchangedAndShowsAValidCount) {
    LocalGameServer server;
    auto* decks = server.feature<LocalDecks>();
    decks->set_enabled(true);
    decks::DeckRules rules;
    rules.set_catalog(LocalDecks::catalog());
    const std::vector<com::Deck> served = decks->decks_of("ada");
    ASSERT_EQ(served.size(), 2u);
    for (const com::Deck& d : served) {
        rules.open_deck(d);
        EXPECT_EQ(decks->judge(as_saved(rules, QString::fromStdString(d.name)), "ada"), "") << d.name;
        EXPECT_TRUE(rules.count_line().valid) << d.name << " " << rules.count_line().line.text.toStdString();
        EXPECT_EQ(rules.first_over_limit(), "") << d.name;
    }
}

TEST(LocalDecks, CopiesOfOneNameShareTheLimitAcrossColoursAsInTheEditor) {
    LocalGameServer server;
    auto* decks = server.feature<LocalDecks>();
    decks->set_enabled(true);
    const com::CardInfo* red = action("Warrior", 1);
    ASSERT_TRUE(red);
    const com::CardInfo* blue = nullptr;
    for (const auto& c : LocalDecks::catalog())
        if (c->name == red->name && c->pitch == 3)
            blue = c.get();
    ASSERT_TRUE(blue);
    struct Case {
        const char* hero;
        qint64 red, blue;
        QString error;
    };
    const QString too_many = QStringLiteral("Too many copies of %1.").arg(QString::fromStdString(red->name));
    const Case cases[] = {
        {"Ashe, Ember Warden", 3, 0, ""},       {"Ashe, Ember Warden", 2, 1, ""},
        {"Ashe, Ember Warden", 3, 1, too_many}, {"Ashe, Ember Warden", 4, 0, too_many},
        {"Ashe", 1, 0, ""},                     {"Ashe", 1, 1, too_many},
    };
    for (const Case& c : cases) {
        decks::DeckRules rules;
        rules.set_catalog(LocalDecks::catalog());
        rules.new_deck(QString::fromLatin1(c.hero));
        rules._set_copies(QString::fromStdString(red->ref), c.red);
        rules._set_copies(QString::fromStdString(blue->ref), c.blue);
        EXPECT_EQ(decks->judge(as_saved(rules, "Mine"), "ada"), c.error) << c.hero << " " << c.red << "+" << c.blue;
        EXPECT_EQ(rules.first_over_limit().isEmpty(), c.error.isEmpty());
    }
}
