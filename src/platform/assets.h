#pragma once
// Where the game's data files live: every one (blocks, clothes.txt, fonts, settings.json) is
// found through this one folder.
//
//   std::string blocks = rt::AssetDir() + "/blocks";
#include <string>

namespace rt {

// $COOPDASH_ASSET_DIR when set; else share/coopdash/assets beside the installed executable
// (<prefix>/bin/coopdash -> <prefix>/share/coopdash/assets) when it exists; else the source
// tree the game was built from.
std::string AssetDir();

}  // namespace rt
