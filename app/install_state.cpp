/*
 * Defines the state shared by the Install command and the install run.
 */
#include "app/install_state.h"

namespace app {

std::vector<std::string> ExcludedFolders;
int CurrentVolume = 1;

}  // namespace app
