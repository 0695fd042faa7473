// The main menu: the door's command loop, from the end of the opening screen to the closing
// texts. Redraws the menu, shows the minutes left and hands each command to its owner.
#pragma once

namespace session {

// Returns when the caller quits, the carrier drops or the caller's time is used up.
void MainMenu();

}  // namespace session
