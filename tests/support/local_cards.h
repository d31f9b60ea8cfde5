// Every card the local server serves, for the faces that tools/card-art draws: the scripted
// match's cards, the pre-game chain's heroes, booster and sideboard pool, the boosters' pools of
// the three sets and the deck catalog. Each card is listed once per image file, in that order,
// so that a name shown in the match finds the match's own face first.
#pragma once

#include "protocol/com.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrune::test {

struct LocalFace {
    std::string file; // the image file in card_images/
    std::shared_ptr<com::CardInfo> card;
};

// The faces to draw, one per file.
std::vector<LocalFace> local_faces();

// The file a card's face is found in: the name its reference is looked up by ("<ref>.png"),
// else its `image_path`.
std::string local_face_file(const com::CardInfo& card);

} // namespace kestrune::test
