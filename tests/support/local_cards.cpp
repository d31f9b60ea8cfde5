/*
 * Collects the cards from four sources into one list and keeps the first card found for each image
 * file. The order of appending therefore decides which card stands for a shared file, with the
 * match's cards ahead of the rest.
 */
#include "support/local_cards.h"

#include "support/local_decks.h"
#include "support/local_match.h"
#include "support/local_packs.h"
#include "support/local_pregame.h"

#include <QString>

#include <set>

namespace kestrune::test {

std::string local_face_file(const com::CardInfo& card) {
    if (!card.ref.empty())
        return card.ref + ".png";
    return card.image_path;
}

std::vector<LocalFace> local_faces() {
    std::vector<std::shared_ptr<com::CardInfo>> cards = LocalMatch::cards();
    // The match's cards are known to the board by name: their files are named after them.
    for (auto& c : cards) {
        // "Iron Wall" becomes "iron_wall.png"; local_face_file uses this path only for a card
        // whose reference is empty.
        std::string file = QString::fromStdString(c->name).toLower().replace(QLatin1Char(' '), QLatin1Char('_')).toStdString();
        c->image_path = file + ".png";
    }
    auto append = [&cards](const std::vector<std::shared_ptr<com::CardInfo>>& more) {
        cards.insert(cards.end(), more.begin(), more.end());
    };
    append(LocalPregame::cards());
    for (const char* set : {"IAR", "WTR", "SEA"})
        append(LocalPacks::pool(QLatin1String(set)));
    append(LocalDecks::catalog());

    std::vector<LocalFace> out;
    std::set<std::string> files;
    for (const auto& c : cards) {
        const std::string file = local_face_file(*c);
        // The set's insert reports false for a file already taken, so later duplicates drop out,
        // as do cards with neither reference nor path.
        if (!file.empty() && files.insert(file).second)
            out.push_back({file, c});
    }
    return out;
}

} // namespace kestrune::test
