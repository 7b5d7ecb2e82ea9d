// Packages for phones, made from an installed game and the shaders it has met on this computer.
// When the phone's game library is current, a build only translates the shaders that are new.
//
// Both run on the calling thread. On failure the empty `error` gets one message for the user, or
// "Cancelled.".
#pragma once

#include <string>

#include "launcher/run/folders.h"
#include "launcher/run/install_ui.h"
#include "launcher/system/machine.h"

namespace loader {

// Makes "android/sarn-android-pack.zip" in the game folder.
bool RunAndroidBuild(const Folders& folders, const Machine& machine, InstallUi& ui,
                     std::string& error);

// Makes "iphone/SARN.ipa" in the game folder.
bool RunIphoneBuild(const Folders& folders, const Machine& machine, InstallUi& ui,
                    std::string& error);

}  // namespace loader
