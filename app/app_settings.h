#pragma once
#include <filesystem>
#include <string>

namespace rb::app {

// Defines every setting of the game with its default (the table the command line's --set checks).
void DefineSettings(const std::filesystem::path& assetsDir);
// Where the data files live (game::GameAssetsDir): $RIDGEBACK_ASSETS, else share/ridgeback above the binary.
std::filesystem::path AssetsDir();
// --data-dir, else $XDG_DATA_HOME/ridgeback, else ~/.local/share/ridgeback.
std::filesystem::path DefaultDataDir();

}  // namespace rb::app
