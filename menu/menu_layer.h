#pragma once
// Installs the menu layer into the toolkit: every form made afterwards keeps its menu items
// (MenuManager), every form window gets the Smartphone or Pocket PC menu manager of the device,
// and buttons and check boxes get the native implementations of their "Action". The program's
// icon becomes the desktop window's icon.
//
// Call once on the main thread at start-up, before the first form is made.
namespace skinner {

void install_menu_layer();
// Puts the toolkit's plain defaults back (tests).
void uninstall_menu_layer();

}  // namespace skinner
