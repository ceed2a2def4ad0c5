// The package's registration, which the form designer runs when it loads the library: the
// components on their palette page with a bitmap each, the report's component editor and the
// editors of the data-field properties.
#pragma once

#include "platform/Graphics.h"

#include <memory>
#include <string>
#include <string_view>

namespace kp {

// How the package describes itself to the designer.
extern const std::string KPPackageDescription;
// The palette page that holds every component of the library.
extern const std::string KPPalettePage;

// Places the components on the palette and attaches the editors; running it again changes
// nothing.
void Register();

// The palette bitmap resource of a registered class, named by the class name in upper case
// ("TKPREPORT"): 24 x 24 pixels in 16 colours; nullptr for any other name.
std::unique_ptr<TBitmap> PaletteBitmap(std::string_view ResourceName);

} // namespace kp
