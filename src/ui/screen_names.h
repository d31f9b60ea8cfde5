// The names by which screens are registered and reached. Screens reach each other only by
// these names; there is no navigation stack.
#pragma once

namespace kestrune::screen {

inline constexpr char LOGIN[] = "Login";
inline constexpr char REGISTER[] = "Register";
inline constexpr char MAIN_MENU[] = "MainMenu";
inline constexpr char LOBBY[] = "Lobby";
inline constexpr char TOURNAMENT[] = "Tournament";
inline constexpr char DECKS[] = "Decks";
inline constexpr char OPEN_PACKS[] = "OpenPacks";
inline constexpr char DRAFT[] = "Draft";
inline constexpr char REPLAYS[] = "Replays";
inline constexpr char HERO_CHOICE[] = "HeroChoice";
inline constexpr char FIRST_PLAYER[] = "FirstPlayer";
inline constexpr char SIDEBOARD[] = "Sideboard";
inline constexpr char GAME[] = "Game";

} // namespace kestrune::screen
